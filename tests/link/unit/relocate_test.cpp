// Relocation arithmetic: fields read from their records (addend, range) and
// computed against a base (range checks, carries into byte parts).
#include "link/relocate.h"

#include <gtest/gtest.h>

#include <vector>

#include "objfile/reader.h"

namespace {

using namespace linker;
using objfile::Base;
using objfile::Range;
using Bytes = std::vector<uint8_t>;

// The first range of each pair is the one range selector 1 chooses; the default applies until a
// range record for that width appears. They differ at the lower end: -129 is outside the first
// byte range and inside the default one.
constexpr Range ByteRange1{-128, 255}, ByteDefault{-256, 255};
constexpr Range WordRange1{-32768, 65535}, WordDefault{-65536, 65535};

// The value is the full sum before it is cut to the field's size, and the bytes are what goes into
// the code, high byte first.
struct FieldCase {
  const char* what;
  uint8_t size;
  int part;  // -1 for a whole field
  int64_t addend;
  uint32_t base;
  std::optional<Range> range;
  int64_t value;  // for whole fields
  bool inRange;
  Bytes bytes;
};

TEST(ComputeFieldTest, AddsTheBaseChecksTheRangeAndTakesTheBytes) {
  // A sum out of range still yields its low bytes: 5 + 100H = 105H is flagged and gives 05H. For a
  // byte part the addend holds the value up to that part, so a carry from below reaches it: 00FFH
  // + 0101H = 200H, of which part 1 is 02H. Bits above the part are dropped: FFFFH + 0300H =
  // 102FFH gives 02H as well. Without a range, as for parts and long fields, the result counts as
  // in range.
  const FieldCase cases[] = {
      // what                            size part addend      base        range        value       ok     bytes
      {"byte in range",                  1, -1,  5,          0x20,       ByteRange1,  0x25,       true,  {0x25}},
      {"byte above the range",           1, -1,  5,          0x100,      ByteRange1,  0x105,      false, {0x05}},
      {"negative addend",                1, -1,  -1,         0x10,       ByteRange1,  0x0F,       true,  {0x0F}},
      {"below the range",                1, -1,  -0x81,      0,          ByteRange1,  -0x81,      false, {0x7F}},
      {"-1 within the default range",    1, -1,  -1,         0,          ByteDefault, -1,         true,  {0xFF}},
      {"-257 below the default range",   1, -1,  -0x101,     0,          ByteDefault, -0x101,     false, {0xFF}},
      {"word of an external minus 2",    2, -1,  -2,         0x1234,     WordRange1,  0x1232,     true,  {0x12, 0x32}},
      {"word past the default range",    2, -1,  1,          0xFFFF,     WordDefault, 0x10000,    false, {0x00, 0x00}},
      {"word at its range's top",        2, -1,  0,          0xFFFF,     WordRange1,  0xFFFF,     true,  {0xFF, 0xFF}},
      {"long wraps to 32 bits",          4, -1,  -1,         0,          std::nullopt, -1,        true,  {0xFF, 0xFF, 0xFF, 0xFF}},
      {"long",                           4, -1,  0x10,       0x12345670, std::nullopt, 0x12345680, true, {0x12, 0x34, 0x56, 0x80}},
      {"low byte, no carry out",         1, 0,   0xFF,       0x01,       std::nullopt, 0x100,     true,  {0x00}},
      {"high byte with a carry",         1, 1,   0x00FF,     0x0101,     std::nullopt, 0x200,     true,  {0x02}},
      {"high byte without a carry",      1, 1,   0x0034,     0x0100,     std::nullopt, 0x134,     true,  {0x01}},
      {"high byte of external - 1",      1, 1,   0xFFFF,     0x0300,     std::nullopt, 0x102FF,   true,  {0x02}},
      {"top byte with a carry",          1, 3,   0x00000001, 0x00FFFFFF, std::nullopt, 0x01000000, true, {0x01}},
      {"byte 2 of a high word",          1, 2,   0x00FF8000, 0x8000,     std::nullopt, 0x01000000, true, {0x00}},
  };
  for (const FieldCase& c : cases) {
    // The base is passed to ComputeField as a number, so the arithmetic is tested without any
    // placement.
    Field field{0, Base::Relocatable, 0, c.addend, c.size, c.part, c.range};
    FieldResult result = ComputeField(field, c.base);
    EXPECT_EQ(result.bytes, c.bytes) << c.what;
    EXPECT_EQ(result.inRange, c.inRange) << c.what;
    if (c.part < 0) {
      EXPECT_EQ(result.value, c.value) << c.what;
    }
  }
}

// A module of one RSEG (number 0) and one external (number 0), with body.
objfile::Module ModuleWith(const Bytes& body) {
  // After the header come segment 0 named S, external 0 named X and a location record (59) for
  // offset 0 of the segment. That last record makes the body land in part 0; its segment has to be
  // defined before it.
  Bytes bytes = {1, 3, 2, 0, 1, 1, 0, 1, 'M', 2, 0, 0, 1, 'S', 5, 0, 1, 'X', 0, 59, 0, 0, 0, 0, 0};
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.push_back(63);
  uint16_t crc = 0;
  for (uint8_t b : bytes) objfile::UpdateCrc16(crc, b);
  bytes.insert(bytes.end(), {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), 0xFF});
  objfile::ObjectFile file = objfile::ReadObjectFile(bytes);
  EXPECT_FALSE(file.damage) << file.damage->problem;
  return file.modules.at(0);
}

TEST(ReadContentsTest, TakesAddendsAndRangesFromTheRecords) {
  // Range records add no code, so the fields start at 0, 1, 2, 4, 6 and 10, and the data byte at
  // 11 makes the size 12. The byte range chosen by tag 11 leaves words alone: the word after it
  // still has the default range until tag 17.
  ModuleContents contents = ReadContents(ModuleWith({
      22, 0, 0x10,           // byte before any range record
      11, 26, 0, 0xFE,       // range 1, then a negative byte: -2
      37, 0, 0xFF, 0xFE,     // word, negative: -2, default word range
      17, 33, 0, 0x12, 0x34, // range 1, word 1234H
      50, 0, 0xFF, 0xFF, 0xFF, 0xFE,  // long: -2
      30, 0, 1, 0x12, 0xFF,  // high byte: one code byte 12H, addend 12FFH
      54, 0x99,
  }));
  const PartContents& part = contents.parts.at(0);
  // The loop below indexes expected by the position in part.fields, so a different count has to
  // stop the test first.
  ASSERT_EQ(part.fields.size(), 6u);
  struct Expected {
    uint64_t offset;
    int64_t addend;
    std::optional<Range> range;
    int part;
  };
  const Expected expected[] = {
      {0, 0x10, ByteDefault, -1}, {1, -2, ByteRange1, -1}, {2, -2, WordDefault, -1},
      {4, 0x1234, WordRange1, -1}, {6, -2, std::nullopt, -1}, {10, 0x12FF, std::nullopt, 1},
  };
  for (size_t i = 0; i < part.fields.size(); i++) {
    EXPECT_EQ(part.fields[i].offset, expected[i].offset) << i;
    EXPECT_EQ(part.fields[i].addend, expected[i].addend) << i;
    EXPECT_EQ(part.fields[i].range, expected[i].range) << i;
    EXPECT_EQ(part.fields[i].part, expected[i].part) << i;
  }
  EXPECT_EQ(part.fields[2].base, Base::External);
  ASSERT_EQ(part.chunks.size(), 1u);
  // The code holds the addends as stored in the records until the fields are computed. The
  // high-byte record has two value bytes, 12H and FFH, but adds just 12H to the code; the FFH
  // lives on in the addend for the carry.
  EXPECT_EQ(part.chunks[0].bytes,
            (Bytes{0x10, 0xFE, 0xFF, 0xFE, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0x12, 0x99}));
  EXPECT_EQ(part.size, 12u);
  // Indexed by the external's number: X counts as used because of the word field with tag 37.
  EXPECT_EQ(contents.externalUsed, std::vector<bool>{true});
}

TEST(ReadContentsTest, TakesBranchesWithTheirTwoBytesInTheCode) {
  // The data byte takes offset 0 and the branches follow at 1, 3 and 5, two bytes each, for a size
  // of 7.
  ModuleContents contents = ReadContents(ModuleWith({
      54, 0x27,
      41, 0, 0x14, 0xFF, 0xFD,  // CALL X-3
      43, 0, 0x96, 0x00, 0x10,  // JNZ to offset 10H of the segment
      45, 0, 0xE9, 0x01, 0x23,  // DJNZ R1 to 0123H
  }));
  const PartContents& part = contents.parts.at(0);
  ASSERT_EQ(part.branches.size(), 3u);
  const BranchField& call = part.branches[0];
  EXPECT_EQ(call.offset, 1u);
  EXPECT_EQ(call.reach, objfile::Reach::Bank);
  EXPECT_EQ(call.target, objfile::BranchTarget::External);
  EXPECT_EQ(call.opcode, 0x14);
  EXPECT_EQ(call.addend, -3);
  EXPECT_EQ(part.branches[1].offset, 3u);
  EXPECT_EQ(part.branches[1].addend, 0x10);
  EXPECT_EQ(part.branches[2].target, objfile::BranchTarget::Absolute);
  EXPECT_EQ(part.branches[2].addend, 0x123);
  ASSERT_EQ(part.chunks.size(), 1u);
  // The second byte of a branch holds just the low byte of its addend: FFFDH gives FDH and 0123H
  // gives 23H. The full value stays in BranchField, where the upper part is still needed to find
  // the target.
  EXPECT_EQ(part.chunks[0].bytes, (Bytes{0x27, 0x14, 0xFD, 0x96, 0x10, 0xE9, 0x23}));
  EXPECT_EQ(part.size, 7u);
  EXPECT_EQ(contents.externalUsed, std::vector<bool>{true});
}

TEST(ReadContentsTest, ReservedSpaceCountsInThePartButHoldsNoBytes) {
  // DS 8 in the segment, then back in the absolute segment, DS there too.
  ModuleContents contents = ReadContents(ModuleWith({59, 0, 0, 0, 0, 8, 58, 0, 0, 0, 0, 0, 0x40}));
  EXPECT_EQ(contents.parts.at(0).size, 8u);
  EXPECT_TRUE(contents.parts[0].chunks.empty());
  EXPECT_TRUE(contents.absolute.chunks.empty());
  // X is declared but no field or branch refers to it, so its entry exists and is false.
  EXPECT_EQ(contents.externalUsed, std::vector<bool>{false});
}

}  // namespace

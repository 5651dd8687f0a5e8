// The object file reader: every record kind decoded from its bytes, and
// every kind of damage reported with its offset.
#include "objfile/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace objfile;
using Bytes = std::vector<uint8_t>;

// A name field is a length byte and its characters, so 1, 'M' ends the record. The header is nine
// bytes long, which puts the first body record at offset 9, the offset that many rows of the
// damage table expect.
const Bytes Header = {1, 3, 2, 7, 19, 4, 87, 1, 'M'};  // NAME M(7), 19.04.87

// A module of the header, body and an end record (tag 63 unless the body
// ends in one) with its right check sum, then FF.
Bytes File(const Bytes& body, uint8_t endTag = 63, const Bytes& endFields = {}, const Bytes& header = Header) {
  // The sum runs from the header's tag through the last field of the end record, so it has to be
  // taken before its own two bytes are appended. It is stored high byte first. The FF comes after
  // it and is not summed: it ends the file, not the module.
  Bytes bytes = header;
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.push_back(endTag);
  bytes.insert(bytes.end(), endFields.begin(), endFields.end());
  uint16_t crc = 0;
  for (uint8_t b : bytes) UpdateCrc16(crc, b);
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  bytes.push_back(static_cast<uint8_t>(crc));
  bytes.push_back(0xFF);
  return bytes;
}

// The one record after the header of a file read whole.
Record Only(const Bytes& body) {
  // The three records are the header, the record under test and the end. The checks are EXPECT and
  // not ASSERT because a gtest ASSERT can only stand in a function that returns void. The streamed
  // problem text is evaluated only when the check fails, that is when there is a damage to read it
  // from.
  ObjectFile file = ReadObjectFile(File(body));
  EXPECT_FALSE(file.damage) << file.damage->problem;
  EXPECT_EQ(file.modules.size(), 1u);
  EXPECT_EQ(file.modules[0].records.size(), 3u);
  return file.modules[0].records[1];
}

// A segment 2 and an external 1 for the records that refer to them.
const Bytes Declarations = {2, 8, 2, 1, 'S', 5, 1, 1, 'X', 0};

// An end record with tag 61 carries an absolute start place of six bytes with the value at their
// end, high byte first: 12 34 gives 1234H. Tag 63 has no fields and leaves the start unset. A
// header with tag 0 instead of 1 gives a module that is not a program, and a record 60 anywhere in
// it counts as its error marker.
TEST(ReaderTest, ReadsTheHeaderAndTheEnd) {
  ObjectFile file = ReadObjectFile(File({}, 61, {0, 0, 0, 0, 0x12, 0x34}));
  ASSERT_FALSE(file.damage);
  ASSERT_EQ(file.modules.size(), 1u);
  const ModuleHeader& header = file.modules[0].Header();
  EXPECT_TRUE(header.program);
  EXPECT_EQ(header.value, 7);
  EXPECT_EQ(header.day, 19);
  EXPECT_EQ(header.month, 4);
  EXPECT_EQ(header.year, 87);
  EXPECT_EQ(header.name, "M");
  const ModuleEnd& end = file.modules[0].End();
  ASSERT_TRUE(end.start);
  EXPECT_FALSE(end.start->relocatable);
  EXPECT_EQ(end.start->value, 0x1234u);
  EXPECT_FALSE(file.modules[0].HasErrorMarker());

  ObjectFile library = ReadObjectFile(File({60}, 63, {}, {0, 3, 2, 0, 1, 1, 0, 3, 'L', 'I', 'B'}));
  ASSERT_FALSE(library.damage);
  EXPECT_FALSE(library.modules[0].Header().program);
  EXPECT_EQ(library.modules[0].Header().name, "LIB");
  EXPECT_TRUE(library.modules[0].HasErrorMarker());
  EXPECT_FALSE(library.modules[0].End().start);
}

TEST(ReaderTest, DecodesEveryRecordKind) {
  // The record is kept in a variable because s refers into it. The cases below make their own
  // objects with auto, since the record that Only returns is gone at the end of the statement.
  Record segment = Only({3, 11, 0, 3, 'S', 'T', 'K'});
  auto& s = std::get<SegmentDefinition>(segment.body);
  EXPECT_EQ(s.type, SegmentType::Stack);
  EXPECT_EQ(s.alignment, 11);
  EXPECT_EQ(s.name, "STK");

  // The external's number comes first, then the counted name, then a counted list of attributes:
  // 2, 1, 2 is two attribute bytes, 1 and 2. A count of 0 leaves the list empty, as in the public
  // symbol below.
  auto external = std::get<ExternalDeclaration>(Only({5, 4, 3, 'S', 'U', 'B', 2, 1, 2}).body);
  EXPECT_EQ(external.number, 4);
  EXPECT_EQ(external.name, "SUB");
  EXPECT_EQ(external.attributes, (Bytes{1, 2}));

  auto absolute = std::get<PublicSymbol>(Only({6, 0, 0, 0, 0, 0x0A, 0xBC, 1, 'P', 0}).body);
  EXPECT_FALSE(absolute.place.relocatable);
  EXPECT_EQ(absolute.place.value, 0xABCu);
  EXPECT_TRUE(absolute.attributes.empty());

  auto local = std::get<LocalSymbol>(Only({8, 0, 0, 0, 0, 0, 5, 1, 'L', 0}).body);
  EXPECT_EQ(local.name, "L");
  EXPECT_EQ(local.place.value, 5u);

  EXPECT_EQ(std::get<RangeSelector>(Only({11}).body).width, Width::Byte);
  EXPECT_EQ(std::get<RangeSelector>(Only({17}).body).selector, 1);
  // Tag 55 holds two bytes and tag 56 four, without a count. Tag 57 starts with a count, which
  // must not show up in the decoded bytes.
  EXPECT_EQ(std::get<Data>(Only({55, 0x12, 0x34}).body).bytes, (Bytes{0x12, 0x34}));
  EXPECT_EQ(std::get<Data>(Only({57, 2, 'A', 'B'}).body).bytes, (Bytes{'A', 'B'}));
  EXPECT_EQ(std::get<Data>(Only({56, 1, 2, 3, 4}).body).bytes, (Bytes{1, 2, 3, 4}));
  auto location = std::get<Location>(Only({58, 0, 0, 0, 0, 1, 0}).body);
  EXPECT_EQ(location.place.value, 0x100u);
  EXPECT_TRUE(std::holds_alternative<ErrorMarker>(Only({60}).body));
}

// Records that refer to segment 2 or external 1, after Declarations.
struct ReferringCase {
  // The second byte is the segment or external number; the bytes after it are the field.
  Bytes record;
  Width width;
  Base base;
  bool negative;
  // The field as read, high byte first and without sign extension: FF in a negative byte field
  // stays FFH, and only the flag tells that it is negative.
  uint32_t stored;
};

// The declarations go first because a reference to an undefined segment is damage. With the header
// as record 0 and the two declarations as 1 and 2, the record under test is number 3.
TEST(ReaderTest, DecodesRelocatedFields) {
  const ReferringCase cases[] = {
      // record                        width        base                negative stored
      {{22, 2, 0x80},                  Width::Byte, Base::Relocatable,  false, 0x80},
      {{27, 1, 0xFF},                  Width::Byte, Base::External,     true,  0xFF},
      {{24, 2, 0},                     Width::Byte, Base::SegmentBegin, false, 0},
      {{35, 2, 0x12, 0x34},            Width::Word, Base::SegmentEnd,   false, 0x1234},
      {{37, 1, 0xFF, 0xFE},            Width::Word, Base::External,     true,  0xFFFE},
      {{50, 2, 0x12, 0x34, 0x56, 0x78}, Width::Long, Base::Relocatable, false, 0x12345678},
  };
  for (const ReferringCase& c : cases) {
    Bytes body = Declarations;
    body.insert(body.end(), c.record.begin(), c.record.end());
    ObjectFile file = ReadObjectFile(File(body));
    ASSERT_FALSE(file.damage) << file.damage->problem;
    auto field = std::get<RelocatedField>(file.modules[0].records[3].body);
    EXPECT_EQ(field.kind.width, c.width) << int(c.record[0]);
    EXPECT_EQ(field.kind.base, c.base) << int(c.record[0]);
    EXPECT_EQ(field.kind.negative, c.negative) << int(c.record[0]);
    EXPECT_EQ(field.stored, c.stored) << int(c.record[0]);
  }
  // Six records in a row, each found only if the one before it took exactly its own bytes. 30 is a
  // part of a two-byte value in segment 2, 31 a part of a four-byte value of external 1, then come
  // the relocatable public 7, location 59 and local 9, as records 3 to 7. A relocatable place is a
  // segment number and a four-byte value, one byte shorter than an absolute one. The end, tag 62,
  // has such a place as its start.
  Bytes body = Declarations;
  body.insert(body.end(), {30, 2, 1, 0x12, 0x34, 31, 1, 3, 1, 2, 3, 4, 7, 2, 0, 0, 0, 3, 1, 'R', 1, 9, 59, 2, 0, 0, 0, 8,
                           9, 2, 0, 0, 0, 4, 1, 'Q', 0});
  ObjectFile file = ReadObjectFile(File(body, 62, {2, 0, 0, 0, 1}));
  ASSERT_FALSE(file.damage) << file.damage->problem;
  const std::vector<Record>& records = file.modules[0].records;
  auto high = std::get<BytePart>(records[3].body);
  EXPECT_FALSE(high.external);
  EXPECT_EQ(high.part, 1);
  EXPECT_EQ(high.value, 0x1234u);
  auto top = std::get<BytePart>(records[4].body);
  EXPECT_TRUE(top.external);
  EXPECT_EQ(top.value, 0x01020304u);
  auto symbol = std::get<PublicSymbol>(records[5].body);
  EXPECT_TRUE(symbol.place.relocatable);
  EXPECT_EQ(symbol.place.segment, 2);
  EXPECT_EQ(symbol.attributes, Bytes{9});
  EXPECT_EQ(std::get<Location>(records[6].body).place.value, 8u);
  auto local = std::get<LocalSymbol>(records[7].body);
  EXPECT_TRUE(local.place.relocatable);
  EXPECT_EQ(local.place.value, 4u);
  EXPECT_EQ(file.modules[0].End().start->segment, 2);
}

struct DamageCase {
  const char* what;
  Bytes bytes;
  // Where the damaged item begins, not where reading stopped: the tag for a bad record, the first
  // sum byte for a wrong sum, the file length for something absent at the end.
  size_t offset;
  const char* problem;
};

// A whole good file: header (9 bytes), 54 01 at 9, 63 at 11, sum at 12, FF at 14.
Bytes Good() { return File({54, 1}); }

// The bytes are taken by value here and in the next two helpers, so each row of the table starts
// again from an undamaged copy.
Bytes Changed(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

Bytes Appended(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

// Each row has one damage and expects the exact text. The sum at 12 and 13 is read back from the
// good file so that the expected message can name it; flipping the lowest bit of byte 13 makes the
// file hold sum ^ 1. The table keeps only a pointer to sumProblem, which therefore has to outlive
// the loop.
TEST(ReaderTest, ReportsEveryKindOfDamageWithItsOffset) {
  Bytes good = Good();
  uint16_t sum = static_cast<uint16_t>(good[12] << 8 | good[13]);
  char sumProblem[80];
  std::snprintf(sumProblem, sizeof sumProblem, "check sum of module M is %04XH, the file holds %04XH", sum,
                sum ^ 1);
  // The last two rows go through File and so have a right sum, which leaves the bad reference as
  // the only damage. An external may be declared later in the module, yet the offset reported is
  // that of the record that used it.
  const DamageCase cases[] = {
      {"unknown tag", Changed(good, 9, 77), 9, "unknown record tag 77"},
      {"truncated record", Cut(good, 10), 9, "truncated record (tag 54)"},
      {"truncated header", Cut(good, 5), 0, "truncated record (tag 1)"},
      {"bad part", Appended(Cut(good, 9), {31, 0, 4, 1, 2, 3, 4, 5}), 9, "invalid part 4 (tag 31)"},
      {"wrong check sum", Changed(good, 13, good[13] ^ 1), 12, sumProblem},
      {"missing FF", Cut(good, 14), 14, "missing end-of-file byte FF"},
      {"empty file", {}, 0, "missing end-of-file byte FF"},
      {"bytes after FF", Appended(good, {0, 0}), 15, "bytes after the end-of-file byte"},
      {"no header", {54, 1, 0xFF}, 0, "module header expected (tag 54)"},
      {"record after the end", Appended(Cut(good, 14), {54, 1, 0xFF}), 14, "record after the module end (tag 54)"},
      {"file ends in a module", Cut(good, 11), 11, "file ends inside module M"},
      {"FF in a module", Appended(Cut(good, 11), {0xFF}), 11, "end-of-file byte inside module M"},
      {"header in a module", Appended(Cut(good, 11), Header), 11, "module header inside module M (tag 1)"},
      {"undefined segment", File({59, 3, 0, 0, 0, 0}), 9, "segment 3 is not defined in module M (tag 59)"},
      {"undeclared external", File({23, 5, 0}), 9, "external 5 is not declared in module M (tag 23)"},
  };
  for (const DamageCase& c : cases) {
    ObjectFile file = ReadObjectFile(c.bytes);
    ASSERT_TRUE(file.damage) << c.what;
    EXPECT_EQ(file.damage->offset, c.offset) << c.what;
    EXPECT_EQ(file.damage->problem, c.problem) << c.what;
  }
}

// Record 23 uses external 0 before record 5 declares it. Without its FF the first module runs
// straight into the second one's header; only one FF stands at the end of the whole file. A lone
// FF is a good file without modules, while a file of no bytes is damage.
TEST(ReaderTest, AcceptsAnExternalDeclaredAfterItsUseAndSeveralModules) {
  Bytes first = File({23, 0, 0, 5, 0, 1, 'X', 0});
  first.pop_back();
  Bytes both = Appended(first, Good());
  ObjectFile file = ReadObjectFile(both);
  ASSERT_FALSE(file.damage) << file.damage->problem;
  EXPECT_EQ(file.modules.size(), 2u);
  EXPECT_TRUE(ReadObjectFile(Bytes{0xFF}).modules.empty());
}

}  // namespace

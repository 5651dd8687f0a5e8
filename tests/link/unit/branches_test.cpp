// The branches the linker fills in: the bank or page the target must lie
// in, seen from the byte after the opcode, and the two code bytes.
#include "link/branches.h"

#include <gtest/gtest.h>

namespace {

using namespace linker;
using objfile::Reach;

// The area is the number of the bank or page, and first and last are its address bounds. They are
// expected for refused branches as well.
struct BranchCase {
  const char* what;
  Reach reach;
  uint8_t opcode;
  uint64_t address;
  int64_t target;
  uint64_t rom;
  bool inReach;
  uint64_t area, first, last;
  std::array<uint8_t, 2> bytes;  // when in reach
};

TEST(ComputeBranchTest, ChecksTheBankOrPageAndMakesTheBytes) {
  constexpr auto Bank = Reach::Bank, Page = Reach::Page;
  // Banks are 800H bytes and pages 100H, picked by address + 1: a branch at 7FFH counts from 800H,
  // in bank 1. A bank branch puts target bits 8 to 10 into opcode bits 5 to 7: CALL 123H is 14H +
  // 20H = 34H, then 23H. Bit 11 is not encoded, so A55H in bank 1 gives 44H, 55H. A page branch
  // keeps its opcode and adds the low target byte. A 1K memory cuts last down to 3FFH; where the
  // next byte is already past a 2K memory, the whole bank is still named.
  const BranchCase cases[] = {
      // what                             reach op    at      target  rom     ok     area first   last     bytes
      {"CALL in bank 0",                  Bank, 0x14, 0x100,  0x123,  0x1000, true,  0, 0x000,  0x7FF,  {0x34, 0x23}},
      {"JMP to the bank's top",           Bank, 0x04, 0x000,  0x7FF,  0x1000, true,  0, 0x000,  0x7FF,  {0xE4, 0xFF}},
      {"CALL at 7FFH reaches bank 1",     Bank, 0x14, 0x7FF,  0x800,  0x1000, true,  1, 0x800,  0xFFF,  {0x14, 0x00}},
      {"CALL at 7FEH cannot",             Bank, 0x14, 0x7FE,  0x800,  0x1000, false, 0, 0x000,  0x7FF,  {}},
      {"JMP within bank 1",               Bank, 0x04, 0x900,  0xA55,  0x1000, true,  1, 0x800,  0xFFF,  {0x44, 0x55}},
      {"JMP from bank 1 to bank 0",       Bank, 0x04, 0x800,  0x100,  0x1000, false, 1, 0x800,  0xFFF,  {}},
      {"CALL past a 1K memory",           Bank, 0x14, 0x010,  0x400,  0x400,  false, 0, 0x000,  0x3FF,  {}},
      {"CALL to a 1K memory's top",       Bank, 0x14, 0x010,  0x3FF,  0x400,  true,  0, 0x000,  0x3FF,  {0x74, 0xFF}},
      {"CALL in a 2K memory's last byte", Bank, 0x14, 0x7FF,  0x800,  0x800,  false, 1, 0x800,  0xFFF,  {}},
      {"JMP to a negative target",        Bank, 0x04, 0x000,  -3,     0x1000, false, 0, 0x000,  0x7FF,  {}},
      {"JNZ within its page",             Page, 0x96, 0x1FE,  0x180,  0x1000, true,  1, 0x100,  0x1FF,  {0x96, 0x80}},
      {"JNZ at 1FFH reaches page 2",      Page, 0x96, 0x1FF,  0x205,  0x1000, true,  2, 0x200,  0x2FF,  {0x96, 0x05}},
      {"JNZ at 1FFH cannot go back",      Page, 0x96, 0x1FF,  0x1F0,  0x1000, false, 2, 0x200,  0x2FF,  {}},
      {"DJNZ to the page's top",          Page, 0xEB, 0x300,  0x3FF,  0x1000, true,  3, 0x300,  0x3FF,  {0xEB, 0xFF}},
      {"JC to the next page",             Page, 0xF6, 0x300,  0x400,  0x1000, false, 3, 0x300,  0x3FF,  {}},
      {"JZ in bank 1",                    Page, 0xC6, 0xF10,  0xF00,  0x1000, true,  15, 0xF00, 0xFFF,  {0xC6, 0x00}},
      {"page opcode keeps its high bits", Page, 0xF2, 0x700,  0x7FF,  0x1000, true,  7, 0x700,  0x7FF,  {0xF2, 0xFF}},
  };
  for (const BranchCase& c : cases) {
    BranchResult result = ComputeBranch(c.reach, c.opcode, c.address, c.target, c.rom);
    EXPECT_EQ(result.inReach, c.inReach) << c.what;
    EXPECT_EQ(result.area, c.area) << c.what;
    EXPECT_EQ(result.first, c.first) << c.what;
    EXPECT_EQ(result.last, c.last) << c.what;
    // Refused rows list no bytes, so there is nothing to compare for them.
    if (c.inReach) {
      EXPECT_EQ(result.bytes, c.bytes) << c.what;
    }
  }
}

TEST(BranchNameTest, NamesTheInstructionByItsOpcode) {
  // The bank opcode is looked up whole: 24H is 04H with a target bit set, and it gets the fallback
  // name in hex. Callers must pass the opcode before the target is filled in.
  EXPECT_EQ(BranchName(Reach::Bank, 0x04), "JMP");
  EXPECT_EQ(BranchName(Reach::Bank, 0x14), "CALL");
  EXPECT_EQ(BranchName(Reach::Bank, 0x24), "branch 24H");
  EXPECT_EQ(BranchName(Reach::Page, 0x96), "JNZ");
  // DJNZ carries its register in the low three opcode bits, so both ends of E8H to EFH must give
  // the same name.
  EXPECT_EQ(BranchName(Reach::Page, 0xE8), "DJNZ");
  EXPECT_EQ(BranchName(Reach::Page, 0xEF), "DJNZ");
  EXPECT_EQ(BranchName(Reach::Page, 0x12), "JB0");
  EXPECT_EQ(BranchName(Reach::Page, 0x5A), "branch 5AH");
}

}  // namespace

// The instruction table against the operation words, and processor selection.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "asm/driver/driver.h"
#include "asm/encode/instructions.h"
#include "asm/lexer/scanner.h"
#include "asm/symbols/keywords.h"

namespace {

// Checks the static instruction table, then how choosing a processor changes which entries may be
// used. FirstEntry() goes through the real keyword search: it writes the word into the scanner's
// token buffer, where text starts at index 1, and returns the keyword's value as the number of its
// first table entry, or -1 for a word that is no operation. From there a run of alternatives
// extends to the entry that carries LastAlternative. The selection tests share the global
// Processor and Driver state, so their fixture resets the processor before and after a test.
int FirstEntry(const std::string& word) {
  for (size_t k = 0; k < word.size(); ++k) Scan.TokenText[k + 1] = word[k];
  Scan.TokenLength = static_cast<int16_t>(word.size());
  int index = -1;
  if (!FindKeyword(index) || KeywordTable[index].Class != OperationWord) return -1;
  return KeywordTable[index].Value;
}

// The flag is the top bit: entry 1 with 0x81C7 ends its run, while entry 0 with 0x0190 goes on to
// the next alternative.
bool IsLast(int entry) { return (InstructionTable[entry].patternWord & LastAlternative) != 0; }
// The two operand patterns are seven-bit fields below the flags: 0x0190 is 400, which splits into
// 3 for the first operand and 16 for the second.
int Pattern1(int entry) { return (InstructionTable[entry].patternWord >> 7) & 0x7F; }
int Pattern2(int entry) { return InstructionTable[entry].patternWord & 0x7F; }

TEST(InstructionTable, PatternWordsOfTheFirstEntries) {
  EXPECT_EQ(InstructionTable[0].patternWord, 0x0190);  // ADD A,#data: 3*128 + 16
  EXPECT_EQ(InstructionTable[1].patternWord, 0x81C7);  // ADD A,Rr/@Ri, last: 0x8000 + 3*128 + 71
  // Availability depends on the selected processor, so the table's own words must leave this bit
  // clear; the fixture below reads it from PatternWord() instead.
  for (int i = 0; i < InstructionCount; ++i)
    EXPECT_EQ(InstructionTable[i].patternWord & UnavailableBit, 0) << i;
}

TEST(InstructionTable, MovOwnsEntries84To92) {
  EXPECT_EQ(FirstEntry("MOV"), 84);
  for (int i = 84; i <= 92; ++i) EXPECT_EQ(IsLast(i), i == 92) << i;
}

TEST(InstructionTable, EveryOperationWordOwnsItsRunOfEntries) {
  struct Run { const char* word; int first; int entries; };
  const Run runs[] = {
      {"ADD", 0, 2},     {"ADDC", 2, 2},    {"ANL", 4, 3},     {"ANLD", 7, 1},    {"ASEG", 8, 1},
      {"CALL", 9, 1},    {"CLR", 10, 3},    {"COMMON", 13, 1}, {"CPL", 14, 3},    {"DA", 17, 1},
      {"DB", 18, 1},     {"DD", 19, 1},     {"DEC", 20, 2},    {"DEFINE", 22, 1}, {"DIS", 23, 2},
      {"DJNZ", 25, 1},   {"DS", 26, 1},     {"DW", 27, 1},     {"ELSE", 28, 1},   {"EN", 29, 4},
      {"END", 33, 1},    {"ENDIF", 34, 1},  {"ENDMAC", 35, 1}, {"ENDMOD", 36, 1}, {"ENT0", 37, 1},
      {"EQU", 38, 1},    {"EXTERN", 39, 1}, {"EXTRN", 40, 1},  {"IF", 41, 1},     {"IN", 42, 3},
      {"INC", 45, 2},    {"INS", 47, 1},    {"JB0", 48, 1},    {"JB1", 49, 1},    {"JB2", 50, 1},
      {"JB3", 51, 1},    {"JB4", 52, 1},    {"JB5", 53, 1},    {"JB6", 54, 1},    {"JB7", 55, 1},
      {"JC", 56, 1},     {"JF0", 57, 1},    {"JF1", 58, 1},    {"JMP", 59, 1},    {"JMPP", 60, 1},
      {"JNC", 61, 1},    {"JNI", 62, 1},    {"JNIBF", 63, 1},  {"JNT0", 64, 1},   {"JNT1", 65, 1},
      {"JNZ", 66, 1},    {"JOBF", 67, 1},   {"JT0", 68, 1},    {"JT1", 69, 1},    {"JTF", 70, 1},
      {"JZ", 71, 1},     {"LOCSYM", 72, 1}, {"LSTCND", 73, 1}, {"LSTCOD", 74, 1}, {"LSTEXP", 75, 1},
      {"LSTFOR", 76, 1}, {"LSTMAC", 77, 1}, {"LSTOUT", 78, 1}, {"LSTPAG", 79, 1}, {"LSTWID", 80, 1},
      {"LSTXRF", 81, 1}, {"MACRO", 82, 1},  {"MODULE", 83, 1}, {"MOV", 84, 9},    {"MOVD", 93, 2},
      {"MOVP", 95, 1},   {"MOVP3", 96, 1},  {"MOVX", 97, 2},   {"NAME", 99, 1},   {"NOP", 100, 1},
      {"ORG", 101, 1},   {"ORL", 102, 3},   {"ORLD", 105, 1},  {"OUT", 106, 1},   {"OUTL", 107, 3},
      {"P8020", 110, 1}, {"P8021", 111, 1}, {"P8022", 112, 1}, {"P8041A", 113, 1}, {"PAGE", 114, 1},
      {"PAGSIZ", 115, 1}, {"PSTITL", 116, 1}, {"PTITL", 117, 1}, {"PUBLIC", 118, 1}, {"RAD", 119, 1},
      {"RET", 120, 1},   {"RETI", 121, 1},  {"RETR", 122, 1},  {"RL", 123, 1},    {"RLC", 124, 1},
      {"RR", 125, 1},    {"RRC", 126, 1},   {"RSEG", 127, 1},  {"SEL", 128, 3},   {"SET", 131, 1},
      {"STACK", 132, 1}, {"STITL", 133, 1}, {"STOP", 134, 1},  {"STRT", 135, 2},  {"SWAP", 137, 1},
      {"TITL", 138, 1},  {"XCH", 139, 1},   {"XCHD", 140, 1},  {"XRL", 141, 1},
  };
  // The same count of operation words is expected of the keyword table in keywords_test.cpp, so a
  // word added there needs a row here.
  ASSERT_EQ(std::size(runs), 109u);
  // Counts the runs that claim an entry: 0 at the end is an entry no word reaches, 2 means that
  // runs overlap.
  std::vector<int> owner(InstructionCount, 0);
  for (const Run& r : runs) {
    // Must end the test on a mismatch, because a result of -1 would make the walk below start
    // before the table.
    ASSERT_EQ(FirstEntry(r.word), r.first) << r.word;
    int i = r.first;
    while (!IsLast(i)) ++i;
    // Both ends count: MOV runs from 84 to 92, so 92 - 84 + 1 gives its 9 entries.
    EXPECT_EQ(i - r.first + 1, r.entries) << r.word;
    for (int k = r.first; k <= i; ++k) ++owner[k];
  }
  for (int i = 0; i < InstructionCount; ++i) EXPECT_EQ(owner[i], 1) << "entry " << i;
  EXPECT_EQ(FirstEntry("EQU"), EqualsFormIndex);
}

TEST(InstructionTable, DirectivesHaveOneEntryOfTheirForm) {
  struct Case { const char* word; uint16_t pattern; uint8_t operationCode; };
  const Case cases[] = {
      {"ASEG", 0x8000, OpAseg},   {"ENDIF", 0x8000, OpEndif}, {"LSTXRF", 0x8000, OpLstxrf},
      {"DB", 0x8080, OpDb},       {"EXTRN", 0x8080, OpExtern}, {"PUBLIC", 0x8080, OpPublic},
      {"ORG", 0x8100, OpOrg},     {"EQU", 0x8100, OpEqu},     {"PAGSIZ", 0x8100, OpPagsiz},
      {"P8041A", 0x8000, 37},     {"P8022", 0x8000, 38},      {"P8021", 0x8000, 39},
      {"P8020", 0x8000, 40},
  };
  for (const Case& c : cases) {
    const int i = FirstEntry(c.word);
    ASSERT_GE(i, 0) << c.word;
    // Comparing the whole word also proves that the entry is its own last alternative. Without the
    // top bit, 0x8080 leaves 1 as first pattern and 0x8100 leaves 2.
    EXPECT_EQ(InstructionTable[i].patternWord, c.pattern) << c.word;
    EXPECT_EQ(InstructionTable[i].operationCode, c.operationCode) << c.word;
    EXPECT_EQ(InstructionTable[i].baseOpcode, 0) << c.word;
    EXPECT_EQ(InstructionTable[i].processors, OnAll) << c.word;
  }
}

TEST(InstructionTable, InstructionsUseOnlyMatchablePatterns) {
  // 0 belongs to the set because an unused operand leaves its pattern field 0.
  const std::set<int> matchable = {0,  2,  3,  4,  5,  16, 17, 18, 27, 28, 29, 30, 31, 34, 37, 38,
                                   39, 40, 41, 51, 52, 53, 54, 55, 56, 57, 58, 70, 71};
  for (int i = 0; i < InstructionCount; ++i) {
    // Skips entries outside the instruction groups, such as DB, whose first pattern 1 is not in
    // the set.
    if (InstructionTable[i].operationCode < GroupFixed || InstructionTable[i].operationCode > GroupDjnz) continue;
    EXPECT_TRUE(matchable.count(Pattern1(i))) << i;
    EXPECT_TRUE(matchable.count(Pattern2(i))) << i;
  }
}

class ProcessorSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the reset, so that a test begins in pass one whatever an earlier test left in
    // Driver.
    Driver.CurrentPass = 0;
    ResetProcessor();
  }
  void TearDown() override { ResetProcessor(); }
  static bool Unavailable(int entry) { return (PatternWord(entry) & UnavailableBit) != 0; }
  // Comparing whole sets catches entries wrongly shut off as well as those wrongly left open.
  static std::set<int> UnavailableSet() {
    std::set<int> s;
    for (int i = 0; i < InstructionCount; ++i)
      if (Unavailable(i)) s.insert(i);
    return s;
  }
};

TEST_F(ProcessorSelection, StartsWithThe8048Set) {
  EXPECT_EQ(Processor.RememberedProcessor[0], P8048);
  EXPECT_EQ(Processor.RememberedProcessor[1], P8048);
  // EN DMA, EN FLAGS, IN A,P0, IN A,DBB, JNIBF, JOBF, MOV STS,A, OUT DBB,A,
  // OUTL P0,A, RAD, RETI, SEL AN0/AN1 are not on the 8048.
  EXPECT_EQ(UnavailableSet(), (std::set<int>{30, 31, 42, 43, 63, 67, 91, 106, 107, 119, 121, 128}));
  // RAD takes no operand, so both pattern fields are 0 and just the two flags remain.
  EXPECT_EQ(PatternWord(119), UnavailableBit | LastAlternative);  // RAD
}

TEST_F(ProcessorSelection, The8041ALacksBusPort0InterruptPinBanksAndThe8022Instructions) {
  SelectProcessor(P8041A);
  // JNI (62) and SEL MB0/MB1 (129) included: their opcodes are JOBF, EN DMA
  // and EN FLAGS there.
  EXPECT_EQ(UnavailableSet(), (std::set<int>{6, 37, 42, 47, 62, 97, 98, 103, 107, 108, 119, 121, 128, 129}));
}

TEST_F(ProcessorSelection, The8021HasPort0ButNoInterrupts) {
  SelectProcessor(P8021);
  EXPECT_EQ(Processor.RememberedProcessor[0], P8021);
  // The choice was made in pass one, so slot 0 changed and the slot of pass two keeps the 8048.
  EXPECT_EQ(Processor.RememberedProcessor[1], P8048);
  EXPECT_TRUE(Unavailable(29));   // EN I
  EXPECT_FALSE(Unavailable(42));  // IN A,P0
  EXPECT_FALSE(Unavailable(44));  // IN A,P1/P2, on all
  // Going back has to clear old marks as well as set new ones: entry 42 is shut off again and
  // entry 29 is open again.
  SelectProcessor(P8048);
  EXPECT_TRUE(Unavailable(42));
  EXPECT_FALSE(Unavailable(44));
  EXPECT_FALSE(Unavailable(29));
}

TEST_F(ProcessorSelection, EntriesForEveryProcessorStayAvailable) {
  for (uint8_t code : {P8048, P8041A, P8022, P8021, P8020}) {
    // There is no reset between the processors, so marks left over from the previous one would
    // show here too.
    SelectProcessor(code);
    for (int i = 0; i < InstructionCount; ++i) {
      if (InstructionTable[i].processors == OnAll) {
        EXPECT_FALSE(Unavailable(i)) << int(code) << " " << i;
      }
    }
  }
}

TEST_F(ProcessorSelection, EachPassGetsBackItsOwnSelection) {
  SelectProcessor(P8022);  // pass one
  Driver.CurrentPass = 1;
  RestoreProcessorForPass();
  // Pass two still has the 8048 in its slot, so RAD, which the 8022 offers, is unavailable again.
  EXPECT_EQ(Processor.RememberedProcessor[1], P8048);
  EXPECT_TRUE(Unavailable(119));  // RAD
  SelectProcessor(P8022);  // pass two makes the same choice
  Driver.CurrentPass = 0;
  RestoreProcessorForPass();     // both passes agree: nothing changes
  EXPECT_FALSE(Unavailable(119));
  // Now the slots differ, 8021 for pass one and 8022 for pass two, and the restore must bring back
  // the latter.
  SelectProcessor(P8021);
  Driver.CurrentPass = 1;
  RestoreProcessorForPass();
  EXPECT_FALSE(Unavailable(119));  // pass two had the 8022
  EXPECT_FALSE(Unavailable(128));  // SEL AN0/AN1
}

} // namespace

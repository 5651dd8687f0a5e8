// Operand pattern matching and the bytes of the instruction groups.
#include <gtest/gtest.h>

#include <vector>

#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/encode/codegen.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/object/object.h"

namespace {

struct PatternCase {
  int pattern;
  uint16_t kind;
  bool matches;
};

// Kinds: 2 expression, 3 A, 4 PSW, 5 C, 6/7 F0/F1, 8..15 R0..R7, 16 #,
// 17 @A, 18 P0, 19/20 P1/P2, 21..24 P4..P7, 25/26 @R0/@R1, 27 T, 28 I,
// 29 CNT, 30 TCNT, 31 TCNTI, 32/33 RB0/RB1, 34 FLAGS, 35/36 MB0/MB1,
// 37 BUS, 38 CLK, 39 DMA, 40 DBB, 41 STS, 42/43 AN0/AN1.
constexpr PatternCase PatternCases[] = {
    // patterns that accept only their own kind
    {0, 0, true},   {0, 3, false},  {2, 2, true},   {2, 16, false}, {3, 3, true},
    {3, 17, false}, {4, 4, true},   {5, 5, true},   {16, 16, true}, {16, 2, false},
    {17, 17, true}, {17, 25, false}, {18, 18, true}, {18, 19, false}, {27, 27, true},
    {28, 28, true}, {29, 29, true}, {30, 30, true}, {31, 31, true}, {31, 30, false},
    {34, 34, true}, {37, 37, true}, {38, 38, true}, {39, 39, true}, {40, 40, true},
    {41, 41, true}, {41, 40, false},
    // P1/P2 under every one of the codes 44..51
    {44, 19, true}, {47, 20, true}, {51, 19, true}, {51, 20, true}, {51, 18, false},
    {51, 21, false}, {51, 37, false},
    {52, 21, true}, {52, 24, true}, {52, 20, false}, {52, 25, false},
    {53, 25, true}, {53, 26, true}, {53, 17, false}, {53, 9, false},
    {54, 8, true},  {54, 15, true}, {54, 7, false}, {54, 16, false}, {54, 25, false},
    {55, 6, true},  {55, 7, true},  {55, 5, false}, {55, 8, false},
    {56, 32, true}, {56, 33, true}, {56, 34, false},
    {57, 35, true}, {57, 36, true}, {57, 34, false}, {57, 37, false},
    {58, 42, true}, {58, 43, true}, {58, 41, false},
    // register, immediate or indirect source
    {59, 8, true},  {70, 15, true}, {70, 16, true}, {70, 25, true}, {70, 26, true},
    {70, 17, false}, {70, 3, false}, {70, 2, false}, {70, 0, false},
    {71, 8, true},  {71, 15, true}, {71, 25, true}, {71, 26, true}, {71, 16, false},
    {71, 7, false}, {71, 27, false},
};

TEST(MatchPattern, FollowsTheRuleTable) {
  for (const PatternCase& c : PatternCases) {
    EXPECT_EQ(MatchPattern(c.pattern, c.kind), c.matches) << "pattern " << c.pattern << " kind " << c.kind;
  }
}

TEST(MatchPattern, CodesWithoutARuleNeverMatch) {
  Conditional.Assembling = false;  // drops the internal-error report
  for (int pattern : {1, 6, 7, 8, 15, 19, 26, 32, 33, 35, 36, 42, 43, 72, 127}) {
    EXPECT_FALSE(MatchPattern(pattern, static_cast<uint16_t>(pattern))) << "pattern " << pattern;
  }
  Conditional.Assembling = true;
}

// Matches kinds against the entries of the instruction table.
bool Matches(int entry, uint16_t kind1, uint16_t kind2) {
  Ops.Operands[0] = {kind1, 0};
  Ops.Operands[1] = {kind2, 0};
  return MatchEntry(entry);
}

TEST(MatchEntry, PatternsThenProcessor) {
  Conditional.Assembling = false;  // drops the wrong-processor reports
  ResetProcessor();
  EXPECT_TRUE(Matches(84, 3, 16));   // MOV A,#data
  EXPECT_FALSE(Matches(84, 3, 11));  // MOV A,R3 is not MOV A,#data
  EXPECT_FALSE(Matches(85, 3, 11));  // nor MOV A,PSW
  EXPECT_TRUE(Matches(86, 3, 11));
  EXPECT_FALSE(Matches(86, 11, 3));  // operand order counts
  EXPECT_TRUE(Matches(60, 17, 0));   // JMPP @A
  EXPECT_FALSE(Matches(60, 25, 0));  // JMPP @R0
  EXPECT_FALSE(Matches(100, 2, 0));  // NOP takes no operand
  EXPECT_FALSE(Matches(42, 3, 18));  // IN A,P0 needs an 8022, 8021 or 8020
  EXPECT_TRUE(Matches(44, 3, 19));   // IN A,P1
  EXPECT_FALSE(Matches(119, 0, 0));  // RAD needs the 8022
  SelectProcessor(P8021);
  EXPECT_TRUE(Matches(42, 3, 18));
  EXPECT_FALSE(Matches(29, 28, 0));  // EN I
  EXPECT_TRUE(Matches(44, 3, 20));   // IN A,P2 on every processor
  SelectProcessor(P8022);
  EXPECT_TRUE(Matches(119, 0, 0));
  EXPECT_TRUE(Matches(128, 43, 0));  // SEL AN1
  ResetProcessor();
  Conditional.Assembling = true;
}

class Generate : public ::testing::Test {
 protected:
  void SetUp() override {
    Conditional.Assembling = true;
    Driver.CurrentPass = 0;  // no file writes; pass-two reports are dropped
    Object.SwitchInverted = false;
    Object.LineBytes = 0;
    ResetSegmentsForPass();
    Expr.ResultDepth = 0;
  }

  // Runs one group with the base opcode and operands; an expression or
  // immediate operand takes the value given for it.
  std::vector<int> Run(uint8_t group, uint16_t base, uint16_t kind1, uint16_t kind2, Value32 value = 0) {
    Object.LineBytes = 0;
    Expr.ResultStack[1] = {value, 0, 0, true};
    Ops.Operands[0] = {kind1, 1};
    Ops.Operands[1] = {kind2, 1};
    Ops.OperationCode = group;
    Ops.Opcode = base;
    GenerateInstruction();
    return std::vector<int>(Object.CodeBuffer, Object.CodeBuffer + Object.LineBytes);
  }
};

using Bytes = std::vector<int>;

TEST_F(Generate, SourceOffsetsOfAccumulatorAndRegisterGroups) {
  EXPECT_EQ(Run(GroupAccumulator, 0x20, 3, 16, 5), (Bytes{0x23, 0x05}));    // MOV A,#5
  EXPECT_EQ(Run(GroupAccumulator, 0xF0, 3, 11), (Bytes{0xFB}));             // MOV A,R3
  EXPECT_EQ(Run(GroupAccumulator, 0x50, 3, 8), (Bytes{0x58}));              // ANL A,R0
  EXPECT_EQ(Run(GroupAccumulator, 0x50, 3, 26), (Bytes{0x51}));             // ANL A,@R1
  EXPECT_EQ(Run(GroupAccumulator, 0x30, 3, 25), (Bytes{0x30}));             // XCHD A,@R0
  EXPECT_EQ(Run(GroupRegister, 0x90, 26, 3), (Bytes{0x91}));                // MOVX @R1,A
  EXPECT_EQ(Run(GroupRegister, 0x10, 26, 0), (Bytes{0x11}));                // INC @R1
  EXPECT_EQ(Run(GroupRegister, 0xC0, 15, 0), (Bytes{0xCF}));                // DEC R7
  EXPECT_EQ(Run(GroupRegister, 0xB0, 11, 16, -1), (Bytes{0xBB, 0xFF}));     // MOV R3,#-1
  EXPECT_EQ(Run(GroupRegister, 0xB0, 25, 16, 0x7E), (Bytes{0xB0, 0x7E}));   // MOV @R0,#7EH
}

TEST_F(Generate, PortOffsetsWhicheverSideThePortIs) {
  EXPECT_EQ(Run(GroupPort, 0x08, 3, 20), (Bytes{0x0A}));           // IN A,P2
  EXPECT_EQ(Run(GroupPort, 0x38, 19, 3), (Bytes{0x39}));           // OUTL P1,A
  EXPECT_EQ(Run(GroupPort, 0x0C, 3, 24), (Bytes{0x0F}));           // MOVD A,P7
  EXPECT_EQ(Run(GroupPort, 0x3C, 21, 3), (Bytes{0x3C}));           // MOVD P4,A
  EXPECT_EQ(Run(GroupPort, 0x9C, 23, 3), (Bytes{0x9E}));           // ANLD P6,A
  EXPECT_EQ(Run(GroupPort, 0x98, 37, 16, 3), (Bytes{0x98, 0x03})); // ANL BUS,#3
  EXPECT_EQ(Run(GroupPort, 0x88, 20, 16, 1), (Bytes{0x8A, 0x01})); // ORL P2,#1
}

TEST_F(Generate, FlagAndSelectOffsets) {
  EXPECT_EQ(Run(GroupFlagSelect, 0x85, 6, 0), (Bytes{0x85}));   // CLR F0
  EXPECT_EQ(Run(GroupFlagSelect, 0x85, 7, 0), (Bytes{0xA5}));   // CLR F1
  EXPECT_EQ(Run(GroupFlagSelect, 0xE5, 36, 0), (Bytes{0xF5}));  // SEL MB1
  EXPECT_EQ(Run(GroupFlagSelect, 0xC5, 32, 0), (Bytes{0xC5}));  // SEL RB0
  EXPECT_EQ(Run(GroupFlagSelect, 0xC5, 33, 0), (Bytes{0xD5}));  // SEL RB1
  EXPECT_EQ(Run(GroupFlagSelect, 0x85, 43, 0), (Bytes{0x95}));  // SEL AN1
}

TEST_F(Generate, BranchesCarryTheTargetBits) {
  EXPECT_EQ(Run(GroupFixed, 0x83, 0, 0), (Bytes{0x83}));                  // RET
  EXPECT_EQ(Run(GroupJmpCall, 0x04, 2, 0, 0x345), (Bytes{0x64, 0x45}));   // JMP 345H
  EXPECT_EQ(Run(GroupJmpCall, 0x14, 2, 0, 0x345), (Bytes{0x74, 0x45}));   // CALL 345H
  EXPECT_EQ(Run(GroupJmpCall, 0x04, 2, 0, 0x7FF), (Bytes{0xE4, 0xFF}));   // JMP 7FFH
  Segments.LocationCounter = 0x7FF;
  EXPECT_EQ(Run(GroupJmpCall, 0x04, 2, 0, 0x800), (Bytes{0x04, 0x00}));   // JMP 800H
  Segments.LocationCounter = 0xFF;
  EXPECT_EQ(Run(GroupInPageJump, 0x96, 2, 0, 0x123), (Bytes{0x96, 0x23})); // JNZ 123H
}

TEST_F(Generate, DjnzAddsTheRegisterAndJumpsInPage) {
  Expr.ResultStack[2] = {0x1C, 0, 0, true};
  Object.LineBytes = 0;
  Ops.Operands[0] = {13, 0};  // R5
  Ops.Operands[1] = {2, 2};   // the target
  Ops.OperationCode = GroupDjnz;
  Ops.Opcode = 0xE8;
  GenerateInstruction();
  EXPECT_EQ(Bytes(Object.CodeBuffer, Object.CodeBuffer + Object.LineBytes), (Bytes{0xED, 0x1C}));
  EXPECT_EQ(Ops.OperationCode, GroupInPageJump);
}

TEST_F(Generate, NothingWhileSkipping) {
  Conditional.Assembling = false;
  EXPECT_TRUE(Run(GroupAccumulator, 0x20, 3, 16, 5).empty());
  EXPECT_TRUE(Run(GroupJmpCall, 0x04, 2, 0, 0x345).empty());
}

}  // namespace

// The expression evaluator run in-process on lines put into the scanner:
// precedence, relocation kinds, the defined-before rules and every error
// with the pass it belongs to.
#include "asm/expr/expr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/platform/platform.h"
#include "asm/symbols/symtab.h"
#include "tests/asm/unit/test_support.h"

namespace {

constexpr uint32_t CurrentLine = 10;

// What one evaluation leaves behind, copied out of the global state. A test can therefore keep one
// outcome while the next Evaluate call empties the stack and counts errors afresh.
struct Outcome {
  ResultEntry result;
  std::string message;  // the report's message, empty when none was printed
  int errors;
  // Where the evaluator stopped reading; after an error this shows how far the recovery skipped.
  uint8_t tokenAfter;
};

class ExpressionTest : public testing::Test {
 protected:
  // The assembler keeps its state in globals shared by all tests of the process, so what a test
  // may change is put back here rather than at the end of that test.
  void SetUp() override {
    ResetSymbolTable();
    ResetExpressionState();
    Conditional.Assembling = true;
    Options.ListToConsole = false;  // reports go to the console, where the test reads them
    Options.CrossReference = false;
    Options.ListingEnabled = false;  // no page headers among the reports
    Options.PageLength = 44;
    // Both pass records are filled because Evaluate may run in either pass, and the defined-before
    // rule compares a symbol's line with the record of the running pass.
    Driver.Pass[0].lineNumber = CurrentLine;
    Driver.Pass[1].lineNumber = CurrentLine;
    Driver.Pass[0].fileLineNumber = CurrentLine;
    Driver.Pass[1].fileLineNumber = CurrentLine;
    Driver.Pass[0].expansionLine = 0;
    Driver.Pass[1].expansionLine = 0;
    // Six different numbers, so that a DATE selector reading the wrong field shows up. DATE 1 to 5
    // give the first five as they stand, and DATE 6 gives 87, the last two digits of 1987.
    Driver.RunDate = DateTime{58, 7, 13, 19, 4, 1987};
    Segments.LocationCounter = 0;
    Segments.Relocatable = false;
    Segments.SegmentNumber = 0;
  }

  // Symbols entered by Define would otherwise stay visible to other tests in the same process.
  void TearDown() override { ResetSymbolTable(); }

  // Defines a symbol as the directives would.
  static void Define(const char* name, uint8_t kind, Value32 value, uint16_t number,
                     uint32_t defLine, uint32_t defExpansionLine = 0) {
    // EnterSymbol takes no argument: it works on the scanner's current token, so the name is
    // planted there first. The text starts at index 1, the length is kept apart and no terminator
    // is copied. The name must fit the token buffer, as nothing here checks it.
    Scan.TokenLength = static_cast<int16_t>(std::strlen(name));
    std::memcpy(Scan.TokenText + 1, name, Scan.TokenLength);
    SymbolRecord& symbol = Sym(EnterSymbol());
    symbol.Kind = kind;
    symbol.Value = value;
    // The relocation or external number shares one word with the flag bits, so it must stay small
    // enough not to touch them. It comes back as RelocNumber: L1, defined with number 1, yields 1.
    symbol.Flags = static_cast<uint16_t>(FlagDefined | FlagFixed | number);
    symbol.DefLine = defLine;
    symbol.DefExpansionLine = defExpansionLine;
  }

  // The evaluator starts from the token already read, not from the line, so the first token has to
  // be fetched before it is called.
  static void StartLine(const char* text) {
    SetSourceLine(text);
    NextToken();
  }

  // Evaluates one line in the given pass as the statement cycle would set
  // it up: an empty result stack, no error yet on the line.
  static Outcome Evaluate(const char* text, int pass = PassTwo,
                          TokenClassSet terminators = NoTerminators, bool strict = true) {
    Driver.CurrentPass = pass;
    Driver.ModuleErrors = 0;
    // Only one error is reported per line, so a flag left set by the previous evaluation would
    // silence this one.
    Line.ErrorReported = false;
    Line.StrictExpressions = strict;
    // Results pile up across the operands of a statement. Starting from zero puts the value of a
    // single expression in entry 1.
    Expr.ResultDepth = 0;
    testing::internal::CaptureStdout();
    StartLine(text);
    EvaluateExpression(terminators);
    // Console text still held in the buffer must be pushed out while stdout is captured; otherwise
    // the report would be absent from this outcome and could turn up in a later one.
    ConsoleFlush();
    std::string console = testing::internal::GetCapturedStdout();
    return {TopResult(), MessageOf(console), Driver.ModuleErrors, Scan.CurToken};
  }

  // "Error in 10: Syntax error\n..." -> "Syntax error".
  static std::string MessageOf(const std::string& console) {
    // Only the first ": " is cut at, so a message with a colon of its own, such as "Undefined
    // label: Missing", stays whole. In "Error in 10: Syntax error" the colon is at 11 and the line
    // end at 25, which leaves 25 - 11 - 2 = 12 characters.
    size_t colon = console.find(": ");
    if (colon == std::string::npos) return {};
    return console.substr(colon + 2, console.find('\n') - colon - 2);
  }
};

struct ValueCase {
  const char* text;
  Value32 value;
};

// The rows fix how tightly operators bind. SHL ranks with the multiplying operators, so 1+2 SHL 3
// is 1+16 = 17, and NOT takes only its own operand, so NOT 1 + 1 is -2+1 = -1. Equal ranks group
// from the left: 10-4-3 is 3 and 8/2/2 is 2.
TEST_F(ExpressionTest, PrecedenceGroupingAndOperators) {
  // The edge values must hold without a report. 5/0 gives -1, shift counts wrap at 32 so that 1
  // SHL 33 is 2, SHR fills with zeros, and 65536*65536 wraps to 0. MOD is not the C++ remainder: 7
  // MOD -2 is -1 here, while 7 % -2 is 1.
  const ValueCase cases[] = {
      {"2+3*4", 14},          {"2*3+4", 10},          {"10-4-3", 3},
      {"1 SHL 4 OR 1", 17},   {"8/2/2", 2},           {"1+2 SHL 3", 17},
      {"1 OR 2 AND 3", 3},    {"6 AND 3", 2},         {"6 & 3", 2},
      {"1 XOR 3", 2},         {"2 = 1+1", -1},        {"-2*3", -6},
      {"NOT 1 + 1", -1},      {"(1+2)*3", 9},         {"((1))", 1},
      {"-(-1)", 1},           {"+5", 5},              {"3-+2", 1},
      {"8 SHR 2", 2},         {"-1 SHR 1", 0x7FFFFFFF},
      {"-7 MOD 2", -1},       {"7 MOD -2", -1},       {"5/0", -1},
      {"1 SHL 32", 1},        {"1 SHL 33", 2},        {"65536*65536", 0},
  };
  for (const ValueCase& c : cases) {
    Outcome out = Evaluate(c.text);
    EXPECT_EQ(out.result.Value, c.value) << c.text;
    EXPECT_EQ(out.result.Kind, Absolute) << c.text;
    EXPECT_EQ(out.errors, 0) << c.text << ": " << out.message;
    // Checks that the whole line was consumed; a right value alone could come from an evaluation
    // that stopped early.
    EXPECT_EQ(out.tokenAfter, EndOfStatement) << c.text;
  }
}

// True is -1, so a result can be combined bit by bit with AND, OR and NOT. The unsigned forms see
// -1 as 0FFFFFFFFH, which makes -1 ULT 1 false while -1 LT 1 is true.
TEST_F(ExpressionTest, ComparisonsGiveAllBitsSetOrZero) {
  // Here >> and << compare and do not shift: 5>>3 is -1, not 0. The last row needs a real
  // comparison, since subtracting 2147483647 from -2147483648 in 32 bits wraps to 1 and would look
  // greater.
  const ValueCase cases[] = {
      {"1<2", -1},      {"2=3", 0},       {"1 EQ 1", -1},  {"1 NE 2", -1},  {"1<>1", 0},
      {"-1 ULT 1", 0},  {"-1 LT 1", -1},  {"-1 UGT 1", -1}, {"5>>3", -1},   {"3<<5", -1},
      {"-1 > 1", 0},    {"3 GT 2", -1},   {"2 GE 2", -1},  {"1 >= 2", 0},   {"2 LE 2", -1},
      {"3 <= 2", 0},    {"-2147483648 < 2147483647", -1},
  };
  for (const ValueCase& c : cases) {
    Outcome out = Evaluate(c.text);
    EXPECT_EQ(out.result.Value, c.value) << c.text;
    EXPECT_EQ(out.errors, 0) << c.text << ": " << out.message;
  }
}

TEST_F(ExpressionTest, PrefixOperatorsAndStrings) {
  // Prefix operators bind before the binary ones: HIGH 0FFFFH SHL 4 is 0FFH shifted to 0FF0H, and
  // LOW 1234H + 1 is 34H+1. Strings pack with the first character highest, so 'AB' is 4142H, and a
  // doubled quote counts as one character. DATE ignores the upper half of its argument, so 10006H
  // selects the same field as 6.
  const ValueCase cases[] = {
      {"NOT 0", -1},           {"LOW (-1)", 255},        {"HIGH 1234H", 0x12},
      {"LOW 1234H", 0x34},     {"HWRD 12345678H", 0x1234}, {"LWRD 12345678H", 0x5678},
      {"HIGH 0FFFFH SHL 4", 0xFF0}, {"LOW 1234H + 1", 0x35},  {"HWRD 80000000H", 0x8000},
      {"'AB'", 0x4142},        {"''", 0},                {"'ABCD'", 0x41424344},
      {"'it''s'", 0x69742773}, {"DATE 6", 87},           {"DATE 1", 58},
      {"DATE 2", 7},           {"DATE 3", 13},           {"DATE 4", 19},
      {"DATE 5", 4},           {"DATE 10006H", 87},      {"DATE (3+3)", 87},
  };
  for (const ValueCase& c : cases) {
    Outcome out = Evaluate(c.text);
    EXPECT_EQ(out.result.Value, c.value) << c.text;
    EXPECT_EQ(out.result.Kind, Absolute) << c.text;
    EXPECT_EQ(out.errors, 0) << c.text << ": " << out.message;
  }
}

TEST_F(ExpressionTest, DollarIsTheLocationInTheCurrentSegment) {
  Segments.LocationCounter = 0x123;
  Outcome out = Evaluate("$+1");
  EXPECT_EQ(out.result.Value, 0x124);
  EXPECT_EQ(out.result.Kind, Absolute);
  // Evaluate leaves the segment state alone, so the counter is still 123H. Only the kind and the
  // segment number of $ may change with the switch to a relocatable segment.
  Segments.Relocatable = true;
  Segments.SegmentNumber = 2;
  out = Evaluate("$");
  EXPECT_EQ(out.result.Value, 0x123);
  EXPECT_EQ(out.result.Kind, Relocatable);
  EXPECT_EQ(out.result.RelocNumber, 2);
}

struct ErrorCase {
  const char* text;
  int pass;  // the pass in which the report must appear
  const char* message;
  // The value left in spite of the error; it must be the same in the pass that stays silent.
  Value32 value;
  uint8_t tokenAfter;
};

TEST_F(ExpressionTest, ErrorsAreReportedInTheirPassWithTheRecovery) {
  // Recovery drops what cannot be used and keeps the value so far: "1+" gives 1. A comma after a
  // dangling operator is left for the caller, as in "1+,2", whereas a comma in place of the first
  // operand is stepped over, so ",1" ends on the number. A string of five characters keeps its
  // last four, which makes 'ABCDE' 42434445H.
  const ErrorCase cases[] = {
      {"- -1", PassOne, "Syntax error", 0, Number},
      {"NOT NOT 0", PassOne, "Syntax error", 0, Number},
      {"LOW -1", PassOne, "Syntax error", 0, Number},
      {"(1", PassOne, "Syntax error", 1, EndOfStatement},
      {"1)", PassOne, "Syntax error", 1, EndOfStatement},
      {"2+3)", PassOne, "Syntax error", 5, EndOfStatement},
      {"1+", PassOne, "Syntax error", 1, EndOfStatement},
      {"1+,2", PassOne, "Syntax error", 1, Comma},
      {"", PassOne, "Syntax error", 0, EndOfStatement},
      {",1", PassOne, "Syntax error", 0, Number},
      {"1 2", PassOne, "Syntax error", 1, EndOfStatement},
      {"1+#2", PassOne, "Syntax error", 1, Number},
      {"1+@R0", PassOne, "Syntax error", 1, OperandWord},
      {"A", PassOne, "Syntax error", 0, EndOfStatement},
      {"()", PassOne, "Syntax error", 0, EndOfStatement},
      {"'ABCDE'", PassOne, "Invalid string constant", 0x42434445, EndOfStatement},
      {"((((((((((((((((((((1))))))))))))))))))))", PassOne, "Expression too complex", 1,
       EndOfStatement},
      {"DATE 7", PassTwo, "Value out of range", 0, EndOfStatement},
      {"DATE 0", PassTwo, "Value out of range", 0, EndOfStatement},
      {"DATE (-1)", PassTwo, "Value out of range", 0, EndOfStatement},
  };
  for (const ErrorCase& c : cases) {
    // Names the row in the output, since a failed EXPECT does not stop the loop.
    SCOPED_TRACE(c.text);
    Outcome out = Evaluate(c.text, c.pass);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.result.Value, c.value);
    EXPECT_EQ(out.tokenAfter, c.tokenAfter);
    // The other pass stays silent and computes the same value.
    Outcome other = Evaluate(c.text, 1 - c.pass);
    EXPECT_EQ(other.errors, 0) << other.message;
    EXPECT_EQ(other.result.Value, c.value);
  }
}

// The accepted side of the nesting limit; the deeper nest in the error table is refused as too
// complex.
TEST_F(ExpressionTest, NineteenParenthesesStillFit) {
  Outcome out = Evaluate("(((((((((((((((((((1)))))))))))))))))))", PassOne);
  EXPECT_EQ(out.errors, 0) << out.message;
  EXPECT_EQ(out.result.Value, 1);
}

// Evaluate cannot be used here because it empties the result stack, so its preparations are
// repeated by hand around a stack that is nearly full. Entry 30 is the last that can be filled.
TEST_F(ExpressionTest, ResultsOfEarlierOperandsCountTowardsTheLimit) {
  Driver.CurrentPass = PassOne;
  Line.StrictExpressions = false;
  Line.ErrorReported = false;
  Driver.ModuleErrors = 0;
  testing::internal::CaptureStdout();
  StartLine("1,2+3");
  // The 1 then lands in entry 29, leaving a single free entry for the second operand, which needs
  // two.
  Expr.ResultDepth = 28;  // as if earlier operands of the line left 28 results
  EvaluateExpression(NoTerminators);
  EXPECT_EQ(Expr.ResultDepth, 29);
  EXPECT_EQ(Scan.CurToken, Comma);
  NextToken();
  EvaluateExpression(NoTerminators);  // 2 takes entry 30, 3 is dropped
  ConsoleFlush();
  EXPECT_EQ(MessageOf(testing::internal::GetCapturedStdout()), "Expression too complex");
  EXPECT_EQ(Expr.ResultDepth, 29);  // 1+2 replaced its operands
  // With 3 never stored, the + finds 2 on top and the 1 of the earlier operand below it. It adds
  // those to 3 and leaves the sum in entry 29.
  EXPECT_EQ(Expr.ResultStack[29].Value, 3);
}

TEST_F(ExpressionTest, OperandsOfOneStatementAccumulateOnTheStack) {
  Outcome out = Evaluate("7,8");
  EXPECT_EQ(out.tokenAfter, Comma);
  EXPECT_EQ(Expr.ResultDepth, 1);
  // The evaluator stops at the comma without consuming it, so the caller has to step over it
  // before the next operand.
  NextToken();
  EvaluateExpression(NoTerminators);
  EXPECT_EQ(Expr.ResultDepth, 2);
  // Results are stored from entry 1 upwards; entry 0 is not used for an operand.
  EXPECT_EQ(Expr.ResultStack[1].Value, 7);
  EXPECT_EQ(Expr.ResultStack[2].Value, 8);
}

TEST_F(ExpressionTest, RightParenthesisAsTerminator) {
  // The set holds one bit per token class. Without this bit a closing parenthesis that the
  // expression did not open is a syntax error, as "1)" shows in the error table.
  const TokenClassSet closing = TokenClassSet{1} << RightParen;
  // An attribute list: the caller has taken the "(" and wants the ")".
  Outcome out = Evaluate("1+2*3)", PassOne, closing);
  EXPECT_EQ(out.errors, 0) << out.message;
  EXPECT_EQ(out.result.Value, 7);
  EXPECT_EQ(out.tokenAfter, RightParen);
  // A parenthesis the expression opened is still its own.
  out = Evaluate("(1+2*3))", PassOne, closing);
  EXPECT_EQ(out.errors, 0) << out.message;
  EXPECT_EQ(out.result.Value, 7);
  EXPECT_EQ(out.tokenAfter, RightParen);
  out = Evaluate("1)", PassOne, closing);
  EXPECT_EQ(out.errors, 0) << out.message;
  EXPECT_EQ(out.result.Value, 1);
  EXPECT_EQ(out.tokenAfter, RightParen);
}

struct RelocCase {
  const char* text;
  Value32 value;
  uint8_t kind;
  uint16_t number;
  // Whether "Type conflict" is expected. Pass two reports it here, and pass one does so only when
  // the line asks for strict expressions.
  bool conflict;
};

TEST_F(ExpressionTest, RelocationKindRules) {
  // L1 and L2 share segment 1 while L3 lies in segment 2. The difference L2-L1 is therefore the
  // plain number 20H, since the segment's start cancels out, but L1-L3 conflicts because two
  // unknown starts remain.
  Define("L1", Relocatable, 0x10, 1, 5);
  Define("L2", Relocatable, 0x30, 1, 6);
  Define("L3", Relocatable, 0x40, 2, 7);
  Define("E", External, 0, 3, 2);
  // The value 77H must not show up in any result: a segment name evaluates to 0 and is identified
  // by its number alone.
  Define("SEG", SegmentName, 0x77, 1, 3);
  // A byte or word operator on a relocatable value only changes the kind and keeps the full value:
  // HIGH L1 stays 10H, where HIGH of the absolute 10H would be 0. Such a marked value allows no
  // further arithmetic, so LOW L1 + 1 conflicts while LOW (L1+1) gives 11H. After a conflict a
  // value, kind and number still come out, and the rows pin those as well.
  const RelocCase cases[] = {
      {"L2-L1", 0x20, Absolute, 0, false},
      {"L1+5", 0x15, Relocatable, 1, false},
      {"5+L1", 0x15, Relocatable, 1, false},
      {"L1-5", 0x0B, Relocatable, 1, false},
      {"L1+L2", 0x40, Relocatable, 1, true},
      {"L1*2", 0x20, Absolute, 0, true},
      {"L1-L3", -0x30, Absolute, 0, true},
      {"5-L1", -0x0B, Absolute, 0, true},
      {"-L1", -0x10, Absolute, 0, true},
      {"L1 = L1", -1, Absolute, 0, true},
      {"LOW L1", 0x10, LowRelocatable, 1, false},
      {"HIGH L1", 0x10, HighRelocatable, 1, false},
      {"LWRD L1", 0x10, LowWordRelocatable, 1, false},
      {"HWRD L1", 0x10, HighWordRelocatable, 1, false},
      {"(LOW L1)", 0x10, LowRelocatable, 1, false},
      {"LOW L1 + 1", 1, Absolute, 0, true},
      {"LOW (L1+1)", 0x11, LowRelocatable, 1, false},
      {"E+1", 1, External, 3, false},
      {"E-1", -1, External, 3, false},
      {"1+E", 1, External, 3, false},
      {"E-E", 0, Absolute, 0, true},
      {"E+L1", 0x10, External, 3, true},
      {"LOW E", 0, LowExternal, 3, false},
      {"HIGH E", 0, HighExternal, 3, false},
      {"LWRD E", 0, LowWordExternal, 3, false},
      {"HWRD E", 0, HighWordExternal, 3, false},
      {"SEG", 0, SegmentName, 1, false},
      {"SEG+2", 2, SegmentName, 1, false},
      {"SFB SEG", 0, SegmentBegin, 1, false},
      {"SFE SEG", 0, SegmentEnd, 1, false},
      {"SFB L1", 0x10, SegmentBegin, 1, true},
      {"SFB SEG + 1", 1, Absolute, 0, true},
      {"LOW SEG", 0, LowExternal, 1, true},
      {"NOT E", -1, Absolute, 0, true},
  };
  for (const RelocCase& c : cases) {
    SCOPED_TRACE(c.text);
    Outcome out = Evaluate(c.text);
    EXPECT_EQ(out.result.Value, c.value);
    EXPECT_EQ(out.result.Kind, c.kind);
    EXPECT_EQ(out.result.RelocNumber, c.number);
    EXPECT_EQ(out.message, c.conflict ? "Type conflict" : "");
    // Pass one without strict expressions keeps quiet.
    EXPECT_EQ(Evaluate(c.text, PassOne, NoTerminators, false).errors, 0);
    // A strict line of pass one reports it there too.
    EXPECT_EQ(Evaluate(c.text, PassOne).errors, c.conflict ? 1 : 0);
  }
}

TEST_F(ExpressionTest, UndefinedNameIsZeroAndReportedWithItsName) {
  // The undefined name counts as 0, so the expression comes to 7+0*2 = 7.
  Define("K", Absolute, 7, 0, 4);
  Outcome out = Evaluate("K+Missing*2");
  EXPECT_EQ(out.message, "Undefined label: Missing");
  EXPECT_EQ(out.errors, 1);
  EXPECT_EQ(out.result.Value, 7);
  EXPECT_FALSE(Expr.AllDefined);
  EXPECT_FALSE(out.result.DefinedBefore);
  // Without strict expressions nothing is reported even in pass two, so AllDefined is the caller's
  // only sign that the 0 does not come from a definition.
  out = Evaluate("Missing", PassTwo, NoTerminators, false);
  EXPECT_EQ(out.errors, 0);
  EXPECT_FALSE(Expr.AllDefined);
  out = Evaluate("Missing", PassOne, NoTerminators, true);
  EXPECT_EQ(out.message, "Undefined label: Missing");
}

TEST_F(ExpressionTest, DefinedBeforeNeedsAnEarlierLine) {
  Define("Early", Absolute, 1, 0, CurrentLine - 1);
  Define("Same", Absolute, 2, 0, CurrentLine);
  Define("Later", Absolute, 3, 0, CurrentLine + 5);
  Define("NoLine", Absolute, 4, 0, 0);
  const struct {
    const char* text;
    bool definedBefore;
  } cases[] = {{"Early", true},       {"Same", false},        {"Later", false},
               {"NoLine", false},     {"Early+Early", true},  {"Early+Later", false},
               {"Later+Early", false}, {"5", true},           {"(Early)", true}};
  for (const auto& c : cases) {
    Outcome out = Evaluate(c.text);
    EXPECT_EQ(out.errors, 0) << c.text;
    // Being defined and being defined before are separate answers. Later has a value, so
    // AllDefined stays true while DefinedBefore is false. In a sum both operands must be defined
    // before, in whichever order they stand.
    EXPECT_TRUE(Expr.AllDefined) << c.text;
    EXPECT_EQ(out.result.DefinedBefore, c.definedBefore) << c.text;
  }
}

// The lines of a macro expansion share the calling line's number; their
// places within the expansion order them.
TEST_F(ExpressionTest, DefinedBeforeWithinAMacroExpansion) {
  // Only the pass two record needs the expansion line, as Evaluate runs in pass two by default.
  Driver.Pass[1].expansionLine = 3;
  Define("CallLine", Absolute, 1, 0, CurrentLine);
  Define("Earlier", Absolute, 2, 0, CurrentLine, 2);
  Define("Same", Absolute, 3, 0, CurrentLine, 3);
  Define("Later", Absolute, 4, 0, CurrentLine, 4);
  // Source lines are compared first and places in the expansion only on equal lines. LineBefore
  // counts as earlier although its 9 is above the current 3, and LineAfter does not although its 0
  // is below it.
  Define("LineBefore", Absolute, 5, 0, CurrentLine - 1, 9);
  Define("LineAfter", Absolute, 6, 0, CurrentLine + 1, 0);
  const struct {
    const char* text;
    bool definedBefore;
  } cases[] = {{"CallLine", true}, {"Earlier", true},    {"Same", false},
               {"Later", false},   {"LineBefore", true}, {"LineAfter", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Evaluate(c.text).result.DefinedBefore, c.definedBefore) << c.text;
  }
}

TEST_F(ExpressionTest, ExternalUsedBeforeItsDeclarationInPassTwo) {
  Define("LateExt", External, 0, 0, CurrentLine + 1);
  Define("EarlyExt", External, 0, 1, CurrentLine - 1);
  Outcome out = Evaluate("LateExt+1");
  EXPECT_EQ(out.message, "Multiple or invalid declaration");
  EXPECT_EQ(out.result.Kind, External);
  EXPECT_EQ(Evaluate("LateExt", PassOne).errors, 0);
  EXPECT_EQ(Evaluate("EarlyExt").errors, 0);
}

TEST_F(ExpressionTest, OnlyTheFirstErrorOfALineIsReported) {
  // Both names are undefined; the report for the first one uses up the line's single report.
  Outcome out = Evaluate("Missing+Other");
  EXPECT_EQ(out.errors, 1);
  EXPECT_EQ(out.message, "Undefined label: Missing");
}

TEST_F(ExpressionTest, NothingIsReportedWhileSkipping) {
  // Covers one error of each pass, since both must stay quiet in a skipped part of a conditional.
  Conditional.Assembling = false;
  EXPECT_EQ(Evaluate("- -1", PassOne).errors, 0);
  EXPECT_EQ(Evaluate("Missing").errors, 0);
}

TEST_F(ExpressionTest, PopFromTheEmptyStackGivesEntryZero) {
  // The outputs start at 9 so that the zeros checked below must have been written by PopResult.
  // They come from entry 0, which SetUp cleared, and the depth must not fall below zero.
  Value32 value = 9;
  uint8_t kind = 9;
  uint16_t number = 9;
  Expr.ResultDepth = 0;
  PopResult(value, kind, number);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(kind, Absolute);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(Expr.ResultDepth, 0);
}

TEST_F(ExpressionTest, ResetClearsEveryEntry) {
  Evaluate("1,2");
  // The last usable entry lies far above what the line before reached, so a reset that cleared
  // only the entries in use would be caught.
  Expr.ResultStack[30] = ResultEntry{5, External, 4, false};
  ResetExpressionState();
  EXPECT_EQ(Expr.ResultDepth, 0);
  EXPECT_EQ(Expr.OperatorDepth, 0);
  for (const ResultEntry& entry : Expr.ResultStack) {
    EXPECT_EQ(entry.Value, 0);
    EXPECT_EQ(entry.Kind, Absolute);
    EXPECT_EQ(entry.RelocNumber, 0);
    // True is the neutral value here: it lets an expression of constants alone, such as "5", count
    // as defined before.
    EXPECT_TRUE(entry.DefinedBefore);
  }
}

}  // namespace

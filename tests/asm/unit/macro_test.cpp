// The escape language of macro bodies, run in-process: a call frame with
// parameters, a body line in the scanner's buffer, then ExpandEscapes.
#include "asm/source/macro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/platform/platform.h"

namespace {

// The outcome of expanding one body line, gathered from the scanner's buffer, the captured console
// and the driver's error count.
struct Expansion {
  std::string line;
  std::string message;  // the report's message, empty when none was printed
  int errors;
};

class EscapeTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetMacroState();
    Conditional.Assembling = true;
    Options.ListToConsole = false;  // reports go to the console, where the test reads them
    Options.ListingEnabled = false;
    Options.PageLength = 44;
    Driver.CurrentPass = PassOne;
    Driver.Pass[0].lineNumber = 7;
    Driver.Pass[0].fileLineNumber = 7;
  }

  void TearDown() override { ResetMacroState(); }

  // Pushes a new frame on the current one and adds the parameters in order, so the first becomes
  // \0. Nothing is reset here, which lets a test nest calls.
  static void Call(const std::vector<std::string>& parameters) {
    PushFrame(0);
    for (const std::string& p : parameters) AddParameter(p.data(), static_cast<int>(p.size()));
  }

  // Expands one body line as a line of its own: no error reported yet.
  static Expansion Expand(const std::string& text) {
    Driver.ModuleErrors = 0;
    Line.ErrorReported = false;
    // The line's text starts at index 1 and the marker stands right after its last character. The
    // copy checks no length, so a body has to fit the buffer.
    std::memcpy(Scan.LineBuffer + 1, text.data(), text.size());
    Scan.LineLength = static_cast<int16_t>(text.size());
    Scan.LineBuffer[text.size() + 1] = EndOfLineMarker;
    testing::internal::CaptureStdout();
    ExpandEscapes();
    // Flushed before the capture ends, so that a report still held by the console code is not
    // lost.
    ConsoleFlush();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Scan.LineBuffer[Scan.LineLength + 1], EndOfLineMarker) << text;
    return {std::string(Scan.LineBuffer + 1, Scan.LineLength), MessageOf(console), Driver.ModuleErrors};
  }

  // "Error in 7: Syntax error\n..." -> "Syntax error".
  static std::string MessageOf(const std::string& console) {
    // In the sample above the colon is at 10 and the newline at 24, so 24 - 10 - 2 = 12 characters
    // are taken from index 12. Only the first report is returned.
    size_t colon = console.find(": ");
    if (colon == std::string::npos) return {};
    return console.substr(colon + 2, console.find('\n') - colon - 2);
  }
};

struct EscapeCase {
  const char* body;
  const char* expanded;
};

// Runs each body in a fresh state with the same parameters, so nothing left on the macro stack by
// one case reaches the next. Each case must also expand without counting an error.
void ExpectExpansions(const std::vector<EscapeCase>& cases, const std::vector<std::string>& parameters) {
  for (const EscapeCase& c : cases) {
    ResetMacroState();
    PushFrame(0);
    for (const std::string& p : parameters) AddParameter(p.data(), static_cast<int>(p.size()));
    Driver.ModuleErrors = 0;
    Line.ErrorReported = false;
    std::string text = c.body;
    std::memcpy(Scan.LineBuffer + 1, text.data(), text.size());
    Scan.LineLength = static_cast<int16_t>(text.size());
    Scan.LineBuffer[text.size() + 1] = EndOfLineMarker;
    ExpandEscapes();
    EXPECT_EQ(std::string(Scan.LineBuffer + 1, Scan.LineLength), c.expanded) << c.body;
    EXPECT_EQ(Driver.ModuleErrors, 0) << c.body;
  }
}

// The top of the stack names the parameter, below it lie the first and last character positions,
// counted from 1. For 4, 2, 0 that is characters 2 to 4 of ABCDE, hence BCD.
TEST_F(EscapeTest, SubstringsForwardAndBackward) {
  ExpectExpansions(
      {
          {R"(\L4\L2\L0\")", "BCD"},     // c = 4, b = 2, a = 0
          {R"(\L2\L4\L0\")", "DCB"},     // b > c: reversed
          {R"(\L3\L3\L0\")", "C"},
          {R"(x\L9\L4\L0\"y)", "xDEy"},  // beyond the parameter's length: skipped
          {R"(\L1\L0\L0\")", "A"},       // character 0 does not exist
          {R"(\L2\L1\L1\")", "RS"},      // the second parameter
      },
      {"ABCDE", "RSTU"});
}

// \? gives the number of parameters and \% the length of one, each as four digits. Asking for the
// length of a parameter that was not given yields 0 without an error.
TEST_F(EscapeTest, ParametersAndCounts) {
  ExpectExpansions(
      {
          {R"(MOV \1,\0)", "MOV R0,R1,A"},
          {R"(\2|\9)", "|"},              // parameters not given are empty
          {R"(\?)", "0002"},
          {R"(\L0\%)", "0001"},
          {R"(\L1\%)", "0005"},
          {R"(\L5\%)", "0000"},
      },
      {"A", "R0,R1"});
  ExpectExpansions({{R"(\?)", "0003"}, {R"(\L1\%)", "0005"}}, {"X", "ABCDE", "Z"});
  ExpectExpansions({{R"(\?\0)", "0000"}}, {});
}

// Each operator writes its result as four characters, so no separate print escape is needed. A
// negative result gets a minus sign and three digits: 3 - 7 is written as -004, and anything below
// -999 as -999.
TEST_F(EscapeTest, ArithmeticWrapsInSixteenBits) {
  ExpectExpansions(
      {
          {R"(\L7\L3\-)", "-004"},                 // x = 3 on top, y = 7: x - y
          {R"(\L7\L3\+)", "0010"},
          {R"(\L7\L3\*)", "0021"},
          {R"(\L2\L7\/)", "0003"},                 // x = 7 on top divided by y = 2
          {R"(\L0\L5\/)", "0000"},                 // a zero divisor gives 0
          {R"(\L1\N\L32768\/)", "-001-999"},       // -32768 / -1 wraps to -32768
          {R"(\L5\N)", "-005"},
          {R"(\L1000\N)", "-999"},                 // magnitudes above 999
          {R"(\L12345.\.)", "2345"},               // the last four digits
          {R"(\L32767\I)", "-999"},                // 32767 + 1 = -32768
          {R"(\L0\D\D)", "-001-002"},
          {R"(\L200\L200\*)", "-999"},             // 40000 wraps to -25536
          {R"(\L3.5)", "5"},                       // the full stop ends the number
      },
      {});
}

// In the first case \A turns 1, 2 into 2, 1 and writes the new top, 0001; the two pops then write
// 0001 and 0002. That makes three groups of digits from two entries.
TEST_F(EscapeTest, StackOperations) {
  ExpectExpansions(
      {
          {R"(\L1\L2\A\<\<)", "000100010002"},  // exchange, then pop both
          {R"(\L3\U\+)", "00030006"},
          {R"(\L4\L9\O)", "0004"},
          {R"(\$\$)", "00000001"},
          {R"(\L1\L2\L3\L1\=\.)", "00010001"},
          {R"(\L7\L42\S\L7\R)", "00420042"},   // slot 1 + 7 written, then read
          {R"(\L6\L5\L4\<\.)", "00040005"},
      },
      {});
}

// The number advances with every \@, even twice within one line. Restarting it for each pass gives
// a generated label the same name in both passes.
TEST_F(EscapeTest, UniqueNumbersCountUpAndRestartEachPass) {
  Call({});
  EXPECT_EQ(Expand(R"(L\@:)").line, "L0000:");
  EXPECT_EQ(Expand(R"(L\@: \@)").line, "L0001: 0002");
  ResetMacroPass();
  Call({});
  EXPECT_EQ(Expand(R"(L\@:)").line, "L0000:");
}

// Between \F and \T the text is copied as it stands, escapes included. Lower case letters work
// too.
TEST_F(EscapeTest, LiteralEscapesAndInactiveText) {
  ExpectExpansions(
      {
          {R"(A\\B)", R"(A\B)"},
          {R"(A\ZB)", "AB"},
          {R"(\\0)", R"(\0)"},             // produced text is not scanned again
          {R"(AB\)", R"(AB\)"},            // a backslash in the last column stays
          {R"(\F\L1\.\T\L2\.)", R"(\L1\.0002)"},
          {R"(\f\t\0)", "A"},
          {R"(\F\Q\T)", R"(\Q)"},          // inactive: not even reported
      },
      {"A"});
}

// Where an operation fails, the rest of the line is still expanded: both pops on the empty stack
// write 0000, yet a single error is counted for the line.
TEST_F(EscapeTest, ErrorsAreReportedInPassOneWithTheLineKept) {
  struct ErrorCase {
    const char* body;
    const char* expanded;
    const char* message;
  };
  const ErrorCase cases[] = {
      {R"(A\QB)", R"(A\QB)", R"(Unknown "\" directive in macro)"},
      {R"(\L)", "", R"(Unknown "\" directive in macro)"},
      {R"(\<\<)", "00000000", "Over or underflow in macro stack, v=-1"},
      {R"(\L1\L1\L10\")", "", "Macro parameter out of range"},
      {R"(\L100\R)", "0100", "Macro parameter out of range"},
      {R"(\L10\%)", "0010", "Macro parameter out of range"},
  };
  for (const ErrorCase& c : cases) {
    ResetMacroState();
    Call({"ABC"});
    Expansion out = Expand(c.body);
    EXPECT_EQ(out.line, c.expanded) << c.body;
    EXPECT_EQ(out.message, c.message) << c.body;
    EXPECT_EQ(out.errors, 1) << c.body;
  }
  // The same kind of mistake adds no error in pass two, so it is not counted twice.
  Driver.CurrentPass = PassTwo;
  ResetMacroState();
  Call({});
  EXPECT_EQ(Expand(R"(\Q)").errors, 0);
}

// The second line has 60 + 71 = 131 characters before BC, so B fills column 132 and C is dropped.
TEST_F(EscapeTest, ALineBeyond132CharactersIsReportedAndCut) {
  Call({std::string(100, 'x')});
  Expansion out = Expand(R"(\0\0)");
  EXPECT_EQ(out.message, "Too long line");
  EXPECT_EQ(out.line, std::string(132, 'x'));
  ResetMacroState();
  Call({std::string(71, 'y')});
  out = Expand(std::string(60, 'a') + R"(\0BC)");
  EXPECT_EQ(out.message, "Too long line");
  EXPECT_EQ(out.line, std::string(60, 'a') + std::string(71, 'y') + "B");
}

TEST_F(EscapeTest, NestedCallsStackTheirParameterTexts) {
  Call({"OUTER", "P"});
  MacroFrame* outer = Macro.CurrentFrame;
  Call({"IN"});
  EXPECT_EQ(Macro.CurrentFrame->previous, outer);
  // Parameter records are indexed from 1, and the texts of nested calls share one area: OUTER
  // takes offsets 0 to 4, P takes 5, and IN starts at 6.
  EXPECT_EQ(Macro.CurrentFrame->param[1].start, 6);  // after OUTER and P
  // \1 comes out empty because the inner call does not inherit the P of the outer one.
  EXPECT_EQ(Expand(R"(\0\1\?)").line, "IN0001");
  Macro.CurrentFrame = outer;
  EXPECT_EQ(Expand(R"(\0\1)").line, "OUTERP");
  Macro.CurrentFrame = Macro.BaseFrame;
  ResetMacroPass();
  EXPECT_EQ(Macro.CurrentFrame, Macro.BaseFrame);
  EXPECT_EQ(Macro.BaseFrame->next, nullptr);
  EXPECT_EQ(Macro.FrameCount, 1);
}

// The eleventh parameter is discarded without disturbing the others: \9 is still 9 and the count
// is 0010.
TEST_F(EscapeTest, MoreThanTenParametersAreDropped) {
  Call({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "X"});
  EXPECT_EQ(Macro.CurrentFrame->paramCount, 10);
  EXPECT_EQ(Expand(R"(\9\?)").line, "90010");
}

// Each round opens a new frame, so the limit of ten parameters per call is not what stops it. The
// 400 rounds would store 40,000 characters; the error has to come before that.
TEST_F(EscapeTest, ParameterTextBeyond33PagesStopsTheRun) {
  const std::string text(100, 'p');
  EXPECT_THROW(
      {
        for (int call = 0; call < 400; ++call) {
          PushFrame(0);
          AddParameter(text.data(), static_cast<int>(text.size()));
        }
      },
      FatalError);
}

}  // namespace

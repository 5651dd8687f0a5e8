// The message table, the layout of an error report and the rule that decides
// whether a report is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"

namespace {

// Checks the message table, the two layouts of an error report, and which reports are counted,
// written or dropped. The Diagnostics tests work on the assembler's global state: SetUp gives it
// known values before each test, and SetLine places the source line and token a report is built
// from. The layout tests compare returned text, while the others call the reporting functions and
// watch the error count, the line's flag, the page counter or the list file. What SetUp does not
// reset, a test must put back itself.
std::string FirstLine(const std::string& report) { return report.substr(0, report.find('\n')); }

struct MessageCase {
  int code;
  std::string_view text;
};

// Every message as the user sees it, without appended values.
constexpr MessageCase Messages[] = {
    {0, "INTERNAL ALIGN ERROR, CALL KORVEDA"},
    {1, "Invalid character"},
    {2, "Invalid digit"},
    {3, "Too long line"},
    {4, "Value out of range"},
    {5, "Syntax error"},
    {6, "Expression too complex"},
    {7, "Invalid label"},
    {8, "Undefined label: "},
    {9, "Invalid string constant"},
    {10, "Invalid instruction"},
    {11, "Missing END-statement"},
    {12, R"(";" or end-of-line expected)"},
    {13, "Type conflict"},
    {14, "Unmatched NAME, MODULE, END or ENDMOD"},
    {15, "Bad ELSE or ENDIF nesting"},
    {16, "Unmatched MACRO or ENDMAC"},
    {17, "Over or underflow in macro stack, v="},
    {18, R"(Unknown "\" directive in macro)"},
    {19, "Macro parameter out of range"},
    {20, "Too many externals or segments defined"},
    {21, "Multiple or invalid declaration"},
    {22, "Too deep file nesting, >"},
    {23, "No such file"},
    {24, "Invalid operand combination"},
    {25, "Wrong processor selection?"},
    {26, "Short branch in non-paged segment"},
    {27, "Expression <> current relocation"},
    {28, "Expression <> current relocation"},
    {29, "Expression is not absolute"},
    {30, "Operator not allowed here"},
    {31, "Duplicate label"},
};
// Codes 0 to 31 make 32 rows, so a row lost or added here stops the compile. It counts this list,
// not MessageTable.
static_assert(std::size(Messages) == 32);

// Looks each text up by its code, so the order of the rows does not matter. The whole text counts,
// including the blank that ends "Undefined label: ".
TEST(MessageTable, HoldsEveryMessageExactly) {
  for (const MessageCase& m : Messages) EXPECT_EQ(MessageTable[m.code], m.text) << "code " << m.code;
}

// A line in the scanner's buffer with the current token at column `column`,
// `length` characters long (ScanPos stands after the token).
void SetLine(std::string_view text, int column, int length) {
  // Both buffers are filled from index 1, so that an index is also a column. Older text beyond the
  // end marker is left in place.
  for (size_t i = 0; i < text.size(); ++i) Scan.LineBuffer[i + 1] = text[i];
  Scan.LineLength = static_cast<int16_t>(text.size());
  Scan.LineBuffer[text.size() + 1] = EndOfLineMarker;
  for (int i = 0; i < length; ++i) Scan.TokenText[i + 1] = Scan.LineBuffer[column + i];
  Scan.TokenLength = static_cast<int16_t>(length);
  // Column 19 with length 2 gives ScanPos 21; taking TokenLength off again leads back to the
  // column. A length of 0 makes an empty token at the column.
  Scan.ScanPos = static_cast<int16_t>(column + length);
}

class Diagnostics : public ::testing::Test {
 protected:
  // Also called directly between the cases of one test, so it must set everything anew and not
  // rely on a fresh start.
  void SetUp() override {
    Driver.CurrentPass = PassOne;
    Driver.ModuleErrors = 0;
    // Every pass gets the same numbers, so the expected texts hold whichever pass is current. 57
    // and 12 differ so that a report mixing up the two line counts shows.
    for (PassRecord& pass : Driver.Pass) {
      pass.lineNumber = 57;
      pass.fileLineNumber = 12;
      pass.nestLevel = 0;
    }
    Conditional.Assembling = true;
    Line.ErrorReported = false;
    Line.StrictExpressions = false;
    Input.NestedFileUsed = false;
    // Reports go to the (closed) list file only, never to the test's console.
    Options.ListToConsole = true;
    Options.ListingEnabled = false;
    Options.PageLength = 44;
    // Far enough below the page length of 44 that one report of three lines does not reach the
    // page's end.
    Listing.PageLineCounter = 10;
    Macro.MacroStackPointer = 0;
    SetLine("        MOV     A,@R2", 19, 2);
  }
};

TEST_F(Diagnostics, ReportShowsLineNumberMessageLineAndCaret) {
  EXPECT_EQ(FormatErrorReport(ErrSyntax),
            "Error in 57: Syntax error\n"
            "        MOV     A,@R2\n"
            "                  ^\n");
}

// The caret depends on the column alone: column 9 gives eight blanks whatever the token's length.
TEST_F(Diagnostics, CaretStandsUnderTheTokensFirstCharacter) {
  struct CaretCase {
    int column, length;
    std::string caret;
  };
  const CaretCase cases[] = {
      {1, 5, "^\n"},       // first column: no leading blank
      {2, 1, " ^\n"},
      {9, 3, "        ^\n"},
      {11, 1, "          ^\n"},  // the end marker after the last character
  };
  for (const CaretCase& c : cases) {
    SetLine("LOOP: DJNZ", c.column, c.length);
    std::string report = FormatErrorReport(ErrSyntax);
    // The search starts at the last character before the final newline, so it finds the newline
    // that ends the source line; the caret line begins one further on.
    std::string lastLine = report.substr(report.rfind('\n', report.size() - 2) + 1);
    EXPECT_EQ(lastLine, c.caret) << "column " << c.column;
  }
}

TEST_F(Diagnostics, AfterAnIncludeTheReportNamesTheFileAndItsLine) {
  Input.NestedFileUsed = true;
  for (PassRecord& pass : Driver.Pass) pass.nestLevel = 1;
  // Every name is set, so the test does not depend on which one the nesting level selects. The 50
  // trailing blanks must not appear between the quotes.
  for (std::string& name : Input.FileNames) name = "defs.inc" + std::string(50, ' ');
  EXPECT_EQ(FirstLine(FormatErrorReport(ErrTooLongLine)), R"(Error in 57/12 in "defs.inc" : Too long line)");
}

// The GNU form names the file as opened and the line within it, the caret's
// column, and every file of the include chain from the innermost out.
TEST_F(Diagnostics, GnuFormNamesTheFileLineColumnAndIncludeChain) {
  SetLine(" JMP XYZ", 6, 3);
  Input.Handles[0].path = "src/Main.s03";
  EXPECT_EQ(FormatGnuReport(ErrUndefinedLabel), "src/Main.s03:12:6: error: Undefined label: XYZ\n");
  Input.Handles[1].path = "defs.inc";
  Input.Handles[2].path = "deeper.inc";
  // Two levels deep, Handles[2] is the innermost file. savedFileLine[0] is the line in Handles[0]
  // where the first include stands, and savedFileLine[1] the line in Handles[1], hence 9 before 4
  // in the notes.
  Driver.Pass[0].nestLevel = 2;
  Driver.Pass[0].savedFileLine[0] = 4;
  Driver.Pass[0].savedFileLine[1] = 9;
  SetLine("$", 1, 0);
  EXPECT_EQ(FormatGnuReport(ErrTooDeep),
            "deeper.inc:12:1: error: Too deep file nesting, >3\n"
            "note: included from defs.inc:9\n"
            "note: included from src/Main.s03:4\n");
  // SetUp leaves the handles alone, so the paths are cleared here for the tests that follow.
  for (TextReader& handle : Input.Handles) handle.path.clear();
}

TEST_F(Diagnostics, SomeMessagesCarryAValue) {
  SetLine(" JMP XYZ", 6, 3);
  EXPECT_EQ(FirstLine(FormatErrorReport(ErrUndefinedLabel)), "Error in 57: Undefined label: XYZ");
  // One below the first index of MacroStack; the 100 further down is its last, as it has 101
  // entries.
  Macro.MacroStackPointer = -1;
  EXPECT_EQ(FirstLine(FormatErrorReport(ErrMacroStack)), "Error in 57: Over or underflow in macro stack, v=-1");
  Macro.MacroStackPointer = 100;
  EXPECT_EQ(FirstLine(FormatErrorReport(ErrMacroStack)), "Error in 57: Over or underflow in macro stack, v=100");
  EXPECT_EQ(FirstLine(FormatErrorReport(ErrTooDeep)), "Error in 57: Too deep file nesting, >3");
}

// The first report sets ErrorReported, and from then on neither an ordinary nor a forced report of
// that line is counted.
TEST_F(Diagnostics, OnlyTheFirstErrorOfALineIsCounted) {
  ReportError(PassOne, ErrSyntax);
  EXPECT_EQ(Driver.ModuleErrors, 1);
  EXPECT_TRUE(Line.ErrorReported);
  ReportError(PassOne, ErrInvalidLabel);
  ReportForced(ErrBadNesting);
  EXPECT_EQ(Driver.ModuleErrors, 1);
}

TEST_F(Diagnostics, AReportIsPrintedOnlyInItsPass) {
  struct PassCase {
    int currentPass, reportPass, counted;
  };
  for (PassCase c : {PassCase{PassOne, PassOne, 1}, PassCase{PassOne, PassTwo, 0}, PassCase{PassTwo, PassOne, 0},
                     PassCase{PassTwo, PassTwo, 1}}) {
    // The case before may have left a count and the line's flag, which would block this one. SetUp
    // also selects PassOne, so the case's pass is set after it.
    SetUp();
    Driver.CurrentPass = c.currentPass;
    ReportError(c.reportPass, ErrValueOutOfRange);
    EXPECT_EQ(Driver.ModuleErrors, c.counted) << "pass " << c.currentPass << " report " << c.reportPass;
    EXPECT_EQ(Line.ErrorReported, c.counted == 1);
  }
}

// The last report is part of the proof: had a dropped one set the line's flag, it would not be
// counted either.
TEST_F(Diagnostics, ADroppedReportLeavesNoTrace) {
  ReportError(PassTwo, ErrValueOutOfRange);  // wrong pass
  Conditional.Assembling = false;
  ReportError(PassOne, ErrSyntax);  // skipped line
  EXPECT_EQ(Driver.ModuleErrors, 0);
  EXPECT_FALSE(Line.ErrorReported);
  EXPECT_EQ(Listing.PageLineCounter, 10);
  Conditional.Assembling = true;
  ReportError(PassOne, ErrSyntax);
  EXPECT_EQ(Driver.ModuleErrors, 1);
}

// Message, source line and caret line take the counter from 10 to 13, even with the listing
// switched off.
TEST_F(Diagnostics, AReportTakesThreeLinesOfThePage) {
  ReportError(PassOne, ErrSyntax);
  EXPECT_EQ(Listing.PageLineCounter, 13);
}

// Unlike ReportError, which drops a report on a skipped line, a forced one is counted and leaves
// Assembling true for what follows.
TEST_F(Diagnostics, ForcedReportsShowOnSkippedLinesAndSwitchAssemblyOn) {
  Conditional.Assembling = false;
  ReportForced(ErrBadNesting);
  EXPECT_EQ(Driver.ModuleErrors, 1);
  EXPECT_TRUE(Conditional.Assembling);
}

// The first call must not set the line's flag, or the second, with strict expressions on, would go
// uncounted.
TEST_F(Diagnostics, EvaluatorErrorsNeedStrictExpressions) {
  ReportIfFinal(ErrUndefinedLabel);
  EXPECT_EQ(Driver.ModuleErrors, 0);
  Line.StrictExpressions = true;
  ReportIfFinal(ErrUndefinedLabel);
  EXPECT_EQ(Driver.ModuleErrors, 1);
}

TEST_F(Diagnostics, TheReportReachesTheListFile) {
  // The process number keeps test runs at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("diag_test_" + std::to_string(getpid()) + ".lst")).string();
  ASSERT_TRUE(Listing.ListFile.Open(path));
  ReportError(PassOne, ErrSyntax);
  ReportError(PassOne, ErrSyntax);  // same line: not written again
  // Committed before reading, so that the report is in the file under its own name.
  Listing.ListFile.Commit();
  std::ifstream in(path);
  std::stringstream written;
  written << in.rdbuf();
  std::remove(path.c_str());
  EXPECT_EQ(written.str(),
            "Error in 57: Syntax error\n"
            "        MOV     A,@R2\n"
            "                  ^\n");
}

}  // namespace

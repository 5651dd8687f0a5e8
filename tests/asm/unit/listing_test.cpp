// The list file's pieces in-process: number forms, the formatted source text,
// the line layout with continuation lines, paging and the module summary.
#include "asm/listing/listing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"
#include "asm/source/macro.h"
#include "asm/symbols/symtab.h"
#include "tests/asm/unit/test_support.h"

namespace {

// Each text form appended to a line that already holds text.
template <typename Form, typename Value>
std::string Appended(Form form, Value v) {
  std::string out = "|";
  form(out, v);
  return out;
}

TEST(ListingText, HexAndDecimalForms) {
  EXPECT_EQ(Appended(AppendHexByte, uint8_t{0x00}), "|00");
  EXPECT_EQ(Appended(AppendHexByte, uint8_t{0xAB}), "|AB");
  EXPECT_EQ(Appended(AppendHexByte, uint8_t{0x0F}), "|0F");
  EXPECT_EQ(Appended(AppendHex16, Value32{0x0100}), "|0100");
  EXPECT_EQ(Appended(AppendHex16, Value32{0x1234ABCD}), "|ABCD");  // the low 16 bits
  EXPECT_EQ(Appended(AppendHex16, Value32{-1}), "|FFFF");
  // Left-aligned in eight columns; a longer number is neither cut nor followed by a blank.
  EXPECT_EQ(Appended(AppendLeft8, int64_t{0}), "|0       ");
  EXPECT_EQ(Appended(AppendLeft8, int64_t{12}), "|12      ");
  EXPECT_EQ(Appended(AppendLeft8, int64_t{12345678}), "|12345678");
  EXPECT_EQ(Appended(AppendLeft8, int64_t{123456789}), "|123456789");
  // A negative count adds nothing, so a column difference may fall below zero.
  EXPECT_EQ(Appended(AppendSpaces, -2), "|");
  std::string right = "|";
  AppendRight(right, 42, 5);
  AppendRight(right, 123456, 5);  // too wide: kept whole
  EXPECT_EQ(right, "|   42123456");
}

TEST(ListingText, SummaryBoxOffset) {
  struct Case {
    int nameLength;
    bool formatted, wide;
    int offset;
  };
  // The cases follow one sum: 11, or 13 when formatted, plus 7 when wide, less (nameLength + 3)
  // div 2, and at least 2. Five characters give 11 - 4 = 7; one character in both forms gives 13 +
  // 7 - 2 = 18.
  const Case cases[] = {
      {3, false, false, 8},    // ABC: 0 - 3 + 8 + 3
      {4, false, false, 8},    // (4 + 3) div 2 = 3
      {5, false, false, 7},
      {3, true, false, 10},    // c = 10 with LSTFOR
      {3, false, true, 15},    // 7 more with LSTWID
      {1, true, true, 18},
      {14, false, false, 3},
      {16, false, false, 2},
      {40, false, false, 2},   // never below 2
  };
  for (const Case& c : cases)
    EXPECT_EQ(SummaryBoxOffset(c.nameLength, c.formatted, c.wide), c.offset)
        << c.nameLength << " " << c.formatted << " " << c.wide;
}

class ListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Unique per test and run: test processes and other builds run at once.
    path_ = UniqueTempPath("listing_test", ".lst");
    ASSERT_TRUE(Listing.ListFile.Open(path_));
    Options.PageLength = 44;
    ResetListing(44);
    // Counts three lines as used, as after a page header; with 44 lines to a page the short tests
    // stay on one page.
    Listing.PageLineCounter = 3;
    Options.ListingEnabled = true;
    Options.ListToConsole = false;
    Conditional.Assembling = true;
    Macro.ExpandingMacro = false;
    Driver.CurrentPass = 1;
    PassRecord& pass = Driver.Pass[1];
    // A fresh record drops list options set by an earlier test.
    pass = PassRecord{};
    pass.LSTCOD = 1;
    pass.LSTOUT = 1;
    pass.lineNumber = 6;
    pass.fileLineNumber = 3;
    pass.nestLevel = 1;
    Line.ListThisLine = true;
    Line.ListAddress = true;
    // The listed address comes from here, even though the line has no label.
    Line.PendingLabel.value = 0x0100;
    Object.LineBytes = 0;
  }

  void TearDown() override {
    // Closed before the removal, because some systems refuse to delete an open file.
    Listing.ListFile.Close();
    std::remove(path_.c_str());
  }

  // The commit brings the text into the file before it is read back. A test that writes more
  // afterwards opens the list file again, as PassOneOnlyWithErrors does.
  std::string Written() {
    Listing.ListFile.Commit();
    return ReadWholeFile(path_);
  }


  // Fills the buffer with 1, 2, 3 and so on, so that a listed byte shows its place. The loop stops
  // at the buffer's end, while LineBytes keeps the full count.
  static void SetCode(int count) {
    Object.LineBytes = count;
    for (int i = 0; i < count && i < CodeBufferSize; ++i) Object.CodeBuffer[i] = static_cast<uint8_t>(i + 1);
  }

  std::string path_;
};

// Six bytes need two lines; the second has no line number or text, and its address is 0100 + 4 =
// 0104. Blanks at both ends of the source stay.
TEST_F(ListFileTest, CodeBytesBeyondFourGoOnContinuationLines) {
  SetSourceLine("  DB 1,2,3,4,5,6  ");
  SetCode(6);
  ListLine();
  EXPECT_EQ(Written(),
            "    6  0100 01020304    DB 1,2,3,4,5,6  \n"
            "       0104 0506\n");
}

TEST_F(ListFileTest, WithoutLstcodOnlyTheFirstFourBytes) {
  Driver.Pass[1].LSTCOD = 0;
  SetSourceLine(" DB 1,2,3,4,5,6");
  SetCode(6);
  ListLine();
  EXPECT_EQ(Written(), "    6  0100 01020304   DB 1,2,3,4,5,6\n");
}

// Nine bytes split into 4, 4 and 1 at 0100, 0104 and 0108. The wide form adds the nest level and
// the line number within the file; a macro expansion line shows a slash in place of the numbers.
TEST_F(ListFileTest, WideFormAndMacroExpansionLines) {
  Driver.Pass[1].LSTWID = 1;
  SetSourceLine("X");
  SetCode(9);
  ListLine();
  Macro.ExpandingMacro = true;
  SetCode(1);
  ListLine();
  Driver.Pass[1].LSTWID = 0;
  ListLine();
  Macro.ExpandingMacro = false;
  EXPECT_EQ(Written(),
            "    6 1    3  0100 01020304  X\n"
            "              0104 05060708\n"
            "              0108 09\n"
            "    /         0100 01        X\n"
            "    /  0100 01        X\n");
}

// Six-digit line numbers take the room of the blanks between the fields,
// so that the address keeps its column (15 in wide form, 8 otherwise).
TEST_F(ListFileTest, SixDigitLineNumbersKeepTheAddressColumn) {
  struct Case {
    uint32_t line;
    int16_t nest;
    uint32_t fileLine;
    bool wide;
    const char* text;
  };
  // In wide form 14 characters come before the address. The third row fills them with 6 digits,
  // the nest level, 6 digits and one blank, so the numbers run together.
  const Case cases[] = {
      // line    nest  file    wide   listed line
      {99999,    0,    99999,  true,  "99999 099999  0100 01        X\n"},
      {100001,   1,    1,      true,  "100001 1    1 0100 01        X\n"},
      {100000,   0,    100000, true,  "1000000100000 0100 01        X\n"},
      {200001,   1,    100000, true,  "2000011100000 0100 01        X\n"},
      {100000,   0,    100000, false, "100000 0100 01        X\n"},
  };
  SetSourceLine("X");
  SetCode(1);
  std::string expected;
  for (const Case& c : cases) {
    PassRecord& pass = Driver.Pass[1];
    pass.lineNumber = c.line;
    pass.nestLevel = c.nest;
    pass.fileLineNumber = c.fileLine;
    pass.LSTWID = c.wide ? 1 : 0;
    ListLine();
    expected += c.text;
  }
  EXPECT_EQ(Written(), expected);
}

// The address field stays blank in both cases, and the source text still begins at column 23.
TEST_F(ListFileTest, NoAddressWithoutStatementOrWhileSkipping) {
  Line.ListAddress = false;
  SetSourceLine("; note");
  ListLine();
  Line.ListAddress = true;
  Conditional.Assembling = false;
  ListLine();
  EXPECT_EQ(Written(),
            "    6                 ; note\n"
            "    6                 ; note\n");
}

// The two lines differ just in ListAddress: with it the prepared text is listed, without it the
// source line, although LSTFOR is on.
TEST_F(ListFileTest, FormattedTextOnlyForStatementLines) {
  Driver.Pass[1].LSTFOR = 1;
  SetSourceLine("a:  nop");
  FormatClear();
  Listing.Formatted = "a:        nop";
  ListLine();
  Line.ListAddress = false;
  ListLine();
  EXPECT_EQ(Written(),
            "    6  0100           a:        nop\n"
            "    6                 a:  nop\n");
}

// The three conditions are broken one at a time, with the others put back first, so the empty file
// proves that any one of them suppresses the line.
TEST_F(ListFileTest, NothingOutsidePassTwoOrWhenNotListed) {
  SetSourceLine("x");
  Driver.CurrentPass = 0;
  ListLine();
  Driver.CurrentPass = 1;
  Line.ListThisLine = false;
  ListLine();
  Line.ListThisLine = true;
  Options.ListingEnabled = false;
  ListLine();
  EXPECT_EQ(Written(), "");
}

// The statement cycle's calls for one listed line of pass two, through the
// real scanner.
std::string FormatStatement(const char* text) {
  Driver.CurrentPass = 1;
  Options.ListingEnabled = true;
  Line.ListThisLine = true;
  SetSourceLine(text);
  FormatClear();
  NextToken();
  // A label is an identifier with an optional colon. In a line that begins with mov the first
  // token is no Identifier, so the label field stays empty.
  if (Scan.CurToken == Identifier) {
    FormatAppendToken();
    NextToken();
    if (Scan.CurToken == Colon) {
      FormatAppendToken();
      NextToken();
    }
  }
  FormatTab(1);
  FormatAppendToken();
  NextToken();
  FormatTab(2);
  // ScanPos stands just behind the token, so taking off its length gives the column where the
  // operands start. FormatAppendSpan() runs once the scan has reached the end of the statement and
  // copies them as typed, inner blanks included.
  Line.OperandColumn = static_cast<int16_t>(Scan.ScanPos - Scan.TokenLength);
  while (Scan.CurToken != EndOfStatement) NextToken();
  FormatAppendSpan();
  FormatTab(3);
  // With a comment this token is the semicolon and the rest follows it; at the end of the line
  // nothing is added, not even the padding to the tab stop.
  FormatAppendToken();
  FormatAppendRest();
  return Listing.Formatted;
}

// The stops lie after 10, 18 and 32 characters: in the first case LOOP: is padded from 5 to 10,
// MOV from 13 to 18 and the operand from 22 to 32. A label that runs past its stop is followed by
// one blank.
TEST(FormattedText, FieldsStartAtTheTabStops) {
  struct Case {
    const char* line;
    const char* formatted;
  };
  const Case cases[] = {
      {"LOOP: MOV A,#5 ; c", "LOOP:     MOV     A,#5          ; c"},
      {"\tmov\ta , @r0", "          mov     a , @r0"},
      {"X: NOP", "X:        NOP"},                             // closed at the end of the line
      {"X: NOP;c", "X:        NOP                   ;c"},
      {"VERYLONGLABEL: MOVP3 A,@A", "VERYLONGLABEL: MOVP3 A,@A"},
      {"L: DB 1,2,3,4,5,6,7,8,9,10,11,12 ;x", "L:        DB      1,2,3,4,5,6,7,8,9,10,11,12  ;x"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatStatement(c.line), c.formatted) << c.line;
}

TEST(FormattedText, NeverLongerThan133) {
  // 132 characters, the longest line the reader delivers.
  std::string line = "L: DB " + std::string(120, '1') + " ;" + std::string(4, 'c');
  // The operands start after 18 characters, so 18 + 120 = 138 is already too long and the cut
  // falls within them.
  EXPECT_EQ(FormatStatement(line.c_str()).size(), 133u);
}

// Ten lines hold three of header and seven of source. The seventh fills the page, and the next
// header follows at once instead of waiting for an eighth.
TEST_F(ListFileTest, PageHeadersFollowEveryFullPage) {
  Options.PageLength = 10;
  Driver.Pass[1].LSTPAG = 1;
  Listing.PageLineCounter = 10;
  // Title and subtitle are blank-padded to 133 characters; the header shows 70 of the title before
  // the page number and 80 of the subtitle.
  Listing.Title = std::string("Main loop") + std::string(124, ' ');
  Listing.Subtitle = std::string("Sub") + std::string(130, ' ');
  PageHeader();
  NewPage();  // a page holding only its header gets no second one
  SetSourceLine("x");
  for (int i = 0; i < 7; ++i) ListLine();
  const std::string header1 = "\fMain loop" + std::string(61, ' ') + "Page   1\nSub" + std::string(77, ' ') + "\n\n";
  const std::string header2 = "\fMain loop" + std::string(61, ' ') + "Page   2\nSub" + std::string(77, ' ') + "\n\n";
  std::string line = "    6  0100           x\n";
  std::string expected = header1;
  for (int i = 0; i < 7; ++i) expected += line;
  expected += header2;
  EXPECT_EQ(Written(), expected);
  // Holds the number for the next header, so it is 3 after two pages.
  EXPECT_EQ(Listing.PageNumber, 3);
  EXPECT_EQ(Listing.PageLineCounter, 3);
}

TEST_F(ListFileTest, ReservedLinesMoveToTheNewPage) {
  Options.PageLength = 10;
  Listing.PageLineCounter = 8;
  // 8 + 3 = 11 goes beyond the 10 lines of the page, so the reserved lines do not fit.
  AdvanceLines(3);  // paging off: no header, but the count restarts
  EXPECT_EQ(Listing.PageLineCounter, 7);
  Driver.Pass[1].LSTPAG = 1;
  Listing.PageLineCounter = 8;
  AdvanceLines(3);
  EXPECT_EQ(Listing.PageLineCounter, 6);  // the header's 3 lines and the 3 reserved
  // The call with paging off used up no page number; one header was written, so the next is 2.
  EXPECT_EQ(Listing.PageNumber, 2);
}

// Eleven lines of 80 characters and two empty lines; a month outside 1..12
// shows as "???", the year modulo 100, every number in two digits.
TEST_F(ListFileTest, TitleBoxLayout) {
  // The fields run from the seconds up to the year: 07:08:09 on day 5 of month 13, 2003.
  Driver.RunDate = DateTime{9, 8, 7, 5, 13, 2003};
  Options.SourceName = "prog.s03";
  Options.ListName = "prog.lst";
  Options.ObjectName = "prog.r03";
  Options.OptionsText = "x p=60" + std::string(52, ' ');
  TitleBox();
  std::istringstream text(Written());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 13u);
  const std::string hashes(80, '#');
  const std::string blank = "#" + std::string(78, ' ') + "#";
  EXPECT_EQ(lines[0], hashes);
  EXPECT_EQ(lines[1], blank);
  // The question marks are built separately because a literal with two of them before the slash
  // holds a trigraph, which a compiler that honours trigraphs reads as a backslash.
  EXPECT_EQ(lines[2], "#    Vellumcrafts 8048/41A Assembler V1.00/MD1" + std::string(10, ' ') +
                          "05/" + std::string(3, '?') + "/03  07:08:09    #");
  EXPECT_EQ(lines[3], blank);
  EXPECT_EQ(lines[4], "#       Source   =   prog.s03" + std::string(50, ' ') + "#");
  EXPECT_EQ(lines[5], "#       List     =   prog.lst" + std::string(50, ' ') + "#");
  EXPECT_EQ(lines[6], "#       Object   =   prog.r03" + std::string(50, ' ') + "#");
  EXPECT_EQ(lines[7], "#       Options  =   x p=60" + std::string(52, ' ') + "#");
  EXPECT_EQ(lines[8], blank);
  ASSERT_EQ(lines[9].size(), 80u);  // the maker's notice, right-aligned
  EXPECT_EQ(lines[9].front(), '#');
  // Index 78 is the last place before the closing hash, so text there shows the right alignment
  // without fixing the wording.
  EXPECT_NE(lines[9][78], ' ');
  EXPECT_EQ(lines[9].back(), '#');
  EXPECT_EQ(lines[10], hashes);
  EXPECT_EQ(lines[11], "");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(Listing.PageLineCounter, 3 + 12);
}

// Adds a module named ABC to the list file state. The symbol table is reset before the name is
// entered, because ModuleName points into it.
class SummaryTest : public ListFileTest {
 protected:
  void SetUp() override {
    ListFileTest::SetUp();
    ResetSymbolTable();
    std::memcpy(Scan.TokenText + 1, "ABC", 3);
    Scan.TokenLength = 3;
    Driver.ModuleName = &Sym(EnterSymbol());
    Driver.ModuleErrors = 0;
    Driver.ModuleCount = 1;
    Driver.ObjectCrc = 0x9D2A;
    Driver.Pass[1].passBytes = 12;
  }
  void TearDown() override {
    // Cleared before the table is reset, so that the pointer does not outlast its symbol.
    Driver.ModuleName = nullptr;
    ResetSymbolTable();
    ListFileTest::TearDown();
  }

  // Returns the list file's text and leaves the console's in console_. The flush has to come
  // before the capture ends, or text still buffered would be missing.
  std::string Summary(bool total) {
    testing::internal::CaptureStdout();
    ModuleSummary(total);
    ConsoleFlush();
    console_ = testing::internal::GetCapturedStdout();
    return Written();
  }

  std::string console_;
};

// The box is the name with a blank and a hash on both sides, 3 + 4 = 7 wide. The list file gets
// one more empty line than the console.
TEST_F(SummaryTest, ModuleBoxAroundTheName) {
  const std::string block =
      "    Errors:  None           #######\n"
      "    Bytes:   12             # ABC #\n"
      "    CRC:     9D2A           #######";
  EXPECT_EQ(Summary(false), "\n" + block + "\n\n");
  EXPECT_EQ(console_, "\n" + block + "\n");
}

// The error count takes the place of None, and a total ends with the number of modules. The block
// reaches the list file although ListingEnabled is off, but without a box.
TEST_F(SummaryTest, ErrorCountAndTotals) {
  Driver.ModuleErrors = 3;
  Driver.ModuleCount = 3;
  Driver.Pass[1].LSTFOR = 1;
  Options.ListingEnabled = false;
  EXPECT_EQ(Summary(true),
            "\n"
            "    Errors:  3       \n"
            "    Bytes:   12      \n"
            "    Modules: 3\n");
}

TEST_F(SummaryTest, PassOneOnlyWithErrors) {
  Driver.CurrentPass = 0;
  EXPECT_EQ(Summary(false), "");
  EXPECT_EQ(console_, "");
  // The first Summary() has committed the list file by reading it back, so the second needs it
  // open again.
  ASSERT_TRUE(Listing.ListFile.Open(path_));
  Driver.ModuleErrors = 1;
  EXPECT_EQ(Summary(false), "\n    End of pass 1\n\n");
  EXPECT_EQ(console_, "\n    End of pass 1\n");
}

}  // namespace

// Source line input: tabs, the 132-character limit, line ends, includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"
#include "tests/asm/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Feeds real files from a temporary folder through ReadSourceLine and reads the outcome from the
// shared scanner, driver and input state.
class LineInputTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    Reset();
  }
  void TearDown() override {
    // The files are closed before the base class clears away the folder that holds them.
    CloseSourceFiles();
    InTempFolder::TearDown();
  }
  // Brings the shared input state back to the start of pass one. Tests that loop over a table call
  // it for each row, so the handles have to be closed first for OpenMain to open the main file
  // again.
  static void Reset() {
    CloseSourceFiles();
    Driver.CurrentPass = 0;
    Driver.Pass[0] = PassRecord{};
    // NextLine returns "<end>" whenever this is set, so a value left by the previous row would
    // hide the new file's lines.
    Driver.EndOfSource = false;
    Driver.ModuleErrors = 0;
    Conditional.Assembling = true;
    Macro.ExpandingMacro = Macro.DefiningMacro = false;
    Input.NestedFileUsed = false;
  }
  static void MakeFile(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends and control characters exactly as the test wrote them.
    std::ofstream(name, std::ios::binary) << text;
  }
  static void OpenMain(const std::string& text) {
    MakeFile("main.s03", text);
    // A failed ASSERT leaves only this helper, not the test that called it. Handle 0 is the main
    // file of pass one.
    ASSERT_TRUE(Input.Handles[0].Open("main.s03"));
    Input.FileNames[0] = "main.s03";
  }
  // The line delivered, as the scanner sees it: up to the first marker.
  static std::string NextLine() {
    // One error is reported per line, so the flag is cleared for each line; otherwise a second
    // overlong line would not be counted.
    Line.ErrorReported = false;
    ReadSourceLine();
    if (Driver.EndOfSource) return "<end>";
    EXPECT_EQ(Scan.ScanPos, 1);
    std::string text;
    // The text starts at index 1 and ends at the first marker, so an overlong line comes back with
    // 131 characters even though LineLength says 132.
    for (int i = 1; Scan.LineBuffer[i] != EndOfLineMarker; ++i) text += Scan.LineBuffer[i];
    return text;
  }
  // Every line up to the end of the source; the end report counts as an error.
  static std::vector<std::string> AllLines() {
    std::vector<std::string> lines;
    for (std::string line; (line = NextLine()) != "<end>";) lines.push_back(line);
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(LineInputTest, TabsContinueAtTheNextMultipleOfEightPlusOne) {
  // Text after a tab goes on at column 9, 17 or 25. Five characters are followed by three blanks,
  // while eight characters already stand at a stop and get eight more, up to column 17. A tab at
  // the end of the line still leaves its blanks.
  OpenMain("\tA\nabcde\tX\nabcdefgh\tY\n\t\t\tZ\nab\t\n");
  EXPECT_EQ(AllLines(), (Lines{std::string(8, ' ') + "A", "abcde   X", "abcdefgh" + std::string(8, ' ') + "Y",
                               std::string(24, ' ') + "Z", "ab      "}));
}

struct Case {
  std::string text;
  Lines lines;
};

TEST_F(LineInputTest, LineEndsOfEveryKind) {
  // A carriage return belongs to the line end only directly before a line feed, so "a\r\r\n" keeps
  // one of its two. The byte 1AH ends the source: text before it is still a line, text behind it
  // is not read. Its literal is split because "ef" would otherwise be taken as more hex digits.
  const Case cases[] = {
      {"ab\ncd\n", {"ab", "cd"}},
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\ncd", {"ab", "cd"}},
      {"ab\r\ncd\x1a" "ef\n", {"ab", "cd"}},
      {"ab\n\x1a", {"ab"}},
      {"\n\n", {"", ""}},
      {"", {}},
      {"a\rb\n", {"a\rb"}},
      {"a\r\r\nbcdefghij\r\n", {"a\r", "bcdefghij"}},
      {std::string(132, 'x') + "\r\nab\r\n", {std::string(132, 'x'), "ab"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Reset();
    OpenMain(c.text);
    EXPECT_EQ(AllLines(), c.lines);
    // The end of the main file without END is reported in pass one.
    EXPECT_EQ(Driver.ModuleErrors, 1);
    // The attempt that finds the end of the source does not count as a line.
    EXPECT_EQ(ThisPass().lineNumber, c.lines.size());
  }
}

TEST_F(LineInputTest, OtherControlCharactersAndHighBytesAreLineText) {
  const std::string tail = "\x01\x0c\x1f\x7f\x80\xff";
  // The tail has six bytes, so 126 characters before it reach the limit of 132 without passing it.
  // In the last row the form feed takes one column like a letter, which leaves five blanks up to
  // column 9.
  const Case cases[] = {
      {tail + "\n", {tail}},
      {"abcdefg" + tail + "\n", {"abcdefg" + tail}},
      {std::string(126, 'a') + tail + "\nb\n", {std::string(126, 'a') + tail, "b"}},
      {"ab\x0c\tc\n", {"ab\x0c     c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Reset();
    OpenMain(c.text);
    EXPECT_EQ(AllLines(), c.lines);
  }
}

TEST_F(LineInputTest, LinesAcrossABufferRefillAreWhole) {
  // Lines of 0 to 40 characters, so that one of them (or its line end) lies
  // across the end of the first buffer load, whichever way it falls.
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(lineEnd));
    Reset();
    Lines lines;
    std::string text;
    // 70000 bytes go beyond one buffer load of 65536. Lengths repeat after 41 lines and letters
    // after 26, so a lost or doubled line shows in the comparison.
    for (int i = 0; text.size() < 70000; ++i) {
      lines.push_back(std::string(i % 41, static_cast<char>('a' + i % 26)));
      text += lines.back() + lineEnd;
    }
    OpenMain(text);
    EXPECT_EQ(AllLines(), lines);
  }
}

TEST_F(LineInputTest, ACarriageReturnAndLineFeedSplitByARefillEndOneLine) {
  // The first buffer load of 65536 bytes ends with the carriage return.
  Lines lines;
  std::string text;
  // Each round adds 42 bytes and stops with 99 to fill. The b line takes those, which puts the
  // carriage return at index 65535 and its line feed first in the next load, while the line stays
  // within the limit of 132.
  while (65535 - text.size() > 132) {
    lines.push_back(std::string(40, 'a'));
    text += lines.back() + "\r\n";
  }
  lines.push_back(std::string(65535 - text.size(), 'b'));
  text += lines.back() + "\r\nnext\r\n";
  lines.push_back("next");
  ASSERT_EQ(text[65535], '\r');
  OpenMain(text);
  EXPECT_EQ(AllLines(), lines);
  EXPECT_EQ(Driver.ModuleErrors, 1);  // only the missing END
}

TEST_F(LineInputTest, LongLinesAreCutAndReportedOnce) {
  const std::string line132(132, 'a');
  const std::string line133 = std::string(132, 'b') + "c";
  OpenMain(line132 + "\n" + line133 + "\n" + std::string(300, 'd') + "\nnext\n");
  EXPECT_EQ(NextLine(), line132);
  EXPECT_EQ(Scan.LineLength, 132);
  EXPECT_EQ(Driver.ModuleErrors, 0);
  // The 132nd character gives way to the marker.
  EXPECT_EQ(NextLine(), std::string(131, 'b'));
  EXPECT_EQ(Scan.LineLength, 132);
  // Index 133 holds a marker as well as index 132, so the text is closed both at the cut and
  // behind the recorded length.
  EXPECT_EQ(Scan.LineBuffer[133], EndOfLineMarker);
  EXPECT_EQ(Driver.ModuleErrors, 1);
  EXPECT_EQ(NextLine(), std::string(131, 'd'));
  // One report for the whole line, although 168 characters are too many.
  EXPECT_EQ(Driver.ModuleErrors, 2);
  EXPECT_EQ(NextLine(), "next");
  EXPECT_EQ(ThisPass().lineNumber, 4u);
}

TEST_F(LineInputTest, ATabRunningPastTheLimitFillsTheLine) {
  OpenMain(std::string(130, 'a') + "\tzz\n" + std::string(132, 'b') + "\t\nok\n");
  // The tab would run to column 136 but is cut at 132, so two of its blanks remain and "zz" is
  // dropped. Unlike an overflowing character, it takes no place from the text before it;
  // LineLength becomes 133.
  EXPECT_EQ(NextLine(), std::string(130, 'a') + "  ");
  EXPECT_EQ(Scan.LineLength, 133);
  EXPECT_EQ(Scan.LineBuffer[133], EndOfLineMarker);
  EXPECT_EQ(Scan.LineBuffer[134], EndOfLineMarker);
  EXPECT_EQ(Driver.ModuleErrors, 1);
  // A tab as the 133rd character is an overflowing character like any other.
  EXPECT_EQ(NextLine(), std::string(131, 'b'));
  EXPECT_EQ(Driver.ModuleErrors, 2);
  EXPECT_EQ(NextLine(), "ok");
}

TEST_F(LineInputTest, TooLongIsAPassOneReport) {
  Driver.CurrentPass = 1;
  Driver.Pass[1] = PassRecord{};
  MakeFile("main.s03", std::string(140, 'x') + "\n");
  // Handle 4 is the main file of pass two, since each pass has four handles: the main file and
  // three nested levels.
  ASSERT_TRUE(Input.Handles[4].Open("main.s03"));
  EXPECT_EQ(NextLine(), std::string(131, 'x'));
  // The line is cut in pass two as well, so both passes see the same text; only the report is left
  // to pass one.
  EXPECT_EQ(Driver.ModuleErrors, 0);
  EXPECT_EQ(NextLine(), "<end>");
  EXPECT_EQ(Driver.ModuleErrors, 0);
}

TEST_F(LineInputTest, IncludedFilesAndTheirLineNumbers) {
  MakeFile("defs.qrc", "d1\n$inner.inc ; rest ignored\nd3\n");
  MakeFile("INNER.INC", "i1\n");
  OpenMain("m1\n$DEFS\nm3\n");
  EXPECT_EQ(NextLine(), "m1");
  EXPECT_FALSE(Input.NestedFileUsed);
  EXPECT_EQ(NextLine(), "d1");
  EXPECT_TRUE(Input.NestedFileUsed);
  EXPECT_EQ(ThisPass().nestLevel, 1);
  // lineNumber runs on through all files and counts the include lines too: m1, $DEFS, d1 makes 3.
  // fileLineNumber starts again in each file and resumes where the outer file was left.
  EXPECT_EQ(ThisPass().lineNumber, 3u);
  EXPECT_EQ(ThisPass().fileLineNumber, 1u);
  EXPECT_EQ(CurrentFileName(), "defs.qrc");
  EXPECT_EQ(NextLine(), "i1");
  EXPECT_EQ(ThisPass().nestLevel, 2);
  // The name is shown in lower case, although the file on disk is INNER.INC.
  EXPECT_EQ(CurrentFileName(), "inner.inc");
  EXPECT_EQ(NextLine(), "d3");
  EXPECT_EQ(ThisPass().fileLineNumber, 3u);
  EXPECT_EQ(CurrentFileName(), "defs.qrc");
  EXPECT_EQ(NextLine(), "m3");
  EXPECT_EQ(ThisPass().nestLevel, 0);
  EXPECT_EQ(ThisPass().lineNumber, 7u);
  EXPECT_EQ(ThisPass().fileLineNumber, 3u);
  EXPECT_EQ(Driver.ModuleErrors, 0);
}

TEST_F(LineInputTest, TheSecondExtensionIsTriedForIncludes) {
  MakeFile("defs.s03", "s\n");
  OpenMain("$defs\n");
  EXPECT_EQ(NextLine(), "s");
}

TEST_F(LineInputTest, IncludeNamesEndAtABlankOrAControlCharacterOnly) {
  // A folder name of 70 characters shows that a long name is not cut short and that a slash does
  // not end it.
  const std::string folder(70, 'f');
  fs::create_directory(folder);
  MakeFile(folder + "/defs.inc", "whole\n");
  MakeFile("defs.qrc", "cut\n");
  OpenMain("$" + folder + "/defs.inc\n$defs\x7f" "after\n$defs\x01" "after\n");
  EXPECT_EQ(NextLine(), "whole");
  EXPECT_EQ(NextLine(), "cut");
  EXPECT_EQ(NextLine(), "cut");
  EXPECT_EQ(Driver.ModuleErrors, 0);
}

TEST_F(LineInputTest, IncludeLinesAreIgnoredWhileSkipping) {
  OpenMain("$missing\nafter\n");
  // Skipped lines are not opened as includes, so the absent file causes no report and reading
  // simply goes on with the next line.
  Conditional.Assembling = false;
  EXPECT_EQ(NextLine(), "after");
  EXPECT_FALSE(Input.NestedFileUsed);
}

TEST_F(LineInputTest, AMissingIncludeEndsTheSourceInEitherPass) {
  for (int pass : {0, 1}) {
    SCOPED_TRACE(pass);
    Reset();
    Driver.CurrentPass = pass;
    MakeFile("main.s03", "$nothere\nnot read\n");
    ASSERT_TRUE(Input.Handles[pass * 4].Open("main.s03"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(NextLine(), "<end>");
    ConsoleFlush();
    // Searching backwards from position 0 can match only at the start, so this tests how the
    // output begins. The name shown carries .s03, the extension tried last.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Could not open \"nothere.s03\"\n", 0), 0u);
    EXPECT_EQ(Driver.ModuleErrors, 1);
    EXPECT_EQ(ThisPass().nestLevel, 0);
  }
}

TEST_F(LineInputTest, AnIncludeOfTheListFileFailsAndAnOlderFileOfItsNameIsKept) {
  struct Case {
    std::vector<std::string> present;  // files made before the list file is opened
    std::string list, include;
    std::string refused;  // the name the refusal shows; empty when the include is read
    bool kept;            // the listing may not replace the file of the list name
  };
  const Case cases[] = {
      {{"defs.inc"}, "defs.inc", "$defs.inc", "defs.inc", true},
      {{"defs.inc"}, "defs.inc", "$DEFS.INC", "defs.inc", true},  // found in another letter case
      {{"defs.inc", "other.inc"}, "defs.inc", "$other.inc", "", false},
      // No file of the list name yet: refused by the name, so that a file
      // in another letter case is not read in its place either.
      {{}, "out.lst", "$out.lst", "out.lst", false},
      {{"OUT.LST"}, "out.lst", "$./out.lst", "./out.lst", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.include);
    Reset();
    for (const std::string& name : c.present) MakeFile(name, "x\n");
    ResetListing(44);
    // The list file is opened after the older files are made, so that it meets one already bearing
    // its name, and before the include is read, so that the two can be compared.
    ASSERT_TRUE(Listing.ListFile.Open(c.list));
    OpenMain(c.include + "\n");
    testing::internal::CaptureStdout();
    const std::string line = NextLine();
    ConsoleFlush();
    const std::string console = testing::internal::GetCapturedStdout();
    if (c.refused.empty()) {
      EXPECT_EQ(line, "x");
      EXPECT_EQ(console, "");
    } else {
      EXPECT_EQ(line, "<end>");
      EXPECT_EQ(console.rfind("Could not open \"" + c.refused + "\": it is the list file\n", 0), 0u) << console;
    }
    EXPECT_EQ(Listing.ListNameIncluded, c.kept);
    Listing.ListFile.Close();
    // Files that stood there before must keep their text even after the list file is closed. They
    // are then removed, because a leftover name in another letter case would change what the next
    // row finds.
    for (const std::string& name : c.present) {
      EXPECT_EQ(ReadWholeFile(name), "x\n");
      fs::remove(name);
    }
  }
}

TEST_F(LineInputTest, AnEmptyIncludeNameIsNoSuchFile) {
  // The blank directly after the dollar sign ends the name before it has begun, so "defs" is never
  // looked up.
  OpenMain("$ defs\n");
  EXPECT_EQ(NextLine(), "<end>");
  EXPECT_EQ(Driver.ModuleErrors, 1);
}

TEST_F(LineInputTest, AFourthNestedIncludeIsTooDeep) {
  MakeFile("a.qrc", "$b\n");
  MakeFile("b.qrc", "$c\n");
  MakeFile("c.qrc", "c1\n$d\n");
  MakeFile("d.qrc", "d1\n");
  OpenMain("$a\n");
  EXPECT_EQ(NextLine(), "c1");
  // The main file is level 0, so a, b and c fill levels 1 to 3. The include of d would need a
  // fourth, and it ends the source with the level left at 3.
  EXPECT_EQ(ThisPass().nestLevel, 3);
  EXPECT_EQ(NextLine(), "<end>");
  EXPECT_EQ(Driver.ModuleErrors, 1);
  EXPECT_EQ(ThisPass().nestLevel, 3);
}

}  // namespace

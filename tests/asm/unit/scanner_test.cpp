// The scanner over single lines: names, numbers, strings, operators and
// invalid characters, with the errors they report in pass one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "tests/asm/unit/test_support.h"

namespace {


// Runs NextToken once; returns the messages of the reports it printed,
// each the text after "Error in N: ", separated by "|".
std::string NextTokenReports() {
  testing::internal::CaptureStdout();
  NextToken();
  const std::string out = testing::internal::GetCapturedStdout();
  std::string messages;
  size_t at = 0;
  // The search resumes at the newline that ended the last message, so several reports are
  // collected in order. If the final newline is missing, end is npos: substr clips the message to
  // the rest of the output and the next find ends the loop.
  while ((at = out.find("Error in ", at)) != std::string::npos) {
    const size_t colon = out.find(": ", at);
    const size_t end = out.find('\n', colon);
    if (!messages.empty()) messages += '|';
    messages += out.substr(colon + 2, end - colon - 2);
    at = end;
  }
  return messages;
}

// Both texts are counted from index 1 and have their length held apart, so these helpers skip
// element 0 and rely on the length rather than on a terminator.
std::string TokenString() { return std::string(Scan.TokenText + 1, Scan.TokenLength); }
std::string StringContent() { return std::string(Scan.StringText + 1, Scan.StringLength); }

// The kinds of the tokens of a line, up to and including its first
// EndOfStatement; every error of the line is counted.
std::vector<int> Kinds(std::string_view text) {
  StartLineInPassOne(text);
  std::vector<int> kinds;
  // The kind is stored before the limit is tested, so at most 40 kinds come back even if
  // EndOfStatement fails to appear.
  do {
    // Cleared before each token so that a later error on the same line is counted as well; a zero
    // in ModuleErrors afterwards then speaks for the whole line.
    Line.ErrorReported = false;
    NextToken();
    kinds.push_back(Scan.CurToken);
  } while (Scan.CurToken != EndOfStatement && kinds.size() < 40);
  return kinds;
}

struct NumberCase {
  const char* text;
  Value32 value;
  const char* report;
};

// A radix letter counts as a suffix only in last place: in 0BH the H makes B a hexadecimal digit,
// giving 11, while in 101B the B selects binary, giving 5. Decimal values wrap modulo 2^32, so
// 4294967306 becomes 10 and 4294967295 reads as -1 in the signed value.
TEST(ScannerNumbers, RadixSuffixesDigitsAndWrapAround) {
  const NumberCase cases[] = {
      {"0BH", 11, ""},        {"101B", 5, ""},        {"1010B", 10, ""},
      {"12D", 12, ""},        {"17Q", 15, ""},        {"17O", 15, ""},
      {"17q", 15, ""},        {"0FFH", 255, ""},      {"0ffh", 255, ""},
      {"99D", 99, ""},        {"99", 99, ""},         {"0", 0, ""},
      {"7FFFFFFFH", 2147483647, ""},                  {"0FFFFFFFFH", -1, ""},
      {"19B", 0, "Invalid digit"},                    {"0AB", 0, "Invalid digit"},
      {"8Q", 0, "Invalid digit"},                     {"1A", 0, "Invalid digit"},
      {"1H2", 0, "Invalid digit"},
      {"4294967296", 0, ""},  {"4294967295", -1, ""}, {"4294967306", 10, ""},
  };
  for (const NumberCase& c : cases) {
    StartLineInPassOne(c.text);
    // No case expects this value, so the 0 of an erroneous number must have been written by the
    // scanner. It is set after the line is started, so that starting the line cannot replace it.
    Scan.TokenValue = 12345;
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NextTokenReports(), c.report);
    EXPECT_EQ(Scan.CurToken, Number);
    EXPECT_EQ(Scan.TokenValue, c.value);
    // Expecting exactly one error in each failing case relies on StartLineInPassOne beginning with
    // a count of zero.
    EXPECT_EQ(Driver.ModuleErrors, *c.report ? 1 : 0);
  }
}

// G is neither a digit nor a radix suffix, so it ends the number without a report and opens the
// next token, though no blank stands between them. The A of 1A in the table above is taken into
// the number instead and makes it invalid.
TEST(ScannerNumbers, TokenEndsAtTheFirstNonNumberCharacter) {
  StartLineInPassOne("12G 0FFH,");
  NextToken();
  EXPECT_EQ(Scan.CurToken, Number);
  EXPECT_EQ(Scan.TokenValue, 12);
  EXPECT_EQ(TokenString(), "12");
  NextToken();
  EXPECT_EQ(Scan.CurToken, Identifier);
  EXPECT_EQ(TokenString(), "G");
  NextToken();
  EXPECT_EQ(Scan.CurToken, Number);
  EXPECT_EQ(TokenString(), "0FFH");
  // ScanPos stands just behind the token: 0FFH fills columns 5 to 8, so 9 - 4 gives its first
  // column.
  EXPECT_EQ(Scan.ScanPos - Scan.TokenLength, 5);  // the caret column
  NextToken();
  EXPECT_EQ(Scan.CurToken, Comma);
}

// The 9 is no binary digit, yet the scan goes on through the B. The next token is therefore the
// plus sign and not a leftover piece of the number.
TEST(ScannerNumbers, ErrorLeavesTheWholeTokenConsumed) {
  StartLineInPassOne("19B+1");
  NextToken();
  EXPECT_EQ(Scan.TokenValue, 0);
  EXPECT_EQ(TokenString(), "19B");
  EXPECT_EQ(Driver.ModuleErrors, 1);
  NextToken();
  EXPECT_EQ(Scan.CurToken, OpPlus);
}

// StringText receives the content, with a doubled quote reduced to one, while TokenText keeps the
// source spelling. Four quotes are thus an outer pair around one quote character. Inside quotes a
// semicolon starts no comment and an exclamation mark is no invalid character.
TEST(ScannerStrings, QuotesAndContent) {
  struct Case {
    const char* text;
    const char* content;
    const char* tokenText;
  };
  const Case cases[] = {
      {"'it''s'", "it's", "'it''s'"},
      {"''", "", "''"},
      {"'A'", "A", "'A'"},
      {"''''", "'", "''''"},
      {"'a;b!'", "a;b!", "'a;b!'"},
  };
  for (const Case& c : cases) {
    // The comma shows that scanning stops right behind the closing quote.
    StartLineInPassOne(std::string(c.text) + ",");
    NextToken();
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan.CurToken, String);
    EXPECT_EQ(StringContent(), c.content);
    EXPECT_EQ(TokenString(), c.tokenText);
    EXPECT_EQ(Driver.ModuleErrors, 0);
    NextToken();
    EXPECT_EQ(Scan.CurToken, Comma);
  }
}

TEST(ScannerStrings, UnterminatedOrControlCharacterEndsTheStatement) {
  // In the last text the doubled quote is content and closes nothing, so that string is
  // unterminated too.
  for (const char* text : {"  'abc", "'ab\tc'", "'it''s"}) {
    StartLineInPassOne(text);
    Scan.StringLength = 77;
    SCOPED_TRACE(text);
    EXPECT_EQ(NextTokenReports(), "Invalid character");
    EXPECT_EQ(Scan.CurToken, EndOfStatement);
    EXPECT_EQ(Driver.ModuleErrors, 1);
    EXPECT_EQ(Scan.StringLength, 77);  // no String token was made
    EXPECT_EQ(Scan.TokenText[1], '\'');
  }
  StartLineInPassOne("  'abc");
  NextToken();
  EXPECT_EQ(Scan.ScanPos - Scan.TokenLength, 3);  // caret under the quote
}

// Pairs are matched greedily from the left, so <<< gives OpUlt and then OpLt. A blank splits a
// pair, and =< is not one. Behind a semicolon nothing is examined, neither the open quote nor the
// byte 0x80.
TEST(ScannerOperators, SingleAndDoubleCharacters) {
  struct Case {
    const char* text;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {"=<", {OpEquals, OpLt, EndOfStatement}},
      {"<>", {OpNe, EndOfStatement}},
      {"<=", {OpLe, EndOfStatement}},
      {">=", {OpGe, EndOfStatement}},
      {"<<", {OpUlt, EndOfStatement}},
      {">>", {OpUgt, EndOfStatement}},
      {"< >", {OpLt, OpGt, EndOfStatement}},
      {"<<<", {OpUlt, OpLt, EndOfStatement}},
      {">>=", {OpUgt, OpEquals, EndOfStatement}},
      {"# $ & ( ) * + , - / : = @",
       {Hash, Dollar, OpAnd, LeftParen, RightParen, OpMul, OpPlus, Comma, OpMinus, OpDiv,
        Colon, OpEquals, At, EndOfStatement}},
      {"x<<y", {Identifier, OpUlt, Identifier, EndOfStatement}},
      {"x ; 'it ! \x80", {Identifier, EndOfStatement}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Kinds(c.text), c.kinds);
    EXPECT_EQ(Driver.ModuleErrors, 0);
  }
}

// The pair fills columns 2 and 3, so both characters must be consumed for ScanPos to reach 4, and
// CurChar must hold the character at that position.
TEST(ScannerOperators, TwoCharacterTokenText) {
  StartLineInPassOne(" <> ");
  NextToken();
  EXPECT_EQ(TokenString(), "<>");
  EXPECT_EQ(Scan.ScanPos, 4);
  EXPECT_EQ(Scan.CurChar, ' ');
}

// A reserved word has to match the whole name: PUBLICX is an ordinary identifier. The word "and"
// yields the same kind as the & sign, and .5 without a double quote in front is a name, not a real
// number.
TEST(ScannerNames, IdentifiersAndReservedWords) {
  struct Case {
    const char* text;
    int kind;
  };
  const Case cases[] = {
      {"PUBLICX", Identifier}, {"publicx", Identifier}, {"public", OperationWord},
      {"PUBLIC", OperationWord}, {".5", Identifier},      {"?1", Identifier},
      {"_x", Identifier},        {"x.y", Identifier},      {"LOOP", Identifier},
      {"and", OpAnd},            {"r0", OperandWord},      {"MOVX1", Identifier},
  };
  for (const Case& c : cases) {
    StartLineInPassOne(std::string(c.text) + " ");
    NextToken();
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scan.CurToken, c.kind);
    EXPECT_EQ(TokenString(), c.text);
    EXPECT_EQ(Scan.CurChar, ' ');
    EXPECT_EQ(Driver.ModuleErrors, 0);
  }
}

TEST(ScannerNames, ReservedWordsInAnyCaseNamesKeepTheirCase) {
  StartLineInPassOne("mov MOV Mov label LABEL R0");
  NextToken();
  ASSERT_EQ(Scan.CurToken, OperationWord);
  const uint16_t index = Scan.OperationIndex;
  for (int i = 0; i < 2; ++i) {
    // An index no longer valid for MOV, so each further spelling has to store the right one again
    // instead of inheriting it.
    Scan.OperationIndex = 0xFFFF;
    NextToken();
    EXPECT_EQ(Scan.CurToken, OperationWord);
    EXPECT_EQ(Scan.OperationIndex, index);
  }
  NextToken();
  EXPECT_EQ(Scan.CurToken, Identifier);
  EXPECT_EQ(TokenString(), "label");
  NextToken();
  EXPECT_EQ(Scan.CurToken, Identifier);
  EXPECT_EQ(TokenString(), "LABEL");
  // An operand word sets its code and leaves the operation index alone.
  NextToken();
  EXPECT_EQ(Scan.CurToken, OperandWord);
  // The index has also outlasted the two identifiers scanned in between.
  EXPECT_EQ(Scan.OperationIndex, index);
}

TEST(ScannerNames, EveryLengthAtEveryColumnOfTheBuffer) {
  // Names shorter and longer than eight characters from every column on,
  // up to those cut by the end of a buffer without a marker, which end there
  // (no cut name is a reserved word).
  struct Case {
    const char* text;
    int kind;
  };
  const Case cases[] = {
      {"r0", OperandWord},       {"MOV", OperationWord},  {"jnz", OperationWord},
      {"DJNZ", OperationWord},   {"Label7", Identifier},  {"PUBLIC", OperationWord},
      {"Pxyzabc", Identifier},   {"bcdefghi", Identifier}, {"bcdefghij", Identifier},
      {"bcdefghijklm", Identifier},
  };
  constexpr int Last = static_cast<int>(sizeof(Scan.LineBuffer)) - 1;
  for (const Case& c : cases) {
    const std::string name = c.text;
    for (int start = 1; start <= Last; ++start) {
      SCOPED_TRACE(name + " at " + std::to_string(start));
      StartLineInPassOne("");
      // Blanks replace the whole buffer, including any marker the empty line put there, so only
      // the buffer's end can stop a name that reaches it.
      std::memset(Scan.LineBuffer, ' ', sizeof(Scan.LineBuffer));
      // The cells from start to Last number Last + 1 - start; with start equal to Last, DJNZ keeps
      // just its D.
      const int kept = std::min(static_cast<int>(name.size()), Last + 1 - start);
      std::memcpy(&Scan.LineBuffer[start], name.data(), static_cast<size_t>(kept));
      if (start + kept <= Last) Scan.LineBuffer[start + kept] = ',';
      // ScanPos and CurChar have to be set together, since the scanner expects CurChar to be the
      // character at ScanPos.
      Scan.ScanPos = static_cast<int16_t>(start);
      Scan.CurChar = Scan.LineBuffer[start];
      NextToken();
      EXPECT_EQ(TokenString(), name.substr(0, static_cast<size_t>(kept)));
      EXPECT_EQ(Scan.CurToken, kept == static_cast<int>(name.size()) ? c.kind : Identifier);
      // For a name that touches the buffer's end this is Last + 1, one position past the array,
      // where CurChar has to be the marker instead of a byte read from memory.
      EXPECT_EQ(Scan.ScanPos, start + kept);
      EXPECT_EQ(Scan.CurChar, start + kept <= Last ? ',' : EndOfLineMarker);
    }
  }
}

// The percent sign belongs to the token text. A lone one is reported but keeps the kind
// PercentName, so the statement is not ended as it is by an invalid character.
TEST(ScannerNames, PercentNames) {
  StartLineInPassOne("%par1 %");
  EXPECT_EQ(NextTokenReports(), "");
  EXPECT_EQ(Scan.CurToken, PercentName);
  EXPECT_EQ(TokenString(), "%par1");
  EXPECT_EQ(NextTokenReports(), "Invalid label");
  EXPECT_EQ(Scan.CurToken, PercentName);
  EXPECT_EQ(Driver.ModuleErrors, 1);
}

TEST(ScannerInvalid, CharacterEndsTheStatementAndIsConsumed) {
  for (const char* text : {"!x", "~x", "\x80x", "\xFFx", "\\x", "|x"}) {
    StartLineInPassOne(text);
    // Going through unsigned char makes the trace show 128 for the byte 0x80 where char is signed,
    // not a negative number.
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(text[0])));
    EXPECT_EQ(NextTokenReports(), "Invalid character");
    EXPECT_EQ(Scan.CurToken, EndOfStatement);
    EXPECT_EQ(Driver.ModuleErrors, 1);
    EXPECT_EQ(Scan.TokenLength, 1);
    EXPECT_EQ(Scan.ScanPos - Scan.TokenLength, 1);
    EXPECT_EQ(Scan.CurChar, 'x');
  }
}

TEST(ScannerInvalid, ErrorsOnlyInPassOneAndWhileAssembling) {
  StartLineInPassOne("!");
  // Passes count from 0, so this is pass two. It is set after StartLineInPassOne, which would
  // otherwise select pass one again.
  Driver.CurrentPass = 1;
  EXPECT_EQ(NextTokenReports(), "");
  EXPECT_EQ(Scan.CurToken, EndOfStatement);
  EXPECT_EQ(Driver.ModuleErrors, 0);
  Driver.CurrentPass = 0;
  StartLineInPassOne("19B");
  Conditional.Assembling = false;
  EXPECT_EQ(NextTokenReports(), "");
  EXPECT_EQ(Driver.ModuleErrors, 0);
  // These globals outlive the test, so the switch is put back for the tests that follow.
  Conditional.Assembling = true;
}

TEST(ScannerEndOfLine, EndOfStatementOnEveryFurtherCall) {
  for (const char* text : {"", "   \t \x7F  ", "NOP"}) {
    StartLineInPassOne(text);
    SCOPED_TRACE(text);
    // NOP is taken first, so that the loop below starts at the end of the line in all three cases.
    if (text[0] == 'N') NextToken();
    for (int i = 0; i < 3; ++i) {
      NextToken();
      EXPECT_EQ(Scan.CurToken, EndOfStatement);
      EXPECT_EQ(Scan.TokenLength, 1);
      EXPECT_EQ(Scan.TokenText[1], EndOfLineMarker);
      EXPECT_EQ(Scan.CurChar, EndOfLineMarker);
    }
    EXPECT_EQ(Driver.ModuleErrors, 0);
  }
}

TEST(ScannerEndOfLine, MissingMarkerStaysInsideTheBuffer) {
  // Filling every byte leaves no marker to stop at. The name then runs from index 1 to the last
  // one, which is the buffer size less the unused element 0.
  std::memset(Scan.LineBuffer, 'A', sizeof(Scan.LineBuffer));
  Scan.ScanPos = 1;
  Scan.CurChar = 'A';
  NextToken();
  EXPECT_EQ(Scan.CurToken, Identifier);
  EXPECT_EQ(Scan.TokenLength, static_cast<int16_t>(sizeof(Scan.LineBuffer) - 1));
  NextToken();
  EXPECT_EQ(Scan.CurToken, EndOfStatement);
}

TEST(ScannerPosition, RescanFromARememberedPosition) {
  StartLineInPassOne("A,BC");
  NextToken();
  NextToken();
  // Taken behind the comma, at column 3, where the B stands.
  const int16_t mark = Scan.ScanPos;
  NextToken();
  EXPECT_EQ(TokenString(), "BC");
  // Has to reload CurChar along with the position; otherwise the next token would start with the
  // marker left there after BC.
  SetScanPosition(mark);
  EXPECT_EQ(Scan.CurChar, 'B');
  NextToken();
  EXPECT_EQ(Scan.CurToken, Identifier);
  EXPECT_EQ(TokenString(), "BC");
}

TEST(ScannerText, CaseMappingLettersOnly) {
  EXPECT_EQ(ToUpper('a'), 'A');
  EXPECT_EQ(ToUpper('z'), 'Z');
  EXPECT_EQ(ToUpper('A'), 'A');
  EXPECT_EQ(ToLower('A'), 'a');
  EXPECT_EQ(ToLower('Z'), 'z');
  EXPECT_EQ(ToLower('z'), 'z');
  // The first four characters stand directly beside the letter ranges. 0xE9 and 0xC9 differ only
  // in the bit 0x20 that separates the ASCII cases, so flipping that bit without a range check
  // would show here.
  for (char c : {'@', '[', '`', '{', '0', '_', '\x04', '\xE9', '\xC9'}) {
    EXPECT_EQ(ToUpper(c), c);
    EXPECT_EQ(ToLower(c), c);
  }
}

TEST(ScannerText, BytesOfAWord) {
  EXPECT_EQ(LowByte(0x12AB), 0xAB);
  EXPECT_EQ(HighByte(0x12AB), 0x12);
  EXPECT_EQ(HighByte(0xFF00), 0xFF);
}

// Short names are filled with blanks to 58 characters (8 + 50 and 12 + 46), while one of 60 is
// lower-cased but not cut.
TEST(ScannerText, FileNameTextIsLowerCaseAndPadded) {
  EXPECT_EQ(FileNameText("DEFS.INC"), "defs.inc" + std::string(50, ' '));
  EXPECT_EQ(FileNameText("sub/Prog.s03"), "sub/prog.s03" + std::string(46, ' '));
  const std::string longName(60, 'X');
  EXPECT_EQ(FileNameText(longName), std::string(60, 'x'));
}

}  // namespace

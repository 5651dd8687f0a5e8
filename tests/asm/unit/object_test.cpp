// The object writer run in-process on a temporary file: value fields of
// every format and relocation kind, range records, the write switch of the
// passes, the module header and end, the check sum, DB/DW/DD, and the
// branch records of --relocatable-branches.
#include "asm/object/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/data.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/encode/codegen.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/symbols/symtab.h"
#include "tests/asm/unit/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The check sum as the format defines it, bit by bit: generator 0x8005,
// register shifting toward bit 15, data bits least significant first.
uint16_t ReferenceCrc(const Bytes& bytes) {
  uint16_t crc = 0;
  for (uint8_t b : bytes) {
    for (int bit = 0; bit < 8; bit++) {
      // The top bit must be read before the shift drops it. Starting from 0, a data bit of 1 gives
      // 0x8005; a following 0 finds bit 15 set and gives 0x000A ^ 0x8005 = 0x800F.
      bool feedback = ((b >> bit) & 1) != ((crc >> 15) & 1);
      crc = static_cast<uint16_t>(crc << 1);
      if (feedback) crc ^= 0x8005;
    }
  }
  return crc;
}

// Checks the reference itself before other tests rely on it. 0xBCDD is the well-known CRC-16/ARC
// check value 0xBB3D with its 16 bits mirrored, because this register is not reflected.
TEST(ReferenceCrcTest, MatchesTheKnownVectors) {
  EXPECT_EQ(ReferenceCrc(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xBCDD);
  EXPECT_EQ(ReferenceCrc(Bytes{'a', 'b', 'c'}), 0x1CE9);
}

// Gives each test an open object file, pass two as the current pass and an absolute segment at
// location 0. Tests change the pass or the segment where they need another state, then compare the
// file byte by byte with the expected records.
class ObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    // Unique per test and run: test processes and other builds run at once.
    path_ = UniqueTempPath("object_test", ".r03");
    ASSERT_TRUE(Object.File.Open(path_));
    ResetSymbolTable();
    ResetExpressionState();
    Options.ListToConsole = false;  // reports go to the console, where the test reads them
    Options.CrossReference = false;
    Conditional.Assembling = true;
    // Value fields reach the file and report their errors in pass two, so that is the starting
    // point. It has to be set before StartLine, which derives the strictness of expressions from
    // it.
    Driver.CurrentPass = PassTwo;
    Driver.ObjectCrc = 0;
    Driver.ModuleErrors = 0;
    Driver.ModuleCount = 0;
    Driver.Pass[0].passBytes = 0;
    Driver.Pass[1].passBytes = 0;
    // The last three numbers are what the module header shows, as day, month and two-digit year:
    // 19, 4, 87.
    Driver.RunDate = DateTime{0, 0, 13, 19, 4, 1987};
    Segments.Relocatable = false;
    Segments.SegmentNumber = 0;
    Segments.LocationCounter = 0;
    // Forgets the range selectors in force, so the first relocated field of a test writes its
    // range record again.
    ResetObjectPass();
    StartLine("");
  }

  void TearDown() override {
    // Closed before it is removed, since some platforms refuse to delete an open file.
    Object.File.Close();
    std::remove(path_.c_str());
    ResetSymbolTable();
  }

  // Closes the file and returns what reached it.
  Bytes Written() {
    // A test that wants to emit again after this has to reopen the path first, as the table-driven
    // loops do. Reopening starts with an empty file.
    Object.File.Commit();
    std::ifstream in(path_, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A new source line: nothing reported, no code bytes yet.
  static void StartLine(const char* text) {
    SetSourceLine(text);
    Scan.TokenLength = 0;
    Line.ErrorReported = false;
    Line.StrictExpressions = Driver.CurrentPass == PassTwo;
    // Code bytes are stored from the start of the buffer for each line. Without this reset
    // CodeBytes would return the previous line's bytes as well.
    Object.LineBytes = 0;
    Expr.ResultDepth = 0;
  }

  // Runs the action and returns the message it reported, empty when none.
  template <typename Action>
  static std::string Reported(Action action) {
    // The capture surrounds the action alone, so output from earlier steps cannot be taken for its
    // report. If the action reports several errors, the first message is the one returned.
    testing::internal::CaptureStdout();
    action();
    ConsoleFlush();
    std::string console = testing::internal::GetCapturedStdout();
    size_t colon = console.find(": ");
    if (colon == std::string::npos) return {};
    return console.substr(colon + 2, console.find('\n') - colon - 2);
  }

  // Enters a symbol as the scanner would: the name goes into the token buffer from index 1, with
  // its length beside it, and EnterSymbol works from there. The current token is overwritten, so
  // this must not come between NextToken and the code that reads the token.
  static SymbolRecord& Symbol(const char* name) {
    Scan.TokenLength = static_cast<int16_t>(std::strlen(name));
    std::memcpy(Scan.TokenText + 1, name, Scan.TokenLength);
    return Sym(EnterSymbol());
  }

  static Bytes CodeBytes() {
    // LineBytes goes on counting when the buffer is full, so it can exceed what is stored and has
    // to be capped here.
    int n = std::min(Object.LineBytes, CodeBufferSize);
    return Bytes(Object.CodeBuffer, Object.CodeBuffer + n);
  }

  std::string path_;
};

// The expected messages are named strings because the case tables hold references to them. They
// must stay above those tables, as objects of one source file are initialised in order.
const std::string NoError;
const std::string OutOfRange(MessageTable[ErrValueOutOfRange]);
const std::string Relocation(MessageTable[ErrRelocation]);
const std::string ShortBranch(MessageTable[ErrShortBranch]);
const std::string TypeConflict(MessageTable[ErrTypeConflict]);
const std::string NotAllowed(MessageTable[ErrOperatorNotAllowed]);

// One call of EmitField and its full effect. The file bytes include tags and numbers, while the
// code bytes are just what the field occupies in memory.
struct FieldCase {
  const char* what;
  int format;
  Value32 value;
  uint8_t kind;
  // The segment or external number that a relocated record carries after its tag; absolute fields
  // write none.
  uint16_t number;
  // Picks the range a byte value is checked against. With 1, -128 and 200 pass while -129 and 300
  // fail; 3 refuses -1, 2 refuses 128 and 5 refuses 127. Selectors 0 and 6 let -256 through but
  // not 256.
  int selector;
  Bytes file;  // everything written, from a fresh pass
  Bytes code;  // the code bytes: listed and counted
  const std::string& message;
};

// Each case starts a fresh pass, so a relocated field brings its range record.
const FieldCase FieldCases[] = {
    // byte fields
    {"DB 200", FieldByte, 200, Absolute, 0, 1, {54, 0xC8}, {0xC8}, NoError},
    {"DB 300", FieldByte, 300, Absolute, 0, 1, {54, 0x2C}, {0x2C}, OutOfRange},
    {"DB -128", FieldByte, -128, Absolute, 0, 1, {54, 0x80}, {0x80}, NoError},
    {"DB -129", FieldByte, -129, Absolute, 0, 1, {54, 0x7F}, {0x7F}, OutOfRange},
    {"opcode 255", FieldByte, 255, Absolute, 0, 3, {54, 0xFF}, {0xFF}, NoError},
    {"opcode -1", FieldByte, -1, Absolute, 0, 3, {54, 0xFF}, {0xFF}, OutOfRange},
    {"selector 2 at 128", FieldByte, 128, Absolute, 0, 2, {54, 0x80}, {0x80}, OutOfRange},
    {"selector 4 at 127", FieldByte, 127, Absolute, 0, 4, {54, 0x7F}, {0x7F}, NoError},
    {"selector 5 at 127", FieldByte, 127, Absolute, 0, 5, {54, 0x7F}, {0x7F}, OutOfRange},
    {"selector 0 as 6", FieldByte, -256, Absolute, 0, 0, {54, 0x00}, {0x00}, NoError},
    {"selector 6 at 256", FieldByte, 256, Absolute, 0, 6, {54, 0x00}, {0x00}, OutOfRange},
    {"DB ext", FieldByte, 0, External, 0, 1, {11, 23, 0, 0}, {0}, NoError},
    {"DB ext-1", FieldByte, -1, External, 0, 1, {11, 27, 0, 0xFF}, {0xFF}, NoError},
    {"DB lbl", FieldByte, 0x34, Relocatable, 2, 1, {11, 22, 2, 0x34}, {0x34}, NoError},
    {"DB lbl over 255", FieldByte, 300, Relocatable, 2, 1, {11, 22, 2, 0x2C}, {0x2C}, OutOfRange},
    {"DB lbl-256", FieldByte, -256, Relocatable, 2, 1, {11, 26, 2, 0x00}, {0x00}, NoError},
    {"DB SFB seg", FieldByte, 0, SegmentBegin, 3, 1, {11, 24, 3, 0}, {0}, NoError},
    {"DB SFE seg-1", FieldByte, -1, SegmentEnd, 3, 1, {11, 29, 3, 0xFF}, {0xFF}, NoError},
    {"DB LOW lbl", FieldByte, 0x1234, LowRelocatable, 2, 1, {30, 2, 0, 0x34}, {0x34}, NoError},
    {"DB LOW ext", FieldByte, 0x1234, LowExternal, 1, 1, {31, 1, 0, 0x34}, {0x34}, NoError},
    {"DB HIGH lbl", FieldByte, 0x1234, HighRelocatable, 2, 1, {30, 2, 1, 0x12, 0x34}, {0x12}, NoError},
    {"DB HIGH ext", FieldByte, 0x1234, HighExternal, 1, 1, {31, 1, 1, 0x12, 0x34}, {0x12}, NoError},
    {"DB seg", FieldByte, 0x1234, SegmentName, 2, 1, {30, 2, 0, 0x34}, {0x34}, TypeConflict},
    {"DB LWRD lbl", FieldByte, 0x1234, LowWordRelocatable, 2, 1, {30, 2, 0, 0x34}, {0x34}, NotAllowed},
    {"DB HWRD ext", FieldByte, 0x1234, HighWordExternal, 1, 1, {30, 1, 0, 0x34}, {0x34}, NotAllowed},
    // word fields
    {"DW 1234H", FieldWord, 0x1234, Absolute, 0, 1, {55, 0x12, 0x34}, {0x12, 0x34}, NoError},
    {"DW -1", FieldWord, -1, Absolute, 0, 1, {55, 0xFF, 0xFF}, {0xFF, 0xFF}, NoError},
    {"DW 65535", FieldWord, 65535, Absolute, 0, 1, {55, 0xFF, 0xFF}, {0xFF, 0xFF}, NoError},
    {"DW -32769", FieldWord, -32769, Absolute, 0, 1, {55, 0x7F, 0xFF}, {0x7F, 0xFF}, OutOfRange},
    {"DW 70000", FieldWord, 70000, Absolute, 0, 1, {55, 0x11, 0x70}, {0x11, 0x70}, OutOfRange},
    {"DW ext", FieldWord, 5, External, 4, 1, {17, 33, 4, 0, 5}, {0, 5}, NoError},
    {"DW lbl-1", FieldWord, -1, Relocatable, 2, 1, {17, 36, 2, 0xFF, 0xFF}, {0xFF, 0xFF}, NoError},
    {"DW lbl over 65535", FieldWord, 65536, Relocatable, 2, 1, {17, 32, 2, 0, 0}, {0, 0}, OutOfRange},
    {"DW SFE seg", FieldWord, 0, SegmentEnd, 1, 1, {17, 35, 1, 0, 0}, {0, 0}, NoError},
    {"DW LWRD lbl", FieldWord, 0x1234, LowWordRelocatable, 2, 1,
     {30, 2, 1, 0x12, 0x34, 30, 2, 0, 0x34}, {0x12, 0x34}, NoError},
    {"DW LWRD ext", FieldWord, 0x1234, LowWordExternal, 0, 1,
     {31, 0, 1, 0x12, 0x34, 31, 0, 0, 0x34}, {0x12, 0x34}, NoError},
    {"DW HWRD lbl", FieldWord, 0x12345678, HighWordRelocatable, 2, 1,
     {30, 2, 3, 0x12, 0x34, 0x56, 0x78, 30, 2, 2, 0x34, 0x56, 0x78}, {0x12, 0x34}, NoError},
    {"DW HWRD ext", FieldWord, 0x12345678, HighWordExternal, 1, 1,
     {31, 1, 3, 0x12, 0x34, 0x56, 0x78, 31, 1, 2, 0x34, 0x56, 0x78}, {0x12, 0x34}, NoError},
    {"DW seg", FieldWord, 0x1234, SegmentName, 2, 1,
     {30, 2, 1, 0x12, 0x34, 30, 2, 0, 0x34}, {0x12, 0x34}, TypeConflict},
    {"DW HIGH ext", FieldWord, 0x1234, HighExternal, 1, 1,
     {30, 1, 1, 0x12, 0x34, 30, 1, 0, 0x34}, {0x12, 0x34}, NotAllowed},
    // long fields
    {"DD 1", FieldLong, 1, Absolute, 0, 1, {56, 0, 0, 0, 1}, {0, 0, 0, 1}, NoError},
    {"DD -1", FieldLong, -1, Absolute, 0, 1, {56, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, NoError},
    {"DD lbl", FieldLong, 0x1234, Relocatable, 2, 1, {50, 2, 0, 0, 0x12, 0x34}, {0, 0, 0x12, 0x34}, NoError},
    {"DD ext-1", FieldLong, -1, External, 0, 1, {51, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, NoError},
    {"DD SFB seg", FieldLong, 0, SegmentBegin, 1, 1, {52, 1, 0, 0, 0, 0}, {0, 0, 0, 0}, NoError},
    {"DD SFE seg", FieldLong, 0, SegmentEnd, 1, 1, {53, 1, 0, 0, 0, 0}, {0, 0, 0, 0}, NoError},
    {"DD seg", FieldLong, 7, SegmentName, 2, 1, {50, 2, 0, 0, 0, 7}, {0, 0, 0, 7}, TypeConflict},
    {"DD LOW ext", FieldLong, 7, LowExternal, 2, 1, {50, 2, 0, 0, 0, 7}, {0, 0, 0, 7}, NotAllowed},
    {"DD HWRD lbl", FieldLong, 7, HighWordRelocatable, 2, 1, {50, 2, 0, 0, 0, 7}, {0, 0, 0, 7}, NotAllowed},
};

// Records 30 and 31 describe a single byte of a relocated value: the number, the byte's position
// p, then the p + 1 low bytes of the value. HWRD of 0x12345678 therefore takes two records, p = 3
// with 12 34 56 78 and p = 2 with 34 56 78. The lower bytes go along because adding a base may
// carry out of them. A value out of range is reported but still written cut to size, so 300
// becomes 0x2C.
TEST_F(ObjectTest, FieldsOfEveryFormatAndKind) {
  for (const FieldCase& c : FieldCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Object.File.Open(path_));
    // Without this a second relocated byte field would find its selector already in force, and its
    // case would miss the leading 11.
    ResetObjectPass();
    Driver.ModuleErrors = 0;
    Driver.Pass[1].passBytes = 0;
    StartLine(c.what);
    std::string message = Reported([&] { EmitField(c.format, c.value, c.kind, c.number, c.selector); });
    EXPECT_EQ(Written(), c.file);
    EXPECT_EQ(CodeBytes(), c.code);
    EXPECT_EQ(Object.LineBytes, static_cast<int>(c.code.size()));
    // The pass total grows by the code bytes alone; tags, numbers and range records do not count,
    // as they take no room in the program.
    EXPECT_EQ(Driver.Pass[1].passBytes, static_cast<Value32>(c.code.size()));
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(Driver.ModuleErrors, c.message.empty() ? 0 : 1);
  }
}

// All three fields would be reported in pass two. Pass one stays silent but must count 1 + 1 + 2
// bytes, or labels after them would get different addresses in the two passes.
TEST_F(ObjectTest, ErrorsOfFieldsBelongToPassTwo) {
  Driver.CurrentPass = PassOne;
  StartLine("DB 300");
  std::string message = Reported([] {
    EmitField(FieldByte, 300, Absolute, 0, 1);
    EmitField(FieldByte, 0, SegmentName, 0, 1);
    EmitField(FieldWord, 0, LowExternal, 0, 1);
  });
  EXPECT_EQ(message, "");
  EXPECT_EQ(Driver.ModuleErrors, 0);
  EXPECT_EQ(Object.LineBytes, 4);  // the sizes are those of pass two
}

// The byte fields share one selector, written as 11, and the word fields another, written as 17.
// Each is written when a field first needs it and then stays in force.
TEST_F(ObjectTest, RangeRecordOnlyWhenTheSelectorChanges) {
  EmitField(FieldByte, 0, External, 0, 1);
  EmitField(FieldByte, 0, External, 0, 1);
  EmitField(FieldWord, 0, LowWordRelocatable, 1, 1);  // halves carry no range record
  // The external byte fields above have already set the byte selector, so this relocatable one
  // writes just 22, 1, 2. The word halves in between did not disturb it.
  EmitField(FieldByte, 2, Relocatable, 1, 1);
  EmitField(FieldWord, 0, External, 0, 1);             // the word selector is separate
  EmitField(FieldWord, 0, External, 0, 1);
  ResetObjectPass();                                   // a new pass forgets both
  EmitField(FieldByte, 0, External, 0, 1);
  EmitField(FieldWord, 0, External, 0, 1);
  const Bytes expected = {11, 23, 0, 0,   23, 0, 0,
                          30, 1, 1, 0, 0, 30, 1, 0, 0,
                          22, 1, 2,
                          17, 33, 0, 0, 0, 33, 0, 0, 0,
                          11, 23, 0, 0,   17, 33, 0, 0, 0};
  EXPECT_EQ(Written(), expected);
}

// One byte plus the two halves of a word make 3 code bytes. The check sum stays 0 because it
// covers bytes that reach the file, and in pass one these records do not.
TEST_F(ObjectTest, PassOneCountsCodeButWritesNothing) {
  Driver.CurrentPass = PassOne;
  EmitField(FieldByte, 200, Absolute, 0, 1);
  EmitField(FieldWord, 0x12345678, HighWordExternal, 0, 1);
  WriteLocationRecord();
  WriteModuleEnd();
  WriteCheckSum();
  EXPECT_EQ(CodeBytes(), (Bytes{0xC8, 0x12, 0x34}));
  EXPECT_EQ(Driver.Pass[0].passBytes, 3);
  EXPECT_EQ(Driver.Pass[1].passBytes, 0);
  EXPECT_EQ(Driver.ObjectCrc, 0);
  EXPECT_EQ(Written(), Bytes{});
}

// Even the value 300, an error elsewhere in pass two, passes without a report here. Neither the
// line nor the pass total grows.
TEST_F(ObjectTest, NothingIsEmittedInASkippedRegion) {
  Conditional.Assembling = false;
  std::string message = Reported([] {
    EmitField(FieldByte, 300, Absolute, 0, 1);
    EmitField(FieldLong, 1, External, 0, 1);
  });
  EXPECT_EQ(Object.LineBytes, 0);
  EXPECT_EQ(Driver.Pass[1].passBytes, 0);
  EXPECT_EQ(message, "");
  Conditional.Assembling = true;
  EXPECT_EQ(Written(), Bytes{});
}

// A line of 64 DD items makes 256 code bytes: all reach the file and the
// counts, the buffer keeps the first 200.
TEST_F(ObjectTest, CodeBeyondTheBufferStillCounts) {
  for (int i = 0; i < 64; i++) EmitField(FieldLong, i, Absolute, 0, 1);
  EXPECT_EQ(Object.LineBytes, 256);
  EXPECT_EQ(Driver.Pass[1].passBytes, 256);
  Bytes code = CodeBytes();
  // An assertion rather than an expectation, since the lines below index up to 199 and must not
  // run on a shorter vector.
  ASSERT_EQ(code.size(), 200u);
  EXPECT_EQ(code[3], 0);
  EXPECT_EQ(code[7], 1);
  EXPECT_EQ(code[199], 49);  // last byte of item 49
  Bytes file = Written();
  ASSERT_EQ(file.size(), 64u * 5);
  // Each item takes five file bytes, the tag 56 and four value bytes. Item 63 thus starts at 315
  // and its low byte, 63, is at 319.
  EXPECT_EQ(file[63 * 5], 56);
  EXPECT_EQ(file[63 * 5 + 4], 63);
}

TEST_F(ObjectTest, HeaderInPassOneLocationInPassTwo) {
  Driver.ModuleName = &Symbol("prog");
  // After the tag and two fixed bytes come the module's value, here 0, the day, month and year,
  // and the name preceded by its length.
  const Bytes header = {1, 3, 2, 0, 19, 4, 87, 4, 'p', 'r', 'o', 'g'};
  const Bytes location = {58, 0, 0, 0, 0, 0, 0};

  Driver.CurrentPass = PassOne;
  Driver.HeaderPending = true;
  std::string message = Reported(EnsureModuleHeader);
  EXPECT_FALSE(Driver.HeaderPending);
  EXPECT_EQ(Driver.ObjectCrc, ReferenceCrc(header));
  // The first call cleared HeaderPending, so this one must add nothing; a second header would show
  // up in the comparison with the file at the end.
  EnsureModuleHeader();  // written once per pass

  Driver.CurrentPass = PassTwo;
  Driver.HeaderPending = true;
  // In pass two the same call leaves the header out and writes the location record. The file thus
  // gets the header from pass one and everything else from pass two.
  EnsureModuleHeader();
  EXPECT_FALSE(Driver.HeaderPending);
  // The header goes out in the pass that otherwise writes nothing, so the inversion must be undone
  // afterwards, or later records would be written in the wrong pass.
  EXPECT_FALSE(Object.SwitchInverted);
  EXPECT_EQ(message, "");

  Bytes expected = header;
  expected.insert(expected.end(), location.begin(), location.end());
  EXPECT_EQ(Written(), expected);
  // The sum is not restarted between the passes: it continues from the header's bytes, in the
  // order they stand in the file.
  EXPECT_EQ(Driver.ObjectCrc, ReferenceCrc(expected));
}

TEST_F(ObjectTest, ModuleHeaderByModuleWithValueAndDate) {
  Driver.ModuleName = &Symbol("MAIN");
  Driver.RunDate = DateTime{0, 0, 0, 1, 12, 2003};
  Segments.Relocatable = true;  // the header's location record follows the segment
  Segments.SegmentNumber = 3;
  Segments.LocationCounter = 0x100;
  Driver.CurrentPass = PassOne;
  // The value 200 lands in the fourth byte and the year 2003 is stored as 3. Both passes are run
  // because each contributes one part: the header first, then location record 59 with segment 3
  // and address 0x100.
  WriteModuleHeader(TagModuleByModule, 200);
  Driver.CurrentPass = PassTwo;
  WriteModuleHeader(TagModuleByModule, 200);
  const Bytes expected = {0, 3, 2, 200, 1, 12, 3, 4, 'M', 'A', 'I', 'N', 59, 3, 0, 0, 1, 0};
  EXPECT_EQ(Written(), expected);
}

TEST_F(ObjectTest, LaterModuleWithoutNameReportsInEachPass) {
  Driver.ModuleName = &Symbol("prog");
  // A module has already been completed, so the statement that follows needs a module header of
  // its own.
  Driver.ModuleCount = 1;
  for (int pass : {PassOne, PassTwo}) {
    Driver.CurrentPass = pass;
    Driver.HeaderPending = true;
    StartLine("NOP");
    std::string message = Reported(EnsureModuleHeader);
    EXPECT_EQ(message, MessageTable[ErrUnmatchedModule]) << "pass " << pass;
    EXPECT_FALSE(Driver.HeaderPending);
  }
  // StartLine does not clear this count, so the two passes add up. The report does not stop the
  // output: a header of 8 + 4 bytes and a location record of 7 are still written.
  EXPECT_EQ(Driver.ModuleErrors, 2);
  Bytes file = Written();
  ASSERT_EQ(file.size(), 12u + 7u);
  EXPECT_EQ(file[0], TagModuleByName);
}

// Like the module header, a definition is written in pass one and held back in pass two, so it
// precedes the code that refers to the segment. Its record is the tag, the two arguments and the
// name with its length.
TEST_F(ObjectTest, SegmentDefinitionReachesTheFileInPassOneOnly) {
  SymbolRecord& code = Symbol("CODE");
  Driver.CurrentPass = PassOne;
  WriteSegmentDefinition(TagSegmentRseg, 8, 0, code);
  Driver.CurrentPass = PassTwo;
  WriteSegmentDefinition(TagSegmentCommon, 0, 1, Symbol("DATA"));
  EXPECT_FALSE(Object.SwitchInverted);
  EXPECT_EQ(Written(), (Bytes{2, 8, 0, 4, 'C', 'O', 'D', 'E'}));
}

// The address is four bytes, high byte first, so -2 appears as FF FF FF FE. An absolute location
// has two zero bytes after the tag 58, a relocatable one has the segment number after 59.
TEST_F(ObjectTest, LocationRecords) {
  Segments.LocationCounter = 0x12345678;
  WriteLocationRecord();
  Segments.Relocatable = true;
  Segments.SegmentNumber = 2;
  Segments.LocationCounter = -2;
  WriteLocationRecord();
  EXPECT_EQ(Written(), (Bytes{58, 0, 0, 0x12, 0x34, 0x56, 0x78, 59, 2, 0xFF, 0xFF, 0xFF, 0xFE}));
}

struct EndCase {
  const char* what;
  int errors;
  bool startGiven;
  // Read only when startGiven is set; the entry holds the value, its kind and the segment number.
  ResultEntry start;
  Bytes trailer;
};

// A module with errors gets an extra 60 before its end record. That record is 63 without a start
// address, 61 with an absolute one and 62 with a relocatable one, so END START in segment 2 gives
// 60, then 62, 2 and the four address bytes.
TEST_F(ObjectTest, ModuleEndAndCheckSum) {
  const EndCase cases[] = {
      {"END", 0, false, {}, {63}},
      {"END with errors", 2, false, {}, {60, 63}},
      {"END 5", 0, true, {5, Absolute, 0, true}, {61, 0, 0, 0, 0, 0, 5}},
      {"END START", 1, true, {0x1234, Relocatable, 2, true}, {60, 62, 2, 0, 0, 0x12, 0x34}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Object.File.Open(path_));
    // The sum has to restart with each reopened file, because every case is compared with a sum
    // over its own bytes.
    Driver.ObjectCrc = 0;
    Driver.ModuleErrors = c.errors;
    Driver.StartAddressGiven = c.startGiven;
    Driver.StartAddress = c.start;
    // One field ahead of the trailer shows that the sum covers the whole module and not just its
    // end.
    EmitField(FieldByte, 200, Absolute, 0, 1);
    WriteModuleEnd();
    uint16_t sum = Driver.ObjectCrc;
    WriteCheckSum();
    EXPECT_EQ(Driver.ObjectCrc, sum);  // the sum does not cover itself

    Bytes covered = {54, 0xC8};
    covered.insert(covered.end(), c.trailer.begin(), c.trailer.end());
    uint16_t expectedSum = ReferenceCrc(covered);
    Bytes expected = covered;
    // The sum is stored high byte first, after all the bytes it covers.
    expected.push_back(static_cast<uint8_t>(expectedSum >> 8));
    expected.push_back(static_cast<uint8_t>(expectedSum));
    EXPECT_EQ(Written(), expected);
  }
}

// The writers put down bare bytes without tags, numbers high byte first: -0x12345679 is 0xEDCBA987
// in 32 bits. All of them feed the check sum, whether or not the bytes count as code.
TEST_F(ObjectTest, NameAndNumberWriters) {
  WriteName(Symbol("Loop_1"));
  WriteWord16(0xABCD);
  WriteLong32(-0x12345679);
  WriteObjectByte(0x1FF);  // the low 8 bits
  EmitCodeWord(0x0102);
  const Bytes expected = {6, 'L', 'o', 'o', 'p', '_', '1', 0xAB, 0xCD, 0xED, 0xCB, 0xA9, 0x87, 0xFF, 1, 2};
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(Object.LineBytes, 2);  // only EmitCodeWord made code
  EXPECT_EQ(Driver.ObjectCrc, ReferenceCrc(expected));
}

// A result matches the current location if both are absolute, or if both are relocatable in the
// same segment. An external does not match even when its number equals the segment's, since the
// two are numbered separately.
TEST_F(ObjectTest, SameRelocationComparesKindAndSegment) {
  struct Case {
    bool relocatable;
    uint8_t segment;
    uint8_t kind;
    uint16_t number;
    bool same;
  };
  const Case cases[] = {
      {false, 0, Absolute, 0, true},      {false, 0, Relocatable, 0, false},
      {true, 2, Relocatable, 2, true},    {true, 2, Relocatable, 1, false},
      {true, 0, Absolute, 0, false},      {true, 2, External, 2, false},
      {false, 0, External, 0, false},     {true, 1, SegmentName, 1, false},
  };
  for (const Case& c : cases) {
    Segments.Relocatable = c.relocatable;
    Segments.SegmentNumber = c.segment;
    // The entry is placed at index 3 and the same index is passed on, so the test also shows that
    // the argument selects the entry and the stack depth does not matter.
    Expr.ResultStack[3] = ResultEntry{100, c.kind, c.number, true};
    EXPECT_EQ(SameRelocation(3), c.same) << int(c.kind) << " in " << c.relocatable << "/" << int(c.segment);
  }
}

// The value, kind and number come from entry 2. As the value is negative, the external byte gets
// tag 27 instead of 23.
TEST_F(ObjectTest, ResultFieldTakesTheStackEntry) {
  Expr.ResultStack[2] = ResultEntry{-1, External, 5, true};
  EmitResultField(FieldByte, 2, 1);
  EXPECT_EQ(Written(), (Bytes{11, 27, 5, 0xFF}));
}

// One operand field with the directive that reads it. A string's file record is longer than its
// code, hence the separate count of code bytes.
struct DataCase {
  const char* line;  // the operand field
  uint8_t operation;
  Bytes file;
  int codeBytes;
  std::string message;
};

// A string standing alone in DB becomes record 57 with its length, and an empty one still writes a
// record with length 0. Inside an expression it is a number: 'AB'+1 is 0x4142 + 1 = 0x4143, which
// does not fit a byte and is written as 0x43.
TEST_F(ObjectTest, DataDirectives) {
  const DataCase cases[] = {
      {"'ABC',0", OpDb, {57, 3, 'A', 'B', 'C', 54, 0}, 4, ""},
      {"'AB'", OpDb, {57, 2, 'A', 'B'}, 2, ""},
      {"''", OpDb, {57, 0}, 0, ""},
      {"'it''s' ; note", OpDb, {57, 4, 'i', 't', '\'', 's'}, 4, ""},
      {"1, 'A' , 2", OpDb, {54, 1, 57, 1, 'A', 54, 2}, 3, ""},
      {"'A'+1", OpDb, {54, 0x42}, 1, ""},
      {"'AB'+1", OpDb, {54, 0x43}, 1, OutOfRange},
      {"1,-1,255", OpDb, {54, 1, 54, 0xFF, 54, 0xFF}, 3, ""},
      {"1234H", OpDw, {55, 0x12, 0x34}, 2, ""},
      {"-1", OpDw, {55, 0xFF, 0xFF}, 2, ""},
      {"'AB'", OpDw, {55, 0x41, 0x42}, 2, ""},
      {"70000", OpDw, {55, 0x11, 0x70}, 2, OutOfRange},
      {"1", OpDd, {56, 0, 0, 0, 1}, 4, ""},
      {"-1,80000000H", OpDd, {56, 0xFF, 0xFF, 0xFF, 0xFF, 56, 0x80, 0, 0, 0}, 8, ""},
  };
  for (const DataCase& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(Object.File.Open(path_));
    Driver.ModuleErrors = 0;
    StartLine(c.line);
    // DataDirective starts from the current token, so the first one must be read beforehand.
    // Afterwards it has to stand at the end of the statement, past blanks and comments.
    NextToken();
    std::string message = Reported([&] { DataDirective(c.operation); });
    EXPECT_EQ(Scan.CurToken, EndOfStatement);
    EXPECT_EQ(Written(), c.file);
    EXPECT_EQ(Object.LineBytes, c.codeBytes);
    EXPECT_EQ(message, c.message);
  }
}

// The items of one line accumulate on the result stack: the 31st finds it
// full and is reported in pass one; each item still emits its field, the
// dropped ones with the value left on top, so all 256 bytes reach the file.
TEST_F(ObjectTest, LongDataLines) {
  std::string line = "0";
  // Item i has the value i % 10, so the item at index 29 is 9 and the next is 0; that difference
  // shows below which value was really used. The line has 64 digits and 63 commas, 127 characters
  // in all.
  for (int i = 1; i < 64; i++) line += "," + std::to_string(i % 10);
  ASSERT_LE(line.size(), static_cast<size_t>(MaxLineLength));

  Driver.CurrentPass = PassOne;
  StartLine(line.c_str());
  NextToken();
  EXPECT_EQ(Reported([] { DataDirective(OpDd); }), MessageTable[ErrTooComplex]);
  EXPECT_EQ(Object.LineBytes, 256);

  Driver.CurrentPass = PassTwo;
  StartLine(line.c_str());
  NextToken();
  // Pass two meets the same full stack but does not repeat the report, and its size matches that
  // of pass one.
  EXPECT_EQ(Reported([] { DataDirective(OpDd); }), "");
  EXPECT_EQ(Object.LineBytes, 256);
  Bytes file = Written();
  ASSERT_EQ(file.size(), 64u * 5);
  EXPECT_EQ(file[29 * 5 + 4], 9);  // the 30th item, the last one pushed
  EXPECT_EQ(file[30 * 5 + 4], 9);  // the 31st (value 0) was dropped
  EXPECT_EQ(file[63 * 5], 56);
  EXPECT_EQ(file[63 * 5 + 4], 9);
}

// The operands are still scanned to the end of the line, so the statement finishes normally. The
// values 300 and 'CD'+1 would both be too large for a byte, yet nothing is reported.
TEST_F(ObjectTest, DataInASkippedRegionIsReadButNotEmitted) {
  Conditional.Assembling = false;
  StartLine("'AB', 300, 'CD'+1 ; comment");
  NextToken();
  std::string message = Reported([] { DataDirective(OpDb); });
  EXPECT_EQ(Scan.CurToken, EndOfStatement);
  EXPECT_EQ(Object.LineBytes, 0);
  EXPECT_EQ(message, "");
  Conditional.Assembling = true;
  EXPECT_EQ(Written(), Bytes{});
}

// Three characters and two single bytes make 5, the same as in pass two. The value 300 is already
// cut to 0x2C, but its error waits for the next pass.
TEST_F(ObjectTest, DataInPassOneCountsTheSameBytes) {
  Driver.CurrentPass = PassOne;
  StartLine("'ABC', 300, 1");
  NextToken();
  std::string message = Reported([] { DataDirective(OpDb); });
  EXPECT_EQ(Object.LineBytes, 5);
  EXPECT_EQ(CodeBytes(), (Bytes{'A', 'B', 'C', 0x2C, 1}));
  EXPECT_EQ(message, "");
  EXPECT_EQ(Written(), Bytes{});
}

// One branch taken through both passes. Its expected reports are kept apart because a branch may
// fail in either pass: an alignment problem in pass one, a range or relocation problem in pass
// two.
struct BranchCase {
  const char* what;
  bool flag;                // --relocatable-branches
  bool relocatable;         // the current segment: number 1, aligned to 4 bits; else ASEG
  Value32 location;
  uint8_t group;
  uint16_t base;            // the table's opcode
  // Placed on the result stack directly, so no expression has to be parsed to get the wanted kind
  // and number.
  ResultEntry target;
  Bytes file;               // pass two's records
  Bytes code;               // listed and counted
  const std::string& passOne;
  const std::string& passTwo;
};

// Operand kinds given to the instruction generator without going through the operand parser. They
// have to agree with the values the generator expects.
constexpr uint16_t KindExpression = 2, KindR3 = 11;

// Segment numbers: 1 the current relocatable segment, 2 another; external 3.
const BranchCase BranchCases[] = {
    // the linker completes them: JMP and CALL (tags 40..42)
    {"CALL EXT", true, false, 0, GroupJmpCall, 0x14, {0, External, 3, true},
     {41, 3, 0x14, 0x00, 0x00}, {0x14, 0x00}, NoError, NoError},
    {"CALL EXT+345H", true, false, 0x7FE, GroupJmpCall, 0x14, {0x345, External, 3, true},
     {41, 3, 0x14, 0x03, 0x45}, {0x14, 0x45}, NoError, NoError},
    {"CALL EXT-2", true, true, 0, GroupJmpCall, 0x14, {-2, External, 3, true},
     {41, 3, 0x14, 0xFF, 0xFE}, {0x14, 0xFE}, NoError, NoError},
    {"JMP L in its unaligned RSEG", true, true, 0x10, GroupJmpCall, 0x04, {0x345, Relocatable, 1, true},
     {40, 1, 0x04, 0x03, 0x45}, {0x04, 0x45}, NoError, NoError},
    {"JMP L of another RSEG from ASEG", true, false, 0, GroupJmpCall, 0x04, {0x12, Relocatable, 2, true},
     {40, 2, 0x04, 0x00, 0x12}, {0x04, 0x12}, NoError, NoError},
    {"JMP 345H in RSEG", true, true, 0, GroupJmpCall, 0x04, {0x345, Absolute, 0, true},
     {42, 0, 0x04, 0x03, 0x45}, {0x04, 0x45}, NoError, NoError},
    // the in-page jumps and DJNZ (tags 43..45)
    {"JB7 L in RSEG", true, true, 0, GroupInPageJump, 0xF2, {0x123, Relocatable, 1, true},
     {43, 1, 0xF2, 0x01, 0x23}, {0xF2, 0x23}, NoError, NoError},
    {"JNZ EXT+1", true, false, 0xFF, GroupInPageJump, 0x96, {1, External, 3, true},
     {44, 3, 0x96, 0x00, 0x01}, {0x96, 0x01}, NoError, NoError},
    {"DJNZ R3,EXT-1", true, true, 0, GroupDjnz, 0xE8, {-1, External, 0, true},
     {44, 0, 0xEB, 0xFF, 0xFF}, {0xEB, 0xFF}, NoError, NoError},
    {"JC 12H in RSEG", true, true, 0, GroupInPageJump, 0xF6, {0x12, Absolute, 0, true},
     {45, 0, 0xF6, 0x00, 0x12}, {0xF6, 0x12}, NoError, NoError},
    // the field's range: a signed addend, an unsigned target
    {"JMP EXT-8000H", true, false, 0, GroupJmpCall, 0x04, {-0x8000, External, 3, true},
     {41, 3, 0x04, 0x80, 0x00}, {0x04, 0x00}, NoError, NoError},
    {"JMP EXT+8000H", true, false, 0, GroupJmpCall, 0x04, {0x8000, External, 3, true},
     {41, 3, 0x04, 0x80, 0x00}, {0x04, 0x00}, NoError, OutOfRange},
    {"JZ L-8001H", true, true, 0, GroupInPageJump, 0xC6, {-0x8001, Relocatable, 1, true},
     {43, 1, 0xC6, 0x7F, 0xFF}, {0xC6, 0xFF}, NoError, OutOfRange},
    {"JMP 0FFFFH in RSEG", true, true, 0, GroupJmpCall, 0x04, {0xFFFF, Absolute, 0, true},
     {42, 0, 0x04, 0xFF, 0xFF}, {0x04, 0xFF}, NoError, NoError},
    {"JMP -1 in RSEG", true, true, 0, GroupJmpCall, 0x04, {-1, Absolute, 0, true},
     {42, 0, 0x04, 0xFF, 0xFF}, {0x04, 0xFF}, NoError, OutOfRange},
    // the absolute segment's own branches, checked as without the flag
    {"JMP 345H in ASEG", true, false, 0, GroupJmpCall, 0x04, {0x345, Absolute, 0, true},
     {54, 0x64, 54, 0x45}, {0x64, 0x45}, NoError, NoError},
    {"JMP 800H at 7FEH", true, false, 0x7FE, GroupJmpCall, 0x04, {0x800, Absolute, 0, true},
     {54, 0x04, 54, 0x00}, {0x04, 0x00}, NoError, OutOfRange},
    {"JZ 100H at 0FFH", true, false, 0xFF, GroupInPageJump, 0xC6, {0x100, Absolute, 0, true},
     {54, 0xC6, 54, 0x00}, {0xC6, 0x00}, NoError, NoError},
    // targets the linker cannot place: refused, not checked for alignment
    {"JMP SFB(S) in RSEG", true, true, 0, GroupJmpCall, 0x04, {0x100, SegmentBegin, 2, true},
     {54, 0x24, 54, 0x00}, {0x24, 0x00}, NoError, Relocation},
    {"JZ S in ASEG", true, false, 0, GroupInPageJump, 0xC6, {0, SegmentName, 1, true},
     {54, 0xC6, 54, 0x00}, {0xC6, 0x00}, NoError, Relocation},
    {"CALL LOW(EXT)", true, false, 0, GroupJmpCall, 0x14, {5, LowExternal, 3, true},
     {54, 0x14, 54, 0x05}, {0x14, 0x05}, NoError, Relocation},
    {"JNC HIGH(L) in RSEG", true, true, 0, GroupInPageJump, 0xE6, {0x1234, HighRelocatable, 1, true},
     {54, 0xE6, 54, 0x34}, {0xE6, 0x34}, NoError, Relocation},
    // without the flag
    {"CALL EXT without the flag", false, false, 0, GroupJmpCall, 0x14, {0x345, External, 3, true},
     {54, 0x74, 54, 0x45}, {0x74, 0x45}, NoError, Relocation},
    {"JMP L in RSEG without the flag", false, true, 0, GroupJmpCall, 0x04, {0x345, Relocatable, 1, true},
     {54, 0x64, 54, 0x45}, {0x64, 0x45}, ShortBranch, NoError},
    {"JNZ L in RSEG without the flag", false, true, 0, GroupInPageJump, 0x96, {0x45, Relocatable, 1, true},
     {54, 0x96, 54, 0x45}, {0x96, 0x45}, ShortBranch, NoError},
};

// Both passes of one branch: pass one's report, then pass two's records.
TEST_F(ObjectTest, BranchesLeftToTheLinker) {
  for (const BranchCase& c : BranchCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Object.File.Open(path_));
    Codegen.RelocatableBranches = c.flag;
    Segments.Relocatable = c.relocatable;
    Segments.SegmentNumber = c.relocatable ? 1 : 0;
    // Aligned to 4 bits means a multiple of 16 bytes. The page an address falls in is then unknown
    // before linking, which is why the cases without the flag report a short branch.
    Segments.Alignment[1] = 4;
    Segments.LocationCounter = c.location;
    std::string reported[2];
    for (int pass : {PassOne, PassTwo}) {
      Driver.CurrentPass = pass;
      StartLine(c.what);
      // Must follow StartLine, which empties the result stack. Entry 1 is the one the expression
      // operand refers to by its second number.
      Expr.ResultStack[1] = c.target;
      const bool djnz = c.group == GroupDjnz;
      // DJNZ has its register first and the target second, while the other branches have the
      // target first and no second operand. R3 is added to the opcode, so 0xE8 becomes 0xEB.
      Ops.Operands[0] = djnz ? Operand{KindR3, 0} : Operand{KindExpression, 1};
      Ops.Operands[1] = djnz ? Operand{KindExpression, 1} : Operand{0, 0};
      Ops.OperationCode = c.group;
      Ops.Opcode = c.base;
      // The pass number serves as the index here, so the two reports can be checked separately
      // after the loop.
      reported[pass] = Reported(GenerateInstruction);
      EXPECT_EQ(CodeBytes(), c.code) << "pass " << pass;
    }
    EXPECT_EQ(reported[PassOne], c.passOne);
    EXPECT_EQ(reported[PassTwo], c.passTwo);
    // The file is opened once for both passes, so a record wrongly written in pass one would
    // appear here as a duplicate.
    EXPECT_EQ(Written(), c.file);
  }
  // SetUp does not touch these two settings, so they are put back here, or the tests that follow
  // would inherit them.
  Codegen.RelocatableBranches = false;
  Segments.Alignment[1] = 0;
}

// A branch record takes five bytes in the file but counts as two code bytes, the size of the
// instruction. In a skipped region it counts nothing; in pass one it counts two bytes and writes
// none.
TEST_F(ObjectTest, BranchRecordsFollowTheWriteSwitch) {
  EmitBranchRecord(TagBankBranch, 0x14, 5, External, 0);
  EXPECT_EQ(Driver.ObjectCrc, ReferenceCrc(Bytes{41, 0, 0x14, 0, 5}));  // covered by the sum
  Conditional.Assembling = false;
  EmitBranchRecord(TagBankBranch, 0x14, 5, External, 0);
  Conditional.Assembling = true;
  EXPECT_EQ(Object.LineBytes, 2);
  EXPECT_EQ(Driver.Pass[1].passBytes, 2);
  Driver.CurrentPass = PassOne;
  EmitBranchRecord(TagPageBranch, 0x96, 0, Relocatable, 1);
  EXPECT_EQ(Driver.Pass[0].passBytes, 2);
  EXPECT_EQ(Written(), (Bytes{41, 0, 0x14, 0, 5}));
}

}  // namespace

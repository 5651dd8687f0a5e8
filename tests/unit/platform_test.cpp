// Platform services: text reading across buffer refills, the writers, the
// private scratch file, the clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

class PlatformTest : public InTempFolder {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode keeps CR, LF and 1A as given. The stream is a temporary, so the file is closed and
  // complete when the statement ends.
  void MakeFile(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string FileText(const std::string& name) const { return ReadWholeFile(Path(name)); }
};

// Reads every line the way the line input does.
std::vector<std::string> ReadLines(TextReader& reader) {
  std::vector<std::string> lines;
  while (!reader.AtEndOfFile()) {
    std::string line;
    while (!reader.AtEndOfLine()) line += reader.ReadChar();
    // A last line without a line end has nothing to skip. After a final line end the outer loop
    // stops at once, so "b\r\n" gives one line and no empty one after it.
    if (!reader.AtEndOfFile()) reader.SkipLineEnd();
    lines.push_back(line);
  }
  return lines;
}

// With 65535 letters the CR is byte 65536 and the LF the first byte of the next fill. With 65534
// the pair fills the buffer to its end, and the 1A that ends the text is the first byte of the
// next fill.
TEST_F(PlatformTest, LineEndsSplitByABufferRefillAreStillOneLineEnd) {
  // Put the CR of a CRLF, then a whole CRLF, on the last bytes of the buffer.
  const std::string first(65535, 'a');
  MakeFile("crlf.txt", first + "\r\nb\r\n");
  auto reader = std::make_unique<TextReader>();
  ASSERT_TRUE(reader->Open(Path("crlf.txt")));
  EXPECT_EQ(ReadLines(*reader), (std::vector<std::string>{first, "b"}));
  reader->Close();

  const std::string second(65534, 'a');
  // The literal is split because a hex escape takes every hex digit that follows: \x1aaf would
  // swallow the first two letters of "after".
  MakeFile("crlf2.txt", second + "\r\n\x1a" "after");
  ASSERT_TRUE(reader->Open(Path("crlf2.txt")));
  EXPECT_EQ(ReadLines(*reader), (std::vector<std::string>{second}));
  reader->Close();
}

// The file is found under a name that differs only in case, but not under a shorter one. A failed
// Open leaves the reader closed even if it was open before. A directory is refused both by its
// exact name and through the search by case.
TEST_F(PlatformTest, OpeningFallsBackToAnyLetterCase) {
  MakeFile("DEFS.INC", "x\n");
  auto reader = std::make_unique<TextReader>();
  EXPECT_TRUE(reader->Open(Path("defs.inc")));
  EXPECT_TRUE(reader->Open(Path("Defs.Inc")));
  EXPECT_FALSE(reader->Open(Path("defs.in")));
  EXPECT_FALSE(reader->IsOpen());
  fs::create_directory(dir_ / "sub");
  EXPECT_FALSE(reader->Open(Path("sub")));
  EXPECT_FALSE(reader->Open(Path("SUB")));
}

// As 7 is odd, i * 7 runs through all 256 byte values, control characters among them, so a writer
// that translated any of them would be caught. The length takes the output through many blocks,
// and the last byte checks that Commit delivers the rest.
TEST_F(PlatformTest, WritersDeliverExactlyTheirBytes) {
  ByteWriter bytes;
  ASSERT_TRUE(bytes.Open(Path("out.r03")));
  std::string expected;
  for (int i = 0; i < 200000; ++i) {
    bytes.WriteByte(static_cast<uint8_t>(i * 7));
    expected += static_cast<char>(i * 7);
  }
  bytes.WriteByte(255);
  expected += '\xff';
  bytes.Commit();
  EXPECT_EQ(FileText("out.r03"), expected);

  TextWriter text;
  ASSERT_TRUE(text.Open(Path("out.lst")));
  text.Write("ab");
  text.WriteChar('c');
  text.WriteLine();
  text.WriteLine("\fpage");
  text.Close();
  EXPECT_EQ(FileText("out.lst"), "abc\n\fpage\n");
  EXPECT_FALSE(text.IsOpen());
}

// The writer and the console functions take turns within one line, so separate buffers would show
// as text out of order. The flush has to come before the captured text is read.
TEST_F(PlatformTest, TheConsoleWriterKeepsOrderWithOtherConsoleText) {
  TextWriter list;
  list.OpenConsole();
  EXPECT_TRUE(list.IsOpen());
  testing::internal::CaptureStdout();
  ConsoleWrite("one ");
  list.Write("two ");
  ConsoleWriteLine("three");
  list.WriteLine("four");
  ConsoleFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "one two three\nfour\n");
  list.Close();
  EXPECT_FALSE(list.IsOpen());
}

TEST_F(PlatformTest, ScratchRecordsReadBackAndLeaveNoFileBehind) {
  const char* saved = std::getenv("TMPDIR");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  const std::string savedText = saved ? saved : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  ScratchFile scratch;
  ASSERT_TRUE(scratch.Create());
  // The scratch file is open at this point, yet its folder shows no entry for it.
  EXPECT_TRUE(fs::is_empty(dir_));
  uint8_t record[ScratchRecordSize], back[ScratchRecordSize];
  // Record 3 is written first, past the end of the empty file, so a record's place must follow
  // from its number and not from the order of writing. The contents start at 31 times the number,
  // which tells the records apart.
  for (uint16_t n : {3, 1, 2}) {
    for (int i = 0; i < ScratchRecordSize; ++i) record[i] = static_cast<uint8_t>(n * 31 + i);
    scratch.WriteRecord(n, record);
  }
  for (uint16_t n : {1, 2, 3}) {
    scratch.ReadRecord(n, back);
    for (int i = 0; i < ScratchRecordSize; ++i) ASSERT_EQ(back[i], static_cast<uint8_t>(n * 31 + i)) << n;
  }
  // A record past the last one written reads as zeros.
  scratch.ReadRecord(9, back);
  for (uint8_t b : back) ASSERT_EQ(b, 0);
  scratch.CloseAndDelete();
  EXPECT_EQ(scratch.descriptor, -1);
  // A variable that was unset is removed again, as set but empty is a different state.
  if (saved) {
    setenv("TMPDIR", savedText.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

// The expected values are in the order seconds, minutes, hours, day, month, year, with months from
// 1 and the full year. 951868799 is the last second of a leap day.
TEST_F(PlatformTest, ClockFollowsSourceDateEpochInUtc) {
  struct Case {
    const char* epoch;
    DateTime expected;
  };
  const Case cases[] = {
      {"545835600", {0, 0, 13, 19, 4, 1987}},
      {"0", {0, 0, 0, 1, 1, 1970}},
      {"951868799", {59, 59, 23, 29, 2, 2000}},
  };
  for (const Case& c : cases) {
    setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
    const DateTime t = ReadClock();
    EXPECT_EQ(t.seconds, c.expected.seconds) << c.epoch;
    EXPECT_EQ(t.minutes, c.expected.minutes) << c.epoch;
    EXPECT_EQ(t.hours, c.expected.hours) << c.epoch;
    EXPECT_EQ(t.day, c.expected.day) << c.epoch;
    EXPECT_EQ(t.month, c.expected.month) << c.epoch;
    EXPECT_EQ(t.year, c.expected.year) << c.epoch;
  }
  // Anything but a decimal number of seconds is ignored: the local time is read.
  setenv("SOURCE_DATE_EPOCH", "12x", 1);
  // Had "12x" been read as 12, the year would be 1970.
  EXPECT_GE(ReadClock().year, 2024);
  unsetenv("SOURCE_DATE_EPOCH");
}

// The return value, not the text, tells an empty line from the end of input. The CR goes with its
// LF, and a last line without a line end still counts as a line.
TEST_F(PlatformTest, KeyboardLinesEndAtTheEndOfInput) {
  MakeFile("keys.txt", "first\r\n\nlast");
  ASSERT_NE(std::freopen(Path("keys.txt").c_str(), "r", stdin), nullptr);
  std::string line;
  bool tooLong;
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_EQ(line, "first");
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(tooLong);
  EXPECT_FALSE(ConsoleReadLine(line, tooLong));
}

// The line goes to the console before the exception leaves, and the exception carries the same
// text without the line end.
TEST(FatalStopTest, WritesTheLineAndThrows) {
  testing::internal::CaptureStdout();
  std::string message;
  try {
    FatalStop("Macro scratch file write failed");
  } catch (const FatalError& error) {
    message = error.message;
  }
  ConsoleFlush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Macro scratch file write failed\n");
  EXPECT_EQ(message, "Macro scratch file write failed");
}

}  // namespace

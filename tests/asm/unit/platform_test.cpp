// Platform services: text reading across buffer refills, the writers, the
// private scratch file, the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "asm/platform/platform.h"
#include "tests/asm/unit/test_support.h"

namespace fs = std::filesystem;

namespace {

class PlatformTest : public InTempFolder {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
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
    if (!reader.AtEndOfFile()) reader.SkipLineEnd();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(PlatformTest, LineEndsSplitByABufferRefillAreStillOneLineEnd) {
  // Put the CR of a CRLF, then a whole CRLF, on the last bytes of the buffer.
  const std::string first(65535, 'a');
  MakeFile("crlf.txt", first + "\r\nb\r\n");
  auto reader = std::make_unique<TextReader>();
  ASSERT_TRUE(reader->Open(Path("crlf.txt")));
  EXPECT_EQ(ReadLines(*reader), (std::vector<std::string>{first, "b"}));
  reader->Close();

  const std::string second(65534, 'a');
  MakeFile("crlf2.txt", second + "\r\n\x1a" "after");
  ASSERT_TRUE(reader->Open(Path("crlf2.txt")));
  EXPECT_EQ(ReadLines(*reader), (std::vector<std::string>{second}));
  reader->Close();
}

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

TEST_F(PlatformTest, OnlyRegularFilesAreOpenedForReading) {
  MakeFile("plain.s03", "x\n");
  ASSERT_EQ(mkfifo(Path("pipe.s03").c_str(), 0600), 0);
  fs::create_directory(dir_ / "dir.s03");
  fs::create_symlink("/dev/null", dir_ / "null.s03");
  auto reader = std::make_unique<TextReader>();
  // None of them is waited on: a pipe without a writer is not even opened.
  for (const char* name : {"pipe.s03", "dir.s03", "null.s03"}) {
    EXPECT_FALSE(reader->Open(Path(name))) << name;
    EXPECT_TRUE(reader->notRegular) << name;
    EXPECT_FALSE(reader->IsOpen()) << name;
  }
  EXPECT_FALSE(reader->Open(Path("none.s03")));
  EXPECT_FALSE(reader->notRegular);
  ASSERT_TRUE(reader->Open(Path("plain.s03")));
  EXPECT_FALSE(reader->notRegular);
  // A second name of the file is the same file; a copy is not.
  fs::create_hard_link(dir_ / "plain.s03", dir_ / "again.s03");
  MakeFile("copy.s03", "x\n");
  EXPECT_TRUE(SameRegularFile(reader->identity, IdentityOfPath(Path("again.s03"))));
  EXPECT_FALSE(SameRegularFile(reader->identity, IdentityOfPath(Path("copy.s03"))));
  EXPECT_FALSE(SameRegularFile(IdentityOfPath("/dev/null"), IdentityOfPath("/dev/null")));
  EXPECT_FALSE(SameRegularFile(IdentityOfPath(Path("none")), IdentityOfPath(Path("none"))));
}

// The entries of the folder whose names start with the temporary file's prefix.
int TemporaryFiles(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    count += entry.path().filename().string().rfind(".mcs48asm-", 0) == 0;
  }
  return count;
}

TEST_F(PlatformTest, TheObjectFileTakesItsNameOnlyWhenCommitted) {
  auto bytes = std::make_unique<ByteWriter>();
  // A new file: nothing under its name until Commit, then exactly its bytes.
  ASSERT_TRUE(bytes->Open(Path("new.r03")));
  EXPECT_EQ(TemporaryFiles(dir_), 1);
  bytes->WriteByte(1);
  bytes->WriteByte(255);
  EXPECT_FALSE(fs::exists(dir_ / "new.r03"));
  bytes->Commit();
  EXPECT_EQ(FileText("new.r03"), "\x01\xff");
  EXPECT_EQ(TemporaryFiles(dir_), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(dir_ / "new.r03").permissions(), static_cast<fs::perms>(0666 & ~mask));

  // Given up: the older file stays as it was, and no temporary file is left.
  ASSERT_TRUE(bytes->Open(Path("new.r03")));
  for (int i = 0; i < 100000; ++i) bytes->WriteByte(7);  // more than the buffer holds
  bytes->Close();
  EXPECT_EQ(FileText("new.r03"), "\x01\xff");
  EXPECT_EQ(TemporaryFiles(dir_), 0);

  // A replaced file keeps its permissions; a link keeps pointing at the file.
  fs::permissions(dir_ / "new.r03", static_cast<fs::perms>(0640));
  fs::create_symlink("new.r03", dir_ / "link.r03");
  ASSERT_TRUE(bytes->Open(Path("link.r03")));
  bytes->WriteByte(2);
  bytes->Commit();
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.r03"));
  EXPECT_EQ(FileText("new.r03"), "\x02");
  EXPECT_EQ(fs::status(dir_ / "new.r03").permissions(), static_cast<fs::perms>(0640));

  // A device is written directly; a directory or a missing folder is refused.
  fs::create_symlink("/dev/null", dir_ / "null.r03");
  ASSERT_TRUE(bytes->Open(Path("null.r03")));
  EXPECT_TRUE(bytes->temporary.empty());
  bytes->WriteByte(3);
  bytes->Commit();
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.r03"));
  fs::create_directory(dir_ / "dir.r03");
  EXPECT_FALSE(bytes->Open(Path("dir.r03")));
  EXPECT_FALSE(bytes->Open(Path("nodir/x.r03")));
  // Write protection holds for every user but the superuser.
  if (geteuid() != 0) {
    fs::permissions(dir_ / "new.r03", static_cast<fs::perms>(0440));
    EXPECT_FALSE(bytes->Open(Path("new.r03")));
  }
  EXPECT_EQ(TemporaryFiles(dir_), 0);
}

TEST_F(PlatformTest, TheListFileTakesItsNameOnlyWhenCommitted) {
  auto list = std::make_unique<TextWriter>();
  // Written through a temporary file: the name is taken at Commit only.
  MakeFile("out.lst", "an older list\n");
  ASSERT_TRUE(list->Open(Path("out.lst")));
  list->WriteLine(std::string(100000, 'x'));  // more than is held before writing
  EXPECT_EQ(TemporaryFiles(dir_), 1);
  EXPECT_EQ(FileText("out.lst"), "an older list\n");
  // Given up, the older file stays and no temporary file is left.
  list->Close();
  EXPECT_EQ(FileText("out.lst"), "an older list\n");
  EXPECT_EQ(TemporaryFiles(dir_), 0);
  ASSERT_TRUE(list->Open(Path("out.lst")));
  list->WriteLine("new");
  list->Commit();
  list->Close();
  EXPECT_EQ(FileText("out.lst"), "new\n");
  EXPECT_EQ(TemporaryFiles(dir_), 0);
  // A device keeps being written directly.
  fs::create_symlink("/dev/null", dir_ / "null.lst");
  ASSERT_TRUE(list->Open(Path("null.lst")));
  EXPECT_TRUE(list->disk.IsDirect());
  EXPECT_EQ(TemporaryFiles(dir_), 0);
  list->Close();
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.lst"));
}

TEST_F(PlatformTest, AWriterKnowsTheNamesOfItsFileAlsoBeforeItIsThere) {
  auto list = std::make_unique<TextWriter>();
  fs::create_directory(dir_ / "sub");
  // No file of the name yet: the same name in the same folder, however the
  // folder is written.
  ASSERT_TRUE(list->Open("new.lst"));
  for (const char* name : {"new.lst", "./new.lst", "sub/../new.lst"}) EXPECT_TRUE(list->disk.Names(name)) << name;
  MakeFile("New.lst", "x\n");
  for (const char* name : {"sub/new.lst", "New.lst", "other.lst"}) EXPECT_FALSE(list->disk.Names(name)) << name;
  list->Close();
  EXPECT_FALSE(list->disk.Names("new.lst"));
  // An older file of the name: that file under any of its names.
  MakeFile("old.lst", "older\n");
  MakeFile("copy.lst", "older\n");
  fs::create_hard_link(dir_ / "old.lst", dir_ / "again.lst");
  ASSERT_TRUE(list->Open("old.lst"));
  EXPECT_TRUE(list->disk.Names("old.lst"));
  EXPECT_TRUE(list->disk.Names("again.lst"));
  EXPECT_FALSE(list->disk.Names("copy.lst"));
  list->Close();
}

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
  text.Commit();
  EXPECT_EQ(FileText("out.lst"), "abc\n\fpage\n");
  EXPECT_FALSE(text.IsOpen());
}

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
  const std::string savedText = saved ? saved : "";
  setenv("TMPDIR", dir_.c_str(), 1);
  ScratchFile scratch;
  ASSERT_TRUE(scratch.Create());
  EXPECT_TRUE(fs::is_empty(dir_));
  uint8_t record[ScratchRecordSize], back[ScratchRecordSize];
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
  if (saved) {
    setenv("TMPDIR", savedText.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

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
  EXPECT_GE(ReadClock().year, 2024);
  unsetenv("SOURCE_DATE_EPOCH");
}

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

TEST_F(PlatformTest, KeyboardLinesKeepABoundedPrefix) {
  // A line of NULs longer than any buffer, as from /dev/zero, then two lines
  // of the longest length kept, one ended by a carriage return.
  const std::string longest(MaxKeyboardLine, 'a');
  MakeFile("keys.txt", std::string(3000000, '\0') + "\nnext\n" + longest + "\n" + longest + "\r\n" + longest + "b");
  ASSERT_NE(std::freopen(Path("keys.txt").c_str(), "r", stdin), nullptr);
  std::string line;
  bool tooLong;
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(line, std::string(MaxKeyboardLine, '\0'));
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(line, "next");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ConsoleReadLine(line, tooLong));
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(line, longest);
  }
  EXPECT_TRUE(ConsoleReadLine(line, tooLong));
  EXPECT_TRUE(tooLong);
  EXPECT_EQ(line, longest);
}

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

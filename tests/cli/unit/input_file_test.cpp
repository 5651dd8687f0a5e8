// Reading an input whole: regular files only, never more than the bound.
#include "cli/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using cli::InputFailure;

TEST(InputFileTest, ReadsUpToTheBoundAndRefusesMore) {
  // The process id keeps test processes that run at the same time off each other's file.
  const fs::path file = fs::temp_directory_path() / ("input-" + std::to_string(::getpid()));
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(file) << "abcd";
  auto read = cli::ReadInputFile(file.string(), 4);
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "abcd");
  // The bound is inclusive: four bytes pass at 4, and at 3 the read fails instead of returning a
  // shortened text.
  read = cli::ReadInputFile(file.string(), 3);
  ASSERT_TRUE(std::holds_alternative<InputFailure>(read));
  EXPECT_EQ(std::get<InputFailure>(read).kind, InputFailure::Kind::TooLarge);
  fs::remove(file);
}

TEST(InputFileTest, NamesTheCauseOfWhatIsNoRegularFile) {
  struct Case {
    const char* path;
    InputFailure::Kind kind;
    const char* cause;
  };
  // A directory counts as a Read failure, not an Open one. /dev/zero never ends, so it must be
  // turned down by its type.
  const Case cases[] = {
      {"/nonexistent/x.r03", InputFailure::Kind::Open, "No such file or directory"},
      {"/", InputFailure::Kind::Read, "Is a directory"},
      {"/dev/zero", InputFailure::Kind::Read, "not a regular file"},
  };
  for (const Case& c : cases) {
    auto read = cli::ReadInputFile(c.path, 16);
    ASSERT_TRUE(std::holds_alternative<InputFailure>(read)) << c.path;
    EXPECT_EQ(std::get<InputFailure>(read).kind, c.kind) << c.path;
    EXPECT_EQ(std::get<InputFailure>(read).cause, c.cause) << c.path;
  }
}

}  // namespace

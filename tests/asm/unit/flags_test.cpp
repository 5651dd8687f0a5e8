// The program flags before the command tail.
#include "asm/driver/flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts a program name in front, as the command line would, so tailStart counts from it: the first
// argument passed here has index 1. The vector is taken by value and can be extended freely.
ProgramFlags Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "mcs48asm");
  return ReadProgramFlags(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramFlags, FlagsComeBeforeTheCommandTail) {
  // tailStart is the index after the last leading flag, and equals the argument count when no tail
  // follows: --help alone gives 2. Reading goes on after an unknown flag but keeps the first one,
  // so --verbose --nope --help yields --verbose, help set and 4. A bare -- is no separator; it
  // counts as unknown.
  const struct {
    std::vector<const char*> arguments;
    bool help, version, gnuErrors;
    std::string unknown;
    int tailStart;
  } cases[] = {
      {{}, false, false, false, "", 1},
      {{"prog,prog,prog", "x"}, false, false, false, "", 1},
      {{"--gnu-errors", "prog"}, false, false, true, "", 2},
      {{"--help"}, true, false, false, "", 2},
      {{"--version", "--gnu-errors"}, false, true, true, "", 3},
      {{"prog", "--help"}, false, false, false, "", 1},        // the tail's own words
      {{"-x", "prog"}, false, false, false, "", 1},            // one dash starts the tail
      {{"--verbose", "--nope", "--help"}, true, false, false, "--verbose", 4},
      {{"--", "prog"}, false, false, false, "--", 2},
      {{"--HELP"}, false, false, false, "--HELP", 2},
  };
  for (const auto& c : cases) {
    const ProgramFlags flags = Read(c.arguments);
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(flags.help, c.help) << label;
    EXPECT_EQ(flags.version, c.version) << label;
    EXPECT_EQ(flags.gnuErrors, c.gnuErrors) << label;
    EXPECT_EQ(flags.unknown, c.unknown) << label;
    EXPECT_EQ(flags.tailStart, c.tailStart) << label;
  }
}

TEST(ProgramFlags, RelocatableBranchesIsAFlagOfItsOwn) {
  EXPECT_FALSE(Read({"prog"}).relocatableBranches);
  const ProgramFlags flags = Read({"--relocatable-branches", "--gnu-errors", "prog"});
  EXPECT_TRUE(flags.relocatableBranches);
  EXPECT_TRUE(flags.gnuErrors);
  EXPECT_EQ(flags.tailStart, 3);
  EXPECT_FALSE(Read({"--gnu-errors"}).relocatableBranches);
  // Flags must match in full; a name that is merely a shortened form of a known one is unknown and
  // sets nothing.
  EXPECT_EQ(Read({"--relocatable-branch"}).unknown, "--relocatable-branch");
}

TEST(ProgramFlags, VersionAndUnknownFlagTexts) {
  EXPECT_EQ(VersionText(), "    Vellumcrafts 8048/41A Assembler V1.00/MD1\nmcs48asm (mcs48asm tool chain) 1.1.0\n");
  EXPECT_EQ(UnknownFlagText("--x"), "mcs48asm: unknown flag --x (mcs48asm --help lists the flags)\n");
}

}  // namespace

// The command line: number forms, sizes, place commands and the problems
// of a wrong command line.
#include "link/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace linker;

TEST(ParseNumberTest, TakesHexWithPrefixOrSuffixAndDecimal) {
  // With the H suffix the number must start with a digit: 0FFh is taken, FFH is not. 0xFFFFFFFF is
  // the largest value that fits, and 4294967296 is one more, refused rather than wrapped to 0. A
  // prefix or suffix without digits is no number.
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      {"0x7FF", 0x7FF}, {"7FFH", 0x7FF}, {"0FFh", 0xFF}, {"2047", 2047}, {"0", 0},
      {"0xFFFFFFFF", 0xFFFFFFFF}, {"4294967296", std::nullopt}, {"FFH", std::nullopt},
      {"0x", std::nullopt}, {"12Q", std::nullopt}, {"", std::nullopt}, {"H", std::nullopt}, {"-1", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseNumber(text), value) << text;
}

std::variant<Options, CommandLineError> Parse(std::vector<std::string> arguments) {
  return ParseCommandLine(arguments);
}

// A command line that parses gives "(none)", which matches no expected text, so one accepted by
// mistake shows up as an ordinary mismatch instead of an exception from std::get.
std::string Problem(std::vector<std::string> arguments) {
  auto parsed = Parse(arguments);
  auto* error = std::get_if<CommandLineError>(&parsed);
  return error != nullptr ? error->problem : "(none)";
}

TEST(ParseCommandLineTest, PresetsSizesAndDefaults) {
  // Without -o the output name comes from the input: dir/prog.r03 loses its folder and extension
  // and takes .bin from the format.
  Options options = std::get<Options>(Parse({"-d", "8049", "dir/prog.r03", "--ram=64", "-f", "bin"}));
  EXPECT_EQ(options.romSize, 2048u);
  EXPECT_EQ(options.ramSize, 64u);  // --ram overrides the preset, given before or after it
  EXPECT_EQ(options.output, "prog.bin");
  EXPECT_EQ(options.format, ImageFormat::Binary);

  // Short options may carry their value in the same word. No -f is given here, so the .bin ending
  // of the output selects the binary format; an ending such as .img below leaves Intel HEX.
  options = std::get<Options>(Parse({"--rom", "1K", "-oout.bin", "-d8748", "a.r03"}));
  EXPECT_EQ(options.romSize, 1024u);
  EXPECT_EQ(options.format, ImageFormat::Binary);
  EXPECT_EQ(std::get<Options>(Parse({"a.r03", "-o", "rom.img"})).format, ImageFormat::IntelHex);
  EXPECT_EQ(std::get<Options>(Parse({"--", "-file"})).inputs, std::vector<std::string>{"-file"});
}

TEST(ParseCommandLineTest, PlaceCommands) {
  // The first command gives a space and a range for two names. The second gives neither space nor
  // end: the space becomes Code, and the end stays empty rather than being set to the start.
  Options options = std::get<Options>(Parse({"-P", "A,B=data:20H-3FH", "--place=C=0x100", "x.r03"}));
  // Stop here on a wrong count, since the checks below index into places.
  ASSERT_EQ(options.places.size(), 2u);
  EXPECT_EQ(options.places[0].names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(options.places[0].space, Space::Data);
  EXPECT_EQ(options.places[0].start, 0x20u);
  EXPECT_EQ(options.places[0].end, 0x3Fu);
  EXPECT_EQ(options.places[1].space, Space::Code);
  EXPECT_EQ(options.places[1].start, 0x100u);
  EXPECT_FALSE(options.places[1].end);
}

TEST(ParseCommandLineTest, NamesTheProblem) {
  // Shared tail of the messages for a malformed place command. A command of the right shape with a
  // bad number, such as 1OH with a letter O, gets the number message without it.
  const std::string expected = " (expected NAME[,NAME...]=[SPACE:]START[-END])";
  // Several rows sit just outside a range: 256 is one more than a fill byte can hold, and a memory
  // size of 0 is refused. A range such as 20H-10H fails because its end lies before its start.
  // Long options are named in full, while an unknown short one is named by its letter.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frob", "a"}, "unrecognized option '--frob'"},
      {{"--frob=1", "a"}, "unrecognized option '--frob'"},
      {{"-z", "a"}, "invalid option -- 'z'"},
      {{"a", "--output"}, "option '--output' requires an argument"},
      {{"a", "-o"}, "option requires an argument -- 'o'"},
      {{"a", "--output="}, "option '--output' requires a non-empty argument"},
      {{"a", "-o", ""}, "option '--output' requires a non-empty argument"},
      {{"a", "--map", ""}, "option '--map' requires a non-empty argument"},
      {{"a", "--symbols="}, "option '--symbols' requires a non-empty argument"},
      {{"--pad=1", "a"}, "option '--pad' doesn't allow an argument"},
      {{"-d", "8051", "a"}, "unknown device '8051'"},
      {{"--rom", "12Q", "a"}, "invalid number '12Q' for --rom"},
      {{"--rom", "8K", "a"}, "invalid number '8K' for --rom"},
      {{"--ram", "0", "a"}, "invalid number '0' for --ram"},
      {{"--fill", "256", "a"}, "invalid number '256' for --fill"},
      {{"-P", "CODE=", "a"}, "invalid place command 'CODE='" + expected},
      {{"-P", "=10H", "a"}, "invalid place command '=10H'" + expected},
      {{"-P", "A,=10H", "a"}, "invalid place command 'A,=10H'" + expected},
      {{"-P", "A=ROM:10H", "a"}, "invalid place command 'A=ROM:10H'" + expected},
      {{"-P", "A=20H-10H", "a"}, "invalid place command 'A=20H-10H'" + expected},
      {{"-P", "A=10H-", "a"}, "invalid place command 'A=10H-'" + expected},
      {{"-P", "A=1OH", "a"}, "invalid number '1OH' for --place"},
      {{"-f", "srec", "a"}, "unknown format 'srec'"},
      {{"-m", "x.map"}, "no input files"},
  };
  for (const auto& [arguments, problem] : cases) EXPECT_EQ(Problem(arguments), problem) << arguments[0];
  // Asking for the version needs no input file, although the last row above shows that other
  // command lines do.
  EXPECT_TRUE(std::get<Options>(Parse({"--version"})).version);
}

}  // namespace

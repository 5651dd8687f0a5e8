// GNU-style command lines as the tool chain's programs read them: the
// option parser, and the messages of a wrong command line, --help and
// --version.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// What an option takes after it.
enum class Takes : std::uint8_t {
  Nothing,
  Argument,          // in its word (--map=FILE, -mFILE) or as the next word (--map FILE, -m FILE)
  OptionalArgument,  // only in its word (--trace=FILE, -tFILE); without it the option stands alone
};

// One option of a program.
struct Option {
  char shortName;             // 0: a long form only
  std::string_view longName;  // without the dashes
  Takes takes;
};

// Whether a long option may be written as any prefix that no other option
// shares (--dev for --device).
enum class Abbreviations : std::uint8_t { Refused, Allowed };

// Carries out one option in the order given, with its argument ("" when
// there is none); returns the problem with that argument, or nullopt.
using OptionHandler = std::function<std::optional<std::string>(const Option& option, const std::string& value)>;

struct ParsedWords {
  std::vector<std::string> operands;   // the words that are no options, in order
  std::optional<std::string> problem;  // the first one; the words after it are not read
};

// Reads the words of a command line (without the program's name): --NAME,
// --NAME=VALUE, --NAME VALUE; -X, a group -XYZ in which an option that
// takes an argument ends the group (-XVALUE, -X VALUE); a lone "-" is an
// operand and "--" makes every later word one. A problem reads as a user
// sees it after "PROG: ": "unrecognized option '--frob'", "option
// requires an argument -- 'o'", or what the handler returned.
ParsedWords ParseOptions(const std::vector<std::string>& words, std::span<const Option> options,
                         Abbreviations abbreviations, const OptionHandler& handle);

// "PROG: PROBLEM" and "Try 'PROG --help' for more information." on
// standard error; returns 2, the exit status of a wrong command line.
int UsageError(const char* program, const std::string& problem);

// The text of --help on standard output, flushed: 0, or the errno of the
// failed write, which the caller reports as it reports its other output.
int PrintHelp(const char* text);

// "PROG (mcs48asm tool chain) VERSION" on standard output, as PrintHelp.
int PrintVersion(const char* program);

}  // namespace cli

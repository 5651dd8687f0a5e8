// The option parser: every form of a GNU command line, the problems it
// names, and the two ways of reading long names.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Abbreviations;
using cli::Takes;

//  short  long       argument
constexpr cli::Option Options[] = {
    {'a', "all",     Takes::Nothing},
    {'b', "bare",    Takes::Nothing},
    {'m', "map",     Takes::Argument},
    {0,   "mapfile", Takes::Argument},
    {'t', "trace",   Takes::OptionalArgument},
};

struct Outcome {
  std::string calls;  // "long=value" for each option carried out, in order
  std::vector<std::string> operands;
  std::string problem;  // "" for none
};

// Parses the words, turning down the value "bad" as a handler does.
Outcome Parse(std::vector<std::string> words, Abbreviations abbreviations = Abbreviations::Refused) {
  Outcome outcome;
  auto handle = [&outcome](const cli::Option& option, const std::string& value) -> std::optional<std::string> {
    outcome.calls += (outcome.calls.empty() ? "" : " ") + std::string(option.longName) + "=" + value;
    if (value == "bad") return "bad value for --" + std::string(option.longName);
    return std::nullopt;
  };
  cli::ParsedWords parsed = cli::ParseOptions(words, Options, abbreviations, handle);
  outcome.operands = parsed.operands;
  outcome.problem = parsed.problem.value_or("");
  return outcome;
}

struct Case {
  std::vector<std::string> words;
  Abbreviations abbreviations;
  std::string calls;
  std::vector<std::string> operands;
  std::string problem;
};

constexpr Abbreviations Exact = Abbreviations::Refused, Prefix = Abbreviations::Allowed;

TEST(OptionParser, Forms) {
  const Case cases[] = {
      // long options: the argument in the word or the next, a word that looks like an option included
      {{"--map=x.map", "in"},         Exact, "map=x.map",        {"in"}, ""},
      {{"--map", "x.map", "in"},      Exact, "map=x.map",        {"in"}, ""},
      {{"--map=", "in"},              Exact, "map=",             {"in"}, ""},
      {{"--map", "--all"},            Exact, "map=--all",        {},     ""},
      {{"--map=a=b"},                 Exact, "map=a=b",          {},     ""},
      // short options, alone and in groups; one that takes an argument ends the group
      {{"-mx.map", "-m", "y.map"},    Exact, "map=x.map map=y.map", {},  ""},
      {{"-ab", "in"},                 Exact, "all= bare=",       {"in"}, ""},
      {{"-abmx", "-am", "y"},         Exact, "all= bare= map=x all= map=y", {}, ""},
      {{"-am"},                       Exact, "all=",             {},     "option requires an argument -- 'm'"},
      {{"-ma", "x"},                  Exact, "map=a",            {"x"},  ""},
      // an optional argument only in its word
      {{"--trace", "t.txt"},          Exact, "trace=",           {"t.txt"}, ""},
      {{"--trace=t.txt"},             Exact, "trace=t.txt",      {},     ""},
      {{"-t", "t.txt"},               Exact, "trace=",           {"t.txt"}, ""},
      {{"-tt.txt", "-at"},            Exact, "trace=t.txt all= trace=", {}, ""},
      // operands anywhere; "-" and "" are operands; "--" makes every later word one
      {{"a", "-", "", "-b", "c"},     Exact, "bare=",            {"a", "-", "", "c"}, ""},
      {{"--", "-a", "--", "--map"},   Exact, "",                 {"-a", "--", "--map"}, ""},
      // long names written in full, or as a prefix no other name shares
      {{"--al"},                      Exact, "",                 {},     "unrecognized option '--al'"},
      {{"--al"},                      Prefix, "all=",            {},     ""},
      {{"--map", "m"},                Prefix, "map=m",           {},     ""},  // a whole name, though mapfile begins with it
      {{"--mapf", "m"},               Prefix, "mapfile=m",       {},     ""},
      {{"--ma", "m"},                 Prefix, "",                {},     "option '--ma' is ambiguous"},
      {{"--=x"},                      Prefix, "",                {},     "option '--' is ambiguous"},
      {{"--=x"},                      Exact, "",                 {},     "unrecognized option '--'"},
      {{"--tr"},                      Prefix, "trace=",          {},     ""},
      // the problems, the option named in full
      {{"--frob=1", "in"},            Exact, "",                 {},     "unrecognized option '--frob'"},
      {{"-ax"},                       Exact, "all=",             {},     "invalid option -- 'x'"},
      {{"in", "--map"},               Exact, "",                 {"in"}, "option '--map' requires an argument"},
      {{"--mapf"},                    Prefix, "",                {},     "option '--mapfile' requires an argument"},
      {{"--al=1"},                    Prefix, "",                {},     "option '--all' doesn't allow an argument"},
      {{"in", "-m"},                  Exact, "",                 {"in"}, "option requires an argument -- 'm'"},
      // the handler's problem ends the reading: nothing after it is carried out or kept
      {{"a", "-mbad", "-b", "z"},     Exact, "map=bad",          {"a"},  "bad value for --map"},
      {{"--map", "bad", "--frob"},    Exact, "map=bad",          {},     "bad value for --map"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.words) words += " '" + word + "'";
    const Outcome outcome = Parse(c.words, c.abbreviations);
    EXPECT_EQ(outcome.calls, c.calls) << words;
    EXPECT_EQ(outcome.operands, c.operands) << words;
    EXPECT_EQ(outcome.problem, c.problem) << words;
  }
}

}  // namespace

// The command line of mcs48sim, as written: numbers stay text until the
// symbol file is read, since any of them may be a name from it.
#pragma once
#include <string>
#include <vector>

namespace sim {

struct Options {
  std::string image;
  std::string device = "8048";
  std::string symbols;               // the symbol file, "" for none
  std::string cycles = "100000000";  // the cycle limit
  std::string until;                 // "" for none
  std::string steps;                 // "" for no limit
  std::string clock = "6000000";
  bool trace = false;
  std::string traceFile;             // "" for standard output
  std::vector<std::string> pins, hosts, expects;  // in the order given
  std::vector<std::string> stimulusFiles;         // --stimulus, in the order given
  std::string vcdFile;               // "" for no value change dump
  bool dump = false, disassemble = false, help = false, version = false;
  std::vector<std::string> commandFiles;  // -x: the debugger's command files, in order
  bool interactive = false;               // -i: the debugger's prompt
};

// Parses the arguments GNU style (long options, unique abbreviations,
// --opt=VALUE, -oVALUE, operands anywhere, "--"). Returns "" or the problem.
std::string ParseOptions(int argc, char** argv, Options& options);

// The text of --help.
extern const char* const HelpText;

}  // namespace sim

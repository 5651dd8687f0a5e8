// The program flags that come before the command tail, and the texts of
// --help and --version.
#pragma once
#include <string>

struct ProgramFlags {
  bool help = false;       // --help: usage on standard output
  bool version = false;    // --version: the product line and the tool chain's version
  bool gnuErrors = false;  // --gnu-errors: reports also in the GNU form on standard error
  bool relocatableBranches = false;  // --relocatable-branches: the linker completes branches
  std::string unknown;     // the first flag not known; empty when every one was
  int tailStart = 1;       // the first argument of the command tail
};

// Reads the arguments from argv[1] that start with "--", up to the first
// that does not: the command tail starts there.
ProgramFlags ReadProgramFlags(int argc, const char* const* argv);
std::string UsageText();
std::string VersionText();
// The one-line message for an unknown flag.
std::string UnknownFlagText(const std::string& flag);

// mcs48dump: prints the records of an MCS-48 relocatable object file, one
// record a line, checks every module's check sum and the closing FF byte.
//
//   mcs48dump [--raw] FILE
//
// A line is the tag in decimal, a colon, and each byte after the tag in
// hexadecimal; a name is its length byte and its characters in quotes.
// Without --raw a description in words follows after "  ; ".
// Exit status: 0 all well, 1 a damaged file or a check sum error, 2 usage.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/input_file.h"
#include "tools/dump_text.h"

namespace {

// Writes out to the standard output; false, with a message, when it fails.
bool Print(const std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "mcs48dump: standard output: cannot write: %s\n", std::strerror(errno));
  return false;
}

// The exit status after --help or --version, whose write failed with
// `error` (or 0).
int Printed(int error) {
  if (error == 0) return 0;
  std::fprintf(stderr, "mcs48dump: standard output: cannot write: %s\n", std::strerror(error));
  return 1;
}

// Prints the records, then what stopped the reading on the error stream;
// returns the exit status.
int Report(const dump::DumpResult& result) {
  const bool printed = Print(result.text);
  if (!result.problem.empty()) {
    std::fprintf(stderr, "mcs48dump: %s\n", result.problem.c_str());
    return 1;
  }
  return printed && !result.sumErrors ? 0 : 1;
}

constexpr const char* HelpText =
    "Usage: mcs48dump [--raw] FILE\n"
    "Prints the records of an MCS-48 object file, one a line, and checks every\n"
    "module's check sum and the closing FF byte.\n"
    "\n"
    "  --raw       tag and bytes only, without the description in words\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status: 0 all well, 1 a file that cannot be read, is damaged or has\n"
    "a wrong check sum, 2 a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  bool usageError = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg == "--help") return Printed(cli::PrintHelp(HelpText));
    if (arg == "--version") return Printed(cli::PrintVersion("mcs48dump"));
    if (arg == "--raw" && !raw) {
      raw = true;
    } else if (path == nullptr && !arg.empty() && arg[0] != '-') {
      path = argv[i];
    } else {
      usageError = true;
    }
  }
  if (usageError || path == nullptr) {
    std::fprintf(stderr, "usage: mcs48dump [--raw] FILE\n");
    return 2;
  }
  auto read = cli::ReadInputFile(path, cli::MaxObjectFileBytes);
  if (auto* failure = std::get_if<cli::InputFailure>(&read)) {
    using Kind = cli::InputFailure::Kind;
    std::string cause = failure->kind == Kind::TooLarge
                            ? "larger than " + std::to_string(cli::MaxObjectFileBytes >> 20) +
                                  " MiB, the most an object file may be"
                            : failure->cause;
    std::fprintf(stderr, "mcs48dump: cannot %s %s: %s\n", failure->kind == Kind::Open ? "open" : "read", path,
                 cause.c_str());
    return 1;
  }
  const std::string& text = std::get<std::string>(read);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  return Report(dump::DumpObject({bytes, text.size()}, raw));
}

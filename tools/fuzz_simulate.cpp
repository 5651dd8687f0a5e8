// libFuzzer target: mcs48sim in-process, through its own entry point, on an
// image, a symbol file and stimuli made from the input, with a bounded run.
// The input is: one byte choosing the part and the reports, then sections
// separated by a line "%%": the image (HEX text or binary), the symbol file,
// options one a line, a stimulus file and a debugger command file. Only
// options that read input or check the state are taken from the input
// (--pin, --host, --expect, --until, --clock), and no debugger command that
// writes a file or lists without a bound (trace, disassemble), so that a
// mutation cannot write files or lift the bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "sim/front.h"

namespace {

std::string WorkDir;    // the image and symbol files
std::string StartDir;   // where the fuzzer resolves its own paths

void WriteFile(const std::string& name, std::string_view contents) {
  if (std::FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
}

std::vector<std::string_view> Sections(std::string_view text) {
  std::vector<std::string_view> sections;
  for (;;) {
    size_t cut = sections.size() < 4 ? text.find("\n%%\n") : std::string_view::npos;
    sections.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 4);
  }
  sections.resize(5);
  return sections;
}

bool Allowed(std::string_view option) {
  for (std::string_view prefix : {"--pin=", "--host=", "--expect=", "--until=", "--clock="}) {
    if (option.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The command file without the commands that write files or list without a
// bound: any line whose first word is a prefix of "trace" or "disassemble".
std::string SafeCommands(std::string_view commands) {
  std::string kept;
  int lines = 0;
  while (!commands.empty() && lines++ < 32) {
    size_t end = commands.find('\n');
    std::string_view line = commands.substr(0, end);
    commands.remove_prefix(end == std::string_view::npos ? commands.size() : end + 1);
    size_t start = line.find_first_not_of(" \t");
    std::string_view word = start == std::string_view::npos ? "" : line.substr(start);
    word = word.substr(0, word.find_first_of(" \t"));
    auto prefixOf = [&](std::string_view full) { return !word.empty() && full.substr(0, word.size()) == word; };
    if (prefixOf("trace") || prefixOf("disassemble")) continue;
    kept.append(line).push_back('\n');
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/mcs48fuzzsimXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  WorkDir = pattern;
  StartDir = std::filesystem::current_path().string();
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(WorkDir, error);
  });
  return std::freopen("/dev/null", "w", stdout) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr const char* Parts[8] = {"8048", "8049", "8050", "8035", "8041a", "8042", "8742", "8748"};
  const uint8_t choice = data[0];
  std::vector<std::string_view> sections = Sections({reinterpret_cast<const char*>(data) + 1, size - 1});
  if (chdir(WorkDir.c_str()) != 0) std::abort();
  const bool hex = sections[0].substr(0, 1) == ":";
  const std::string image = hex ? "prog.hex" : "prog.bin";
  WriteFile(image, sections[0]);
  WriteFile("prog.sym", sections[1]);
  WriteFile("prog.stim", sections[3]);
  WriteFile("prog.cmd", SafeCommands(sections[4]));

  std::vector<std::string> arguments{"mcs48sim", "-d", Parts[choice & 7], "--steps", "2000", "--cycles", "8000"};
  if (choice & 0x08) arguments.insert(arguments.end(), {"--symbols", "prog.sym"});
  if (choice & 0x10) arguments.push_back("--dump");
  if (choice & 0x20) arguments.push_back("--trace");
  if (choice & 0x40) arguments.push_back("--disassemble");
  if (!sections[3].empty()) arguments.insert(arguments.end(), {"--stimulus", "prog.stim"});
  if (!sections[4].empty()) arguments.insert(arguments.end(), {"-x", "prog.cmd"});
  std::string_view options = sections[2];
  while (!options.empty()) {
    size_t end = options.find('\n');
    std::string_view line = options.substr(0, end);
    if (Allowed(line)) arguments.emplace_back(line);
    options.remove_prefix(end == std::string_view::npos ? options.size() : end + 1);
  }
  arguments.push_back(image);

  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  sim::Main(static_cast<int>(arguments.size()), argv.data());
  std::fflush(stdout);
  if (chdir(StartDir.c_str()) != 0) std::abort();
  return 0;
}

// libFuzzer target: assembles each input as a whole source, in-process,
// through the same entry point as the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "asm/driver/driver.h"
#include "asm/source/macro.h"
#include "asm/symbols/symtab.h"

// The fuzz run's folders, set once by LLVMFuzzerInitialize.
struct FuzzState {
  std::string workDir;   // the assembler's files, include files among them
  std::string startDir;  // where the fuzzer resolves its own paths
};
FuzzState Fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/mcs48fuzzXXXXXX";
  if (!mkdtemp(pattern)) return 1;
  Fuzz.workDir = pattern;
  Fuzz.startDir = std::filesystem::current_path().string();
  if (chdir(Fuzz.workDir.c_str()) != 0) return 1;
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(Fuzz.workDir, error);
  });
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  if (!std::freopen("/dev/null", "r", stdin)) return 1;
  // An include file, so include lines in inputs can find something.
  std::FILE* f = std::fopen("defs.inc", "w");
  std::fputs("K EQU 5\n NOP\n", f);
  std::fclose(f);
  return chdir(Fuzz.startDir.c_str()) != 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The run works in its own folder; libFuzzer's paths stay relative to the start.
  if (chdir(Fuzz.workDir.c_str()) != 0) std::abort();
  if (std::FILE* f = std::fopen("fuzz.s03", "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // Inputs of odd length are assembled with the linker's branch records.
    RunAssembler("fuzz.s03,fuzz.lst,fuzz.r03 x", RunFlags{.relocatableBranches = size % 2 == 1});
    // The next run would release these at its start; releasing them now keeps
    // the heap balanced per input, so the fuzzer's leak check only fires on
    // real leaks (and does not rerun every input under the leak scanner).
    ResetMacroState();
    ResetSymbolTable();
  }
  if (chdir(Fuzz.startDir.c_str()) != 0) std::abort();
  return 0;
}

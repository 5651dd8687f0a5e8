// mcs48asm: program flags first, then the command tail, the remaining
// arguments joined by single blanks.
#include <string>

#include "asm/driver/driver.h"
#include "asm/driver/flags.h"
#include "asm/platform/platform.h"

namespace {

// The usage or version text; a console that cannot take it stops the run
// with status 2, its message already on standard error.
int ShowText(const std::string& text) {
  try {
    ConsoleWrite(text);
    ConsoleFlush();
  } catch (const FatalError&) {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramFlags flags = ReadProgramFlags(argc, argv);
  if (!flags.unknown.empty()) {
    ErrorStreamWrite(UnknownFlagText(flags.unknown));
    return 2;
  }
  if (flags.help || flags.version) return ShowText(flags.help ? UsageText() : VersionText());
  std::string tail;
  for (int i = flags.tailStart; i < argc; ++i) {
    if (i > flags.tailStart) tail += ' ';
    tail += argv[i];
  }
  const int status = RunAssembler(tail, {flags.gnuErrors, flags.relocatableBranches});
  ConsoleFlush();
  return status;
}

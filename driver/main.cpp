// mcs48asm: program flags first, then the command tail, the remaining
// arguments joined by single blanks.
#include <string>

#include "driver/driver.h"
#include "driver/flags.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  const ProgramFlags flags = ReadProgramFlags(argc, argv);
  if (!flags.unknown.empty()) {
    ErrorStreamWrite(UnknownFlagText(flags.unknown));
    return 2;
  }
  if (flags.help || flags.version) {
    ConsoleWrite(flags.help ? UsageText() : VersionText());
    ConsoleFlush();
    return 0;
  }
  std::string tail;
  for (int i = flags.tailStart; i < argc; ++i) {
    if (i > flags.tailStart) tail += ' ';
    tail += argv[i];
  }
  const int status = RunAssembler(tail, flags.gnuErrors);
  ConsoleFlush();
  return status;
}

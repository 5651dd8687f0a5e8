// mcs48asm: the command tail is the arguments joined by single blanks.
#include <string>

#include "driver/driver.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  const int status = RunAssembler(tail);
  ConsoleFlush();
  return status;
}

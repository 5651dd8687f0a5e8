// Temporary output files that a deadly signal removes: an output is written
// to a temporary file and renamed when complete, so an interrupted run must
// not leave the temporary file behind.
#pragma once
#include <signal.h>

#include <string>

namespace cli {

// Registers path for removal when SIGHUP, SIGINT, SIGPIPE, SIGQUIT or
// SIGTERM ends the program (a signal the caller made ignored stays
// ignored). SIGXFSZ is ignored from then on, so that a write beyond the
// file-size limit fails with EFBIG and is reported. Returns the
// slot, or -1 when the path is too long or every slot is taken; the file is
// then not removed by a signal.
int RemoveOnSignal(const std::string& path);
// Installs the handlers of RemoveOnSignal now (once), so that a caller may
// then take one of the signals over: the debugger's prompt takes SIGINT.
void InstallSignalHandlers();
// The file of the slot is renamed or removed: a signal leaves it alone. The
// slot becomes -1.
void ForgetOnSignal(int& slot);

// Opens an existing output that is no regular file (a device, a pipe) for
// writing, without waiting: a pipe that no process reads is refused.
// Returns the descriptor, or -1 with the cause in cause.
int OpenDirectOutput(const std::string& path, std::string& cause);

// The permission bits a new output gets (0666 less the umask): mkstemp
// makes its temporary file private.
unsigned NewFileMode();

// The deadly signals held off while a temporary file is made and
// registered, so that none comes between the two.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace cli

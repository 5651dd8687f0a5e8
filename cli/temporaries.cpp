#include "cli/temporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace cli {

namespace {

constexpr int DeadlySignals[] = {SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM};

// One slot for each output written at once (the assembler's list and object
// files, the linker's image, symbol file and map). A slot's path is complete
// before the slot is marked set, so the handler never sees half a path; it
// only unlinks, which is async-signal-safe.
struct SignalSlot {
  char path[4096];
  volatile std::sig_atomic_t set;
};
SignalSlot SignalSlots[4];

extern "C" void RemoveTemporariesAndDie(int signal) {
  for (const SignalSlot& slot : SignalSlots) {
    if (slot.set) unlink(slot.path);
  }
  // The handler was reset on entry: the signal ends the program as it would have.
  raise(signal);
}

}  // namespace

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::signal(SIGXFSZ, SIG_IGN);
  for (int signal : DeadlySignals) {
    struct sigaction old{};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal, &action, nullptr);
  }
}

int RemoveOnSignal(const std::string& path) {
  if (path.size() >= sizeof SignalSlots[0].path) return -1;
  for (SignalSlot& slot : SignalSlots) {
    if (slot.set) continue;
    InstallSignalHandlers();
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.set = 1;
    return static_cast<int>(&slot - SignalSlots);
  }
  return -1;
}

void ForgetOnSignal(int& slot) {
  if (slot >= 0) SignalSlots[slot].set = 0;
  slot = -1;
}

int OpenDirectOutput(const std::string& path, std::string& cause) {
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    cause = errno == ENXIO ? "no process reads the pipe" : std::strerror(errno);
    return -1;
  }
  // Writes wait for a slow reader as usual.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

unsigned NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

SignalsHeld::SignalsHeld() {
  sigset_t deadly;
  sigemptyset(&deadly);
  for (int signal : DeadlySignals) sigaddset(&deadly, signal);
  sigprocmask(SIG_BLOCK, &deadly, &old_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace cli

// The debugger around the machine: a session holds the machine, the
// breakpoints and watches, and runs it towards a goal with their checks.
// The machine knows nothing of it; a batch run never comes here.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/image.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/report.h"
#include "sim/setup.h"
#include "sim/watched.h"

namespace sim {

struct Breakpoint {
  int number;
  std::uint16_t address;
};

struct Watch {
  int number;
  std::string name;    // as the stop line writes it: RAM[20H], P1, R3
  Quantity quantity;
  std::uint64_t value; // the value at the last check
};

struct Session {
  Machine m;
  const Setup& setup;
  const Symbols* names;             // nullptr without --symbols
  std::vector<Stimulus> stimuli;    // the command line's, and those of pin and host
  std::vector<Breakpoint> breakpoints;
  std::array<std::uint8_t, 4096> breakAt{};  // the breakpoints at each address
  std::vector<Watch> watches;
  int nextNumber = 1;               // of the next breakpoint or watch
  std::uint64_t steps = 0;          // instructions run, for --steps
  bool failed = false;              // an expect failed or the chip stopped: exit 1
  bool atReportedStop = false;      // stopped at a breakpoint or the --until address
  int stoppedAt = -1;               // the PC the last command that ran left, or -1
  std::string unreached;            // a limit came before the --until address: why
  bool quit = false;
  std::optional<int> depth{0};      // calls and interrupts entered less returns; unknown
                                    // after a run that does not count them
  Options options;                  // the command line's files, which trace on must spare
  RunOutputs outputs;               // the trace (trace on, --trace) and --vcd

  explicit Session(const Setup& s);
};

// What a run of the debugger is for.
enum class Goal : std::uint8_t {
  Continue,  // until something stops it
  Step,      // N instructions, each printed
  Next,      // as Step, a CALL (or an interrupt) counted with its routine
  Finish,    // until the routine running now returns
};

// Runs towards the goal (`count` instructions for Step and Next) with the
// breakpoints, the watches and the limits of the command line, and prints
// the instructions or the stop. "" or the problem of an output whose write
// failed, which ends the run there.
std::string Resume(Session& s, Goal goal, std::uint64_t count);

// An address as a stop line writes it: 012H, or 012H LOOP with its name.
std::string Place(const Session& s, std::uint16_t address);

// A pin or host event at the current cycle, after those already due.
void Drive(Session& s, const Stimulus& event);

// Takes the watched values as they are now, so that only a change by the
// program stops a run.
void RefreshWatches(Session& s);

// Runs the command files of `options`, then the prompt with -i; returns the
// exit status.
int Debug(const Options& options, const Setup& setup, const Image& image);

}  // namespace sim

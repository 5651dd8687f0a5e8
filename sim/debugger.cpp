// The debugger's run loop around Step, its stop reports, and the session:
// the command files, then the prompt.
#include "sim/debugger.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <variant>

#include "cli/hex.h"
#include "cli/input_file.h"
#include "cli/temporaries.h"
#include "sim/commands.h"

#ifdef MCS48SIM_LINE_EDITING
#include <editline/readline.h>
#endif

namespace sim {
namespace {

// Set by Ctrl-C at the prompt's terminal; a running command polls it.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

constexpr bool IsCall(std::uint8_t op) { return (op & 0x1F) == 0x14; }
constexpr bool IsReturn(std::uint8_t op) { return op == 0x83 || op == 0x93; }  // RET, RETR

std::string Line(const Session& s, const Instruction& i) {
  return TraceLine(s.m, i.start, i.address, i.opcode, i.second, s.names);
}

// The next instruction as a trace line: the state before it.
void ShowNext(Session& s) {
  s.m.written = 0;
  std::fputs(Line(s, At(s.m)).c_str(), stdout);
}

void ReportStop(Session& s, const std::string& cause) {
  std::printf("%s\n", cause.c_str());
  ShowNext(s);
}

std::string LimitCause(const Session& s, RunEnd end) {
  const std::string at = " at " + Place(s, s.m.pc);
  switch (end) {
    case RunEnd::Cycles: return "Stopped: cycle limit " + std::to_string(s.setup.limits.cycles) + at;
    case RunEnd::Steps: return "Stopped: step limit " + std::to_string(s.setup.limits.steps) + at;
    case RunEnd::Until: return "Stopped: until address reached" + at;
    case RunEnd::UnknownOpcode:
    case RunEnd::BeyondRom:
    case RunEnd::Breakpoint:
    case RunEnd::Watch:
    case RunEnd::Interrupted: break;
  }
  return "Stopped: " + EndMessage(s.m, end, s.setup);
}

// A stop at a limit of the command line. The --until address reached can be
// continued from; a cycle or step limit before it ends the run as it ends a
// batch run that has not reached it.
void StopAtLimit(Session& s, RunEnd end) {
  s.atReportedStop = end == RunEnd::Until;
  s.unreached = EndMessage(s.m, end, s.setup);
  ReportStop(s, LimitCause(s, end));
}

// Prints a line for every watched value the instruction at `address`
// changed; true when there was one.
bool WatchesChanged(Session& s, std::uint16_t address) {
  bool changed = false;
  for (Watch& w : s.watches) {
    const std::uint64_t now = ValueOf(s.m, w.quantity);
    if (now == w.value) continue;
    std::printf("Watch %s: %s -> %s at %s\n", w.name.c_str(), ShowValue(w.quantity, w.value).c_str(),
                ShowValue(w.quantity, now).c_str(), cli::HexNumber(address, 3).c_str());
    w.value = now;
    changed = true;
  }
  return changed;
}

// After the terminal's "^C": on a line of its own.
std::string InterruptedCause(const Session& s) { return "\nStopped: interrupted at " + Place(s, s.m.pc); }

int BreakpointAt(const Session& s, std::uint16_t address) {
  const auto found = std::find_if(s.breakpoints.begin(), s.breakpoints.end(),
                                  [address](const Breakpoint& b) { return b.address == address; });
  return found->number;
}

// The bytes of the machine that hold a watched quantity: a change of the
// value changes one of them (a change of one may leave the value as it was).
std::vector<const std::uint8_t*> Bytes(const Machine& m, const Quantity& q) {
  using Kind = Quantity::Kind;
  const auto flag = [](const bool& b) { return reinterpret_cast<const std::uint8_t*>(&b); };
  switch (q.kind) {
    case Kind::Ram: return {&m.ram[q.index]};
    case Kind::Xram: return {&m.xram[q.index]};
    case Kind::A: return {&m.a};
    case Kind::Psw: case Kind::Sp: case Kind::C: case Kind::Ac: case Kind::F0: case Kind::Bs: return {&m.psw};
    case Kind::Reg: return {&m.ram[q.index], &m.ram[24 + q.index], &m.psw};
    case Kind::BankReg: return {&m.ram[(q.index >= 8 ? 24 - 8 : 0) + q.index]};
    case Kind::F1: return {flag(m.f1)};
    case Kind::Mb: return {flag(m.mb)};
    case Kind::Tf: return {flag(m.tf)};
    case Kind::T: return {&m.t};
    case Kind::P1: return {&m.p1};
    case Kind::P2: return {&m.p2};
    case Kind::Bus: return {&m.bus};
    case Kind::Expander: return {&m.expander[q.index]};
    case Kind::DbbIn: return {&m.dbbIn};
    case Kind::DbbOut: return {&m.dbbOut};
    case Kind::Sts: return {&m.stsHigh, flag(m.f1), &m.psw, flag(m.ibf), flag(m.obf)};
    case Kind::Ibf: return {flag(m.ibf)};
    case Kind::Obf: return {flag(m.obf)};
    case Kind::Pc: case Kind::Cycles: break;  // not watched: they change all the time
  }
  return {};
}

// Continue without a trace, in the machine's checked run: the breakpoints
// and the watched bytes are checked there, a change of a byte here.
void ContinueChecked(Session& s) {
  Machine& m = s.m;
  std::vector<const std::uint8_t*> bytes;
  for (const Watch& w : s.watches)
    for (const std::uint8_t* b : Bytes(m, w.quantity)) bytes.push_back(b);
  std::vector<std::uint8_t> seen;
  for (const std::uint8_t* b : bytes) seen.push_back(*b);
  const RunChecks checks{s.breakAt.data(), bytes, seen, &interrupted};
  for (;;) {
    RunLimits limits = s.setup.limits;
    limits.steps = limits.steps > s.steps ? limits.steps - s.steps : 0;
    const RunResult result = RunChecked(m, limits, checks);
    s.steps += result.steps;
    if (result.steps > 0) {
      s.atReportedStop = false;
      s.depth.reset();  // the checked loop counts no calls
    }
    switch (result.end) {
      case RunEnd::Watch:
        if (WatchesChanged(s, result.changedAt)) return ShowNext(s);
        continue;
      case RunEnd::Breakpoint:
        s.atReportedStop = true;
        return ReportStop(s, "Breakpoint " + std::to_string(BreakpointAt(s, m.pc)) + ", " + Place(s, m.pc));
      case RunEnd::Interrupted: return ReportStop(s, InterruptedCause(s));
      case RunEnd::UnknownOpcode:
      case RunEnd::BeyondRom: s.failed = true; break;
      case RunEnd::Until:
      case RunEnd::Cycles:
      case RunEnd::Steps: return StopAtLimit(s, result.end);
    }
    return ReportStop(s, LimitCause(s, result.end));
  }
}

}  // namespace

Session::Session(const Setup& s)
    : setup(s), names(s.symbols.entries.empty() ? nullptr : &s.symbols), stimuli(s.stimuli) {}

std::string Place(const Session& s, std::uint16_t address) {
  const std::string* name = s.names ? s.names->NameOf(address) : nullptr;
  return cli::HexNumber(address, 3) + (name ? " " + *name : "");
}

void Drive(Session& s, const Stimulus& event) {
  std::vector<Stimulus>& v = s.stimuli;
  const std::size_t next = static_cast<std::size_t>(s.m.nextStimulus - v.data());
  const auto later = std::upper_bound(v.begin() + static_cast<std::ptrdiff_t>(next), v.end(), event.cycle,
                                      [](std::uint64_t cycle, const Stimulus& x) { return cycle < x.cycle; });
  v.insert(later, event);
  Schedule(s.m, v.data() + next, v.data() + v.size());
}

void RefreshWatches(Session& s) {
  for (Watch& w : s.watches) w.value = ValueOf(s.m, w.quantity);
}

namespace {

// Resume's run; `problem` set by a failed write.
void RunTowards(Session& s, Goal goal, std::uint64_t count, std::string& problem) {
  Machine& m = s.m;
  interrupted = 0;
  // Step and next start with the instruction at a breakpoint, and so does
  // continue from a breakpoint or the --until address it stopped at. It
  // starts with the instruction at a breakpoint too where the last command
  // left the program, as a step onto it, unless the PC was set since.
  bool check = goal == Goal::Continue && !s.atReportedStop;
  bool checkBreak = check && m.pc != s.stoppedAt;
  const std::uint16_t from = m.pc;  // an interrupt taken here arrives at a breakpoint all the same
  RunLimits firstLimits = s.setup.limits;
  if (!check) firstLimits.until = -1;
  const bool print = (goal == Goal::Step || goal == Goal::Next) && s.outputs.Trace() != stdout;
  int depth = 0;                       // calls and interrupts entered, less the returns
  Instruction pending{};               // next: the instruction begun at depth 0,
  bool hasPending = false;             // until its routine returns
  const auto enter = [&s, &depth](int change) {
    depth += change;
    if (s.depth) *s.depth += change;
  };
  for (std::uint64_t done = 0;; check = checkBreak = true) {
    if (interrupted) return ReportStop(s, InterruptedCause(s));
    // Without outputs, continue runs in the machine's checked loop.
    if (goal == Goal::Continue && checkBreak && !s.outputs.Watching()) return ContinueChecked(s);
    const bool inService = m.inService;
    if (RunEnd end; s.outputs.Stops(m, check ? s.setup.limits : firstLimits, s.steps, end)) return StopAtLimit(s, end);
    if (m.inService && !inService) enter(1);  // an interrupt taken at this boundary
    if ((checkBreak || m.pc != from) && s.breakAt[m.pc]) [[unlikely]] {
      s.atReportedStop = true;
      return ReportStop(s, "Breakpoint " + std::to_string(BreakpointAt(s, m.pc)) + ", " + Place(s, m.pc));
    }
    Instruction i{};
    if (const StepStatus status = s.outputs.Step(m, s.names, i, problem); status != StepStatus::Ok) {
      s.failed = true;
      const RunEnd end = status == StepStatus::UnknownOpcode ? RunEnd::UnknownOpcode : RunEnd::BeyondRom;
      return ReportStop(s, LimitCause(s, end));
    }
    ++s.steps;
    s.atReportedStop = false;
    if (depth == 0 && !hasPending) pending = i, hasPending = true;
    enter(IsCall(i.opcode) ? 1 : IsReturn(i.opcode) ? -1 : 0);
    if (!problem.empty()) return;
    if (goal == Goal::Step) {
      if (print) std::fputs(Line(s, i).c_str(), stdout);
      ++done;
    } else if (goal == Goal::Next && depth <= 0 && hasPending) {
      if (print) std::fputs(Line(s, pending).c_str(), stdout);
      hasPending = false;
      depth = 0;  // a RET leaves for the caller, now the level to step at
      ++done;
    }
    if (!s.watches.empty() && WatchesChanged(s, i.address)) return ShowNext(s);
    if (goal == Goal::Finish && depth < 0) return ReportStop(s, "Returned to " + Place(s, m.pc));
    if (done == count) return;
  }
}

}  // namespace

std::string Resume(Session& s, Goal goal, std::uint64_t count) {
  std::string problem;
  if (count == 0) return problem;
  RunTowards(s, goal, count, problem);
  s.stoppedAt = s.m.pc;
  return problem;
}

namespace {

std::string Trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// A command file whole into `in`: a regular file, bounded as a stimulus
// file, since a pipe may wait for its writer for ever and a device such as
// /dev/zero never ends. False with `problem` set when it cannot be read.
bool ReadCommandFile(const std::string& path, std::istringstream& in, std::string& problem) {
  const std::optional<std::string> text = cli::ReadTextFile(path, "command file", problem);
  if (!text) return false;
  in.str(*text);
  return true;
}

// Runs the commands of a file; false at a wrong one when the session has
// no prompt to go on at. Ctrl-C ends the files there: the user wants the prompt.
bool RunFile(Session& s, std::istream& in, const std::string& name, bool goOn) {
  std::string line;
  for (int number = 1; !s.quit && !interrupted && std::getline(in, line); ++number) {
    const std::string command = Trimmed(line);
    if (command.empty() || command[0] == '#') continue;
    if (const std::string problem = Execute(s, command); !problem.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), number, problem.c_str());
      if (!goOn) return false;
    }
  }
  return true;
}

int Error(const std::string& problem) {
  std::fprintf(stderr, "mcs48sim: error: %s\n", problem.c_str());
  return 2;
}

#ifdef MCS48SIM_LINE_EDITING
// The prompt, with line editing and history; an empty line repeats the
// last command, as a debugger's user expects for step and next.
void Prompt(Session& s) {
  ShowNext(s);
  std::string last;
  while (!s.quit) {
    std::fflush(stdout);
    interrupted = 0;
    char* read = readline("(mcs48sim) ");
    if (!read) {  // Ctrl-C drops the line, Ctrl-D leaves
      std::putchar('\n');
      if (interrupted) continue;
      break;
    }
    std::string line = Trimmed(read);
    std::free(read);
    if (line.empty()) line = last;
    else add_history(line.c_str());
    last = line;
    if (const std::string problem = Execute(s, line); !problem.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", problem.c_str());
    }
  }
}
#endif

}  // namespace

int Debug(const Options& options, const Setup& setup, const Image& image) {
#ifndef MCS48SIM_LINE_EDITING
  if (options.interactive) {
    std::fprintf(stderr, "mcs48sim: error: -i needs line editing, and this mcs48sim was built without libedit\n");
    return 2;
  }
#endif
  // With a prompt to return to, Ctrl-C stops a command, in the files too;
  // the other deadly signals still remove the outputs' temporary files.
  if (options.interactive) {
    cli::InstallSignalHandlers();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;  // a write to the terminal that Ctrl-C comes in is not lost
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
  }
  auto session = std::make_unique<Session>(setup);
  Session& s = *session;
  s.m.rom = image.bytes;
  Reset(s.m, *setup.part);
  Schedule(s.m, s.stimuli.data(), s.stimuli.data() + s.stimuli.size());
  s.options = options;
  if (!options.vcdFile.empty()) {
    if (const std::string problem = s.outputs.StartVcd(options.vcdFile, s.m, setup.clock); !problem.empty())
      return Error(problem);
  }
  if (options.trace) {
    if (const std::string problem = s.outputs.StartTrace(options.traceFile); !problem.empty()) return Error(problem);
  }
  for (const std::string& file : options.commandFiles) {
    std::istringstream in;
    if (std::string problem; file != "-" && !ReadCommandFile(file, in, problem)) return Error(problem);
    if (!RunFile(s, file == "-" ? std::cin : in, file == "-" ? "standard input" : file, options.interactive)) return 2;
    if (s.quit || interrupted) break;
  }
#ifdef MCS48SIM_LINE_EDITING
  if (options.interactive && !s.quit) Prompt(s);
#endif
  // The outputs take their names at the end, also after quit; a session
  // that ends with exit status 2 above leaves the older files.
  if (const std::string problem = s.outputs.EndTrace(); !problem.empty()) return Error(problem);
  if (const std::string problem = s.outputs.EndVcd(s.m); !problem.empty()) return Error(problem);
  std::fflush(stdout);
  if (!s.unreached.empty()) std::fprintf(stderr, "mcs48sim: %s\n", s.unreached.c_str());
  if (options.dump) std::fputs(Dump(s.m, setup.clock).c_str(), stdout);
  const bool held = CheckExpectations(s.m, setup.expectations);
  std::fflush(stdout);
  if (std::ferror(stdout)) return Error(std::string("standard output: cannot write: ") + std::strerror(errno));
  // An output that failed during the session, reported then, is lost.
  return s.outputs.Failed() ? 2 : s.failed || !held || !s.unreached.empty() ? 1 : 0;
}

}  // namespace sim

// The run that looks at every instruction, and the outputs it writes.
#include "sim/watched.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "sim/report.h"

namespace sim {

// Runs the simulator one instruction at a time while a trace and a value change dump are written
// beside it. RunWatched alternates RunOutputs::Stops, the boundary before an instruction, with
// RunOutputs::Step, the instruction itself, and another caller has to keep that alternation. Both
// work on the outputs held open in RunOutputs; a write that fails drops its output and comes back
// as a message, although the machine has already moved on. OutputClash stands apart: it only
// compares the paths in the options.
Instruction At(const Machine& m) { return {m.cycles, m.pc, m.rom[m.pc], m.rom[NextAddress(m.pc)]}; }

namespace {

// lastStimulus is one past the end, so it is tested before the event is read. An event for cycle
// 100 is due at cycle 100 and stays due later.
bool EventsDue(const Machine& m) { return m.nextStimulus != m.lastStimulus && m.nextStimulus->cycle <= m.cycles; }

// An output of `name` that has reached MaxTraceBytes.
std::string TooLarge(const std::string& name, const char* what) {
  return name + ": the " + what + " reaches " + std::to_string(MaxTraceBytes >> 30) +
         " GiB, the most it may take; limit the run with --cycles, --steps or --until";
}

}  // namespace

// Runs the boundary on a copy, so that m keeps its events for the real one. The copy's list ends
// at the first event not yet due: with events at 5, 8 and 12 and m at cycle 8, only the first two
// can be applied.
Levels LevelsAtBoundary(const Machine& m) {
  auto copy = std::make_unique<Machine>(m);
  const Stimulus* due = m.nextStimulus;
  while (due != m.lastStimulus && due->cycle <= m.cycles) ++due;
  copy->lastStimulus = due;
  copy->attention = 0;
  Boundary(*copy);
  return Sample(*copy);
}

// Hands the message back so that a caller can mark and return in one expression. Nothing clears
// failed_ again, not even a new trace.
std::string RunOutputs::Fail(std::string problem) {
  failed_ = true;
  return problem;
}

// The old trace ends first because both use traceFile_; if that fails, the new one is not opened.
// A failed open is returned without setting failed_.
std::string RunOutputs::StartTrace(const std::string& path) {
  if (std::string problem = EndTrace(); !problem.empty()) return problem;
  traceBytes_ = 0;
  if (path.empty()) {
    trace_ = stdout;
    traceName_ = "standard output";
    return "";
  }
  if (const std::string cause = traceFile_.Open(path); !cause.empty()) return path + ": cannot open: " + cause;
  trace_ = traceFile_.Stream();
  traceName_ = path;
  return "";
}

std::string RunOutputs::EndTrace() {
  // Read before trace_ is cleared, since only a file has anything to commit.
  const bool toFile = trace_ && trace_ != stdout;
  trace_ = nullptr;
  if (!toFile) return "";
  if (const std::string cause = traceFile_.Commit(); !cause.empty()) return Fail(traceName_ + ": cannot write: " + cause);
  return "";
}

std::string RunOutputs::StartVcd(const std::string& path, const Machine& m, std::uint64_t clock) {
  if (const std::string cause = vcdFile_.Open(path); !cause.empty()) return path + ": cannot open: " + cause;
  vcd_.emplace(vcdFile_.Stream(), *m.part, clock, Sample(m));
  vcdName_ = path;
  return "";
}

std::string RunOutputs::EndVcd(const Machine& m) {
  if (!vcd_) return "";
  if (EventsDue(m)) vcd_->Record(m.cycles, LevelsAtBoundary(m));
  vcd_->Finish(m.cycles);
  // A copy, because Failure returns a reference into the writer destroyed next.
  const std::string failure = vcd_->Failure();
  vcd_.reset();
  if (!failure.empty()) {
    vcdFile_.Discard();
    return Fail(vcdName_ + ": cannot write: " + failure);
  }
  if (const std::string cause = vcdFile_.Commit(); !cause.empty()) return Fail(vcdName_ + ": cannot write: " + cause);
  return "";
}

// Inputs due are recorded before StopsHere, the state it leaves afterwards. If the cycle count has
// not moved, the second record replaces the first; if it has, the dump shows both.
bool RunOutputs::Stops(Machine& m, const RunLimits& limits, std::uint64_t steps, RunEnd& end) {
  if (vcd_ && EventsDue(m)) vcd_->Record(m.cycles, LevelsAtBoundary(m));
  const bool stops = StopsHere(m, limits, steps, end);
  if (vcd_) vcd_->Record(m.cycles, Sample(m));
  return stops;
}

StepStatus RunOutputs::Step(Machine& m, const Symbols* names, Instruction& ran, std::string& problem) {
  // Taken before the step, which moves pc and cycles on.
  ran = At(m);
  m.written = 0;
  const StepStatus status = sim::Step(m);
  if (status != StepStatus::Ok) return status;
  if (trace_) {
    const std::string line = TraceLine(m, ran.start, ran.address, ran.opcode, ran.second, names);
    traceBytes_ += line.size();
    // The line is counted before it is written, so one that would pass the limit is left out.
    if (traceBytes_ > MaxTraceBytes) {
      problem = TooLarge(traceName_, "trace");
    } else if (std::fputs(line.c_str(), trace_) == EOF) {
      problem = traceName_ + ": cannot write: " + std::strerror(errno);
    }
    if (!problem.empty()) {
      if (trace_ != stdout) traceFile_.Discard();
      trace_ = nullptr;
      failed_ = true;
    }
  }
  if (vcd_) {
    vcd_->Record(m.cycles, Sample(m));
    std::string failed;
    if (!vcd_->Failure().empty()) {
      failed = vcdName_ + ": cannot write: " + vcd_->Failure();
    } else if (vcd_->Bytes() > MaxTraceBytes) {
      failed = TooLarge(vcdName_, "value change dump");
    }
    if (!failed.empty()) {
      failed = Fail(failed);
      // When both outputs fail in one step, the trace's message is the one kept.
      if (problem.empty()) problem = failed;
      vcd_.reset();
      vcdFile_.Discard();
    }
  }
  return status;
}

// Needs an empty `problem` on entry, as any text in it ends the run. An instruction that cannot be
// executed is not counted, but one whose write failed is: a failure at the first returns 1 step,
// with RunEnd::Steps.
RunResult RunWatched(Machine& m, const RunLimits& limits, RunOutputs& outputs, const Symbols* names,
                     std::string& problem) {
  for (std::uint64_t steps = 0;; ++steps) {
    if (RunEnd end; outputs.Stops(m, limits, steps, end)) return {end, steps};
    Instruction ran{};
    switch (outputs.Step(m, names, ran, problem)) {
      case StepStatus::Ok: break;
      case StepStatus::UnknownOpcode: return {RunEnd::UnknownOpcode, steps};
      case StepStatus::BeyondRom: return {RunEnd::BeyondRom, steps};
    }
    if (!problem.empty()) return {RunEnd::Steps, steps + 1};
  }
}

std::string OutputClash(const Options& o) {
  struct Named {
    const char* what;
    const std::string& path;
  };
  std::vector<Named> inputs{{"image", o.image}, {"symbol file", o.symbols}};
  for (const std::string& path : o.stimulusFiles) inputs.push_back({"stimulus file", path});
  for (const std::string& path : o.commandFiles) {
    if (path != "-") inputs.push_back({"command file", path});
  }
  const auto same = [](const std::string& output, const std::string& input) {
    std::error_code ec;
    // With ec given, a path that does not exist yields false instead of an exception.
    return !output.empty() && !input.empty() && std::filesystem::equivalent(output, input, ec);
  };
  for (const Named output : {Named{"trace file", o.traceFile}, Named{"VCD file", o.vcdFile}}) {
    for (const Named& input : inputs) {
      if (same(output.path, input.path))
        return std::string("the ") + output.what + " '" + output.path + "' is the " + input.what + " '" + input.path +
               "'; it would be overwritten";
    }
  }
  // Two outputs that are not there yet are the same file when their paths are.
  const auto samePath = [](const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path x = fs::weakly_canonical(fs::absolute(a, ec), ec);
    // Tested before ec is used again, as the next call would overwrite it.
    if (ec) return false;
    const fs::path y = fs::weakly_canonical(fs::absolute(b, ec), ec);
    return !ec && x == y;
  };
  if (!o.vcdFile.empty() && !o.traceFile.empty() && (same(o.vcdFile, o.traceFile) || samePath(o.vcdFile, o.traceFile)))
    return "the VCD file '" + o.vcdFile + "' is also the trace file '" + o.traceFile + "'";
  return "";
}

}  // namespace sim

// The run that looks at every instruction: its outputs, the trace and the
// value change dump, and its two halves, the boundary before an instruction
// and the instruction, which write them. The batch run and the debugger's
// session both go through these, so that the two write the same files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "cli/output_file.h"
#include "sim/machine.h"
#include "sim/options.h"
#include "sim/symbols.h"
#include "sim/vcd.h"

namespace sim {

// The most a trace or a value change dump may take, to a file or standard
// output: a trace of about ten million lines, so that a run without a limit
// cannot fill the disk (a P1 that changes every few cycles passes it in a
// dump within the default cycle limit).
inline constexpr std::uint64_t MaxTraceBytes = std::uint64_t{1} << 30;

// An instruction about to run or just run, for its trace line.
struct Instruction {
  std::uint64_t start;
  std::uint16_t address;
  std::uint8_t opcode, second;
};

Instruction At(const Machine& m);

// The levels after the events due at this boundary, before an interrupt
// call that the boundary may take and the events that come due during it:
// so each input shows at the cycle the machine applies it.
Levels LevelsAtBoundary(const Machine& m);

// The trace and the dump of a run, each written through a temporary file
// that takes the file's name when the output ends. A write that fails
// drops its output, the older file staying, and is reported at once.
// Problems are whole messages: "FILE: cannot write: REASON".
class RunOutputs {
 public:
  // The trace to `path`, "" for standard output, in place of the one
  // before, which ends. "" or the problem.
  std::string StartTrace(const std::string& path);
  // Ends the trace; a file takes its name. "" or the problem.
  std::string EndTrace();
  std::FILE* Trace() const { return trace_; }

  // The dump to `path`, from the state of `m` (after reset) on.
  std::string StartVcd(const std::string& path, const Machine& m, std::uint64_t clock);
  // Ends the dump at the cycle of `m`, with the inputs due there, as a
  // stop at a limit applies them; the file takes its name.
  std::string EndVcd(const Machine& m);

  bool Watching() const { return trace_ || vcd_; }
  bool Failed() const { return failed_; }  // a write failed since the start

  // The boundary before an instruction, after `steps` of them: StopsHere
  // with the levels recorded around it.
  bool Stops(Machine& m, const RunLimits& limits, std::uint64_t steps, RunEnd& end);
  // One instruction, `ran`, with its trace line and the levels after it.
  // A failed write sets `problem`; the instruction has run all the same.
  StepStatus Step(Machine& m, const Symbols* names, Instruction& ran, std::string& problem);

 private:
  std::string Fail(std::string problem);

  cli::OutputFile traceFile_{".mcs48sim-"}, vcdFile_{".mcs48sim-"};
  std::FILE* trace_ = nullptr;
  std::string traceName_;         // in messages: the file, or "standard output"
  std::uint64_t traceBytes_ = 0;  // written so far
  std::optional<VcdWriter> vcd_;
  std::string vcdName_;
  bool failed_ = false;
};

// Steps with the outputs until StopsHere, an instruction that cannot be
// executed, or a failed write (`problem` set).
RunResult RunWatched(Machine& m, const RunLimits& limits, RunOutputs& outputs, const Symbols* names,
                     std::string& problem);

// An output that is an input or the other output (the same file by device
// and inode, under any name) would be overwritten: the problem, or "".
std::string OutputClash(const Options& o);

}  // namespace sim

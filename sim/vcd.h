// The signals of a run as a Value Change Dump, the text format waveform
// viewers read: the levels sampled from the machine, the time base, and the
// writer of the file. The machine knows nothing of the format; the front
// samples it at instruction boundaries and hands the levels over.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace sim {

// The levels of the signals at one moment.
struct Levels {
  std::uint8_t p1 = 0xFF, p2 = 0xFF;  // the pins: latch AND driven input (P2 with EN FLAGS on UPI parts)
  std::uint8_t bus = 0xFF;            // the BUS output latch
  bool t0 = true, t1 = true, intLine = true;
  std::array<std::uint8_t, 4> expander{};  // P4-P7
  std::uint8_t dbbOut = 0;
  bool ibf = false, obf = false;
  bool operator==(const Levels&) const = default;
};

Levels Sample(const Machine& m);

// The dump's unit of time and the ticks of it in `cycles` machine cycles
// of 15 periods of a `clock` Hz crystal. The unit is the coarsest of 1 ns
// down to 1 fs in which every cycle ends at a whole tick; when none is,
// 1 fs with the times cut to whole ticks.
struct Timescale {
  const char* unit;          // "1 ns", "100 ps", ..., "1 fs"
  std::uint64_t clock;
  std::uint64_t numerator;   // 15 periods in ticks, times the clock: 15 x 10^k
  bool exact;
};
Timescale TimescaleFor(std::uint64_t clock);
// The ticks as decimal digits (they may pass 64 bits for a slow clock).
std::string TicksAt(const Timescale& scale, std::uint64_t cycles);

// Writes the header and the reset values (time 0) at construction, each
// change as it is recorded, and the end of the run at Finish. The first
// write that fails is kept as Failure.
class VcdWriter {
 public:
  VcdWriter(std::FILE* out, const Part& part, std::uint64_t clock, const Levels& reset);
  // The levels from `cycles` on; a time before the last one counts as that
  // one. Of the levels recorded for one time only the last is written.
  void Record(std::uint64_t cycles, const Levels& now);
  // The end of the run, so that a viewer shows the time after the last change.
  void Finish(std::uint64_t cycles);
  // The cause of the first failed write (strerror text), or "".
  const std::string& Failure() const { return failure_; }
  // The bytes handed to the file so far.
  std::uint64_t Bytes() const { return bytes_; }

 private:
  void Put(const std::string& text);
  void Stamp(std::uint64_t cycles);
  void Flush();  // writes the pending levels

  std::FILE* out_;
  bool upi_;
  Timescale scale_;
  Levels written_;                   // as the file has them
  Levels pending_;                   // from pendingCycles_ on
  std::uint64_t pendingCycles_ = 0;
  std::uint64_t lastCycles_ = 0;     // of the last time stamped
  std::string lastTicks_ = "0";      // the last time line written, in ticks
  std::string failure_;
  std::uint64_t bytes_ = 0;
};

}  // namespace sim

// The time base of the value change dump: the coarsest unit from 1 ns
// down in which a machine cycle (15 clock periods) is a whole number of
// ticks, and the ticks at a cycle count; the writer's failed writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "sim/vcd.h"

namespace {

TEST(VcdTimescale, CoarsestUnitThatHoldsACycle) {
  struct Case {
    std::uint64_t clock;
    const char* unit;
    bool exact;
    std::uint64_t cycles;
    const char* ticks;
  };
  const Case cases[] = {
      {6'000'000, "1 ns", true, 4, "10000"},            // 2500 ns a cycle
      {16'000'000, "100 ps", true, 1, "9375"},          // 937.5 ns
      {12'800'000, "1 ps", true, 1, "1171875"},         // 1171.875 ns
      {1, "1 ns", true, 1, "15000000000"},              // 15 s
      {11'059'200, "1 fs", false, 2, "2712673611"},     // 3 x 3 x 3 divides no 15 x 10^k: cut
      {1'048'576, "1 fs", false, 1, "14305114746"},     // 2^20 neither: 14305114746.09
  };
  for (const Case& c : cases) {
    const sim::Timescale scale = sim::TimescaleFor(c.clock);
    EXPECT_STREQ(scale.unit, c.unit) << c.clock;
    EXPECT_EQ(scale.exact, c.exact) << c.clock;
    EXPECT_EQ(sim::TicksAt(scale, c.cycles), c.ticks) << c.clock;
  }
}

TEST(VcdTimescale, TicksBeyondSixtyFourBits) {
  // 2^62 cycles of 15 s: 4611686018427387904 x 15 x 10^9 ns.
  EXPECT_EQ(sim::TicksAt(sim::TimescaleFor(1), std::uint64_t{1} << 62), "69175290276410818560000000000");
  EXPECT_EQ(sim::TicksAt(sim::TimescaleFor(6'000'000), 0), "0");
}

// A full device takes nothing: the failure shows at the write that passes
// the stream's buffer, not only when the file is closed.
TEST(VcdWriter, KeepsTheFirstFailedWrite) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  sim::VcdWriter vcd(full, *sim::FindPart("8048"), 6'000'000, sim::Levels{});
  EXPECT_EQ(vcd.Failure(), "");  // the header waits in the buffer
  sim::Levels l;
  for (std::uint64_t cycle = 1; cycle < 10'000 && vcd.Failure().empty(); ++cycle) {
    l.p1 = static_cast<std::uint8_t>(cycle);
    vcd.Record(cycle, l);
  }
  EXPECT_EQ(vcd.Failure(), "No space left on device");
  std::fclose(full);
}

}  // namespace

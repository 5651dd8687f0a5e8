// The machine's checked run, the debugger's loop: a breakpoint stops before
// its instruction, a watched byte after the instruction that changed it
// (and not after one that stored the same value), a stop request before the
// next instruction; the limits hold as in Run.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <vector>

#include "sim/machine.h"

namespace {

struct Checked {
  sim::Machine m;
  std::array<std::uint8_t, 4096> breakAt{};
  std::vector<const std::uint8_t*> bytes;
  std::vector<std::uint8_t> seen;
  volatile std::sig_atomic_t stop = 0;

  Checked() {
    sim::Reset(m, *sim::FindPart("8048"));
    // 000 MOV R0,#20H; 002 INC @R0; 003 MOV @R0,A (A=0, RAM[20H] 1 -> 0);
    // 004 CLR A; 005 MOV @R0,A (0 again); 006 JMP 006
    const std::uint8_t code[] = {0xB8, 0x20, 0x10, 0xA0, 0x27, 0xA0, 0x04, 0x06};
    std::copy(std::begin(code), std::end(code), m.rom.begin());
    bytes = {&m.ram[0x20]};
    seen = {0};
  }
  sim::RunResult Run(std::uint64_t cycles = 100) {
    sim::RunLimits limits;
    limits.cycles = cycles;
    return sim::RunChecked(m, limits, {breakAt.data(), bytes, seen, &stop});
  }
};

TEST(RunChecked, StopsAtWatchedChangesAfterTheInstruction) {
  Checked c;
  sim::RunResult r = c.Run();
  EXPECT_EQ(r.end, sim::RunEnd::Watch);
  EXPECT_EQ(r.changedAt, 0x002);  // INC @R0
  EXPECT_EQ(r.steps, 2u);
  EXPECT_EQ(c.m.pc, 0x003);
  EXPECT_EQ(c.seen[0], 1);
  r = c.Run();
  EXPECT_EQ(r.end, sim::RunEnd::Watch);
  EXPECT_EQ(r.changedAt, 0x003);  // MOV @R0,A: 1 -> 0
  r = c.Run();                    // the second MOV @R0,A stores 0 again
  EXPECT_EQ(r.end, sim::RunEnd::Cycles);
  EXPECT_EQ(c.m.pc, 0x006);
}

TEST(RunChecked, BreakpointsAndStopRequests) {
  Checked c;
  c.bytes.clear();
  c.seen.clear();
  c.breakAt[0x004] = 1;
  sim::RunResult r = c.Run();
  EXPECT_EQ(r.end, sim::RunEnd::Breakpoint);
  EXPECT_EQ(c.m.pc, 0x004);  // before CLR A
  EXPECT_EQ(r.steps, 3u);
  EXPECT_EQ(c.m.cycles, 4u);
  c.breakAt[0x004] = 0;
  c.stop = 1;
  r = c.Run();
  EXPECT_EQ(r.end, sim::RunEnd::Interrupted);
  EXPECT_EQ(r.steps, 0u);
  c.stop = 0;
  EXPECT_EQ(c.Run(10).end, sim::RunEnd::Cycles);
  EXPECT_EQ(c.m.cycles, 10u);
}

}  // namespace

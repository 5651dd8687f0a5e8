// Interrupts, the timer/counter and the host interface over several
// instructions: when a request is taken, what the call stores, what waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/machine.h"
#include "tests/sim/unit/machine_state.h"

namespace {

using Kind = sim::Stimulus::Kind;
constexpr std::uint8_t kNop = 0x00, kEnI = 0x05, kRetr = 0x93;

// The table tests' starting state on `part`, changed by `setup`, with NOPs
// at the interrupt addresses 3 and 7 and at the starting PC 2F0H.
class Scenario : public ::testing::Test {
 protected:
  void Start(const char* part, const char* setup) {
    simtest::StartingState(m, *sim::FindPart(part));
    simtest::Apply(m, setup);
    for (unsigned address : {0x003u, 0x004u, 0x005u, 0x007u, 0x2F0u, 0x2F1u, 0x2F2u}) m.rom[address] = kNop;
  }
  void Feed(std::vector<sim::Stimulus> list) {
    stimuli = std::move(list);
    sim::Schedule(m, stimuli.data(), stimuli.data() + stimuli.size());
  }
  // Steps once: `expect` names every field that changes, and the cycle count
  // reached.
  void StepAndCheck(const char* expect, std::uint64_t cycles) {
    SCOPED_TRACE(expect);
    simtest::State want = simtest::Snapshot(m);
    simtest::Apply(want, expect);
    ASSERT_EQ(sim::Step(m), sim::StepStatus::Ok);
    EXPECT_EQ(simtest::Compare(want, simtest::Snapshot(m)), "");
    EXPECT_EQ(m.cycles, cycles);
  }
  sim::Machine m;
  std::vector<sim::Stimulus> stimuli;
};

// INT low with EN I: a 2-cycle call to 3, whatever MB says, storing the PC
// and PSW bits 4-7 at the stack pointer (2); then the instruction at 3 runs.
TEST_F(Scenario, ExternalInterruptCallsThreeAndStoresPcAndFlags) {
  Start("8048", "IE=1 INT=0 MB=1");
  StepAndCheck("PC=004 RAM[0C]=F0 RAM[0D]=82 PSW=8B INSVC=1 MB=1", 3);
}

// External before timer; neither while one is in service; the timer's request
// waits for RETR and is taken at the very next boundary.
TEST_F(Scenario, ExternalFirstAndTheTimerWaitsForRetr) {
  Start("8048", "IE=1 TE=1 TPEND=1 INT=0");
  m.rom[0x005] = kRetr;
  Feed({{4, Kind::Int, 1}});
  StepAndCheck("PC=004 INSVC=1 PSW=8B RAM[0C]=F0 RAM[0D]=82", 3);
  StepAndCheck("PC=005", 4);
  StepAndCheck("PC=2F0 INSVC=0 PSW=8A INT=1", 6);
  StepAndCheck("PC=008 INSVC=1 TPEND=0 PSW=8B", 9);
}

// INT is level-sensitive: still low after RETR, it is taken again at once.
TEST_F(Scenario, ExternalRequestStillLowAfterRetrIsTakenAgain) {
  Start("8048", "IE=1 INT=0");
  m.rom[0x003] = kRetr;
  StepAndCheck("PC=2F0 INSVC=0 RAM[0C]=F0 RAM[0D]=82", 4);
  StepAndCheck("PC=2F0 INSVC=0", 8);
}

// A request already there is taken right after EN I, before the next instruction.
TEST_F(Scenario, RequestIsTakenRightAfterEnI) {
  Start("8048", "INT=0");
  m.rom[0x2F0] = kEnI;
  StepAndCheck("PC=2F1 IE=1", 1);
  StepAndCheck("PC=004 INSVC=1 RAM[0C]=F1 RAM[0D]=82 PSW=8B", 4);
}

// Without EN I a low INT only shows in JNI.
TEST_F(Scenario, ExternalInterruptDisabledIsNotTaken) {
  Start("8048", "INT=0");
  StepAndCheck("PC=2F1", 1);
}

// FFH to 00H sets TF and the request; the call to 7 clears the request, not TF.
TEST_F(Scenario, TimerOverflowInterruptCallsSeven) {
  Start("8048", "TMODE=1 T=FF PRE=1F TE=1");
  StepAndCheck("PC=2F1 T=00 PRE=00 TF=1 TPEND=1", 1);
  StepAndCheck("PC=008 TF=1 TPEND=0 INSVC=1 PSW=8B RAM[0C]=F1 RAM[0D]=82 PRE=03", 4);
}

// The counter counts high-to-low edges of T1 only, and no time.
TEST_F(Scenario, CounterCountsFallingEdgesOfT1) {
  Start("8048", "TMODE=2 T=FE T1=1");
  for (unsigned address = 0x2F0; address < 0x320; ++address) m.rom[address] = kNop;
  Feed({{2, Kind::T1, 0}, {4, Kind::T1, 1}, {6, Kind::T1, 0}});
  StepAndCheck("PC=2F1", 1);
  StepAndCheck("PC=2F2", 2);
  StepAndCheck("PC=2F3 T1=0 T=FF", 3);
  StepAndCheck("PC=2F4", 4);
  StepAndCheck("PC=2F5 T1=1", 5);
  StepAndCheck("PC=2F6", 6);
  StepAndCheck("PC=2F7 T1=0 T=00 TF=1", 7);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(sim::Step(m), sim::StepStatus::Ok);
  EXPECT_EQ(m.t, 0x00);
}

// The host's data write sets IBF with F1 0, a command F1 1; its read clears OBF.
TEST_F(Scenario, HostWritesAndReadsTheDataBusBuffer) {
  Start("8041A", "F1=1 OBF=1 DBBOUT=77");
  Feed({{0, Kind::HostData, 0x41}, {1, Kind::HostCommand, 0x99}, {2, Kind::HostRead, 0}});
  StepAndCheck("PC=2F1 DBBIN=41 IBF=1 F1=0", 1);
  StepAndCheck("PC=2F2 DBBIN=99 IBF=1 F1=1", 2);
  StepAndCheck("PC=2F3 OBF=0 DBBOUT=77", 3);
}

// On the UPI parts EN I enables the interrupt of a full input buffer, at 3.
TEST_F(Scenario, UpiInputBufferFullInterruptCallsThree) {
  Start("8041A", "IE=1");
  Feed({{0, Kind::HostData, 0x41}});
  StepAndCheck("PC=004 DBBIN=41 IBF=1 INSVC=1 PSW=8B RAM[0C]=F0 RAM[0D]=82", 3);
}

}  // namespace

// The machine's behaviour across instructions: program counter, banks and
// pages, the stack, flags, the timer/counter, interrupts, ports and the UPI
// host interface. Expected values follow from the architecture's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "sim/machine.h"

namespace {

using sim::Machine;
using sim::StepStatus;

// A machine of `part` with `code` at `address`, pc there.
Machine Load(std::initializer_list<std::uint8_t> code, std::uint16_t address = 0, const char* part = "8048") {
  Machine m;
  Reset(m, *sim::FindPart(part));
  std::uint16_t at = address;
  for (std::uint8_t b : code) m.rom[at++] = b;
  m.pc = address;
  return m;
}

void Steps(Machine& m, int n) {
  for (int i = 0; i < n; ++i) ASSERT_EQ(Step(m), StepStatus::Ok) << "step " << i << " at " << m.pc;
}

TEST(OpcodeTable, CyclesFollowTheRule) {
  // Two machine cycles for every two-byte instruction and for these one-byte ones.
  const std::vector<std::uint8_t> twoCycleSingles = {
      0x02, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F, 0x80, 0x81, 0x83,
      0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x93, 0x9C, 0x9D, 0x9E, 0x9F, 0xA3, 0xB3, 0xE3};
  for (int op = 0; op < 256; ++op) {
    const sim::OpcodeRow& row = sim::Opcode(sim::InstructionSet::Mcs48, static_cast<std::uint8_t>(op));
    if (!row.pattern) continue;
    const bool listed = std::find(twoCycleSingles.begin(), twoCycleSingles.end(), op) != twoCycleSingles.end();
    EXPECT_EQ(row.cycles, row.bytes == 2 || listed ? 2 : 1) << std::hex << op;
    EXPECT_EQ(row.bytes == 2, row.operand != sim::Operand::None) << std::hex << op;
  }
  // On the UPI parts the host interface's transfers take one cycle.
  EXPECT_EQ(sim::Opcode(sim::InstructionSet::Upi41, 0x02).cycles, 1);  // OUT DBB,A
  EXPECT_EQ(sim::Opcode(sim::InstructionSet::Upi41, 0x22).cycles, 1);  // IN A,DBB
  EXPECT_EQ(sim::Opcode(sim::InstructionSet::Upi41, 0x90).cycles, 1);  // MOV STS,A
}

TEST(ProgramCounter, SequentialFetchStaysInTheBank) {
  Machine m = Load({0x00}, 0x7FF);
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x000);
  m = Load({0x23, 0x44}, 0xFFF);  // MOV A,#: its operand comes from 800H
  m.rom[0x800] = 0x44;
  Steps(m, 1);
  EXPECT_EQ(m.a, 0x44);
  EXPECT_EQ(m.pc, 0x801);
}

TEST(ProgramCounter, JumpTakesBit11FromTheBankFlagOutsideInterrupts) {
  Machine m = Load({0xF5, 0x64, 0x21});  // SEL MB1; JMP 321H
  Steps(m, 2);
  EXPECT_EQ(m.pc, 0xB21);
  m = Load({0xF5, 0x74, 0x21});  // SEL MB1; CALL 321H while in service
  m.inService = true;
  Steps(m, 2);
  EXPECT_EQ(m.pc, 0x321);
}

TEST(ProgramCounter, ConditionalJumpAtPageEndTargetsTheNextPage) {
  Machine m = Load({0x96, 0x20}, 0x1FF);  // JNZ with its second byte at 200H
  m.rom[0x200] = 0x20;
  m.a = 1;
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x220);
  m = Load({0xEB, 0x30}, 0x2FF);  // DJNZ R3 at 2FFH, not taken
  m.rom[0x300] = 0x30;
  sim::Reg(m, 3) = 1;
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x301);
}

TEST(ProgramCounter, PageReadsUseThePageAfterTheInstruction) {
  Machine m = Load({0xA3}, 0x1FF);  // MOVP A,@A at 1FFH reads page 2
  m.rom[0x205] = 0x77;
  m.rom[0x105] = 0x11;
  m.a = 5;
  Steps(m, 1);
  EXPECT_EQ(m.a, 0x77);
  m = Load({0xE3}, 0x123);  // MOVP3 A,@A reads page 3 wherever it is
  m.rom[0x3FE] = 0x99;
  m.a = 0xFE;
  Steps(m, 1);
  EXPECT_EQ(m.a, 0x99);
  m = Load({0xB3}, 0x2FF);  // JMPP @A at 2FFH: table and target in page 3
  m.rom[0x302] = 0x40;
  m.a = 2;
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x340);
}

TEST(Stack, CallStoresPcAndPswBitsAndRetrRestoresThem) {
  Machine m = Load({0x14, 0x10}, 0x305);  // CALL 010H at 305H
  m.psw = 0xA8 | 0x10;                     // C, F0, BS set; SP 0
  Steps(m, 1);
  EXPECT_EQ(m.ram[8], 0x07);               // return address 307H
  EXPECT_EQ(m.ram[9], 0xB3);               // PSW bits 4-7 and PC bits 8-11
  EXPECT_EQ(m.psw & sim::PswSP, 1);
  m.psw = 0x09;                            // flags cleared, bank 0, SP 1
  m.rom[0x010] = 0x83;                     // RET keeps the flags
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x307);
  EXPECT_EQ(m.psw, 0x08);
  m.psw = 0x09;
  m.pc = 0x010;
  m.rom[0x010] = 0x93;                     // RETR restores them
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x307);
  EXPECT_EQ(m.psw, 0xB8);
}

TEST(Stack, NinthCallOverwritesTheFirstPair) {
  Machine m = Load({0x14, 0x00});  // CALL 000H, over and over
  Steps(m, 9);
  EXPECT_EQ(m.psw & sim::PswSP, 1);
  EXPECT_EQ(m.ram[8], 0x02);
  EXPECT_EQ(m.ram[22], 0x02);  // the eighth pair, at 22-23
  EXPECT_EQ(m.ram[24], 0x00);  // bank 1 is not reached
}

TEST(Flags, AddSetsCarryAndAuxiliaryCarry) {
  struct Case {
    std::uint8_t a, operand;
    bool carryIn;
    std::uint8_t sum, psw;
  };
  const Case cases[] = {
      {0x7B, 0x25, false, 0xA0, 0x48},  // carry out of bit 3 only
      {0xF0, 0x10, false, 0x00, 0x88},  // carry out of bit 7 only
      {0xFF, 0x00, true, 0x00, 0xC8},   // ADDC: the carry ripples through both
      {0x12, 0x34, true, 0x47, 0x08},
  };
  for (const Case& c : cases) {
    Machine m = Load({static_cast<std::uint8_t>(c.carryIn ? 0x13 : 0x03), c.operand});
    m.a = c.a;
    m.psw = c.carryIn ? 0x88 : 0x08;
    Steps(m, 1);
    EXPECT_EQ(m.a, c.sum) << int(c.a) << "+" << int(c.operand);
    EXPECT_EQ(m.psw, c.psw) << int(c.a) << "+" << int(c.operand);
  }
}

TEST(Flags, DecimalAdjust) {
  struct Case {
    std::uint8_t a, psw, adjusted, after;
  };
  const Case cases[] = {
      {0x9A, 0x08, 0x00, 0x88},  // 9+1 in the high digit after the low one: 100
      {0x15, 0x48, 0x1B, 0x48},  // AC forces the low digit; AC stays
      {0x3F, 0x08, 0x45, 0x08},
      {0xA0, 0x08, 0x00, 0x88},
      {0x25, 0x88, 0x85, 0x88},  // C forces the high digit and stays
      {0x45, 0x08, 0x45, 0x08},  // valid BCD and no carries: unchanged
      {0xFA, 0x08, 0x60, 0x88},  // the low adjustment carries out of bit 7
  };
  for (const Case& c : cases) {
    Machine m = Load({0x57});
    m.a = c.a;
    m.psw = c.psw;
    Steps(m, 1);
    EXPECT_EQ(m.a, c.adjusted) << std::hex << int(c.a);
    EXPECT_EQ(m.psw, c.after) << std::hex << int(c.a);
  }
}

TEST(Registers, BankSelectAndIndirectWrap) {
  Machine m = Load({0xD5, 0xBB, 0x42, 0xB8, 0x7F, 0xA0});  // SEL RB1; MOV R3,#42H; MOV R0,#7FH; MOV @R0,A
  m.a = 0x5A;
  Steps(m, 4);
  EXPECT_EQ(m.ram[27], 0x42);
  EXPECT_EQ(m.ram[0x3F], 0x5A);  // 7FH wraps in the 64 bytes of the 8048
  m = Load({0xC7});              // MOV A,PSW: bit 3 reads as 1
  m.psw = 0x08 | 0x03;
  Steps(m, 1);
  EXPECT_EQ(m.a, 0x0B);
}

TEST(Timer, CountsEvery32CyclesAndRequestsTheInterrupt) {
  // MOV A,#0FFH; MOV T,A; EN TCNTI; STRT T; then NOPs. The timer counts
  // from the start of STRT T (cycle 4): it overflows at cycle 36, and the
  // call to 7 is taken at the boundary there.
  Machine m = Load({0x23, 0xFF, 0x62, 0x25, 0x55});
  Steps(m, 4);
  EXPECT_EQ(m.cycles, 5u);
  while (m.cycles < 36) Steps(m, 1);
  EXPECT_EQ(m.t, 0x00);
  EXPECT_TRUE(m.tf);
  Steps(m, 1);  // the call (2 cycles), then the NOP at 7
  EXPECT_EQ(m.pc, 8);
  EXPECT_EQ(m.cycles, 39u);
  EXPECT_FALSE(m.timerPending);
  EXPECT_EQ(m.ram[8], 36 & 0xFF);  // the NOP at 24H was interrupted
  m.rom[8] = 0x16;                 // JTF clears TF
  m.rom[9] = 0x20;
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x20);
  EXPECT_FALSE(m.tf);
}

TEST(Timer, OverflowWithoutEnableSetsOnlyTheFlag) {
  Machine m = Load({0x55});  // STRT T at FFH
  m.t = 0xFF;
  while (m.cycles < 40) Steps(m, 1);
  EXPECT_TRUE(m.tf);
  EXPECT_FALSE(m.timerPending);
  EXPECT_EQ(m.pc, 40);
}

TEST(Counter, CountsFallingEdgesOfT1) {
  const sim::Stimulus pins[] = {
      {3, sim::Stimulus::Kind::T1, 0}, {5, sim::Stimulus::Kind::T1, 1},
      {6, sim::Stimulus::Kind::T1, 0}, {9, sim::Stimulus::Kind::T1, 0},  // no edge
  };
  Machine m = Load({0x45});  // STRT CNT, then NOPs
  Schedule(m, std::begin(pins), std::end(pins));
  while (m.cycles < 12) Steps(m, 1);
  EXPECT_EQ(m.t, 2);
}

TEST(Interrupts, ExternalFirstAndNoneDuringService) {
  Machine m = Load({0x05});  // EN I, then NOPs; RETR at 4
  m.intLine = false;
  Steps(m, 1);
  m.timerPending = true;     // a timer request as well
  Steps(m, 1);               // the call to 3 and the NOP there
  EXPECT_EQ(m.pc, 4);
  EXPECT_TRUE(m.inService);
  EXPECT_TRUE(m.timerPending);
  m.rom[4] = 0x93;
  m.intLine = true;
  Steps(m, 2);               // RETR; then the timer request is taken at once
  EXPECT_EQ(m.pc, 8);
  EXPECT_EQ(m.cycles, 1u + 2 + 1 + 2 + 2 + 1);
  EXPECT_FALSE(m.timerPending);
}

TEST(Interrupts, IntIsLevelSensitive) {
  const sim::Stimulus pins[] = {{10, sim::Stimulus::Kind::Int, 0}};
  Machine m = Load({0x05}, 0x10);  // EN I at 10H, then NOPs; NOP, RETR at 3
  m.rom[4] = 0x93;
  Schedule(m, std::begin(pins), std::end(pins));
  while (m.cycles < 10) Steps(m, 1);
  EXPECT_EQ(m.pc, 0x1A);
  Steps(m, 1);  // the call to 3 and its NOP
  EXPECT_EQ(m.pc, 4);
  Steps(m, 1);  // RETR
  EXPECT_EQ(m.pc, 0x1A);
  EXPECT_FALSE(m.inService);
  Steps(m, 1);  // INT is still low: called again
  EXPECT_EQ(m.pc, 4);
  EXPECT_TRUE(m.inService);
}

TEST(Run, LimitsStopBeforeAPendingInterruptAndUntilSeesTheVector) {
  Machine m = Load({0x05});  // EN I with INT held low
  m.intLine = false;
  sim::RunLimits limits;
  limits.steps = 1;
  sim::RunResult result = sim::Run(m, limits);
  EXPECT_EQ(result.end, sim::RunEnd::Steps);
  EXPECT_EQ(m.pc, 1);
  EXPECT_EQ(m.cycles, 1u);
  limits = {};
  limits.until = 3;
  result = sim::Run(m, limits);  // the call to 3 comes first: until is reached there
  EXPECT_EQ(result.end, sim::RunEnd::Until);
  EXPECT_EQ(result.steps, 0u);
  EXPECT_EQ(m.cycles, 3u);
  limits = {};
  limits.cycles = 3;
  limits.until = 3;  // reached at the cycle limit: counts as reached
  EXPECT_EQ(sim::Run(m, limits).end, sim::RunEnd::Until);
}

// The cycle limit is checked again after an interrupt call: the call ends at
// or past the limit, so the run stops at the vector, before its instruction.
// EN I ends at cycle 1, two NOPs at 3, where INT goes low: the call ends at 5.
// After RETR (at 5, 2 cycles: 7, INT still low) the call again ends at 9.
TEST(Run, CycleLimitIsCheckedAfterAnInterruptCall) {
  Machine m = Load({0x05, 0x00, 0x00, 0x93});  // EN I; NOP; NOP; RETR at 3
  const std::vector<sim::Stimulus> low{{3, sim::Stimulus::Kind::Int, 0}};
  sim::Schedule(m, low.data(), low.data() + low.size());
  sim::RunLimits limits;
  limits.cycles = 4;
  sim::RunResult result = sim::Run(m, limits);
  EXPECT_EQ(result.end, sim::RunEnd::Cycles);
  EXPECT_EQ(result.steps, 3u);
  EXPECT_EQ(m.pc, 3);
  EXPECT_EQ(m.cycles, 5u);
  limits.cycles = 8;  // RETR back to 003H at 7, the call to 3 again: 9
  result = sim::Run(m, limits);
  EXPECT_EQ(result.end, sim::RunEnd::Cycles);
  EXPECT_EQ(result.steps, 1u);
  EXPECT_EQ(m.pc, 3);
  EXPECT_EQ(m.cycles, 9u);
  EXPECT_TRUE(m.inService);
}

TEST(Ports, QuasiBidirectionalReadsAndBus) {
  Machine m = Load({0x99, 0xF0, 0x09, 0x08, 0x98, 0x0F});  // ANL P1,#0F0H; IN A,P1; INS A,BUS; ANL BUS,#0FH
  m.p1In = 0x3C;
  m.busIn = 0x5A;
  Steps(m, 2);
  EXPECT_EQ(m.p1, 0xF0);
  EXPECT_EQ(m.a, 0x30);  // latch AND driven level
  Steps(m, 2);
  EXPECT_EQ(m.a, 0x5A);  // BUS reads the lines as driven
  EXPECT_EQ(m.bus, 0x0F);
}

TEST(Ports, ExpanderAndExternalRam) {
  // MOV A,#0A5H; MOVD P5,A; ORLD P5,A; ANLD P5,A; MOV R1,#80H; MOVX @R1,A; CLR A; MOVX A,@R1; MOVD A,P5
  Machine m = Load({0x23, 0xA5, 0x3D, 0x8D, 0x9D, 0xB9, 0x80, 0x91, 0x27, 0x81, 0x0D});
  Steps(m, 2);
  EXPECT_EQ(m.expander[1], 0x5);
  Steps(m, 7);
  EXPECT_EQ(m.xram[0x80], 0xA5);
  EXPECT_EQ(m.a, 0x05);
}

TEST(Stops, UnknownOpcodeChangesNothing) {
  Machine m = Load({0x00, 0x01});
  Steps(m, 1);
  EXPECT_EQ(Step(m), StepStatus::UnknownOpcode);
  EXPECT_EQ(m.pc, 1);
  EXPECT_EQ(m.cycles, 1u);
  m = Load({0x08}, 0, "8041a");  // INS A,BUS: not on the UPI parts
  EXPECT_EQ(Step(m), StepStatus::UnknownOpcode);
}

TEST(Stops, UpiFetchBeyondRom) {
  Machine m = Load({0x00}, 0x3FF, "8041a");
  Steps(m, 1);
  EXPECT_EQ(Step(m), StepStatus::BeyondRom);
  m = Load({0x23}, 0x3FF, "8041a");  // MOV A,# whose operand would be at 400H
  EXPECT_EQ(Step(m), StepStatus::BeyondRom);
  m = Load({0x00}, 0x7FF, "8042");
  Steps(m, 1);
  EXPECT_EQ(m.pc, 0x000);
}

TEST(Upi, HostExchange) {
  const sim::Stimulus host[] = {
      {0, sim::Stimulus::Kind::HostCommand, 0x41},
      {20, sim::Stimulus::Kind::HostRead, 0},
  };
  // JNIBF 0; IN A,DBB; JF1 6; NOP; INC A; OUT DBB,A; MOV STS,A; JOBF 9
  Machine m = Load({0xD6, 0x00, 0x22, 0x76, 0x06, 0x00, 0x17, 0x02, 0x90, 0x86, 0x09}, 0, "8041a");
  Schedule(m, std::begin(host), std::end(host));
  Steps(m, 3);  // the command is there from cycle 0
  EXPECT_EQ(m.a, 0x41);
  EXPECT_FALSE(m.ibf);
  EXPECT_EQ(m.pc, 6);  // F1 set by a command
  Steps(m, 3);
  EXPECT_TRUE(m.obf);
  EXPECT_EQ(m.dbbOut, 0x42);
  EXPECT_EQ(sim::Status(m), 0x40 | 0x08 | 0x01);
  while (m.cycles < 20) Steps(m, 1);
  Steps(m, 1);
  EXPECT_FALSE(m.obf);  // the host has read
  EXPECT_EQ(m.pc, 0x0B);
}

TEST(Upi, IbfInterruptAndFlags) {
  const sim::Stimulus host[] = {{4, sim::Stimulus::Kind::HostData, 0x12}};
  Machine m = Load({0x05, 0xF5, 0x0A}, 0, "8041a");  // EN I; EN FLAGS; IN A,P2
  Schedule(m, std::begin(host), std::end(host));
  Steps(m, 3);
  EXPECT_EQ(m.a, 0xEF);  // P2.4 shows OBF (0), P2.5 IBF inverted (1)
  Steps(m, 1);                   // IBF from cycle 4: a call to 3
  EXPECT_TRUE(m.inService);
  EXPECT_FALSE(m.f1);
  EXPECT_EQ(m.pc, 4);
}

}  // namespace

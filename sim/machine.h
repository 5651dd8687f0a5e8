// The simulated MCS-48 / UPI-41A machine as plain state, and the two calls
// that drive it: Reset and Step.
//
// A test sets up a state, runs one instruction and reads the result:
//
//   sim::Machine m;
//   sim::Reset(m, *sim::FindPart("8048"));   // reset state of the 8048
//   m.rom[0] = 0x03; m.rom[1] = 0x25;        // ADD A,#25H at 000H
//   m.a = 0x7B;                              // any field may be set by hand
//   const sim::OpcodeRow& row = sim::Opcode(m.part->set, m.rom[m.pc]);
//   std::uint64_t before = m.cycles;
//   sim::StepStatus status = sim::Step(m);   // StepStatus::Ok
//   // m.a == 0xA0, m.psw == 0x48 (AC set), m.pc == row.bytes,
//   // m.cycles - before == row.cycles
//
// Reset clears everything but the program memory `rom` and leaves no
// stimuli scheduled. A state set by hand is taken as it is: Step first does
// the work of an instruction boundary (stimuli due by now, a pending
// interrupt that is enabled and not blocked by one in service), then fetches
// and executes one instruction. Fields are the architecture's own; the only
// bookkeeping fields are `attention`, `nextStimulus`/`lastStimulus` and
// `written` at the end of the struct.
#pragma once
#include <array>
#include <csignal>
#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

// The two instruction sets the simulator runs.
enum class InstructionSet : std::uint8_t { Mcs48, Upi41 };

// One chip the simulator can be: a device preset of the tool chain (the
// linker's sizes) that the simulator runs, with its instruction set.
struct Part {
  std::string_view name;   // as printed in messages: "8048", "8041A"
  std::uint16_t romSize;   // program memory in bytes as the linker's preset has it
  std::uint16_t ramSize;   // internal data memory in bytes (64, 128 or 256)
  InstructionSet set;      // Upi41 adds the host interface and has no external memory
};

// The part of a --device name (case-insensitive: "8041a", "8041A"), or nullptr.
const Part* FindPart(std::string_view name);

// Where an opcode exists: bits of OpcodeRow::parts.
inline constexpr std::uint8_t InMcs48 = 1;  // the 8048 family (8048, 8049, 8050, 8035, ...)
inline constexpr std::uint8_t InUpi41 = 2;  // the UPI parts 8041A and 8042

// What follows the opcode byte, and how the disassembler prints it.
enum class Operand : std::uint8_t {
  None,     // one-byte instruction
  Data,     // "#data": an immediate byte
  Address,  // "addr" of JMP/CALL: bits 10-8 from the opcode, 7-0 from the second byte
  InPage,   // "addr" of a conditional jump or DJNZ: the page of the second byte
};

// One row of the opcode table: one opcode of one instruction set.
struct OpcodeRow {
  const char* pattern;    // the assembler's syntax with "data" or "addr" for the second
                          // byte ("ADD A,#data", "JMP addr"); nullptr: no instruction
  std::uint8_t bytes;     // 1 or 2
  std::uint8_t cycles;    // machine cycles, 1 or 2
  std::uint8_t parts;     // InMcs48 | InUpi41: the sets with this row's meaning
  Operand operand;
};

// The row of `opcode` in `set`; an opcode the set does not have gives a row with
// pattern nullptr and parts without the set's bit.
const OpcodeRow& Opcode(InstructionSet set, std::uint8_t opcode);
// The 256 rows of `set`, by opcode.
const OpcodeRow* OpcodeTable(InstructionSet set);

// PSW bits (bit 3 always reads as 1, bits 2-0 are the stack pointer).
inline constexpr std::uint8_t PswC = 0x80, PswAC = 0x40, PswF0 = 0x20, PswBS = 0x10, PswOne = 0x08,
                              PswSP = 0x07;

enum class TimerMode : std::uint8_t { Stopped, Timer, Counter };

// A change the outside world makes at a machine cycle: an input pin or a
// host access to a UPI part's data bus buffer. Applied at the first
// instruction boundary at or after `cycle`.
struct Stimulus {
  enum class Kind : std::uint8_t { T0, T1, Int, P1, P2, Bus, HostData, HostCommand, HostRead };
  std::uint64_t cycle;
  Kind kind;
  std::uint8_t value;  // the level (0/1 for T0, T1, INT), the port byte or the byte written
};

// Bits of Machine::written: the output latches an instruction wrote.
inline constexpr std::uint8_t WroteP1 = 1, WroteP2 = 2, WroteBus = 4, WroteDbb = 8;

struct Machine {
  const Part* part = nullptr;              // the chip; set by Reset
  std::array<std::uint8_t, 4096> rom{};    // program memory image (the 8048 family fetches
                                           // from all 4K; a UPI part only below romSize)

  // Processor
  std::uint16_t pc = 0;       // 12 bits
  std::uint8_t a = 0;         // accumulator
  std::uint8_t psw = PswOne;  // C AC F0 BS 1 SP2-SP0
  bool f1 = false;            // flag F1 (STS bit 3 on the UPI parts)
  bool mb = false;            // memory bank flag: bit 11 of JMP and CALL targets
  std::array<std::uint8_t, 256> ram{};   // internal RAM: bank 0 at 0-7, stack at 8-23,
                                         // bank 1 at 24-31; part->ramSize bytes used
  std::array<std::uint8_t, 256> xram{};  // external RAM reached by MOVX (8048 family)

  // Timer/counter
  TimerMode timer = TimerMode::Stopped;
  std::uint8_t t = 0;          // the timer/counter register
  std::uint8_t prescaler = 0;  // machine cycles counted towards the next timer step (0-31)
  bool tf = false;             // timer flag, set by FFH -> 00H, cleared by JTF

  // Interrupts
  bool extEnabled = false;     // EN I: external interrupt (IBF interrupt on the UPI parts)
  bool timerEnabled = false;   // EN TCNTI
  bool timerPending = false;   // an overflow while EN TCNTI, until taken or DIS TCNTI
  bool inService = false;      // between taking an interrupt and RETR

  // Ports and pins
  std::uint8_t p1 = 0xFF, p2 = 0xFF, bus = 0xFF;        // output latches
  std::uint8_t p1In = 0xFF, p2In = 0xFF, busIn = 0xFF;  // levels driven from outside
  bool t0 = true, t1 = true;   // test inputs (float high)
  bool intLine = true;         // the INT pin; low (false) requests the interrupt
  std::array<std::uint8_t, 4> expander{0xF, 0xF, 0xF, 0xF};  // 8243 ports P4-P7, 4 bits each

  // UPI host interface
  std::uint8_t dbbIn = 0;      // the byte the host wrote last
  std::uint8_t dbbOut = 0;     // the byte OUT DBB,A wrote last
  std::uint8_t stsHigh = 0;    // STS bits 7-4 from MOV STS,A (bits 3-0 are 0 here)
  bool ibf = false, obf = false;
  bool flagsEnabled = false;   // EN FLAGS: P2.4 shows OBF, P2.5 shows IBF inverted
  bool dmaEnabled = false;     // EN DMA

  std::uint64_t cycles = 0;    // machine cycles since reset

  // Bookkeeping
  std::uint64_t attention = 0;              // Step does the boundary work once cycles reach
                                            // this; 0 forces it (Reset sets 0)
  const Stimulus* nextStimulus = nullptr;   // the stimuli not yet applied, sorted by cycle,
  const Stimulus* lastStimulus = nullptr;   // owned by the caller; [next, last)
  std::uint8_t written = 0;                 // Wrote* bits; set by Step, cleared by the caller
  const OpcodeRow* table = nullptr;         // OpcodeTable(part->set); set by Reset
  std::uint16_t fetchLimit = 0;             // Step looks closer at a pc from here on (the last
                                            // ROM byte of a UPI part, 4096 otherwise); by Reset
};

// Puts `m` into the reset state of `part`; the program memory is kept.
void Reset(Machine& m, const Part& part);

// Schedules stimuli (sorted by cycle, kept alive by the caller) and makes
// the next boundary look at them.
void Schedule(Machine& m, const Stimulus* first, const Stimulus* last);

enum class StepStatus : std::uint8_t {
  Ok,             // one instruction executed
  UnknownOpcode,  // the opcode at pc is not one of the part's; nothing changed
  BeyondRom,      // a UPI part would fetch at or beyond its ROM; nothing changed
};

// The instruction boundary: applies the stimuli due by `m.cycles` and takes
// a pending, enabled interrupt (a call to 3 or 7 of 2 cycles). Step does this
// first; a caller that checks the PC before each instruction calls it too.
void Boundary(Machine& m);

// Boundary, then fetches and executes one instruction.
StepStatus Step(Machine& m);

// Limits of a run (checked before each instruction).
struct RunLimits {
  std::uint64_t cycles = UINT64_MAX;   // stop at the first boundary at or after this
  std::uint64_t steps = UINT64_MAX;    // stop after this many instructions
  int until = -1;                      // stop when pc equals this (-1: never)
};

enum class RunEnd : std::uint8_t {
  Cycles, Steps, Until, UnknownOpcode, BeyondRom,
  Breakpoint, Watch, Interrupted,      // the ends of RunChecked only
};

struct RunResult {
  RunEnd end;
  std::uint64_t steps;                 // instructions executed
  std::uint16_t changedAt = 0;         // Watch: the address of the instruction that changed a byte
};

// The checks before an instruction, after `steps` of them: at the cycle or
// step limit the run stops before a pending interrupt is taken (the stimuli
// due are applied); otherwise Boundary, then the --until address, checked
// after an interrupt call so that the vector can be reached, then the cycle
// limit again, which the call's 2 cycles may have reached. True with `end`
// set when the run stops here; an --until address that is reached at a
// limit counts as reached.
bool StopsHere(Machine& m, const RunLimits& limits, std::uint64_t steps, RunEnd& end);

// Steps until StopsHere or an instruction cannot be executed.
RunResult Run(Machine& m, const RunLimits& limits);

// The pins of port 2 as IN reads them; after EN FLAGS, P2.4 carries OBF and
// P2.5 IBF inverted, each gated by its latch bit.
inline std::uint8_t Port2Pins(const Machine& m) {
  std::uint8_t out = m.p2;
  if (m.flagsEnabled) out &= static_cast<std::uint8_t>(~0x30 | (m.obf ? 0x10 : 0) | (m.ibf ? 0 : 0x20));
  return out & m.p2In;
}

// What a checked run stops for besides its limits, for a debugger: a
// breakpoint, before the instruction at its address and after the checks of
// the limits, a change of a watched byte, after the instruction that made it,
// and a request to stop, before the next instruction.
struct RunChecks {
  const std::uint8_t* breakAt;                 // 4096 flags, one per program address
  std::span<const std::uint8_t* const> bytes;  // bytes of the machine to watch
  std::span<std::uint8_t> seen;                // their values when last looked at; kept up to date
  const volatile std::sig_atomic_t* stop;      // nonzero: stop
};

// Run, with the checks. A loop of its own, so that Run pays nothing for them.
RunResult RunChecked(Machine& m, const RunLimits& limits, const RunChecks& checks);

// The address after pc: sequential fetch stays in the 2K bank, so 7FFH is
// followed by 000H and 0FFFH by 800H.
constexpr std::uint16_t NextAddress(std::uint16_t pc) {
  return static_cast<std::uint16_t>((pc & 0x800) | ((pc + 1) & 0x7FF));
}

// The register Rr (0-7) of the selected bank.
inline std::uint8_t& Reg(Machine& m, int r) { return m.ram[((m.psw & PswBS) ? 24 : 0) + r]; }

// The full status byte of a UPI part: bits 7-4 from MOV STS,A, F1, F0, IBF, OBF.
inline std::uint8_t Status(const Machine& m) {
  return static_cast<std::uint8_t>(m.stsHigh | (m.f1 << 3) | ((m.psw & PswF0) ? 4 : 0) | (m.ibf << 1) |
                                   m.obf);
}

}  // namespace sim

// Reset, the instruction boundary and the execution of one instruction.
#include "sim/machine.h"

#include <algorithm>

#include "cli/devices.h"

namespace sim {
namespace {

// The tool chain's presets that the simulator runs, in the order of its table.
constexpr bool Runs(const cli::Device& device) { return device.simulated != cli::Simulated::No; }
constexpr std::size_t PartCount = std::ranges::count_if(cli::Devices, Runs);
constexpr std::array<Part, PartCount> Parts = [] {
  std::array<Part, PartCount> parts{};
  std::size_t n = 0;
  for (const cli::Device& d : cli::Devices) {
    const InstructionSet set = d.simulated == cli::Simulated::Upi41 ? InstructionSet::Upi41 : InstructionSet::Mcs48;
    if (Runs(d)) parts[n++] = {d.name, d.romSize, d.ramSize, set};
  }
  return parts;
}();

constexpr std::uint64_t Never = UINT64_MAX;
constexpr int TimerPrescale = 32;  // machine cycles per timer step

// The next sequential address: the increment stays within the 2K bank.

// The RAM byte an @R0/@R1 addresses; beyond the part's RAM it wraps.
std::uint8_t& Indirect(Machine& m, int i) { return m.ram[Reg(m, i) & (m.part->ramSize - 1)]; }

// Stores the return address and PSW bits 4-7 at the stack pointer's pair.
void Push(Machine& m, std::uint16_t address) {
  const int sp = m.psw & PswSP;
  m.ram[8 + 2 * sp] = static_cast<std::uint8_t>(address);
  m.ram[9 + 2 * sp] = static_cast<std::uint8_t>((m.psw & 0xF0) | (address >> 8));
  m.psw = static_cast<std::uint8_t>((m.psw & ~PswSP) | ((sp + 1) & PswSP));
}

// Takes the return address from the stack; RETR also takes PSW bits 4-7.
std::uint16_t Pop(Machine& m, bool withPsw) {
  const int sp = (m.psw - 1) & PswSP;
  const std::uint8_t low = m.ram[8 + 2 * sp], high = m.ram[9 + 2 * sp];
  const std::uint8_t upper = withPsw ? (high & 0xF0) : (m.psw & 0xF0);
  m.psw = static_cast<std::uint8_t>(upper | PswOne | sp);
  return static_cast<std::uint16_t>(((high & 0x0F) << 8) | low);
}

// One step of the timer/counter register; FFH to 00H sets TF and, with
// EN TCNTI, requests the timer interrupt.
void CountOne(Machine& m) {
  if (++m.t != 0) return;
  m.tf = true;
  if (m.timerEnabled) {
    m.timerPending = true;
    m.attention = 0;
  }
}

// Counts `cycles` machine cycles: the cycle count, and the timer when it runs.
void Spend(Machine& m, int cycles) {
  m.cycles += cycles;
  if (m.timer != TimerMode::Timer) return;
  m.prescaler = static_cast<std::uint8_t>(m.prescaler + cycles);
  if (m.prescaler >= TimerPrescale) {
    m.prescaler -= TimerPrescale;
    CountOne(m);
  }
}

void Apply(Machine& m, const Stimulus& s) {
  switch (s.kind) {
    case Stimulus::Kind::T0: m.t0 = s.value != 0; break;
    case Stimulus::Kind::T1: {
      const bool falling = m.t1 && s.value == 0;
      m.t1 = s.value != 0;
      if (falling && m.timer == TimerMode::Counter) CountOne(m);
      break;
    }
    case Stimulus::Kind::Int: m.intLine = s.value != 0; break;
    case Stimulus::Kind::P1: m.p1In = s.value; break;
    case Stimulus::Kind::P2: m.p2In = s.value; break;
    case Stimulus::Kind::Bus: m.busIn = s.value; break;
    case Stimulus::Kind::HostData:
    case Stimulus::Kind::HostCommand:
      m.dbbIn = s.value;
      m.ibf = true;
      m.f1 = s.kind == Stimulus::Kind::HostCommand;
      break;
    case Stimulus::Kind::HostRead: m.obf = false; break;
  }
}

void ApplyDue(Machine& m) {
  while (m.nextStimulus != m.lastStimulus && m.nextStimulus->cycle <= m.cycles) Apply(m, *m.nextStimulus++);
}

// The interrupt at 3: the INT pin held low, or on the UPI parts a full
// input buffer; with EN I.
bool ExternalRequest(const Machine& m) {
  const bool asserted = m.part->set == InstructionSet::Upi41 ? m.ibf : !m.intLine;
  return asserted && m.extEnabled;
}

// The boundary work: stimuli due, then an interrupt if one may be taken.
void Attend(Machine& m) {
  ApplyDue(m);
  if (!m.inService && (ExternalRequest(m) || m.timerPending)) {
    const bool external = ExternalRequest(m);
    if (!external) m.timerPending = false;
    Push(m, m.pc);
    m.pc = external ? 3 : 7;
    m.inService = true;
    Spend(m, 2);
    ApplyDue(m);
  }
  m.attention = m.nextStimulus != m.lastStimulus ? m.nextStimulus->cycle : Never;
}

void Add(Machine& m, std::uint8_t x, int carry) {
  const int sum = m.a + x + carry;
  const bool half = (m.a & 0x0F) + (x & 0x0F) + carry > 0x0F;
  m.psw = static_cast<std::uint8_t>((m.psw & ~(PswC | PswAC)) | (sum > 0xFF ? PswC : 0) | (half ? PswAC : 0));
  m.a = static_cast<std::uint8_t>(sum);
}

// Decimal adjust: six into each digit above 9 or with its carry set;
// a carry out of bit 7 sets C, which is never cleared here.
void DecimalAdjust(Machine& m) {
  if ((m.a & 0x0F) > 9 || (m.psw & PswAC)) {
    if (m.a > 0xF9) m.psw |= PswC;
    m.a = static_cast<std::uint8_t>(m.a + 0x06);
  }
  if ((m.a & 0xF0) > 0x90 || (m.psw & PswC)) {
    m.a = static_cast<std::uint8_t>(m.a + 0x60);
    m.psw |= PswC;
  }
}

void SetCarry(Machine& m, bool c) { m.psw = static_cast<std::uint8_t>(c ? (m.psw | PswC) : (m.psw & ~PswC)); }
int Carry(const Machine& m) { return (m.psw & PswC) ? 1 : 0; }

// A conditional jump: the target replaces the low 8 bits of the address
// of the second byte.
void Branch(Machine& m, std::uint16_t second, std::uint8_t target, bool taken) {
  m.pc = taken ? static_cast<std::uint16_t>((second & 0xF00) | target) : NextAddress(second);
}

// JMP and CALL: bits 10-8 from the opcode, bit 11 from the memory bank flag
// except during interrupt service.
std::uint16_t LongTarget(const Machine& m, std::uint8_t op, std::uint8_t low) {
  const std::uint16_t bank = (m.mb && !m.inService) ? 0x800 : 0;
  return static_cast<std::uint16_t>(bank | ((op & 0xE0) << 3) | low);
}

// Executes the instruction `op` at m.pc, whose row the caller has checked.
// The cycles are counted by the caller.
void Execute(Machine& m, std::uint8_t op) {
  const std::uint16_t second = NextAddress(m.pc);  // the address after the opcode
  const std::uint8_t arg = m.rom[second];   // the second byte of a two-byte instruction
  m.pc = second;
  // Worked out only by the instructions that need them.
  const auto upi = [&m] { return m.part->set == InstructionSet::Upi41; };
  const auto r = [&m, op]() -> std::uint8_t& { return Reg(m, op & 7); };
  const auto pastOperand = [&m, second] { m.pc = NextAddress(second); };
  switch (op) {
    case 0x00: break;                                                                 // NOP
    case 0x02:                                                                        // OUTL BUS,A / OUT DBB,A
      if (upi()) {
        m.dbbOut = m.a;
        m.obf = true;
        m.written |= WroteDbb;
      } else {
        m.bus = m.a;
        m.written |= WroteBus;
      }
      break;
    case 0x03: Add(m, arg, 0); pastOperand(); break;                                  // ADD A,#data
    case 0x13: Add(m, arg, Carry(m)); pastOperand(); break;                           // ADDC A,#data
    case 0x04: case 0x24: case 0x44: case 0x64:
    case 0x84: case 0xA4: case 0xC4: case 0xE4: m.pc = LongTarget(m, op, arg); break; // JMP
    case 0x14: case 0x34: case 0x54: case 0x74:
    case 0x94: case 0xB4: case 0xD4: case 0xF4:                                       // CALL
      Push(m, NextAddress(second));
      m.pc = LongTarget(m, op, arg);
      break;
    case 0x05: m.extEnabled = true; m.attention = 0; break;                           // EN I
    case 0x15: m.extEnabled = false; break;                                           // DIS I
    case 0x25: m.timerEnabled = true; m.attention = 0; break;                         // EN TCNTI
    case 0x35: m.timerEnabled = false; m.timerPending = false; break;                 // DIS TCNTI
    case 0x07: --m.a; break;                                                          // DEC A
    case 0x17: ++m.a; break;                                                          // INC A
    case 0x27: m.a = 0; break;                                                        // CLR A
    case 0x37: m.a = static_cast<std::uint8_t>(~m.a); break;                          // CPL A
    case 0x47: m.a = static_cast<std::uint8_t>((m.a << 4) | (m.a >> 4)); break;       // SWAP A
    case 0x57: DecimalAdjust(m); break;                                               // DA A
    case 0x67: {                                                                      // RRC A
      const int c = Carry(m);
      SetCarry(m, m.a & 1);
      m.a = static_cast<std::uint8_t>((m.a >> 1) | (c << 7));
      break;
    }
    case 0x77: m.a = static_cast<std::uint8_t>((m.a >> 1) | (m.a << 7)); break;       // RR A
    case 0xE7: m.a = static_cast<std::uint8_t>((m.a << 1) | (m.a >> 7)); break;       // RL A
    case 0xF7: {                                                                      // RLC A
      const int c = Carry(m);
      SetCarry(m, m.a & 0x80);
      m.a = static_cast<std::uint8_t>((m.a << 1) | c);
      break;
    }
    case 0x08: m.a = m.busIn; break;                                                  // INS A,BUS
    case 0x09: m.a = m.p1 & m.p1In; break;                                            // IN A,P1
    case 0x0A: m.a = Port2Pins(m); break;                                             // IN A,P2
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: m.a = m.expander[op & 3]; break;      // MOVD A,Pp
    case 0x3C: case 0x3D: case 0x3E: case 0x3F: m.expander[op & 3] = m.a & 0x0F; break; // MOVD Pp,A
    case 0x8C: case 0x8D: case 0x8E: case 0x8F: m.expander[op & 3] |= m.a & 0x0F; break; // ORLD Pp,A
    case 0x9C: case 0x9D: case 0x9E: case 0x9F: m.expander[op & 3] &= m.a & 0x0F; break; // ANLD Pp,A
    case 0x10: case 0x11: ++Indirect(m, op & 1); break;                               // INC @Ri
    case 0x18: case 0x19: case 0x1A: case 0x1B:
    case 0x1C: case 0x1D: case 0x1E: case 0x1F: ++r(); break;                         // INC Rr
    case 0xC8: case 0xC9: case 0xCA: case 0xCB:
    case 0xCC: case 0xCD: case 0xCE: case 0xCF: --r(); break;                         // DEC Rr
    case 0x20: case 0x21: std::swap(m.a, Indirect(m, op & 1)); break;                 // XCH A,@Ri
    case 0x28: case 0x29: case 0x2A: case 0x2B:
    case 0x2C: case 0x2D: case 0x2E: case 0x2F: std::swap(m.a, r()); break;           // XCH A,Rr
    case 0x30: case 0x31: {                                                           // XCHD A,@Ri
      std::uint8_t& cell = Indirect(m, op & 1);
      const std::uint8_t low = cell & 0x0F;
      cell = static_cast<std::uint8_t>((cell & 0xF0) | (m.a & 0x0F));
      m.a = static_cast<std::uint8_t>((m.a & 0xF0) | low);
      break;
    }
    case 0x22: m.a = m.dbbIn; m.ibf = false; break;                                   // IN A,DBB
    case 0x23: m.a = arg; pastOperand(); break;                                       // MOV A,#data
    case 0x39: m.p1 = m.a; m.written |= WroteP1; break;                               // OUTL P1,A
    case 0x3A: m.p2 = m.a; m.written |= WroteP2; break;                               // OUTL P2,A
    case 0x40: case 0x41: m.a |= Indirect(m, op & 1); break;                          // ORL A,@Ri
    case 0x48: case 0x49: case 0x4A: case 0x4B:
    case 0x4C: case 0x4D: case 0x4E: case 0x4F: m.a |= r(); break;                    // ORL A,Rr
    case 0x43: m.a |= arg; pastOperand(); break;                                      // ORL A,#data
    case 0x50: case 0x51: m.a &= Indirect(m, op & 1); break;                          // ANL A,@Ri
    case 0x58: case 0x59: case 0x5A: case 0x5B:
    case 0x5C: case 0x5D: case 0x5E: case 0x5F: m.a &= r(); break;                    // ANL A,Rr
    case 0x53: m.a &= arg; pastOperand(); break;                                      // ANL A,#data
    case 0xD0: case 0xD1: m.a ^= Indirect(m, op & 1); break;                          // XRL A,@Ri
    case 0xD8: case 0xD9: case 0xDA: case 0xDB:
    case 0xDC: case 0xDD: case 0xDE: case 0xDF: m.a ^= r(); break;                    // XRL A,Rr
    case 0xD3: m.a ^= arg; pastOperand(); break;                                      // XRL A,#data
    case 0x60: case 0x61: Add(m, Indirect(m, op & 1), 0); break;                      // ADD A,@Ri
    case 0x68: case 0x69: case 0x6A: case 0x6B:
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: Add(m, r(), 0); break;                // ADD A,Rr
    case 0x70: case 0x71: Add(m, Indirect(m, op & 1), Carry(m)); break;               // ADDC A,@Ri
    case 0x78: case 0x79: case 0x7A: case 0x7B:
    case 0x7C: case 0x7D: case 0x7E: case 0x7F: Add(m, r(), Carry(m)); break;         // ADDC A,Rr
    case 0x42: m.a = m.t; break;                                                      // MOV A,T
    case 0x62: m.t = m.a; break;                                                      // MOV T,A
    case 0x45: m.timer = TimerMode::Counter; break;                                   // STRT CNT
    case 0x55: m.timer = TimerMode::Timer; m.prescaler = 0; break;                    // STRT T
    case 0x65: m.timer = TimerMode::Stopped; break;                                   // STOP TCNT
    case 0x75: break;                                                                 // ENT0 CLK
    case 0x80: case 0x81: m.a = m.xram[Reg(m, op & 1)]; break;                        // MOVX A,@Ri
    case 0x90:                                                                        // MOVX @R0,A / MOV STS,A
      if (upi())
        m.stsHigh = m.a & 0xF0;
      else
        m.xram[Reg(m, 0)] = m.a;
      break;
    case 0x91: m.xram[Reg(m, 1)] = m.a; break;                                        // MOVX @R1,A
    case 0x83: m.pc = Pop(m, false); break;                                           // RET
    case 0x93:                                                                        // RETR
      m.pc = Pop(m, true);
      m.inService = false;
      m.attention = 0;
      break;
    case 0x85: m.psw &= ~PswF0; break;                                                // CLR F0
    case 0x95: m.psw ^= PswF0; break;                                                 // CPL F0
    case 0xA5: m.f1 = false; break;                                                   // CLR F1
    case 0xB5: m.f1 = !m.f1; break;                                                   // CPL F1
    case 0x97: m.psw &= ~PswC; break;                                                 // CLR C
    case 0xA7: m.psw ^= PswC; break;                                                  // CPL C
    case 0x88: m.bus |= arg; m.written |= WroteBus; pastOperand(); break;             // ORL BUS,#data
    case 0x89: m.p1 |= arg; m.written |= WroteP1; pastOperand(); break;               // ORL P1,#data
    case 0x8A: m.p2 |= arg; m.written |= WroteP2; pastOperand(); break;               // ORL P2,#data
    case 0x98: m.bus &= arg; m.written |= WroteBus; pastOperand(); break;             // ANL BUS,#data
    case 0x99: m.p1 &= arg; m.written |= WroteP1; pastOperand(); break;               // ANL P1,#data
    case 0x9A: m.p2 &= arg; m.written |= WroteP2; pastOperand(); break;               // ANL P2,#data
    case 0xA0: case 0xA1: Indirect(m, op & 1) = m.a; break;                           // MOV @Ri,A
    case 0xA8: case 0xA9: case 0xAA: case 0xAB:
    case 0xAC: case 0xAD: case 0xAE: case 0xAF: r() = m.a; break;                     // MOV Rr,A
    case 0xB0: case 0xB1: Indirect(m, op & 1) = arg; pastOperand(); break;            // MOV @Ri,#data
    case 0xB8: case 0xB9: case 0xBA: case 0xBB:
    case 0xBC: case 0xBD: case 0xBE: case 0xBF: r() = arg; pastOperand(); break;      // MOV Rr,#data
    case 0xF0: case 0xF1: m.a = Indirect(m, op & 1); break;                           // MOV A,@Ri
    case 0xF8: case 0xF9: case 0xFA: case 0xFB:
    case 0xFC: case 0xFD: case 0xFE: case 0xFF: m.a = r(); break;                     // MOV A,Rr
    case 0xA3: m.a = m.rom[(second & 0xF00) | m.a]; break;                            // MOVP A,@A
    case 0xE3: m.a = m.rom[0x300 | m.a]; break;                                       // MOVP3 A,@A
    case 0xB3: m.pc = static_cast<std::uint16_t>((second & 0xF00) | m.rom[(second & 0xF00) | m.a]); break; // JMPP @A
    case 0xC5: m.psw &= ~PswBS; break;                                                // SEL RB0
    case 0xD5: m.psw |= PswBS; break;                                                 // SEL RB1
    case 0xC7: m.a = m.psw; break;                                                    // MOV A,PSW
    case 0xD7: m.psw = m.a | PswOne; break;                                           // MOV PSW,A
    case 0xE5: if (upi()) m.dmaEnabled = true; else m.mb = false; break;              // SEL MB0 / EN DMA
    case 0xF5: if (upi()) m.flagsEnabled = true; else m.mb = true; break;             // SEL MB1 / EN FLAGS
    // Conditional jumps
    case 0x12: case 0x32: case 0x52: case 0x72:
    case 0x92: case 0xB2: case 0xD2: case 0xF2: Branch(m, second, arg, (m.a >> (op >> 5)) & 1); break; // JBb
    case 0x16: Branch(m, second, arg, m.tf); m.tf = false; break;                     // JTF
    case 0x26: Branch(m, second, arg, !m.t0); break;                                  // JNT0
    case 0x36: Branch(m, second, arg, m.t0); break;                                   // JT0
    case 0x46: Branch(m, second, arg, !m.t1); break;                                  // JNT1
    case 0x56: Branch(m, second, arg, m.t1); break;                                   // JT1
    case 0x76: Branch(m, second, arg, m.f1); break;                                   // JF1
    case 0x86: Branch(m, second, arg, upi() ? m.obf : !m.intLine); break;             // JNI / JOBF
    case 0x96: Branch(m, second, arg, m.a != 0); break;                               // JNZ
    case 0xB6: Branch(m, second, arg, m.psw & PswF0); break;                          // JF0
    case 0xC6: Branch(m, second, arg, m.a == 0); break;                               // JZ
    case 0xD6: Branch(m, second, arg, !m.ibf); break;                                 // JNIBF
    case 0xE6: Branch(m, second, arg, !Carry(m)); break;                              // JNC
    case 0xF6: Branch(m, second, arg, Carry(m)); break;                               // JC
    case 0xE8: case 0xE9: case 0xEA: case 0xEB:
    case 0xEC: case 0xED: case 0xEE: case 0xEF: Branch(m, second, arg, --r() != 0); break; // DJNZ Rr
    default: break;  // no instruction: the caller has stopped before
  }
}

// A UPI part's pc at its last ROM byte or beyond: the opcode, or the second
// byte of a two-byte instruction, would come from beyond the ROM.
bool FetchesBeyondRom(const Machine& m) {
  if (m.pc >= m.part->romSize) return true;
  return m.table[m.rom[m.pc]].bytes == 2;
}

// Inlined into Run, whose loop it is.
[[gnu::always_inline]] inline StepStatus StepOnce(Machine& m) {
  if (m.cycles >= m.attention) Attend(m);
  if (m.pc >= m.fetchLimit && FetchesBeyondRom(m)) [[unlikely]]
    return StepStatus::BeyondRom;
  const std::uint8_t op = m.rom[m.pc];
  const OpcodeRow& row = m.table[op];
  if (row.pattern == nullptr) [[unlikely]]
    return StepStatus::UnknownOpcode;
  Execute(m, op);
  Spend(m, row.cycles);
  return StepStatus::Ok;
}

// The checks of StopsHere, inlined into Run.
[[gnu::always_inline]] inline bool Stops(Machine& m, const RunLimits& limits, std::uint64_t steps, RunEnd& end) {
  if (m.cycles >= limits.cycles || steps >= limits.steps) [[unlikely]] {
    ApplyDue(m);
    m.attention = 0;
    end = m.pc == limits.until ? RunEnd::Until : m.cycles >= limits.cycles ? RunEnd::Cycles : RunEnd::Steps;
    return true;
  }
  if (m.cycles >= m.attention) {
    Attend(m);
    // An interrupt call just taken may have reached the cycle limit; a call
    // to the --until address has reached that first.
    if (m.cycles >= limits.cycles && m.pc != limits.until) {
      end = RunEnd::Cycles;
      return true;
    }
  }
  if (m.pc == limits.until) [[unlikely]] {
    end = RunEnd::Until;
    return true;
  }
  return false;
}

}  // namespace

const Part* FindPart(std::string_view name) {
  const cli::Device* device = cli::FindDevice(name);
  if (device == nullptr) return nullptr;
  const auto found = std::ranges::find(Parts, device->name, &Part::name);
  return found == Parts.end() ? nullptr : &*found;
}

void Reset(Machine& m, const Part& part) {
  Machine fresh;
  fresh.rom = m.rom;
  fresh.part = &part;
  fresh.table = OpcodeTable(part.set);
  fresh.fetchLimit = part.set == InstructionSet::Upi41 ? static_cast<std::uint16_t>(part.romSize - 1) : 4096;
  m = fresh;
}

void Schedule(Machine& m, const Stimulus* first, const Stimulus* last) {
  m.nextStimulus = first;
  m.lastStimulus = last;
  m.attention = 0;
}

void Boundary(Machine& m) {
  if (m.cycles >= m.attention) Attend(m);
}

StepStatus Step(Machine& m) { return StepOnce(m); }

bool StopsHere(Machine& m, const RunLimits& limits, std::uint64_t steps, RunEnd& end) {
  return Stops(m, limits, steps, end);
}

namespace {

// True when a watched byte has changed; then every seen value is taken anew.
bool Changed(const RunChecks& checks) {
  bool changed = false;
  for (std::size_t i = 0; i < checks.bytes.size(); ++i) {
    if (*checks.bytes[i] == checks.seen[i]) continue;
    checks.seen[i] = *checks.bytes[i];
    changed = true;
  }
  return changed;
}

// The loop of Run, and with `Checked` that of RunChecked.
template <bool Checked>
[[gnu::always_inline]] inline RunResult Loop(Machine& m, const RunLimits& limits, const RunChecks* checks) {
  for (std::uint64_t steps = 0;; ++steps) {
    if constexpr (Checked)
      if (*checks->stop) return {RunEnd::Interrupted, steps};
    if (RunEnd end; Stops(m, limits, steps, end)) return {end, steps};
    if constexpr (Checked)
      if (checks->breakAt[m.pc]) return {RunEnd::Breakpoint, steps};
    [[maybe_unused]] const std::uint16_t address = m.pc;
    switch (StepOnce(m)) {
      case StepStatus::Ok: break;
      case StepStatus::UnknownOpcode: return {RunEnd::UnknownOpcode, steps};
      case StepStatus::BeyondRom: return {RunEnd::BeyondRom, steps};
    }
    if constexpr (Checked)
      if (!checks->bytes.empty() && Changed(*checks)) return {RunEnd::Watch, steps + 1, address};
  }
}

}  // namespace

RunResult Run(Machine& m, const RunLimits& limits) { return Loop<false>(m, limits, nullptr); }

RunResult RunChecked(Machine& m, const RunLimits& limits, const RunChecks& checks) {
  return Loop<true>(m, limits, &checks);
}

}  // namespace sim

// The dump, the trace line and the named values of --expect.
#include "sim/report.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "cli/hex.h"
#include "sim/disasm.h"

namespace sim {
namespace {

using cli::Hex;
using Kind = Quantity::Kind;

// The plain names, in the order of the dump (the registers of both banks
// follow PSW, RAM and external RAM are rows after the values).
struct NamedQuantity {
  std::string_view name;
  Kind kind;
  // Handed on unchanged as Quantity::index; in this table it only tells the expander ports apart,
  // 0 for P4 up to 3 for P7.
  int index;
  // The width Dump and ShowValue print with; CYCLES has 0 because both write it in decimal
  // instead.
  int digits;
  // FindQuantity and Dump pass over such a row unless the part is a UPI one, and MissingOnPart
  // uses it to explain why.
  bool upiOnly;
};
//  name      kind            index digits upiOnly
constexpr NamedQuantity Names[] = {
    {"PC",     Kind::Pc,       0, 3, false},
    {"A",      Kind::A,        0, 2, false},
    {"PSW",    Kind::Psw,      0, 2, false},
    {"SP",     Kind::Sp,       0, 1, false},
    {"C",      Kind::C,        0, 1, false},
    {"AC",     Kind::Ac,       0, 1, false},
    {"F0",     Kind::F0,       0, 1, false},
    {"F1",     Kind::F1,       0, 1, false},
    {"BS",     Kind::Bs,       0, 1, false},
    {"MB",     Kind::Mb,       0, 1, false},
    {"TF",     Kind::Tf,       0, 1, false},
    {"T",      Kind::T,        0, 2, false},
    {"P1",     Kind::P1,       0, 2, false},
    {"P2",     Kind::P2,       0, 2, false},
    {"BUS",    Kind::Bus,      0, 2, false},
    {"P4",     Kind::Expander, 0, 1, false},
    {"P5",     Kind::Expander, 1, 1, false},
    {"P6",     Kind::Expander, 2, 1, false},
    {"P7",     Kind::Expander, 3, 1, false},
    {"DBBIN",  Kind::DbbIn,    0, 2, true},
    {"DBBOUT", Kind::DbbOut,   0, 2, true},
    {"STS",    Kind::Sts,      0, 2, true},
    {"IBF",    Kind::Ibf,      0, 1, true},
    {"OBF",    Kind::Obf,      0, 1, true},
    {"CYCLES", Kind::Cycles,   0, 0, false},
};
// Dump compares its row index with this, so a row added or removed ahead of PSW has to move it
// too.
constexpr int BankRegistersAfter = 2;  // RB0.R0..RB1.R7 come after Names[2], PSW

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char may
// hold.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Decides which names, dump rows and XRAM access a part gets throughout this file.
bool IsUpi(const Part& part) { return part.set == InstructionSet::Upi41; }

// "RAM[20H]" -> 0x20, "RAM[BUF]" -> BUF's value from `symbols`. The prefix
// is `name` upper-cased; what is between the brackets is read from `given`,
// as written, for symbol names keep their case.
std::optional<std::uint64_t> SubscriptValue(std::string_view given, std::string_view name, std::string_view prefix,
                                            const Symbols* symbols) {
  // The 3 stands for two brackets and at least one character between them, so "RAM[]" (5
  // characters, 6 needed) is turned away before any slicing.
  if (name.size() < prefix.size() + 3 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '[' ||
      name.back() != ']')
    return std::nullopt;
  // Upper keeps the length, so positions checked in `name` hold in `given` too: "RAM[20H]" has 8
  // characters, and 8 - 3 - 2 = 3 of them from position 4 give "20H".
  const std::string_view inside = given.substr(prefix.size() + 1, given.size() - prefix.size() - 2);
  auto value = ParseNumber(inside);
  // Symbols come second, so a name that also reads as a number is taken as the number.
  if (!value && symbols) value = symbols->ValueOf(inside);
  return value;
}

// The address of a subscript when it is below `size`.
std::optional<int> Subscript(std::string_view given, std::string_view name, std::string_view prefix, unsigned size,
                             const Symbols* symbols) {
  const auto value = SubscriptValue(given, name, prefix, symbols);
  // Compared while still 64 bits wide, so that a huge address cannot wrap to a small one in the
  // narrowing below.
  if (!value || *value >= size) return std::nullopt;
  return static_cast<int>(*value);
}

// "RAM[40H] is out of range for the 8048 (RAM[0..3FH])" for an address at
// or beyond `size`; "" otherwise.
std::string OutOfRange(std::string_view given, std::string_view name, std::string_view prefix, unsigned size,
                       const Part& part, const Symbols* symbols) {
  const auto value = SubscriptValue(given, name, prefix, symbols);
  // Text that is no subscript, or whose address cannot be resolved, also gives "", which lets
  // MissingOnPart go on to its other explanations.
  if (!value || *value < size) return "";
  return std::string(given) + " is out of range for the " + std::string(part.name) + " (" + std::string(prefix) +
         "[0.." + cli::HexNumber(size - 1, 2) + "])";
}

}  // namespace

// Tries the fixed names first, then R0-R7, the banked registers and last the subscripts. The
// bounds checked here are what let ValueOf and SetValue index their arrays without checks of their
// own.
std::optional<Quantity> FindQuantity(std::string_view given, const Part& part, const Symbols* symbols) {
  const std::string name = Upper(given);
  if (IsUpi(part) && name == "BUS") return std::nullopt;  // the dump still shows its latch
  for (const NamedQuantity& n : Names)
    if (n.name == name && (!n.upiOnly || IsUpi(part))) return Quantity{n.kind, n.index, n.digits};
  if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '7') return Quantity{Kind::Reg, name[1] - '0', 2};
  // RB1.R7 becomes 1 * 8 + 7 = 15, the same numbering Dump uses for its sixteen register lines.
  if (name.size() == 6 && name.substr(0, 2) == "RB" && (name[2] == '0' || name[2] == '1') && name.substr(3, 2) == ".R" &&
      name[5] >= '0' && name[5] <= '7')
    return Quantity{Kind::BankReg, (name[2] - '0') * 8 + (name[5] - '0'), 2};
  if (const auto address = Subscript(given, name, "RAM", part.ramSize, symbols)) return Quantity{Kind::Ram, *address, 2};
  if (!IsUpi(part))
    if (const auto address = Subscript(given, name, "XRAM", 256, symbols)) return Quantity{Kind::Xram, *address, 2};
  return std::nullopt;
}

// Meant for a name that FindQuantity has turned down. It does not look the name up itself, so ""
// does not distinguish a valid name from an unknown one.
std::string MissingOnPart(std::string_view given, const Part& part, const Symbols* symbols) {
  const std::string name = Upper(given);
  const std::string chip = "the " + std::string(part.name) + " has no ";
  if (auto problem = OutOfRange(given, name, "RAM", part.ramSize, part, symbols); !problem.empty()) return problem;
  if (IsUpi(part) && name == "BUS") return chip + "BUS port";
  // The prefix is enough here: a UPI part lacks external RAM whatever the address, so the
  // subscript need not resolve.
  if (IsUpi(part)) return name.rfind("XRAM[", 0) == 0 ? chip + "external RAM" : "";
  if (auto problem = OutOfRange(given, name, "XRAM", 256, part, symbols); !problem.empty()) return problem;
  for (const NamedQuantity& n : Names)
    if (n.upiOnly && n.name == name) return chip + name + " register";
  return "";
}

// Flags come out as 0 or 1, so that they compare directly with a number the user gave.
std::uint64_t ValueOf(const Machine& m, const Quantity& q) {
  switch (q.kind) {
    case Kind::Pc: return m.pc;
    case Kind::A: return m.a;
    case Kind::Psw: return m.psw;
    // The bank is looked up at each read: R3 is RAM byte 3 or 27 depending on PswBS at that
    // moment, and the same Quantity may name another byte after a bank switch.
    case Kind::Reg: return m.ram[((m.psw & PswBS) ? 24 : 0) + q.index];
    // Bank 1 starts at RAM address 24 but its indexes start at 8, hence 24 - 8: index 15 (RB1.R7)
    // reads byte 16 + 15 = 31.
    case Kind::BankReg: return m.ram[(q.index >= 8 ? 24 - 8 : 0) + q.index];
    case Kind::Sp: return m.psw & PswSP;
    case Kind::C: return (m.psw & PswC) != 0;
    case Kind::Ac: return (m.psw & PswAC) != 0;
    case Kind::F0: return (m.psw & PswF0) != 0;
    case Kind::F1: return m.f1;
    case Kind::Bs: return (m.psw & PswBS) != 0;
    case Kind::Mb: return m.mb;
    case Kind::Tf: return m.tf;
    case Kind::T: return m.t;
    case Kind::P1: return m.p1;
    case Kind::P2: return m.p2;
    case Kind::Bus: return m.bus;
    case Kind::Expander: return m.expander[q.index];
    case Kind::DbbIn: return m.dbbIn;
    case Kind::DbbOut: return m.dbbOut;
    case Kind::Sts: return Status(m);
    case Kind::Ibf: return m.ibf;
    case Kind::Obf: return m.obf;
    case Kind::Cycles: return m.cycles;
    case Kind::Ram: return m.ram[q.index];
    case Kind::Xram: return m.xram[q.index];
  }
  // The switch handles each enumerator, so only a value outside the enumeration gets here.
  return 0;
}

// Does no range check; the caller must keep `value` within the quantity's range, since wider
// values are cut to the field, and for SP the bits are merged into PSW unmasked.
bool SetValue(Machine& m, const Quantity& q, std::uint64_t value) {
  const auto byte = static_cast<std::uint8_t>(value);
  // Sets or clears the given PSW bits and leaves the others as they are.
  const auto psw = [&m](std::uint8_t bits, bool on) {
    m.psw = static_cast<std::uint8_t>(on ? m.psw | bits : m.psw & ~bits);
  };
  switch (q.kind) {
    case Kind::Pc: m.pc = static_cast<std::uint16_t>(value); break;
    case Kind::A: m.a = byte; break;
    // PswOne is forced on whatever the user gives, so a PSW set to 0 reads back as PswOne.
    case Kind::Psw: m.psw = byte | PswOne; break;
    case Kind::Reg: Reg(m, q.index) = byte; break;
    case Kind::BankReg: m.ram[(q.index >= 8 ? 24 - 8 : 0) + q.index] = byte; break;
    case Kind::Sp: m.psw = static_cast<std::uint8_t>((m.psw & ~PswSP) | byte); break;
    case Kind::C: psw(PswC, value != 0); break;
    case Kind::Ac: psw(PswAC, value != 0); break;
    case Kind::F0: psw(PswF0, value != 0); break;
    case Kind::F1: m.f1 = value != 0; break;
    case Kind::Bs: psw(PswBS, value != 0); break;
    case Kind::Mb: m.mb = value != 0; break;
    case Kind::Tf: m.tf = value != 0; break;
    case Kind::T: m.t = byte; break;
    case Kind::P1: m.p1 = byte; break;
    case Kind::P2: m.p2 = byte; break;
    case Kind::Bus: m.bus = byte; break;
    case Kind::Expander: m.expander[q.index] = byte; break;
    case Kind::DbbIn: m.dbbIn = byte; break;
    case Kind::DbbOut: m.dbbOut = byte; break;
    // F0 lives in PSW, so setting STS changes PSW as well. For A5H the high half becomes A0H, and
    // the low half 0101 clears F1 and IBF and sets F0 and OBF.
    case Kind::Sts:  // the bits Status() puts together
      m.stsHigh = byte & 0xF0;
      m.f1 = byte & 8;
      psw(PswF0, byte & 4);
      m.ibf = byte & 2;
      m.obf = byte & 1;
      break;
    case Kind::Ibf: m.ibf = value != 0; break;
    case Kind::Obf: m.obf = value != 0; break;
    // Returns at once, so a refused change leaves the machine untouched, `attention` included.
    case Kind::Cycles: return false;
    case Kind::Ram: m.ram[q.index] = byte; break;
    case Kind::Xram: m.xram[q.index] = byte; break;
  }
  m.attention = 0;  // the next boundary looks again at the interrupt requests
  return true;
}

std::string ShowValue(const Quantity& q, std::uint64_t value) {
  if (q.kind == Kind::Cycles) return std::to_string(value);
  return cli::HexNumber(value, q.digits);
}

std::string Dump(const Machine& m, std::uint64_t clock) {
  std::string out;
  auto line = [&out](std::string_view name, const std::string& value) {
    out.append(name).append("=").append(value).append("\n");
  };
  for (int i = 0; i < static_cast<int>(std::size(Names)); ++i) {
    const NamedQuantity& n = Names[i];
    if (n.upiOnly && !IsUpi(*m.part)) continue;
    const Quantity q{n.kind, n.index, n.digits};
    // The cycle count cannot go through Hex like the rest, as its table row has no digit count to
    // give.
    line(n.name, n.kind == Kind::Cycles ? std::to_string(m.cycles) : Hex(ValueOf(m, q), n.digits));
    if (i == BankRegistersAfter)
      for (int r = 0; r < 16; ++r)
        line("RB" + std::to_string(r / 8) + ".R" + std::to_string(r % 8), Hex(ValueOf(m, {Kind::BankReg, r, 2}), 2));
  }
  // Large enough for the extreme: a full 64-bit count at 1 Hz makes 21 digits, a point and 6
  // decimals, 28 characters.
  char time[40];
  // A machine cycle is 15 clock periods: 400000 cycles at 6000000 Hz give 1.000000 seconds.
  std::snprintf(time, sizeof time, "%.6f", static_cast<double>(m.cycles) * 15.0 / static_cast<double>(clock));
  line("TIME", time);
  auto rows = [&out](std::string_view name, const std::uint8_t* bytes, int size) {
    // Each row prints 16 bytes, so `size` must be a multiple of 16 or the last row would run past
    // it.
    for (int row = 0; row < size; row += 16) {
      out.append(name).append(" ").append(Hex(row, 2)).append(":");
      for (int i = 0; i < 16; ++i) out.append(" ").append(Hex(bytes[row + i], 2));
      out.append("\n");
    }
  };
  rows("RAM", m.ram.data(), m.part->ramSize);
  if (!IsUpi(*m.part)) rows("XRAM", m.xram.data(), 256);
  return out;
}

std::string TraceLine(const Machine& m, std::uint64_t start, std::uint16_t address, std::uint8_t opcode,
                      std::uint8_t second, const Symbols* names) {
  const OpcodeRow& row = Opcode(m.part->set, opcode);
  // The second byte is shown only if the opcode is defined and takes two bytes; otherwise `second`
  // is not part of the instruction.
  const std::string bytes = row.pattern && row.bytes == 2 ? Hex(opcode, 2) + " " + Hex(second, 2) : Hex(opcode, 2);
  const std::string text = Disassemble(m.part->set, address, opcode, second, names);
  // Taken from the PSW after the instruction, so the line for a SEL RB1 already lists the
  // registers of bank 1.
  const std::uint8_t* bank = m.ram.data() + ((m.psw & PswBS) ? 24 : 0);
  char line[200];
  // The 5 columns for the bytes fit a two-byte instruction such as "23 FF", which keeps the later
  // columns aligned.
  int n = std::snprintf(line, sizeof line, "%8" PRIu64 " %03X %-5s  %-18s A=%02X PSW=%02X C=%d F0=%d F1=%d", start,
                        address, bytes.c_str(), text.c_str(), m.a, m.psw, (m.psw & PswC) != 0, (m.psw & PswF0) != 0,
                        m.f1 ? 1 : 0);
  // `n` is the length snprintf reports, so the formatted text must stay below the size of `line`.
  std::string out(line, n);
  for (int r = 0; r < 8; ++r) out += " R" + std::to_string(r) + "=" + Hex(bank[r], 2);
  out += '\n';
  // Goes by the bits in m.written rather than by comparing values; the latch itself is read after
  // the instruction.
  auto wrote = [&out](std::uint8_t bit, std::uint8_t written, std::string_view name, std::uint8_t value) {
    if (written & bit) out.append("        ").append(name).append("=").append(Hex(value, 2)).append("\n");
  };
  wrote(WroteP1, m.written, "P1", m.p1);
  wrote(WroteP2, m.written, "P2", m.p2);
  wrote(WroteBus, m.written, "BUS", m.bus);
  wrote(WroteDbb, m.written, "DBB", m.dbbOut);
  return out;
}

}  // namespace sim

/*
 * Gives the parts of a simulated machine names, so that tests can set them and compare them as
 * text such as "A=5C R0=30". StartingState puts a machine into a known state, and Snapshot turns a
 * machine into a State, a map from names to values. The same change text can be applied to a
 * machine or to a State, so an expected result is an earlier snapshot plus the changes, which
 * Compare then holds against a later snapshot. Both forms of Apply read their text through
 * ForEachChange, which passes each name through Key, so that a register and its RAM byte are one
 * entry.
 */
#include "tests/unit/sim/machine_state.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace simtest {
namespace {

// At least two digits in upper case; a wider value such as 2F0 prints in full. The memory keys of
// a State are made with it, so a change to a State has to spell them the same way: RAM[0A], not
// RAM[a].
std::string Hex2(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", n);
  return text;
}

// A field of the machine that tests name, read and set.
struct Field {
  // The key in a State and in change texts. One row in the table below is enough for Snapshot and
  // both forms of Apply to know a field.
  const char* name;
  unsigned (*get)(const sim::Machine&);
  // The assignment converts to the field's own type, so a value that does not fit reads back
  // changed.
  void (*set)(sim::Machine&, unsigned);
};

// name, read, write
const Field kFields[] = {
    {"PC", [](const sim::Machine& m) -> unsigned { return m.pc; }, [](sim::Machine& m, unsigned v) { m.pc = v; }},
    {"A", [](const sim::Machine& m) -> unsigned { return m.a; }, [](sim::Machine& m, unsigned v) { m.a = v; }},
    {"PSW", [](const sim::Machine& m) -> unsigned { return m.psw; }, [](sim::Machine& m, unsigned v) { m.psw = v; }},
    {"F1", [](const sim::Machine& m) -> unsigned { return m.f1; }, [](sim::Machine& m, unsigned v) { m.f1 = v; }},
    {"MB", [](const sim::Machine& m) -> unsigned { return m.mb; }, [](sim::Machine& m, unsigned v) { m.mb = v; }},
    {"T", [](const sim::Machine& m) -> unsigned { return m.t; }, [](sim::Machine& m, unsigned v) { m.t = v; }},
    {"PRE", [](const sim::Machine& m) -> unsigned { return m.prescaler; },
     [](sim::Machine& m, unsigned v) { m.prescaler = v; }},
    {"TF", [](const sim::Machine& m) -> unsigned { return m.tf; }, [](sim::Machine& m, unsigned v) { m.tf = v; }},
    {"TMODE", [](const sim::Machine& m) -> unsigned { return static_cast<unsigned>(m.timer); },
     [](sim::Machine& m, unsigned v) { m.timer = static_cast<sim::TimerMode>(v); }},
    {"IE", [](const sim::Machine& m) -> unsigned { return m.extEnabled; },
     [](sim::Machine& m, unsigned v) { m.extEnabled = v; }},
    {"TE", [](const sim::Machine& m) -> unsigned { return m.timerEnabled; },
     [](sim::Machine& m, unsigned v) { m.timerEnabled = v; }},
    {"TPEND", [](const sim::Machine& m) -> unsigned { return m.timerPending; },
     [](sim::Machine& m, unsigned v) { m.timerPending = v; }},
    {"INSVC", [](const sim::Machine& m) -> unsigned { return m.inService; },
     [](sim::Machine& m, unsigned v) { m.inService = v; }},
    {"P1", [](const sim::Machine& m) -> unsigned { return m.p1; }, [](sim::Machine& m, unsigned v) { m.p1 = v; }},
    {"P2", [](const sim::Machine& m) -> unsigned { return m.p2; }, [](sim::Machine& m, unsigned v) { m.p2 = v; }},
    {"BUS", [](const sim::Machine& m) -> unsigned { return m.bus; }, [](sim::Machine& m, unsigned v) { m.bus = v; }},
    {"P1IN", [](const sim::Machine& m) -> unsigned { return m.p1In; }, [](sim::Machine& m, unsigned v) { m.p1In = v; }},
    {"P2IN", [](const sim::Machine& m) -> unsigned { return m.p2In; }, [](sim::Machine& m, unsigned v) { m.p2In = v; }},
    {"BUSIN", [](const sim::Machine& m) -> unsigned { return m.busIn; },
     [](sim::Machine& m, unsigned v) { m.busIn = v; }},
    {"T0", [](const sim::Machine& m) -> unsigned { return m.t0; }, [](sim::Machine& m, unsigned v) { m.t0 = v; }},
    {"T1", [](const sim::Machine& m) -> unsigned { return m.t1; }, [](sim::Machine& m, unsigned v) { m.t1 = v; }},
    {"INT", [](const sim::Machine& m) -> unsigned { return m.intLine; },
     [](sim::Machine& m, unsigned v) { m.intLine = v; }},
    {"P4", [](const sim::Machine& m) -> unsigned { return m.expander[0]; },
     [](sim::Machine& m, unsigned v) { m.expander[0] = v; }},
    {"P5", [](const sim::Machine& m) -> unsigned { return m.expander[1]; },
     [](sim::Machine& m, unsigned v) { m.expander[1] = v; }},
    {"P6", [](const sim::Machine& m) -> unsigned { return m.expander[2]; },
     [](sim::Machine& m, unsigned v) { m.expander[2] = v; }},
    {"P7", [](const sim::Machine& m) -> unsigned { return m.expander[3]; },
     [](sim::Machine& m, unsigned v) { m.expander[3] = v; }},
    {"DBBIN", [](const sim::Machine& m) -> unsigned { return m.dbbIn; },
     [](sim::Machine& m, unsigned v) { m.dbbIn = v; }},
    {"DBBOUT", [](const sim::Machine& m) -> unsigned { return m.dbbOut; },
     [](sim::Machine& m, unsigned v) { m.dbbOut = v; }},
    {"STS", [](const sim::Machine& m) -> unsigned { return m.stsHigh; },
     [](sim::Machine& m, unsigned v) { m.stsHigh = v; }},
    {"IBF", [](const sim::Machine& m) -> unsigned { return m.ibf; }, [](sim::Machine& m, unsigned v) { m.ibf = v; }},
    {"OBF", [](const sim::Machine& m) -> unsigned { return m.obf; }, [](sim::Machine& m, unsigned v) { m.obf = v; }},
    {"FLAGS", [](const sim::Machine& m) -> unsigned { return m.flagsEnabled; },
     [](sim::Machine& m, unsigned v) { m.flagsEnabled = v; }},
    {"DMA", [](const sim::Machine& m) -> unsigned { return m.dmaEnabled; },
     [](sim::Machine& m, unsigned v) { m.dmaEnabled = v; }},
};

// The index in a "RAM[xx]" or "XRAM[xx]" key, or -1.
int MemoryIndex(const std::string& key, const std::string& prefix) {
  // The prefix must stand at the very start, so "RAM[" does not match inside "XRAM[30]". Once it
  // has matched, the key is not empty and back() is valid.
  if (key.rfind(prefix, 0) != 0 || key.back() != ']') return -1;
  // Takes the hex digits between the brackets: RAM[3F] gives 63. If there are none, std::stoi
  // throws std::invalid_argument.
  return std::stoi(key.substr(prefix.size(), key.size() - prefix.size() - 1), nullptr, 16);
}

// Calls `take(name, value)` for each NAME=HEX of `changes`.
template <typename Take>
void ForEachChange(const std::string& changes, Take take) {
  std::istringstream words(changes);
  std::string word;
  while (words >> word) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) throw std::invalid_argument("no '=' in " + word);
    // Names are translated here, so the callers see RAM[03] and not R3. Values are hex without a
    // prefix: PC=2F0 sets 752.
    take(Key(word.substr(0, equals)), static_cast<unsigned>(std::stoul(word.substr(equals + 1), nullptr, 16)));
  }
}

}  // namespace

// RAM is taken only up to the size of the machine's part, so m.part has to be set. ROM and the
// cycle count are not in the State; a test that cares about them has to check them itself.
State Snapshot(const sim::Machine& m) {
  State state;
  for (const Field& field : kFields) state[field.name] = field.get(m);
  for (unsigned i = 0; i < m.part->ramSize; ++i) state["RAM[" + Hex2(i) + "]"] = m.ram[i];
  for (unsigned i = 0; i < m.xram.size(); ++i) state["XRAM[" + Hex2(i) + "]"] = m.xram[i];
  return state;
}

// R0 to R7 stand for RAM 00 to 07 whatever bank PSW selects, and RB1.R0 to RB1.R7 for the eight
// bytes from 24 on: RB1.R5 is 24 + 5 = 29, RAM[1D]. Other names pass through unchanged.
std::string Key(const std::string& name) {
  if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '7')
    return "RAM[" + Hex2(name[1] - '0') + "]";
  if (name.size() == 6 && name.rfind("RB1.R", 0) == 0) return "RAM[" + Hex2(24 + name[5] - '0') + "]";
  return name;
}

// Changes take effect one by one from left to right, so those before an unknown name stay made
// when it throws.
void Apply(sim::Machine& m, const std::string& changes) {
  ForEachChange(changes, [&m](const std::string& key, unsigned value) {
    if (const int i = MemoryIndex(key, "RAM["); i >= 0) {
      m.ram[i] = value;
      return;
    }
    if (const int i = MemoryIndex(key, "XRAM["); i >= 0) {
      m.xram[i] = value;
      return;
    }
    // A match returns from the lambda; the throw is reached only when no row has the name.
    for (const Field& field : kFields)
      if (key == field.name) return field.set(m, value);
    throw std::invalid_argument("unknown field " + key);
  });
}

void Apply(State& state, const std::string& changes) {
  ForEachChange(changes, [&state](const std::string& key, unsigned value) {
    // Without this check the assignment would add a misspelled name as a new entry. It also
    // refuses a RAM address that the snapshot's part does not have. The value is stored as given,
    // without the conversion a machine's field makes, so it should fit that field.
    if (!state.contains(key)) throw std::invalid_argument("unknown field " + key);
    state[key] = value;
  });
}

// One line for each difference, such as "A: expected 5C, got 5D", and an empty string when all
// expected values agree. A key that got lacks makes at() throw std::out_of_range; one that only
// got has is not reported.
std::string Compare(const State& expected, const State& got) {
  std::string differences;
  for (const auto& [key, value] : expected) {
    const unsigned actual = got.at(key);
    if (actual != value) differences += key + ": expected " + Hex2(value) + ", got " + Hex2(actual) + "\n";
  }
  return differences;
}

// The values go on top of the reset machine, so Reset comes first. R0 and R1 hold 30 and 3F, and
// the internal and external bytes at these addresses all differ, so an indirect access through the
// wrong register or to the wrong memory shows. The low three bits of PSW, the stack pointer, are
// 2, so a return takes its address from RAM 0A and 0B, which are set too. A change to a value here
// shifts what the tests built on this state start from.
void StartingState(sim::Machine& m, const sim::Part& part) {
  sim::Reset(m, part);
  for (unsigned address = 0; address < m.rom.size(); ++address) m.rom[address] = RomFill(address);
  Apply(m,
        "PC=2F0 A=5C PSW=8A R0=30 R1=3F R2=A4 R3=15 R4=86 R5=E7 R6=78 R7=01 "
        "RB1.R0=11 RB1.R1=22 RB1.R2=33 RB1.R3=44 RB1.R4=55 RB1.R5=66 RB1.R6=77 RB1.R7=88 "
        "RAM[0A]=47 RAM[0B]=63 RAM[30]=4D RAM[3F]=B2 XRAM[30]=6E XRAM[3F]=91 T=40 "
        "P1=3C P2=A5 BUS=5A P1IN=F5 P2IN=6F BUSIN=C3 T0=1 T1=0 INT=1 P4=5 P5=A P6=3 P7=C");
}

}  // namespace simtest

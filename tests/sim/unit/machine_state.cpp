/*
 * Translates between a simulated machine and named values, in both directions. Snapshot and the
 * Apply for a machine share the tables of byte and flag fields, so a row added there is both read
 * and written. Names in a change list pass through Key, which turns register names into the RAM
 * keys that Snapshot builds. A test typically sets up a machine with StartingState, takes a
 * Snapshot, applies the expected changes to that copy, steps the machine and compares the copy
 * with a second Snapshot.
 */
#include "tests/sim/unit/machine_state.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace simtest {
namespace {

// Two digits are the minimum, not the limit: 5 gives 05, while a PC of 2F0H gives 2F0.
std::string Hex2(unsigned n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", n);
  return text;
}

// The byte and flag fields by name.
struct ByteField {
  const char* name;
  std::uint8_t sim::Machine::*field;
};
struct FlagField {
  const char* name;
  bool sim::Machine::*field;
};

// clang-format off
// name       field
constexpr ByteField kBytes[] = {
    {"A",      &sim::Machine::a},
    {"PSW",    &sim::Machine::psw},
    {"T",      &sim::Machine::t},
    {"PRE",    &sim::Machine::prescaler},
    {"P1",     &sim::Machine::p1},
    {"P2",     &sim::Machine::p2},
    {"BUS",    &sim::Machine::bus},
    {"P1IN",   &sim::Machine::p1In},
    {"P2IN",   &sim::Machine::p2In},
    {"BUSIN",  &sim::Machine::busIn},
    {"DBBIN",  &sim::Machine::dbbIn},
    {"DBBOUT", &sim::Machine::dbbOut},
    {"STS",    &sim::Machine::stsHigh},
};
constexpr FlagField kFlags[] = {
    {"F1",     &sim::Machine::f1},
    {"MB",     &sim::Machine::mb},
    {"TF",     &sim::Machine::tf},
    {"IE",     &sim::Machine::extEnabled},
    {"TE",     &sim::Machine::timerEnabled},
    {"TPEND",  &sim::Machine::timerPending},
    {"INSVC",  &sim::Machine::inService},
    {"T0",     &sim::Machine::t0},
    {"T1",     &sim::Machine::t1},
    {"INT",    &sim::Machine::intLine},
    {"IBF",    &sim::Machine::ibf},
    {"OBF",    &sim::Machine::obf},
    {"FLAGS",  &sim::Machine::flagsEnabled},
    {"DMA",    &sim::Machine::dmaEnabled},
};
// clang-format on
constexpr const char* kExpanderPorts[] = {"P4", "P5", "P6", "P7"};

// The index in a "RAM[xx]" or "XRAM[xx]" key, or -1.
int MemoryIndex(const std::string& key, const std::string& prefix) {
  // The prefix must stand at the very start, so XRAM[30] is not mistaken for RAM[30]. Testing it
  // first also ensures that the key is not empty when back() is called.
  if (key.rfind(prefix, 0) != 0 || key.back() != ']') return -1;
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
    // The value is hex without any mark, so T=40 means 64. stoul throws if no digit follows the
    // equals sign.
    take(Key(word.substr(0, equals)), static_cast<unsigned>(std::stoul(word.substr(equals + 1), nullptr, 16)));
  }
}

}  // namespace

State Snapshot(const sim::Machine& m) {
  State state;
  // PC is wider than a byte and the timer mode is an enum, so neither fits the tables and both are
  // handled by hand, here and in Apply.
  state["PC"] = m.pc;
  state["TMODE"] = static_cast<unsigned>(m.timer);
  for (const ByteField& f : kBytes) state[f.name] = m.*f.field;
  for (const FlagField& f : kFlags) state[f.name] = m.*f.field;
  for (int p = 0; p < 4; ++p) state[kExpanderPorts[p]] = m.expander[p];
  // Stopping at the part's RAM size leaves higher addresses without a key, so expecting a change
  // there throws.
  for (unsigned i = 0; i < m.part->ramSize; ++i) state["RAM[" + Hex2(i) + "]"] = m.ram[i];
  for (unsigned i = 0; i < m.xram.size(); ++i) state["XRAM[" + Hex2(i) + "]"] = m.xram[i];
  return state;
}

std::string Key(const std::string& name) {
  if (name.size() == 2 && name[0] == 'R' && name[1] >= '0' && name[1] <= '7')
    return "RAM[" + Hex2(name[1] - '0') + "]";
  // Bank 1 starts at RAM address 24: RB1.R7 is 24 + 7 = 31, the key RAM[1F].
  if (name.size() == 6 && name.rfind("RB1.R", 0) == 0) return "RAM[" + Hex2(24 + name[5] - '0') + "]";
  return name;
}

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
    // The cast to void lets one statement assign and leave the lambda, which returns nothing.
    if (key == "PC") return void(m.pc = static_cast<std::uint16_t>(value));
    if (key == "TMODE") return void(m.timer = static_cast<sim::TimerMode>(value));
    for (const ByteField& f : kBytes)
      if (key == f.name) return void(m.*f.field = static_cast<std::uint8_t>(value));
    for (const FlagField& f : kFlags)
      if (key == f.name) return void(m.*f.field = value != 0);
    for (int p = 0; p < 4; ++p)
      if (key == kExpanderPorts[p]) return void(m.expander[p] = static_cast<std::uint8_t>(value));
    throw std::invalid_argument("unknown field " + key);
  });
}

void Apply(State& state, const std::string& changes) {
  ForEachChange(changes, [&state](const std::string& key, unsigned value) {
    // operator[] would silently add a misspelt name. Memory keys must match Snapshot's spelling,
    // two upper-case digits as in RAM[0C].
    if (!state.contains(key)) throw std::invalid_argument("unknown field " + key);
    state[key] = value;
  });
}

std::string Compare(const State& expected, const State& got) {
  std::string differences;
  for (const auto& [key, value] : expected) {
    // at() throws if `got` lacks a key, so both states should come from parts with the same memory
    // sizes.
    const unsigned actual = got.at(key);
    if (actual != value) differences += key + ": expected " + Hex2(value) + ", got " + Hex2(actual) + "\n";
  }
  return differences;
}

void StartingState(sim::Machine& m, const sim::Part& part) {
  sim::Reset(m, part);
  for (unsigned address = 0; address < m.rom.size(); ++address) m.rom[address] = RomFill(address);
  // This comes after Reset so that these values stay. R0 and R1 point at 30H and 3FH, where RAM
  // and XRAM hold distinct values, so an indirect access shows which memory it used. SP 2 makes
  // the next call store at RAM[0C] and RAM[0D].
  Apply(m,
        "PC=2F0 A=5C PSW=8A R0=30 R1=3F R2=A4 R3=15 R4=86 R5=E7 R6=78 R7=01 "
        "RB1.R0=11 RB1.R1=22 RB1.R2=33 RB1.R3=44 RB1.R4=55 RB1.R5=66 RB1.R6=77 RB1.R7=88 "
        "RAM[0A]=47 RAM[0B]=63 RAM[30]=4D RAM[3F]=B2 XRAM[30]=6E XRAM[3F]=91 T=40 "
        "P1=3C P2=A5 BUS=5A P1IN=F5 P2IN=6F BUSIN=C3 T0=1 T1=0 INT=1 P4=5 P5=A P6=3 P7=C");
}

}  // namespace simtest

// The simulated machine's state as named values, for tests that state what an
// instruction changes: "A=5D PSW=4A RAM[30]=4C" reads as the fields it names.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "sim/machine.h"

namespace simtest {

// Every observable field by name: PC, A, PSW, F1, MB, T, PRE (prescaler), TF,
// TMODE (0 stopped, 1 timer, 2 counter), IE, TE, TPEND, INSVC, P1, P2, BUS,
// P1IN, P2IN, BUSIN, T0, T1, INT, P4..P7, DBBIN, DBBOUT, STS (bits 7-4 of
// MOV STS,A), IBF, OBF, FLAGS, DMA, RAM[xx] up to the part's size, XRAM[xx].
using State = std::map<std::string, unsigned>;

State Snapshot(const sim::Machine& m);

// The key of a name as written in a table: R0..R7 are bank 0's (RAM[00]..),
// RB1.R0..RB1.R7 bank 1's (RAM[18]..); other names stand for themselves.
std::string Key(const std::string& name);

// Sets each NAME=HEX of `changes` in `m`.
void Apply(sim::Machine& m, const std::string& changes);

// Overwrites the values that each NAME=HEX of `changes` names in `state`.
void Apply(State& state, const std::string& changes);

// The differences as "NAME: expected XX, got YY" lines; empty when equal.
std::string Compare(const State& expected, const State& got);

// The starting state of the table tests on `part`: PC 2F0H, A 5CH, PSW 8AH
// (C set, SP 2), R0-R7 30 3F A4 15 86 E7 78 01, bank 1 11..88, RAM[0AH]-[0BH]
// a return address 347H with PSW bits 6 (AC, F0), RAM[30H] 4DH, RAM[3FH] B2H,
// XRAM[30H] 6EH, XRAM[3FH] 91H, T 40H stopped, latches P1 3C P2 A5 BUS 5A
// driven from outside as F5 6F C3, T0 high, T1 low, INT high, P4-P7 5 A 3 C,
// and every program memory byte at address ABC the value AC (page, low digit).
void StartingState(sim::Machine& m, const sim::Part& part);

// The program memory value StartingState puts at `address`.
constexpr std::uint8_t RomFill(unsigned address) {
  return static_cast<std::uint8_t>(((address >> 4) & 0xF0) | (address & 0x0F));
}

}  // namespace simtest

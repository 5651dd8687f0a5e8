// What the front shows of a machine: the named values of the dump and of
// --expect, the dump itself and the trace line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/machine.h"
#include "sim/symbols.h"

namespace sim {

// A value of the machine that has a name on the command line and in the dump.
struct Quantity {
  enum class Kind : std::uint8_t {
    Pc, A, Psw, Reg, BankReg, Sp, C, Ac, F0, F1, Bs, Mb, Tf, T, P1, P2, Bus, Expander,
    DbbIn, DbbOut, Sts, Ibf, Obf, Cycles, Ram, Xram,
  };
  Kind kind;
  int index = 0;   // register, bank * 8 + register, expander port 0-3, RAM address
  int digits = 2;  // hex digits in the dump; 0 for the decimal cycle count
};

// The quantity of a name (case-insensitive): A, PC, R3, RB1.R7, RAM[20H],
// XRAM[10H], P1, CYCLES, ... as the dump prints them; the address between
// brackets may be a name from `symbols` (case-sensitive): RAM[BUF]. nullopt
// when unknown, or when it is one of the host interface's names on a part
// without it.
std::optional<Quantity> FindQuantity(std::string_view name, const Part& part, const Symbols* symbols = nullptr);

// Why a name the part lacks is not found: "the 8048 has no DBBOUT register",
// "the 8041A has no external RAM", "RAM[40H] is out of range for the 8048
// (RAM[0..3FH])"; "" for a name no part has.
std::string MissingOnPart(std::string_view name, const Part& part, const Symbols* symbols = nullptr);

// The quantity's value in `m`.
std::uint64_t ValueOf(const Machine& m, const Quantity& q);

// Gives the quantity `value` (within its range), as the debugger's set does;
// false for the cycle count, which only running changes.
bool SetValue(Machine& m, const Quantity& q, std::uint64_t value);

// The value as an --expect message writes it: hex with H in the dump's
// digits (0FEH, 014H), the cycle count in decimal.
std::string ShowValue(const Quantity& q, std::uint64_t value);

// The --dump text: NAME=VALUE lines, CYCLES, TIME at `clock` Hz, the RAM
// rows and (8048 family) the external RAM rows.
std::string Dump(const Machine& m, std::uint64_t clock);

// One trace line for the instruction that was at `address` (opcode and
// second byte), begun at cycle `start`, with the state after it, and a line
// for each output latch it wrote.
std::string TraceLine(const Machine& m, std::uint64_t start, std::uint16_t address, std::uint8_t opcode,
                      std::uint8_t second, const Symbols* names);

}  // namespace sim

// The disassembler: an instruction in the assembler's own syntax, from the
// opcode table.
#pragma once
#include <cstdint>
#include <string>

#include "sim/machine.h"
#include "sim/symbols.h"

namespace sim {

// The instruction `opcode` (with `second`, its second byte when it has one)
// at `address`, e.g. "ANL P1,#0FEH" or "JMP 123H"; an opcode of no
// instruction gives "DB 01H". A jump target with a name in `names` is
// written as the name.
std::string Disassemble(InstructionSet set, std::uint16_t address, std::uint8_t opcode, std::uint8_t second,
                        const Symbols* names = nullptr);

// The address a JMP, CALL, conditional jump or DJNZ at `address` goes to.
std::uint16_t JumpTarget(std::uint16_t address, std::uint8_t opcode, std::uint8_t second, Operand kind);

}  // namespace sim

// The disassembler beside the opcode table.
#include "sim/disasm.h"

#include <string_view>

#include "cli/hex.h"

namespace sim {

// Steps the address within its low 11 bits and keeps bit 11. A JMP or CALL takes target bits 8 to
// 10 from the opcode's top three bits: 24H with 23H gives 123H. An in-page jump takes its page
// from the byte after the opcode, so at 0FFH with second byte 10H it goes to 110H.
std::uint16_t JumpTarget(std::uint16_t address, std::uint8_t opcode, std::uint8_t second, Operand kind) {
  const std::uint16_t next = static_cast<std::uint16_t>((address & 0x800) | ((address + 1) & 0x7FF));
  if (kind == Operand::Address) return static_cast<std::uint16_t>((next & 0x800) | ((opcode & 0xE0) << 3) | second);
  return static_cast<std::uint16_t>((next & 0xF00) | second);
}

std::string Disassemble(InstructionSet set, std::uint16_t address, std::uint8_t opcode, std::uint8_t second,
                        const Symbols* names) {
  const OpcodeRow& row = Opcode(set, opcode);
  if (row.pattern == nullptr) return "DB " + cli::HexNumber(opcode, 2);
  const std::string_view pattern = row.pattern;
  switch (row.operand) {
    case Operand::None: return std::string(pattern);
    // The pattern's last four characters stand for the operand and give way to the actual value.
    case Operand::Data: return std::string(pattern.substr(0, pattern.size() - 4)) + cli::HexNumber(second, 2);
    case Operand::Address:
    case Operand::InPage: {
      const std::uint16_t target = JumpTarget(address, opcode, second, row.operand);
      const std::string* name = names ? names->NameOf(target) : nullptr;
      return std::string(pattern.substr(0, pattern.size() - 4)) + (name ? *name : cli::HexNumber(target, 3));
    }
  }
  return {};
}

}  // namespace sim

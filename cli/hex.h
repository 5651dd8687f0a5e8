// Upper-case hexadecimal, as the tool chain's messages, maps, dumps and
// listings write numbers.
#pragma once
#include <cstdint>
#include <string>

namespace cli {

// The hex digits of value, at least `digits` of them: Hex(0x5A, 4) is
// "005A", Hex(0x12345, 4) is "12345".
std::string Hex(std::uint64_t value, int digits);

// A number as the assembler reads it: Hex(value, digits), a leading 0 when
// that begins with a letter, and H: 05H, 0FEH, 3FFH, 0A00H.
std::string HexNumber(std::uint64_t value, int digits);

}  // namespace cli

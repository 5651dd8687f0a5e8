// Numbers on the command lines of the tool chain's programs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// A number as every command line of the tool chain writes it: 0x7FF, 7FFH
// (a leading digit, as in the assembler: 0FFH) or 2047, the x, the H and
// the hex digits in either case; nullopt when malformed or beyond 64 bits.
std::optional<std::uint64_t> ParseNumber(std::string_view text);

// A count of bytes in words: "1 byte", "0 bytes", "12 bytes".
std::string Bytes(std::uint64_t count);

}  // namespace cli

// Number forms shared by the messages, the map and the symbol file.
#pragma once
#include <cstdint>
#include <string>

namespace linker {

// Upper-case hex with at least four digits and the suffix H: 0100H.
std::string HexAddress(uint64_t value);
// A signed value in hex and decimal: 0104H (260), -0081H (-129).
std::string SignedValue(int64_t value);
// A memory size: 1K, 2K, 4K for multiples of 1024, else 1000 bytes.
std::string SizeText(uint64_t bytes);

}  // namespace linker

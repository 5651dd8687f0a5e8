/*
 * Builds number text on the cli formatters; SignedValue gets its hex part from HexAddress.
 */
#include "link/text.h"

#include "cli/hex.h"
#include "cli/number.h"

namespace linker {

std::string HexAddress(uint64_t value) { return cli::Hex(value, 4) + "H"; }

std::string SignedValue(int64_t value) {
  // Negating as unsigned avoids overflow for the lowest int64_t; -129 gives 129, printed as 0081H.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return (value < 0 ? "-" : "") + HexAddress(magnitude) + " (" + std::to_string(value) + ")";
}

std::string SizeText(uint64_t bytes) {
  // Zero divides by 1024 too, but is left to cli::Bytes.
  if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
  return cli::Bytes(bytes);
}

}  // namespace linker

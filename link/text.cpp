#include "link/text.h"

namespace linker {

std::string HexAddress(uint64_t value) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), Digits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text + "H";
}

std::string HexNumber(uint64_t value) {
  std::string text = HexAddress(value);
  return text[0] >= 'A' ? "0" + text : text;
}

std::string SignedValue(int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return (value < 0 ? "-" : "") + HexAddress(magnitude) + " (" + std::to_string(value) + ")";
}

std::string SizeText(uint64_t bytes) {
  if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + "K";
  return std::to_string(bytes) + " bytes";
}

}  // namespace linker

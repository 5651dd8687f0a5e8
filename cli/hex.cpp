/*
 * Builds the text from the lowest digit up, putting each new one in front.
 */
#include "cli/hex.h"

namespace cli {

std::string Hex(std::uint64_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  // Runs at least once, so HexNumber has a text[0] to test.
  do {
    text.insert(text.begin(), Digits[value & 15]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

std::string HexNumber(std::uint64_t value, int digits) {
  std::string text = Hex(value, digits);
  if (text[0] > '9') text.insert(0, 1, '0');
  return text + 'H';
}

}  // namespace cli

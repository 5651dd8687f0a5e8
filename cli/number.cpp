/*
 * Picks the radix from a number's prefix or suffix and passes the bare digits to one
 * overflow-checked loop.
 */
#include "cli/number.h"

#include <cctype>

namespace cli {
namespace {

std::optional<std::uint64_t> Digits(std::string_view digits, int radix) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    // A character that is no digit counts as radix, so the range test below refuses it.
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                  : std::isxdigit(static_cast<unsigned char>(c))
                      ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                      : radix;
    // Tested before multiplying, so nothing wraps: in radix 10, 1844674407370955161 may still take
    // a 5 but not a 6.
    if (d >= radix || value > (UINT64_MAX - d) / radix) return std::nullopt;
    value = value * radix + d;
  }
  return value;
}

}  // namespace

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return Digits(text.substr(2), 16);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  if (text.back() == 'H' || text.back() == 'h') return Digits(text.substr(0, text.size() - 1), 16);
  return Digits(text, 10);
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace cli

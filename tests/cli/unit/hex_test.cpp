// Hex digits: padded to a width, never cut, and as the assembler reads them.
#include "cli/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Hex, PadsToTheWidthAndKeepsEveryDigit) {
  struct Case {
    std::uint64_t value;
    int digits;
    std::string hex, number;
  };
  // The width is a minimum: 0x12345 at width 4 keeps five digits. The number form gets a further
  // zero only when its first digit is a letter, so FE becomes 0FEH, while 0A00 already starts with
  // a digit and just gains the H.
  const Case cases[] = {
      {0,           1, "0",        "0H"},
      {0,           4, "0000",     "0000H"},
      {0x5,         2, "05",       "05H"},
      {0xFE,        2, "FE",       "0FEH"},
      {0x3FF,       3, "3FF",      "3FFH"},
      {0xA00,       4, "0A00",     "0A00H"},
      {0xABC,       3, "ABC",      "0ABCH"},
      {0x12345,     4, "12345",    "12345H"},
      {0xFFFFFFFF,  4, "FFFFFFFF", "0FFFFFFFFH"},
      {UINT64_MAX,  2, "FFFFFFFFFFFFFFFF", "0FFFFFFFFFFFFFFFFH"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::Hex(c.value, c.digits), c.hex) << c.hex;
    EXPECT_EQ(cli::HexNumber(c.value, c.digits), c.number) << c.hex;
  }
}

}  // namespace

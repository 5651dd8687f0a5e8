// Real literals: the truncating software floating point and the bit
// patterns of literals written behind a double quote.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/lexer/real.h"
#include "asm/lexer/scanner.h"
#include "tests/asm/unit/test_support.h"

namespace {


// Runs NextToken once; returns the message of the report it printed (the
// text after "Error in N: "), or "" when none was printed.
std::string NextTokenReport() {
  testing::internal::CaptureStdout();
  NextToken();
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at = out.find("Error in ");
  if (at == std::string::npos) return {};
  const size_t colon = out.find(": ", at);
  return out.substr(colon + 2, out.find('\n', colon) - colon - 2);
}

SoftReal Real(uint32_t mantissa, int16_t exponent) {
  return SoftReal{static_cast<Value32>(mantissa), exponent};
}

void ExpectReal(const SoftReal& r, uint32_t mantissa, int16_t exponent) {
  EXPECT_EQ(static_cast<uint32_t>(r.Mantissa), mantissa);
  EXPECT_EQ(r.Exponent, exponent);
}

struct LiteralCase {
  const char* text;  // behind the double quote
  uint32_t bits;
  const char* report;
  const char* rest = "";  // what follows the literal, before a comma
};

TEST(RealLiterals, BitPatterns) {
  constexpr const char* Range = "Value out of range";
  constexpr const char* Syntax = "Syntax error";
  const LiteralCase cases[] = {
      {"1.0", 0x3F800000, ""},        {"1", 0x3F800000, ""},         {"1.", 0x3F800000, ""},
      {"+1", 0x3F800000, ""},         {"-2", 0xC0000000, ""},        {"0.5", 0x3F000000, ""},
      {".5", 0x3F000000, ""},         {"-0.5", 0xBF000000, ""},      {"10", 0x41200000, ""},
      {"1.5E3", 0x44BB8000, ""},      {"15e2", 0x44BB8000, ""},      {"1.e2", 0x42C80000, ""},
      {"15000E-1", 0x44BB8000, ""},   {"1.5E+3", 0x44BB8000, ""},    {"0", 0, ""},
      {"0.000", 0, ""},               {"-0", 0, ""},                 {"0E-50", 0, ""},
      {"0.1", 0x3DCCCCCC, ""},        {"0.3", 0x3E999999, ""},       {"3.14159", 0x40490FCF, ""},
      {"123456789", 0x4CEB79A2, ""},  {"1.17549435E-38", 0x00800000, ""},
      {"3.4E38", 0x7F7FC99E, ""},     {"5E38", 0x7FBC143F, ""},
      {"1E-38", 0, Range},            {"1E39", 0, Range},            {"1E50", 0, Range},
      {"1E101", 0, Range},            {"-1E39", 0, Range},           {"0E100", 0, ""},
      {"0E101", 0, Range},  // only the exponent's own check sees this one
      {"", 0, Syntax},                {"", 0, Syntax, "X"},          {".", 0, Syntax},
      {"-", 0, Syntax},               {"1E", 0x3F800000, Syntax},    {"2E-", 0x40000000, Syntax},
  };
  for (const LiteralCase& c : cases) {
    const std::string literal = std::string("\"") + c.text;
    StartLineInPassOne(literal + c.rest + ",");
    SCOPED_TRACE(literal);
    Scan.TokenValue = 12345;
    EXPECT_EQ(NextTokenReport(), c.report);
    EXPECT_EQ(Scan.CurToken, Number);
    EXPECT_EQ(static_cast<uint32_t>(Scan.TokenValue), c.bits);
    EXPECT_EQ(Driver.ModuleErrors, *c.report ? 1 : 0);
    EXPECT_EQ(std::string(Scan.TokenText + 1, Scan.TokenLength), literal);
    NextToken();
    if (*c.rest != '\0') {
      EXPECT_EQ(Scan.CurToken, Identifier);
      NextToken();
    }
    EXPECT_EQ(Scan.CurToken, Comma);
  }
}

TEST(RealLiterals, ExponentErrorWhileReadingTheDigits) {
  // The report is made as soon as the exponent reaches 101; the caret
  // stands under the double quote.
  StartLineInPassOne("DD \"1E101");
  NextToken();
  EXPECT_EQ(NextTokenReport(), "Value out of range");
  EXPECT_EQ(Driver.ModuleErrors, 1);
  EXPECT_EQ(Scan.TokenValue, 0);
  EXPECT_EQ(Scan.ScanPos - Scan.TokenLength, 4);
  EXPECT_EQ(Scan.CurChar, EndOfLineMarker);
}

TEST(RealArithmetic, FromInteger) {
  SoftReal r{};
  RealFromInteger(r, 1);
  ExpectReal(r, 0x40000000, 1);
  RealFromInteger(r, 10);
  ExpectReal(r, 0x50000000, 4);
  RealFromInteger(r, -1);
  ExpectReal(r, 0x80000000, 0);
  RealFromInteger(r, 0);
  ExpectReal(r, 0, -1000);
}

TEST(RealArithmetic, NegateNormalizeAndHalve) {
  SoftReal r = Real(0x80000000, 0);
  RealNegate(r);
  ExpectReal(r, 0x40000000, 1);
  r = Real(0x00000001, 40);
  RealNormalize(r);
  ExpectReal(r, 0x40000000, 10);
  r = Real(0x00000001, -990);  // runs out of exponent while normalising
  RealNormalize(r);
  ExpectReal(r, 0, -1000);
  r = Real(0x40000000, -999);
  RealHalve(r);
  ExpectReal(r, 0x40000000, -1000);
  RealHalve(r);
  ExpectReal(r, 0, -1000);
}

TEST(RealArithmetic, AddSubtractMultiplyDivide) {
  const SoftReal one = Real(0x40000000, 1);
  const SoftReal ten = Real(0x50000000, 4);
  SoftReal r{};
  RealAdd(r, one, one);  // the mantissa overflows into a shift
  ExpectReal(r, 0x40000000, 2);
  RealAdd(r, Real(0x40000000, 40), one);  // too far apart to matter
  ExpectReal(r, 0x40000000, 40);
  RealAdd(r, one, Real(0x40000000, 40));
  ExpectReal(r, 0x40000000, 40);
  RealSubtract(r, ten, one);  // 9 = 0.5625 * 2^4
  ExpectReal(r, 0x48000000, 4);
  RealSubtract(r, one, one);
  ExpectReal(r, 0, -1000);
  RealMultiply(r, ten, ten);  // 100 = 0.78125 * 2^7
  ExpectReal(r, 0x64000000, 7);
  RealMultiply(r, ten, Real(0x80000000, 0));  // times -1
  ExpectReal(r, 0xB0000000, 4);
  RealDivide(r, ten, Real(0x50000000, 3));  // 10 / 5
  ExpectReal(r, 0x40000000, 2);
  r = ten;
  RealDivide(r, r, ten);  // the result may be an operand
  ExpectReal(r, 0x40000000, 1);
}

}  // namespace

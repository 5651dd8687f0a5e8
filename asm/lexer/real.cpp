// Real literals: a truncating software floating point and the conversion of
// "1.5E3 and the like into single-precision bit patterns. No host floating
// point is used, so every literal gives the same bits everywhere.
#include "asm/lexer/real.h"

#include "asm/diag/diag.h"
#include "asm/lexer/scanner.h"

namespace {

constexpr uint32_t MinValue = 0x80000000u;
constexpr int16_t ZeroExponent = -1000;

// Exponents are 16-bit quantities and wrap as such.
inline int16_t Exp16(int v) { return static_cast<int16_t>(v); }

inline uint32_t Bits(Value32 v) { return static_cast<uint32_t>(v); }
inline Value32 FromBits(uint32_t v) { return static_cast<Value32>(v); }
inline bool Negative(Value32 v) { return (Bits(v) & MinValue) != 0; }

// Makes a copy positive; true when it was negative.
bool MakePositive(SoftReal& r) {
  if (!Negative(r.Mantissa)) return false;
  RealNegate(r);
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One digit of the literal at Scan.CurChar, consumed: M := M * 10 + digit.
void TakeDigit(SoftReal& m, const SoftReal& ten, bool& nonZeroDigitSeen) {
  const int16_t digit = static_cast<int16_t>(Scan.CurChar - '0');
  if (digit != 0) nonZeroDigitSeen = true;
  RealMultiply(m, m, ten);
  SoftReal d;
  RealFromInteger(d, digit);
  RealAdd(m, m, d);
  Advance();
}

}  // namespace

void RealZero(SoftReal& r) {
  r.Mantissa = 0;
  r.Exponent = ZeroExponent;
}

// Shifts the mantissa right with top as its new bit 31 and raises the
// exponent; the lowest bit is lost.
void RealShiftRight(SoftReal& r, bool top) {
  uint32_t m = Bits(r.Mantissa) >> 1;
  if (top) m |= MinValue;
  r.Mantissa = FromBits(m);
  r.Exponent = Exp16(r.Exponent + 1);
}

// Shifts the mantissa left until bits 31 and 30 differ; a value whose
// exponent would pass -999 becomes zero.
void RealNormalize(SoftReal& r) {
  // A zero mantissa would only count the exponent down to the zero value.
  if (r.Mantissa == 0) {
    RealZero(r);
    return;
  }
  for (;;) {
    const uint32_t m = Bits(r.Mantissa);
    if (((m >> 31) & 1) != ((m >> 30) & 1)) return;
    if (r.Exponent < -999) {
      RealZero(r);
      return;
    }
    r.Exponent = Exp16(r.Exponent - 1);
    r.Mantissa = FromBits(m << 1);
  }
}

// The mantissa's most negative value has no positive counterpart of the
// same exponent: it is halved instead.
void RealNegate(SoftReal& r) {
  if (Bits(r.Mantissa) == MinValue) {
    RealShiftRight(r, false);
    return;
  }
  r.Mantissa = FromBits(0u - Bits(r.Mantissa));
  RealNormalize(r);
}

void RealFromInteger(SoftReal& r, int16_t n) {
  const bool negative = n < 0;
  int magnitude = negative ? -static_cast<int>(n) : n;
  RealZero(r);
  if (magnitude != 0) r.Exponent = 0;
  while (magnitude != 0) {
    if (magnitude & 1) r.Mantissa = FromBits(Bits(r.Mantissa) | MinValue);
    magnitude >>= 1;
    RealShiftRight(r, false);
  }
  if (negative) RealNegate(r);
}

// Halves by the exponent alone; a value too small becomes zero.
void RealHalve(SoftReal& r) {
  if (r.Exponent >= -999) {
    r.Exponent = Exp16(r.Exponent - 1);
  } else {
    RealZero(r);
  }
}

// The smaller operand's mantissa is shifted to the larger's exponent,
// dropping its low bits; an operand 32 or more binary places smaller is
// dropped whole. The overflow of two like-signed mantissas is undone by a
// shift to the right.
void RealAdd(SoftReal& res, SoftReal a, SoftReal b) {
  const int16_t d = Exp16(a.Exponent - b.Exponent);
  if (d >= 32) {
    res = a;
    return;
  }
  if (d <= -32) {
    res = b;
    return;
  }
  const SoftReal& first = d >= 0 ? a : b;
  const SoftReal& second = d >= 0 ? b : a;
  const int shift = d >= 0 ? d : -d;
  // Arithmetic shift: the sign bit is copied into the vacated bits.
  uint32_t shifted = Bits(second.Mantissa) >> shift;
  if (Negative(second.Mantissa) && shift > 0) shifted |= ~(~0u >> shift);
  const bool firstNegative = Negative(first.Mantissa);
  const bool sameSign = firstNegative == Negative(second.Mantissa);
  SoftReal sum = first;
  sum.Mantissa = FromBits(Bits(first.Mantissa) + shifted);
  if (sameSign && Negative(sum.Mantissa) != firstNegative) {
    RealShiftRight(sum, firstNegative);
  } else {
    RealNormalize(sum);
  }
  res = sum;
}

void RealSubtract(SoftReal& res, SoftReal a, SoftReal b) {
  RealNegate(b);
  RealAdd(res, a, b);
}

// Shift and add over a's 32 mantissa bits, b halved at every step.
void RealMultiply(SoftReal& res, SoftReal a, SoftReal b) {
  const bool negative = MakePositive(a) != MakePositive(b);
  b.Exponent = Exp16(a.Exponent + b.Exponent);
  SoftReal product;
  RealZero(product);
  uint32_t multiplier = Bits(a.Mantissa);
  for (int i = 0; i < 32; ++i) {
    if (multiplier & MinValue) RealAdd(product, product, b);
    multiplier <<= 1;
    RealHalve(b);
  }
  if (negative) RealNegate(product);
  res = product;
}

// Shift and subtract: 32 quotient bits, b halved at every step.
void RealDivide(SoftReal& res, SoftReal a, SoftReal b) {
  const bool negative = MakePositive(a) != MakePositive(b);
  SoftReal quotient;
  quotient.Exponent = Exp16(a.Exponent - b.Exponent);
  a.Exponent = b.Exponent;
  RealHalve(a);
  uint32_t bits = 0;
  uint32_t mask = MinValue;
  for (int i = 0; i < 32; ++i) {
    RealSubtract(a, a, b);
    if (!Negative(a.Mantissa)) {
      bits |= mask;
    } else {
      RealAdd(a, a, b);
    }
    mask >>= 1;
    RealHalve(b);
  }
  quotient.Mantissa = FromBits(bits);
  RealNormalize(quotient);
  RealAdd(quotient, quotient, quotient);
  if (negative) RealNegate(quotient);
  res = quotient;
}

// real = '"' ['+' | '-'] (digits ['.' [digits]] | '.' digits)
//        ['E' ['+' | '-'] digits]
// From Scan.CurChar at the double quote; sets Scan.CurToken to Number and
// Scan.TokenValue to the pattern: sign, exponent + 126 in 8 bits, 23
// fraction bits truncated. Exponents of 101 and more, and values out of the
// pattern's range, are reported.
void ScanRealLiteral() {
  Advance();
  bool negativeNumber = false;
  bool negativeExponent = false;
  bool nonZeroDigitSeen = false;
  Scan.CurToken = Number;
  int16_t fractionDigits = 0;
  int16_t decimalExponent = 0;
  SoftReal m;
  RealZero(m);
  Clear32(Scan.TokenValue);
  SoftReal ten;
  RealFromInteger(ten, 10);

  if (Scan.CurChar == '+') {
    Advance();
  } else if (Scan.CurChar == '-') {
    Advance();
    negativeNumber = true;
  }

  bool fractionPart = false;
  if (Scan.CurChar == '.') {
    Advance();
    if (!IsDigit(Scan.CurChar)) ReportError(PassOne, ErrSyntax);
    fractionPart = true;
  } else {
    if (!IsDigit(Scan.CurChar)) ReportError(PassOne, ErrSyntax);
    while (IsDigit(Scan.CurChar)) TakeDigit(m, ten, nonZeroDigitSeen);
    if (Scan.CurChar == '.') {
      Advance();
      fractionPart = IsDigit(Scan.CurChar);
    }
  }
  if (fractionPart) {
    while (IsDigit(Scan.CurChar)) {
      TakeDigit(m, ten, nonZeroDigitSeen);
      fractionDigits = Exp16(fractionDigits + 1);
    }
  }

  if (ToUpper(Scan.CurChar) == 'E') {
    Advance();
    if (Scan.CurChar == '+') {
      Advance();
    } else if (Scan.CurChar == '-') {
      Advance();
      negativeExponent = true;
    }
    if (!IsDigit(Scan.CurChar)) ReportError(PassOne, ErrSyntax);
    while (IsDigit(Scan.CurChar)) {
      decimalExponent = Exp16(decimalExponent * 10 + (Scan.CurChar - '0'));
      Advance();
      if (decimalExponent >= 101) ReportError(PassOne, ErrValueOutOfRange);
    }
  }

  // Scale by 10 to the power E, the power built by squaring.
  if (negativeExponent) decimalExponent = Exp16(-decimalExponent);
  const int16_t e10 = Exp16(decimalExponent - fractionDigits);
  SoftReal power = ten;
  SoftReal scale;
  RealFromInteger(scale, 1);
  for (int n = e10 < 0 ? -static_cast<int>(e10) : e10; n != 0; n >>= 1) {
    if (n & 1) RealMultiply(scale, scale, power);
    RealMultiply(power, power, power);
  }
  if (e10 < 0) {
    RealDivide(m, m, scale);
  } else {
    RealMultiply(m, m, scale);
  }

  const int16_t e = m.Exponent;
  if (e < -125) {
    if (nonZeroDigitSeen) ReportError(PassOne, ErrValueOutOfRange);
    return;
  }
  if (e >= 130) {
    ReportError(PassOne, ErrValueOutOfRange);
    return;
  }
  // Drop the sign and the leading 1 bit, keep 23 fraction bits (truncated),
  // and put e + 126 into the exponent field.
  uint32_t bits = (Bits(m.Mantissa) << 2) >> 9;
  const uint16_t high = static_cast<uint16_t>((bits >> 16) + e * 128 + 0x3F00);
  bits = (static_cast<uint32_t>(high) << 16) | (bits & 0xFFFFu);
  if (negativeNumber) bits |= MinValue;
  Scan.TokenValue = FromBits(bits);
}

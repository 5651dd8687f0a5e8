// Real literals: "1.5E3 and the like become single-precision bit patterns,
// computed with a truncating software floating point of its own.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"

// Value = Mantissa * 2^(Exponent - 31); zero is Mantissa 0, Exponent -1000.
struct SoftReal {
  Value32 Mantissa;
  int16_t Exponent;
};

void RealZero(SoftReal& r);
void RealShiftRight(SoftReal& r, bool top);
void RealNormalize(SoftReal& r);
void RealNegate(SoftReal& r);
void RealFromInteger(SoftReal& r, int16_t n);
void RealHalve(SoftReal& r);
void RealAdd(SoftReal& res, SoftReal a, SoftReal b);
void RealSubtract(SoftReal& res, SoftReal a, SoftReal b);
void RealMultiply(SoftReal& res, SoftReal a, SoftReal b);
void RealDivide(SoftReal& res, SoftReal a, SoftReal b);

// Called by NextToken at a double quote: consumes the literal and makes it
// a Number token.
void ScanRealLiteral();

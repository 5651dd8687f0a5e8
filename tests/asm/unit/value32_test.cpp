// Value arithmetic: wrap-around, division and shift rules, the check sum.
#include "asm/expr/value32.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// One pair of operands with the expected answer of each ordering; the answer for NotEqual32 is
// derived from equal.
struct CompareCase {
  Value32 a, b;
  bool equal, lessSigned, greaterSigned, lessUnsigned, greaterUnsigned;
};

TEST(Value32Compare, SignedAndUnsignedOrderings) {
  // The same bits order differently by signedness: -1 is below 0 signed, but as 0xFFFFFFFF it is
  // above 0 unsigned. INT_MIN is 0x80000000, the unsigned neighbour just above INT_MAX.
  const CompareCase cases[] = {
      {-1, 0, false, true, false, false, true},
      {0, -1, false, false, true, true, false},
      {INT_MAX, INT_MIN, false, false, true, true, false},
      {INT_MIN, INT_MAX, false, true, false, false, true},
      {INT_MIN, 1, false, true, false, false, true},
      {5, 5, true, false, false, false, false},
      {0x10000, 0xFFFF, false, false, true, false, true},   // high words decide
      {0x1FFFF, 0x10000, false, false, true, false, true},  // equal high, low decides
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(Equal32(c.a, c.b), c.equal);
    EXPECT_EQ(NotEqual32(c.a, c.b), !c.equal);
    EXPECT_EQ(LessSigned32(c.a, c.b), c.lessSigned);
    EXPECT_EQ(GreaterSigned32(c.a, c.b), c.greaterSigned);
    EXPECT_EQ(LessUnsigned32(c.a, c.b), c.lessUnsigned);
    EXPECT_EQ(GreaterUnsigned32(c.a, c.b), c.greaterUnsigned);
  }
}

TEST(Value32Arithmetic, WrapsModulo2To32) {
  Value32 r = 0;
  Add32(r, INT_MAX, 1);
  EXPECT_EQ(r, INT_MIN);
  Sub32(r, INT_MIN, 1);
  EXPECT_EQ(r, INT_MAX);
  // The product is exactly 2 to the 32nd, so the low 32 bits that are kept are all zero.
  Multiply32(r, 65536, 65536);
  EXPECT_EQ(r, 0);
  Multiply32(r, INT_MAX, 2);
  EXPECT_EQ(r, -2);
  Multiply32(r, -3, 7);
  EXPECT_EQ(r, -21);
  // Ten times this is 4294967300, which is 4 more than 2 to the 32nd.
  r = 429496730;
  TimesTen(r);
  EXPECT_EQ(r, 4);
  // INT_MIN has no positive counterpart in 32 bits, so negating it gives it back.
  r = INT_MIN;
  Negate32(r);
  EXPECT_EQ(r, INT_MIN);
  r = 0x12345678;
  ShiftLeft4(r);
  EXPECT_EQ(r, 0x23456780);
  // The exact result is 0x180000008; the bit above bit 31 is lost.
  r = 0x30000001;
  ShiftLeft3(r);
  EXPECT_EQ(r, static_cast<Value32>(0x80000008u));
  // The 16-bit operand is sign-extended before adding: -1 must not count as 65535. The next case
  // checks that a carry leaves the low word.
  r = -1;
  AddInt16(r, -1);
  EXPECT_EQ(r, -2);
  r = 0xFFFF;
  AddInt16(r, 1);
  EXPECT_EQ(r, 0x10000);
  r = 0;
  Not32(r);
  EXPECT_EQ(r, -1);
  r = 7;
  Clear32(r);
  EXPECT_EQ(r, 0);
}

TEST(Value32Arithmetic, WordConversionsAndOneBitShifts) {
  // The same 16 bits widen in two ways: FromWord fills the high word with zeros, FromInt16 with
  // the sign.
  Value32 r = 0;
  FromWord(r, 0xFFFF);
  EXPECT_EQ(r, 0xFFFF);
  FromInt16(r, -2);
  EXPECT_EQ(r, -2);
  // The arithmetic shift copies the sign bit down, while the logical one below brings in a zero
  // and so turns -1 into INT_MAX.
  r = -2;
  ShiftRightArith1(r);
  EXPECT_EQ(r, -1);
  r = -1;
  ShiftRightLogical1(r);
  EXPECT_EQ(r, INT_MAX);
  EXPECT_EQ(HighWord(0x12345678), 0x1234);
  EXPECT_EQ(LowWord(0x12345678), 0x5678);
}

struct DivCase {
  Value32 a, b, quotient, remainder;
};

TEST(Value32Divide, TruncatesAndGivesRemainderTheQuotientSign) {
  // The remainder is negative when the operand signs differ, unlike that of the C++ operator: 7 by
  // -2 gives -3 and -1, and -7 by -2 gives 3 and 1. Quotient times divisor plus remainder
  // therefore need not give the dividend. Division by zero is defined too: the quotient is -1, or
  // 1 for a negative dividend, and the remainder is the dividend.
  const DivCase cases[] = {
      {7, 2, 3, 1},        {-7, 2, -3, -1},     {7, -2, -3, -1},    {-7, -2, 3, 1},
      {-100, 7, -14, -2},  {5, 0, -1, 5},       {-5, 0, 1, -5},     {0, 0, -1, 0},
      {INT_MIN, -1, INT_MIN, 0}, {INT_MIN, 1, INT_MIN, 0}, {INT_MIN, 0, 1, INT_MIN},
      {INT_MIN, INT_MIN, 1, 0},  {INT_MAX, INT_MIN, 0, -INT_MAX},
      {-1, INT_MIN, 0, 1},  // both negative: the sign flag is clear
  };
  for (const DivCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " div " << c.b);
    // No row expects 99, so a function that leaves its result unwritten fails.
    Value32 q = 99, rem = 99;
    DivMod32(q, rem, c.a, c.b);
    EXPECT_EQ(q, c.quotient);
    EXPECT_EQ(rem, c.remainder);
    Value32 r = 99;
    Divide32(r, c.a, c.b);
    EXPECT_EQ(r, c.quotient);
    Modulo32(r, c.a, c.b);
    EXPECT_EQ(r, c.remainder);
  }
}

// Results are passed by reference and may alias an operand, so both operands must be read before
// the result is written. Here 100 / 7 leaves 14, and 14 mod 4 leaves 2.
TEST(Value32Divide, ResultMayBeAnOperand) {
  Value32 v = 100;
  Divide32(v, v, 7);
  EXPECT_EQ(v, 14);
  Modulo32(v, v, 4);
  EXPECT_EQ(v, 2);
}

struct ShiftCase {
  Value32 v, n, left, right;
};

TEST(Value32Shift, CountIsSignedLowWordModulo32) {
  // The count is the low word read as signed, then its remainder by 32: 33 shifts by 1, and 32 by
  // nothing. A negative remainder leaves the value unchanged, as the rows for -1 and -33 show. The
  // right shift is logical, so -1 by 31 gives 1.
  const ShiftCase cases[] = {
      {1, 0, 1, 1},
      {1, 1, 2, 0},
      {1, 31, INT_MIN, 0},
      {1, 32, 1, 1},
      {1, 33, 2, 0},
      {1, -1, 1, 1},
      {1, -33, 1, 1},
      {-1, 1, -2, INT_MAX},
      {-1, 31, INT_MIN, 1},
      {1, 0x10001, 2, 0},       // only the low word counts
      {1, 0xFFFF, 1, 1},        // low word -1
      {1, 0x8021, 1, 1},        // low word -32735: remainder -31
      {0x100, 0x7FE8, 0x10000, 1},    // 32744 mod 32 = 8
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " by " << c.n);
    Value32 r = 99;
    ShiftLeftN32(r, c.v, c.n);
    EXPECT_EQ(r, c.left);
    ShiftRightN32(r, c.v, c.n);
    EXPECT_EQ(r, c.right);
  }
}

TEST(Value32Words, BitsAndShift16) {
  // A positive count shifts left, a negative one right. Unlike the 32-bit shifts the count does
  // not wrap: 16 either way clears the word.
  EXPECT_EQ(Shift16(0x1234, -8), 0x12);
  EXPECT_EQ(Shift16(0x00FF, 4), 0x0FF0);
  EXPECT_EQ(Shift16(0x8001, 1), 0x0002);
  EXPECT_EQ(Shift16(0x8000, -15), 0x0001);
  EXPECT_EQ(Shift16(0xFFFF, 16), 0);
  EXPECT_EQ(Shift16(0xFFFF, -16), 0);
  EXPECT_EQ(And16(0x1234, 255), 0x34);
  EXPECT_EQ(Or16(0x1200, 0x0034), 0x1234);
  uint16_t w = 0;
  SetBit16(w, 15);
  SetBit16(w, 10);
  EXPECT_EQ(w, 0x8400);
  EXPECT_TRUE(TestBit16(w, 10));
  EXPECT_FALSE(TestBit16(w, 9));
  ClearBit16(w, 15);
  EXPECT_EQ(w, 0x0400);
}

uint16_t CrcOf(const char* text) {
  // The register starts at zero, and the vectors below hold only for that start.
  uint16_t crc = 0;
  for (size_t i = 0; i < std::strlen(text); ++i) UpdateCrc16(crc, static_cast<uint8_t>(text[i]));
  return crc;
}

TEST(Value32Crc, KnownVectors) {
  EXPECT_EQ(CrcOf("123456789"), 0xBCDD);
  EXPECT_EQ(CrcOf("abc"), 0x1CE9);
  const struct {
    uint8_t byte;
    uint16_t crc;
  } single[] = {{0x01, 0x8303}, {0xFF, 0x0202}, {0x00, 0x0000}};
  for (const auto& c : single) {
    uint16_t crc = 0;
    UpdateCrc16(crc, c.byte);
    EXPECT_EQ(crc, c.crc) << "byte " << int(c.byte);
  }
}

// The step written out bit by bit: data bit 0 first, register toward bit 15.
uint16_t BitSerialStep(uint16_t crc, uint8_t b) {
  for (int bit = 0; bit < 8; ++bit) {
    // Compare before shifting, since the shift drops bit 15. From a zero register, byte 0x01 gives
    // 0x8005 after the first bit and 0x8303 after the eighth.
    bool f = (((b >> bit) & 1) != 0) != ((crc & 0x8000) != 0);
    crc = static_cast<uint16_t>(crc << 1);
    if (f) crc ^= 0x8005;
  }
  return crc;
}

TEST(Value32Crc, EveryByteFromSeveralRegistersMatchesTheBitwiseRule) {
  // The starts include registers with bit 15 clear and set, so both feedback cases are met from
  // the first bit.
  for (uint16_t start : {0x0000, 0x0001, 0x8000, 0xBCDD, 0xFFFF}) {
    for (int b = 0; b < 256; ++b) {
      uint16_t crc = start;
      UpdateCrc16(crc, static_cast<uint8_t>(b));
      ASSERT_EQ(crc, BitSerialStep(start, static_cast<uint8_t>(b))) << start << " " << b;
    }
  }
}

}  // namespace

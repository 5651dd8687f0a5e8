// Value arithmetic on native 32-bit integers. Everything that may wrap is
// done in uint32_t, so no operation has undefined behaviour.
#include "asm/expr/value32.h"

#include <array>

namespace {

uint32_t U(Value32 v) { return static_cast<uint32_t>(v); }
Value32 S(uint32_t u) { return static_cast<Value32>(u); }

// The count of a counted shift: the low word as a signed number, reduced
// by the truncated remainder of division by 32; 0 or less shifts nothing.
int ShiftCount(Value32 n) {
  int count = static_cast<int16_t>(LowWord(n)) % 32;
  return count > 0 ? count : 0;
}

}  // namespace

bool Equal32(Value32 a, Value32 b) { return a == b; }
bool NotEqual32(Value32 a, Value32 b) { return a != b; }
bool GreaterSigned32(Value32 a, Value32 b) { return a > b; }
bool LessSigned32(Value32 a, Value32 b) { return a < b; }
bool GreaterUnsigned32(Value32 a, Value32 b) { return U(a) > U(b); }
bool LessUnsigned32(Value32 a, Value32 b) { return U(a) < U(b); }

void Add32(Value32& r, Value32 a, Value32 b) { r = S(U(a) + U(b)); }
void Sub32(Value32& r, Value32 a, Value32 b) { r = S(U(a) - U(b)); }
void And32(Value32& r, Value32 a, Value32 b) { r = a & b; }
void Or32(Value32& r, Value32 a, Value32 b) { r = a | b; }
void Xor32(Value32& r, Value32 a, Value32 b) { r = a ^ b; }
void Multiply32(Value32& r, Value32 a, Value32 b) { r = S(U(a) * U(b)); }

void DivMod32(Value32& q, Value32& rem, Value32 a, Value32 b) {
  bool negative = (a < 0) != (b < 0);
  uint32_t dividend = a < 0 ? 0u - U(a) : U(a);
  uint32_t divisor = b < 0 ? 0u - U(b) : U(b);
  // A zero divisor lets every step of the shift-and-subtract division
  // succeed: all quotient bits set, the dividend left as the remainder.
  uint32_t quotient = divisor == 0 ? 0xFFFFFFFFu : dividend / divisor;
  uint32_t remainder = divisor == 0 ? dividend : dividend % divisor;
  if (negative) {
    quotient = 0u - quotient;
    remainder = 0u - remainder;
  }
  q = S(quotient);
  rem = S(remainder);
}

void Divide32(Value32& r, Value32 a, Value32 b) {
  Value32 remainder;
  DivMod32(r, remainder, a, b);
}

void Modulo32(Value32& r, Value32 a, Value32 b) {
  Value32 quotient;
  DivMod32(quotient, r, a, b);
}

void ShiftLeftN32(Value32& r, Value32 v, Value32 n) { r = S(U(v) << ShiftCount(n)); }
void ShiftRightN32(Value32& r, Value32 v, Value32 n) { r = S(U(v) >> ShiftCount(n)); }
void FromWord(Value32& r, uint16_t w) { r = w; }
void FromInt16(Value32& r, int16_t n) { r = n; }

void Clear32(Value32& r) { r = 0; }
void Not32(Value32& r) { r = ~r; }
void Negate32(Value32& r) { r = S(0u - U(r)); }
void AddInt16(Value32& r, int16_t n) { r = S(U(r) + U(n)); }
void ShiftLeft4(Value32& r) { r = S(U(r) << 4); }
void ShiftLeft3(Value32& r) { r = S(U(r) << 3); }
void TimesTen(Value32& r) { r = S(U(r) * 10u); }
void ShiftRightArith1(Value32& r) { r = S((U(r) >> 1) | (U(r) & 0x80000000u)); }
void ShiftRightLogical1(Value32& r) { r = S(U(r) >> 1); }

bool TestBit16(uint16_t w, int n) { return ((w >> n) & 1u) != 0; }
void SetBit16(uint16_t& w, int n) { w = static_cast<uint16_t>(w | (1u << n)); }
void ClearBit16(uint16_t& w, int n) { w = static_cast<uint16_t>(w & ~(1u << n)); }
uint16_t And16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a & b); }
uint16_t Or16(uint16_t a, uint16_t b) { return static_cast<uint16_t>(a | b); }

uint16_t Shift16(uint16_t w, int n) {
  if (n >= 16 || n <= -16) return 0;
  return static_cast<uint16_t>(n >= 0 ? w << n : w >> -n);
}

namespace {

// The register shifts toward bit 15 while the data byte enters least
// significant bit first, so a byte step is the table step of the
// unreflected CRC applied to the byte with its bits reversed.
constexpr std::array<uint8_t, 256> MakeReversedBytes() {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1 << bit)) reversed |= 0x80 >> bit;
    table[b] = static_cast<uint8_t>(reversed);
  }
  return table;
}

// The byte steps of the unreflected CRC with generator 0x8005.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint8_t, 256> ReversedBytes = MakeReversedBytes();
constexpr std::array<uint16_t, 256> CrcTable = MakeCrcTable();

}  // namespace

void UpdateCrc16(uint16_t& crc, uint8_t b) {
  crc = static_cast<uint16_t>((crc << 8) ^ CrcTable[(crc >> 8) ^ ReversedBytes[b]]);
}

// Signed 32-bit values, 16-bit word operations and the object check sum.
// Every operation wraps silently; none reports or allocates.
#pragma once
#include <cstdint>

using Value32 = int32_t;

bool Equal32(Value32 a, Value32 b);
bool NotEqual32(Value32 a, Value32 b);
bool GreaterSigned32(Value32 a, Value32 b);
bool LessSigned32(Value32 a, Value32 b);
bool GreaterUnsigned32(Value32 a, Value32 b);
bool LessUnsigned32(Value32 a, Value32 b);

void Add32(Value32& r, Value32 a, Value32 b);
void Sub32(Value32& r, Value32 a, Value32 b);
void And32(Value32& r, Value32 a, Value32 b);
void Or32(Value32& r, Value32 a, Value32 b);
void Xor32(Value32& r, Value32 a, Value32 b);
void Multiply32(Value32& r, Value32 a, Value32 b);
// Quotient truncated toward zero; the remainder takes the quotient's sign;
// a zero divisor gives quotient -1 (a >= 0) or 1 (a < 0) and remainder a.
void DivMod32(Value32& q, Value32& rem, Value32 a, Value32 b);
void Divide32(Value32& r, Value32 a, Value32 b);
void Modulo32(Value32& r, Value32 a, Value32 b);
// The count is the low word of n as a signed number, reduced modulo 32
// (truncated); 0 or a negative remainder shifts nothing.
void ShiftLeftN32(Value32& r, Value32 v, Value32 n);
void ShiftRightN32(Value32& r, Value32 v, Value32 n);
void FromWord(Value32& r, uint16_t w);
void FromInt16(Value32& r, int16_t n);

void Clear32(Value32& r);
void Not32(Value32& r);
void Negate32(Value32& r);
void AddInt16(Value32& r, int16_t n);
void ShiftLeft4(Value32& r);
void ShiftLeft3(Value32& r);
void TimesTen(Value32& r);
void ShiftRightArith1(Value32& r);
void ShiftRightLogical1(Value32& r);

inline uint16_t HighWord(Value32 v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); }
inline uint16_t LowWord(Value32 v) { return static_cast<uint16_t>(static_cast<uint32_t>(v)); }

bool TestBit16(uint16_t w, int n);
void SetBit16(uint16_t& w, int n);
void ClearBit16(uint16_t& w, int n);
uint16_t And16(uint16_t a, uint16_t b);
uint16_t Or16(uint16_t a, uint16_t b);
// n >= 0 shifts left, n < 0 shifts right logically by -n.
uint16_t Shift16(uint16_t w, int n);

// CRC-16 with generator 0x8005, register shifting toward bit 15, data
// consumed least significant bit first, no final inversion.
void UpdateCrc16(uint16_t& crc, uint8_t b);

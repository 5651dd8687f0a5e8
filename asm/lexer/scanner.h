// The scanner: cuts LineBuffer into tokens, one per NextToken call. The
// current token is global state that every consumer reads directly.
#pragma once
#include <cstdint>
#include <string>
#include "asm/expr/value32.h"

// Token kinds. The numbers are fixed: the evaluator's tables and the
// classes of the reserved words index by them.
enum TokenKind : uint8_t {
  Identifier = 0, Number = 1, String = 2, Dollar = 3,
  ClassOperand = 4, ClassUnary = 5, ClassBinary = 6,
  Comma = 7, RightParen = 8, LeftParen = 9, Blank = 10, EndOfStatement = 11,
  Colon = 12, Hash = 13, At = 14, OperationWord = 15, OperandWord = 16, PercentName = 17,
  OpMul = 18, OpDiv = 19, OpMod = 20, OpShr = 21, OpShl = 22, OpPlus = 23, OpMinus = 24,
  OpAnd = 25, OpOr = 26, OpXor = 27, OpEquals = 28, OpEq = 29, OpUgt = 30, OpUlt = 31,
  OpGe = 32, OpNe = 33, OpLe = 34, OpGt = 35, OpLt = 36, OpSfb = 37, OpSfe = 38,
  OpLow = 39, OpLwrd = 40, OpHwrd = 41, OpHigh = 42, OpUnaryPlus = 43, OpDate = 44,
  OpUnaryMinus = 45, OpNot = 46,
};

constexpr char EndOfLineMarker = 4;
constexpr int MaxLineLength = 132;

struct ScannerState {
  // The line, 1-based: characters 1..LineLength, then the marker (after a
  // tab overflow the marker may stand at 133 and 134).
  char LineBuffer[140];
  int16_t LineLength;  // set by whoever delivers the line (files, macro bodies)
  int16_t ScanPos;     // index of CurChar in LineBuffer
  char CurChar;        // current, not yet consumed character
  char TokenText[140]; // 1-based text of the current token as written
  int16_t TokenLength; // characters in TokenText
  uint8_t CurToken;    // a TokenKind
  Value32 TokenValue;  // Number tokens
  char StringText[140]; // 1-based content of a String token
  int16_t StringLength; // characters in StringText
  uint16_t OperationIndex; // OperationWord: first InstructionTable entry
  uint16_t OperandCode;    // OperandWord: its OperandKind
};
extern ScannerState Scan;

void NextToken();
void Advance();
// Points the scanner at column pos of the current line (for re-scans).
void SetScanPosition(int16_t pos);

inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
inline uint8_t LowByte(uint16_t w) { return static_cast<uint8_t>(w & 255); }
inline uint8_t HighByte(uint16_t w) { return static_cast<uint8_t>(w >> 8); }
// Display form of a file name as opened: lower case, blank-padded to 58.
std::string FileNameText(const std::string& name);

// A decimal digit, 0 to 9.
bool IsDigitChar(char c);

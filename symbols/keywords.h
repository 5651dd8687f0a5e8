// The 168 reserved words: operation words, operand words and word operators.
#pragma once
#include <cstdint>

struct KeywordEntry {
  char Key[7];     // upper case, blank-padded to 6
  uint8_t Class;   // 15 OperationWord, 16 OperandWord, or an operator kind
  uint16_t Value;  // first InstructionTable entry, or the operand code
};

constexpr int KeywordCount = 168;
extern const KeywordEntry KeywordTable[KeywordCount];
constexpr uint16_t EqualsFormIndex = 38; // first entry of EQU, for "=" statements

// Searches the name in Scan.TokenText/TokenLength; true with its index when found.
bool FindKeyword(int& index);

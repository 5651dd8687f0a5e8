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
// The search key of a name of 0 to 6 characters at text: upper case, blank-
// padded, the first character in the most significant of six bytes. Reads
// eight bytes at text, whatever the length.
uint64_t KeywordKey(const char* text, int length);
// Searches the key; true with the word's index when found.
bool FindKeywordKey(uint64_t key, int& index);

// The reserved words: order and counts of the table, and the search.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "asm/lexer/scanner.h"
#include "asm/symbols/keywords.h"

namespace {

// Checks the sorted keyword table and both ways into its search. Find() puts a name in the
// scanner's token buffer from index 1 on and sets the length, which is the input FindKeyword()
// works from; FindKeywordKey() takes a key already packed by KeywordKey(). Word() goes the other
// way and turns an entry back into its text. The token buffer is global and not cleared between
// searches, so the length alone marks where a name ends.
bool Find(const std::string& name, int& index) {
  for (size_t k = 0; k < name.size(); ++k) Scan.TokenText[k + 1] = name[k];
  Scan.TokenLength = static_cast<int16_t>(name.size());
  return FindKeyword(index);
}

// Drops the padding of the six-byte key. A key of blanks alone would give an empty word, as npos +
// 1 wraps to 0.
std::string Word(int index) {
  std::string key(KeywordTable[index].Key, 6);
  return key.substr(0, key.find_last_not_of(' ') + 1);
}

TEST(KeywordTable, StrictlyAscendingInUnsignedByteOrderWithBlankPaddedKeys) {
  for (int i = 0; i < KeywordCount; ++i) {
    const std::string key(KeywordTable[i].Key, 6);
    EXPECT_EQ(KeywordTable[i].Key[6], '\0') << key;
    const std::string word = Word(i);
    EXPECT_EQ(word.find(' '), std::string::npos) << key;  // blanks only as padding
    if (i > 0) {
      // A blank sorts before letters and digits, so MOV must come before MOVD. Demanding strictly
      // less also rules out duplicates.
      EXPECT_LT(std::memcmp(KeywordTable[i - 1].Key, KeywordTable[i].Key, 6), 0) << key;
    }
  }
}

TEST(KeywordTable, HoldsTheThreeClassesOfWords) {
  int operations = 0, operands = 0, operators = 0;
  for (const KeywordEntry& e : KeywordTable) {
    if (e.Class == OperationWord) ++operations;
    else if (e.Class == OperandWord) ++operands;
    else {
      ++operators;
      // For an operator the class field holds the operator code itself, so whatever is neither
      // operation nor operand must lie between OpMod and OpNot.
      EXPECT_GE(e.Class, OpMod);
      EXPECT_LE(e.Class, OpNot);
      EXPECT_EQ(e.Value, 0);
    }
  }
  EXPECT_EQ(operations, 109);
  EXPECT_EQ(operands, 37);
  EXPECT_EQ(operators, 22);
}

TEST(FindKeyword, FindsEveryWordInAnyLetterCase) {
  for (int i = 0; i < KeywordCount; ++i) {
    std::string word = Word(i);
    int index = -1;
    EXPECT_TRUE(Find(word, index)) << word;
    EXPECT_EQ(index, i) << word;
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Reset so that the lower-case search cannot pass on the index found before.
    index = -1;
    EXPECT_TRUE(Find(word, index)) << word;
    EXPECT_EQ(index, i) << word;
  }
}

// For an operation word the value is its first entry in the instruction table, so XRL gives 141.
TEST(FindKeyword, WordsAndTheirClassesAndValues) {
  struct Case { const char* name; uint8_t kind; uint16_t value; };
  const Case cases[] = {
      {"A", OperandWord, 3},      {"XRL", OperationWord, 141}, {"PUBLIC", OperationWord, 118},
      {"public", OperationWord, 118}, {"JNI", OperationWord, 62}, {"JNIBF", OperationWord, 63},
      {"R7", OperandWord, 15},    {"RAD", OperationWord, 119}, {"P8041A", OperationWord, 113},
      {"PAGE", OperationWord, 114}, {"P7", OperandWord, 24},   {"P8020", OperationWord, 110},
      {"MOVP", OperationWord, 95}, {"MOVP3", OperationWord, 96}, {"EQU", OperationWord, 38},
      {"TCNTI", OperandWord, 31}, {"AN1", OperandWord, 43},    {"MB1", OperandWord, 36},
      {"Eq", OpEq, 0},            {"high", OpHigh, 0},         {"DATE", OpDate, 0},
      {"NOT", OpNot, 0},          {"MOD", OpMod, 0},           {"XOR", OpXor, 0},
  };
  for (const Case& c : cases) {
    int index = -1;
    ASSERT_TRUE(Find(c.name, index)) << c.name;
    EXPECT_EQ(KeywordTable[index].Class, c.kind) << c.name;
    EXPECT_EQ(KeywordTable[index].Value, c.value) << c.name;
  }
  int index = -1;
  ASSERT_TRUE(Find("A", index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(Find("xrl", index));
  EXPECT_EQ(index, KeywordCount - 1);
  EXPECT_EQ(EqualsFormIndex, 38);
}

// PUBLICX and LSTCODE would match PUBLIC and LSTCOD if they were cut to six characters. JNIB is a
// mere prefix of JNIBF, and ZZZZZZ sorts after the last word.
TEST(FindKeyword, OtherNamesAreNotWords) {
  // No search for seven characters or more; P, P3 and R8 are no words.
  for (const char* name : {"PUBLICX", "LSTCODE", "P", "P3", "R8", "ENDM", "MOVX1", "JNIB", "AA", "ZZZZZZ", "0"}) {
    int index = -1;
    EXPECT_FALSE(Find(name, index)) << name;
  }
}

TEST(FindKeyword, OnlyTheTokenLengthCounts) {
  // Text after the token must not be taken into the key.
  std::strcpy(&Scan.TokenText[1], "MOVXYZ");
  Scan.TokenLength = 3;
  int index = -1;
  ASSERT_TRUE(FindKeyword(index));
  EXPECT_EQ(Word(index), "MOV");
}

TEST(KeywordKey, UpperCasesTheLengthAndPadsWithBlanks) {
  // Eight bytes are read; only the first length count.
  const char text[] = "djNz?_xyz";
  // The first character ends up in the highest of six bytes, so keys compare as numbers in the
  // order of their text. DJNZ with two blanks is 0x444A4E5A2020.
  uint64_t expected = 0;
  for (char c : std::string("DJNZ  ")) expected = expected << 8 | static_cast<unsigned char>(c);
  EXPECT_EQ(KeywordKey(text, 4), expected);
  expected = 0;
  for (char c : std::string("DJNZ?_")) expected = expected << 8 | static_cast<unsigned char>(c);
  EXPECT_EQ(KeywordKey(text, 6), expected);
  // Characters around the letters ('@', '[', '`', '{') and bytes with the
  // high bit keep their codes.
  const char odd[] = "@[`{\xE1\xFA..";
  // 0xE1 and 0xFA are the letters a and z with the high bit set, which a case change that ignored
  // that bit would alter.
  expected = 0;
  for (int k = 0; k < 6; ++k) expected = expected << 8 | static_cast<unsigned char>(odd[k]);
  EXPECT_EQ(KeywordKey(odd, 6), expected);
  int index = -1;
  ASSERT_TRUE(FindKeywordKey(KeywordKey(text, 4), index));
  EXPECT_EQ(Word(index), "DJNZ");
  // Five characters take in the question mark, and DJNZ? is no word.
  EXPECT_FALSE(FindKeywordKey(KeywordKey(text, 5), index));
}

} // namespace

// The reserved words: operation words (mnemonics and directives), operand
// words and word operators, sorted for a binary search.
#include "asm/symbols/keywords.h"

#include <cstring>
#include <string_view>

#include "asm/lexer/scanner.h"

// Sorted ascending by the blank-padded key in unsigned byte order, so a
// shorter word sorts before a longer one with the same beginning.
// Value: an operation word's first InstructionTable entry, an operand word's
// operand code, 0 for a word operator (its class is its token kind).
constexpr KeywordEntry KeywordTable[KeywordCount] = {
    // key      class          value     index
    {"A     ", OperandWord,     3},  //   0
    {"ADD   ", OperationWord,   0},  //   1
    {"ADDC  ", OperationWord,   2},  //   2
    {"AN0   ", OperandWord,    42},  //   3
    {"AN1   ", OperandWord,    43},  //   4
    {"AND   ", OpAnd,           0},  //   5
    {"ANL   ", OperationWord,   4},  //   6
    {"ANLD  ", OperationWord,   7},  //   7
    {"ASEG  ", OperationWord,   8},  //   8
    {"BUS   ", OperandWord,    37},  //   9
    {"C     ", OperandWord,     5},  //  10
    {"CALL  ", OperationWord,   9},  //  11
    {"CLK   ", OperandWord,    38},  //  12
    {"CLR   ", OperationWord,  10},  //  13
    {"CNT   ", OperandWord,    29},  //  14
    {"COMMON", OperationWord,  13},  //  15
    {"CPL   ", OperationWord,  14},  //  16
    {"DA    ", OperationWord,  17},  //  17
    {"DATE  ", OpDate,          0},  //  18
    {"DB    ", OperationWord,  18},  //  19
    {"DBB   ", OperandWord,    40},  //  20
    {"DD    ", OperationWord,  19},  //  21
    {"DEC   ", OperationWord,  20},  //  22
    {"DEFINE", OperationWord,  22},  //  23
    {"DIS   ", OperationWord,  23},  //  24
    {"DJNZ  ", OperationWord,  25},  //  25
    {"DMA   ", OperandWord,    39},  //  26
    {"DS    ", OperationWord,  26},  //  27
    {"DW    ", OperationWord,  27},  //  28
    {"ELSE  ", OperationWord,  28},  //  29
    {"EN    ", OperationWord,  29},  //  30
    {"END   ", OperationWord,  33},  //  31
    {"ENDIF ", OperationWord,  34},  //  32
    {"ENDMAC", OperationWord,  35},  //  33
    {"ENDMOD", OperationWord,  36},  //  34
    {"ENT0  ", OperationWord,  37},  //  35
    {"EQ    ", OpEq,            0},  //  36
    {"EQU   ", OperationWord,  38},  //  37
    {"EXTERN", OperationWord,  39},  //  38
    {"EXTRN ", OperationWord,  40},  //  39
    {"F0    ", OperandWord,     6},  //  40
    {"F1    ", OperandWord,     7},  //  41
    {"FLAGS ", OperandWord,    34},  //  42
    {"GE    ", OpGe,            0},  //  43
    {"GT    ", OpGt,            0},  //  44
    {"HIGH  ", OpHigh,          0},  //  45
    {"HWRD  ", OpHwrd,          0},  //  46
    {"I     ", OperandWord,    28},  //  47
    {"IF    ", OperationWord,  41},  //  48
    {"IN    ", OperationWord,  42},  //  49
    {"INC   ", OperationWord,  45},  //  50
    {"INS   ", OperationWord,  47},  //  51
    {"JB0   ", OperationWord,  48},  //  52
    {"JB1   ", OperationWord,  49},  //  53
    {"JB2   ", OperationWord,  50},  //  54
    {"JB3   ", OperationWord,  51},  //  55
    {"JB4   ", OperationWord,  52},  //  56
    {"JB5   ", OperationWord,  53},  //  57
    {"JB6   ", OperationWord,  54},  //  58
    {"JB7   ", OperationWord,  55},  //  59
    {"JC    ", OperationWord,  56},  //  60
    {"JF0   ", OperationWord,  57},  //  61
    {"JF1   ", OperationWord,  58},  //  62
    {"JMP   ", OperationWord,  59},  //  63
    {"JMPP  ", OperationWord,  60},  //  64
    {"JNC   ", OperationWord,  61},  //  65
    {"JNI   ", OperationWord,  62},  //  66
    {"JNIBF ", OperationWord,  63},  //  67
    {"JNT0  ", OperationWord,  64},  //  68
    {"JNT1  ", OperationWord,  65},  //  69
    {"JNZ   ", OperationWord,  66},  //  70
    {"JOBF  ", OperationWord,  67},  //  71
    {"JT0   ", OperationWord,  68},  //  72
    {"JT1   ", OperationWord,  69},  //  73
    {"JTF   ", OperationWord,  70},  //  74
    {"JZ    ", OperationWord,  71},  //  75
    {"LE    ", OpLe,            0},  //  76
    {"LOCSYM", OperationWord,  72},  //  77
    {"LOW   ", OpLow,           0},  //  78
    {"LSTCND", OperationWord,  73},  //  79
    {"LSTCOD", OperationWord,  74},  //  80
    {"LSTEXP", OperationWord,  75},  //  81
    {"LSTFOR", OperationWord,  76},  //  82
    {"LSTMAC", OperationWord,  77},  //  83
    {"LSTOUT", OperationWord,  78},  //  84
    {"LSTPAG", OperationWord,  79},  //  85
    {"LSTWID", OperationWord,  80},  //  86
    {"LSTXRF", OperationWord,  81},  //  87
    {"LT    ", OpLt,            0},  //  88
    {"LWRD  ", OpLwrd,          0},  //  89
    {"MACRO ", OperationWord,  82},  //  90
    {"MB0   ", OperandWord,    35},  //  91
    {"MB1   ", OperandWord,    36},  //  92
    {"MOD   ", OpMod,           0},  //  93
    {"MODULE", OperationWord,  83},  //  94
    {"MOV   ", OperationWord,  84},  //  95
    {"MOVD  ", OperationWord,  93},  //  96
    {"MOVP  ", OperationWord,  95},  //  97
    {"MOVP3 ", OperationWord,  96},  //  98
    {"MOVX  ", OperationWord,  97},  //  99
    {"NAME  ", OperationWord,  99},  // 100
    {"NE    ", OpNe,            0},  // 101
    {"NOP   ", OperationWord, 100},  // 102
    {"NOT   ", OpNot,           0},  // 103
    {"OR    ", OpOr,            0},  // 104
    {"ORG   ", OperationWord, 101},  // 105
    {"ORL   ", OperationWord, 102},  // 106
    {"ORLD  ", OperationWord, 105},  // 107
    {"OUT   ", OperationWord, 106},  // 108
    {"OUTL  ", OperationWord, 107},  // 109
    {"P0    ", OperandWord,    18},  // 110
    {"P1    ", OperandWord,    19},  // 111
    {"P2    ", OperandWord,    20},  // 112
    {"P4    ", OperandWord,    21},  // 113
    {"P5    ", OperandWord,    22},  // 114
    {"P6    ", OperandWord,    23},  // 115
    {"P7    ", OperandWord,    24},  // 116
    {"P8020 ", OperationWord, 110},  // 117
    {"P8021 ", OperationWord, 111},  // 118
    {"P8022 ", OperationWord, 112},  // 119
    {"P8041A", OperationWord, 113},  // 120
    {"PAGE  ", OperationWord, 114},  // 121
    {"PAGSIZ", OperationWord, 115},  // 122
    {"PSTITL", OperationWord, 116},  // 123
    {"PSW   ", OperandWord,     4},  // 124
    {"PTITL ", OperationWord, 117},  // 125
    {"PUBLIC", OperationWord, 118},  // 126
    {"R0    ", OperandWord,     8},  // 127
    {"R1    ", OperandWord,     9},  // 128
    {"R2    ", OperandWord,    10},  // 129
    {"R3    ", OperandWord,    11},  // 130
    {"R4    ", OperandWord,    12},  // 131
    {"R5    ", OperandWord,    13},  // 132
    {"R6    ", OperandWord,    14},  // 133
    {"R7    ", OperandWord,    15},  // 134
    {"RAD   ", OperationWord, 119},  // 135
    {"RB0   ", OperandWord,    32},  // 136
    {"RB1   ", OperandWord,    33},  // 137
    {"RET   ", OperationWord, 120},  // 138
    {"RETI  ", OperationWord, 121},  // 139
    {"RETR  ", OperationWord, 122},  // 140
    {"RL    ", OperationWord, 123},  // 141
    {"RLC   ", OperationWord, 124},  // 142
    {"RR    ", OperationWord, 125},  // 143
    {"RRC   ", OperationWord, 126},  // 144
    {"RSEG  ", OperationWord, 127},  // 145
    {"SEL   ", OperationWord, 128},  // 146
    {"SET   ", OperationWord, 131},  // 147
    {"SFB   ", OpSfb,           0},  // 148
    {"SFE   ", OpSfe,           0},  // 149
    {"SHL   ", OpShl,           0},  // 150
    {"SHR   ", OpShr,           0},  // 151
    {"STACK ", OperationWord, 132},  // 152
    {"STITL ", OperationWord, 133},  // 153
    {"STOP  ", OperationWord, 134},  // 154
    {"STRT  ", OperationWord, 135},  // 155
    {"STS   ", OperandWord,    41},  // 156
    {"SWAP  ", OperationWord, 137},  // 157
    {"T     ", OperandWord,    27},  // 158
    {"TCNT  ", OperandWord,    30},  // 159
    {"TCNTI ", OperandWord,    31},  // 160
    {"TITL  ", OperationWord, 138},  // 161
    {"UGT   ", OpUgt,           0},  // 162
    {"ULT   ", OpUlt,           0},  // 163
    {"XCH   ", OperationWord, 139},  // 164
    {"XCHD  ", OperationWord, 140},  // 165
    {"XOR   ", OpXor,           0},  // 166
    {"XRL   ", OperationWord, 141},  // 167
};

namespace {

constexpr bool KeysAscending() {
  for (int i = 1; i < KeywordCount; ++i) {
    for (int k = 0; k < 6; ++k) {
      const auto a = static_cast<unsigned char>(KeywordTable[i - 1].Key[k]);
      const auto b = static_cast<unsigned char>(KeywordTable[i].Key[k]);
      if (a < b) break;
      if (a > b || k == 5) return false;
    }
  }
  return true;
}

constexpr int CountClass(uint8_t kind) {
  int n = 0;
  for (const KeywordEntry& e : KeywordTable) n += e.Class == kind;
  return n;
}

static_assert(KeysAscending(), "keys strictly ascending");
static_assert(CountClass(OperationWord) == 109 && CountClass(OperandWord) == 37,
              "109 operation words, 37 operand words, 22 word operators");
static_assert(std::string_view(KeywordTable[37].Key) == "EQU   " &&
                  KeywordTable[37].Value == EqualsFormIndex,
              "the = form of EQU uses EQU's entry");

// A 6-byte key packed most significant byte first, so that comparing the
// numbers orders the keys as comparing their bytes unsigned does.
constexpr uint64_t PackKey(const char* key) {
  uint64_t packed = 0;
  for (int k = 0; k < 6; ++k) packed = packed << 8 | static_cast<unsigned char>(key[k]);
  return packed;
}

struct PackedKeys {
  uint64_t key[KeywordCount];
};
constexpr PackedKeys MakePackedKeys() {
  PackedKeys keys{};
  for (int i = 0; i < KeywordCount; ++i) keys.key[i] = PackKey(KeywordTable[i].Key);
  return keys;
}
constexpr PackedKeys Packed = MakePackedKeys();

// Keys are searched within the stretch of those sharing their first two
// characters, which holds at most a few keys. Every key starts with a letter
// followed by a blank, a digit or a letter, all within 20H..5FH, so the pair
// (first, second) numbers the stretches in key order.
constexpr int PairCount = 26 * 64;
constexpr int PairOf(unsigned first, unsigned second) {
  return static_cast<int>((first - 'A') * 64 + ((second - 0x20) & 63));
}

constexpr bool KeysHavePairs() {
  for (const KeywordEntry& e : KeywordTable) {
    const auto first = static_cast<unsigned char>(e.Key[0]);
    const auto second = static_cast<unsigned char>(e.Key[1]);
    if (first < 'A' || first > 'Z' || second < 0x20 || second > 0x5F) return false;
  }
  return true;
}
static_assert(KeysHavePairs(), "keys start with a letter and a character of 20H..5FH");

// The keys of pair p are those from PairStart[p] up to PairStart[p + 1].
struct PairStartTable {
  uint8_t index[PairCount + 1];
};
constexpr PairStartTable MakePairStarts() {
  PairStartTable t{};
  int i = 0;
  for (int p = 0; p <= PairCount; ++p) {
    while (i < KeywordCount &&
           PairOf(static_cast<unsigned char>(KeywordTable[i].Key[0]),
                  static_cast<unsigned char>(KeywordTable[i].Key[1])) < p)
      ++i;
    t.index[p] = static_cast<uint8_t>(i);
  }
  return t;
}
constexpr PairStartTable PairStart = MakePairStarts();

// Every byte of the packed characters from 'a' to 'z' made upper case, eight
// at a time: a byte is a lower-case letter when adding 0x1F to its low seven
// bits sets bit 7 and adding 0x05 does not, and bit 7 itself is clear.
uint64_t UpperCaseBytes(uint64_t word) {
  constexpr uint64_t Ones = 0x0101010101010101ull;
  const uint64_t low7 = word & (0x7F * Ones);
  const uint64_t lower = (low7 + 0x1F * Ones) & ~(low7 + 0x05 * Ones) & ~word & (0x80 * Ones);
  return word - (lower >> 2);
}

} // namespace

uint64_t KeywordKey(const char* text, int length) {
  uint64_t word;
  std::memcpy(&word, text, 8);
  // The first six bytes, the first one most significant; those past the
  // length become blanks, as in the padded keys.
  word = __builtin_bswap64(word) >> 16;
  constexpr uint64_t SixBytes = 0xFFFFFFFFFFFFull;
  const uint64_t kept = SixBytes << (8 * (6 - length)) & SixBytes;
  return UpperCaseBytes(word & kept) | (0x202020202020ull & ~kept);
}

// Reads Scan.TokenText/TokenLength; names of seven characters or more are no word.
bool FindKeyword(int& index) {
  if (Scan.TokenLength >= 7) return false;
  return FindKeywordKey(KeywordKey(Scan.TokenText + 1, Scan.TokenLength), index);
}

bool FindKeywordKey(uint64_t key, int& index) {
  const unsigned first = static_cast<unsigned>(key >> 40);
  if (first < 'A' || first > 'Z') return false;
  // Binary search without branches among the keys of the same first two
  // characters: base ends on the last key not above the wanted one. A second
  // character outside 20H..5FH lands in a stretch whose keys all differ.
  const int pair = PairOf(first, static_cast<unsigned>(key >> 32) & 0xFF);
  int n = PairStart.index[pair + 1] - PairStart.index[pair];
  if (n == 0) return false;
  const uint64_t* base = Packed.key + PairStart.index[pair];
  while (n > 1) {
    const int half = n / 2;
    base = base[half] <= key ? base + half : base;
    n -= half;
  }
  if (*base != key) return false;
  index = static_cast<int>(base - Packed.key);
  return true;
}

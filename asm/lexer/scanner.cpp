// The scanner: one token per NextToken call from the current line.
#include "asm/lexer/scanner.h"

#include <cstring>
#include <string_view>

#include "asm/diag/diag.h"
#include "asm/lexer/real.h"
#include "asm/symbols/keywords.h"

ScannerState Scan;

namespace {

// Character sets, as members.
constexpr std::string_view DigitChars = "0123456789";
constexpr std::string_view NumberChars = "0123456789ABCDEFHOQabcdefhoq";
constexpr std::string_view NameStartChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_.?";
constexpr std::string_view SpecialChars = "#$&'()*+,-/:;<=>@";

enum CharFlag : uint8_t {
  DigitFlag = 1, NumberFlag = 2, NameStartFlag = 4, NameFlag = 8,
  SpecialFlag = 16, ControlFlag = 32, BlankFlag = 64,
  SkipFlag = 128,  // blank characters other than the end-of-line marker
};

struct CharClassTable {
  uint8_t flags[256];
};

constexpr CharClassTable BuildCharClasses() {
  CharClassTable t{};
  for (unsigned char c : DigitChars) t.flags[c] |= DigitFlag | NameFlag;
  for (unsigned char c : NumberChars) t.flags[c] |= NumberFlag;
  for (unsigned char c : NameStartChars) t.flags[c] |= NameStartFlag | NameFlag;
  for (unsigned char c : SpecialChars) t.flags[c] |= SpecialFlag;
  for (int c = 0; c < 32; ++c) t.flags[c] |= ControlFlag | BlankFlag;
  t.flags[127] |= ControlFlag | BlankFlag;
  t.flags[static_cast<unsigned char>(' ')] |= BlankFlag;
  for (int c = 0; c < 256; ++c)
    if ((t.flags[c] & BlankFlag) && c != EndOfLineMarker) t.flags[c] |= SkipFlag;
  return t;
}

// Codes 128 and above belong to no set, so they start no token.
constexpr CharClassTable CharClasses = BuildCharClasses();

inline bool Has(char c, uint8_t flag) {
  return (CharClasses.flags[static_cast<unsigned char>(c)] & flag) != 0;
}

// Last index the 1-based text buffers can hold.
constexpr int16_t LineCapacity = sizeof(Scan.LineBuffer) - 1;
constexpr int16_t TokenCapacity = sizeof(Scan.TokenText) - 1;
constexpr int16_t StringCapacity = sizeof(Scan.StringText) - 1;

// A position past the buffer reads as the end of the line, so a line
// without its marker cannot run the scanner out of the buffer.
inline char LineCharAt(int16_t pos) {
  return (pos >= 1 && pos <= LineCapacity) ? Scan.LineBuffer[pos] : EndOfLineMarker;
}

// TokenLength always counts every character, so the caret stays exact;
// only characters that fit are stored.
inline void Step() {
  ++Scan.ScanPos;
  ++Scan.TokenLength;
  if (Scan.TokenLength <= TokenCapacity) Scan.TokenText[Scan.TokenLength] = Scan.CurChar;
  if (Scan.CurChar != EndOfLineMarker) Scan.CurChar = LineCharAt(Scan.ScanPos);
}

// Step for a current character that is not the end-of-line marker, such as
// the first character of a number or of an operator.
inline void StepCharacter() {
  ++Scan.ScanPos;
  ++Scan.TokenLength;
  if (Scan.TokenLength <= TokenCapacity) Scan.TokenText[Scan.TokenLength] = Scan.CurChar;
  Scan.CurChar = LineCharAt(Scan.ScanPos);
}

// The position after the run of characters from pos (1 or more) on that
// carry flag, a flag the end-of-line marker never carries, and in stop the
// character there: the end-of-line marker past the buffer.
inline int16_t RunEnd(int16_t pos, uint8_t flag, char& stop) {
  const char* line = Scan.LineBuffer;
  for (;; ++pos) {
    if (pos > LineCapacity) {
      stop = EndOfLineMarker;
      return pos;
    }
    stop = line[pos];
    if (!Has(stop, flag)) return pos;
  }
}

// The position of the first character from pos on that is no space,
// eight characters at a time while the buffer holds them.
inline int16_t SkipSpaces(int16_t pos) {
  constexpr uint64_t Spaces = 0x2020202020202020ull;
  for (uint64_t word; pos + 8 <= LineCapacity + 1; pos = static_cast<int16_t>(pos + 8)) {
    std::memcpy(&word, Scan.LineBuffer + pos, 8);
    if (word != Spaces) return static_cast<int16_t>(pos + (__builtin_ctzll(word ^ Spaces) >> 3));
  }
  return pos;
}

// Consumes at once the run of characters from CurChar on that carry flag
// (a flag the end-of-line marker never carries), copying them to the token
// text as it goes; the same as stepping over each of them. The token began
// at a position of 1 or more and has grown by one character a position, so
// the copy of a character at any line position fits the token text.
inline void StepRun(uint8_t flag) {
  static_assert(TokenCapacity >= LineCapacity);
  const char* line = Scan.LineBuffer;
  char* text = Scan.TokenText;
  const int start = Scan.ScanPos;
  const int offset = Scan.TokenLength + 1 - start;  // token text index of a line position
  int pos = start;
  char c;
  for (;; ++pos) {
    if (pos > LineCapacity) {
      c = EndOfLineMarker;
      break;
    }
    c = line[pos];
    if (!Has(c, flag)) break;
    text[pos + offset] = c;
  }
  Scan.TokenLength = static_cast<int16_t>(Scan.TokenLength + (pos - start));
  Scan.ScanPos = static_cast<int16_t>(pos);
  // The character that stopped the run, as LineCharAt(pos) reads it.
  Scan.CurChar = c;
}

// The name's first eight characters go to the token text in one store, so
// the loop that finds the name's end stores nothing, and the symbol table's
// eight-byte reads of the name take that store over at once; after a store
// of each character they would wait for the stores to be done. Bytes past
// the name land in the token text beyond TokenLength, which nobody reads.
// NextToken calls it with an empty token text.
void ScanName() {
  const int16_t start = Scan.ScanPos;
  // The key is read from the line, which holds the same characters.
  const char* keyText = &Scan.LineBuffer[start];
  if (start + 8 <= LineCapacity + 1) [[likely]] {
    std::memcpy(&Scan.TokenText[1], keyText, 8);
    char stop;
    const int16_t pos = RunEnd(static_cast<int16_t>(start + 1), NameFlag, stop);
    const int length = pos - start;
    // The rest of a long name; the token text is as long as the line, and
    // the name began at a position of 1 or more.
    static_assert(TokenCapacity >= LineCapacity);
    if (length > 8) [[unlikely]] {
      for (int p = start + 8; p < pos; ++p) Scan.TokenText[p - start + 1] = Scan.LineBuffer[p];
    }
    Scan.TokenLength = static_cast<int16_t>(length);
    Scan.ScanPos = pos;
    Scan.CurChar = stop;
  } else {
    // Too near the end of the buffer for eight-byte reads.
    StepRun(NameFlag);
    keyText = &Scan.TokenText[1];
  }
  int index = 0;
  // A reserved word has at most six characters; longer names skip the search.
  if (Scan.TokenLength > 6 || !FindKeywordKey(KeywordKey(keyText, Scan.TokenLength), index)) {
    Scan.CurToken = Identifier;
    return;
  }
  const KeywordEntry& entry = KeywordTable[index];
  Scan.CurToken = entry.Class;
  if (entry.Class == OperationWord) {
    Scan.OperationIndex = entry.Value;
  } else if (entry.Class == OperandWord) {
    Scan.OperandCode = entry.Value;
  }
}

// The radix a number's last character selects, and whether it is a suffix.
void RadixOf(char last, int& radix, bool& suffix) {
  suffix = true;
  switch (ToUpper(last)) {
    case 'B': radix = 2; break;
    case 'O':
    case 'Q': radix = 8; break;
    case 'D': radix = 10; break;
    case 'H': radix = 16; break;
    default: radix = 10; suffix = false; break;
  }
}

void ScanNumber() {
  StepCharacter();
  StepRun(NumberFlag);
  Scan.CurToken = Number;
  // Number characters never overflow the token buffer: the line is shorter.
  const int16_t length = Scan.TokenLength <= TokenCapacity ? Scan.TokenLength : TokenCapacity;
  int radix = 10;
  bool suffix = false;
  RadixOf(Scan.TokenText[length], radix, suffix);
  const int16_t lastDigit = suffix ? length - 1 : length;
  Value32 value;
  Clear32(value);
  for (int16_t i = 1; i <= lastDigit; ++i) {
    int digit = ToUpper(Scan.TokenText[i]) - '0';
    if (digit >= 10) digit -= 7;
    if (digit >= radix) {
      Clear32(Scan.TokenValue);
      ReportError(PassOne, ErrInvalidDigit);
      return;
    }
    switch (radix) {
      case 16: ShiftLeft4(value); break;
      case 8: ShiftLeft3(value); break;
      case 10: TimesTen(value); break;
      default: Add32(value, value, value); break;
    }
    AddInt16(value, static_cast<int16_t>(digit));
  }
  Scan.TokenValue = value;
}

// The content between the enclosing quotes, each doubled quote made one.
void BuildStringText() {
  Scan.StringLength = 0;
  bool quoteSkipped = false;
  const int16_t last = Scan.TokenLength - 1;
  for (int16_t i = 2; i <= last && i <= TokenCapacity; ++i) {
    const char c = Scan.TokenText[i];
    if (c == '\'' && !quoteSkipped) {
      quoteSkipped = true;
      continue;
    }
    quoteSkipped = false;
    if (Scan.StringLength < StringCapacity) Scan.StringText[++Scan.StringLength] = c;
  }
}

void ScanString() {
  Step();
  for (;;) {
    while (Scan.CurChar != '\'') {
      if (Has(Scan.CurChar, ControlFlag)) {
        ReportError(PassOne, ErrInvalidCharacter);
        Scan.CurToken = EndOfStatement;
        return;
      }
      Step();
    }
    Step();
    if (Scan.CurChar != '\'') break;
    Step();
  }
  Scan.CurToken = String;
  BuildStringText();
}

// The token kind of each special character scanned alone; a table rather
// than a switch, whose jump through a table of its own is hard to predict in
// the mix of commas, hashes and colons. The single quote starts a string and
// never comes here; < and > may take the next character too.
struct SpecialKind {
  char c;
  uint8_t kind;
};
constexpr SpecialKind SpecialKindList[] = {
    {'#', Hash},      {'$', Dollar},      {'&', OpAnd},  {'(', LeftParen},
    {')', RightParen}, {'*', OpMul},      {'+', OpPlus}, {',', Comma},
    {'-', OpMinus},   {'/', OpDiv},       {':', Colon},  {';', EndOfStatement},
    {'=', OpEquals},  {'@', At},          {'<', OpLt},   {'>', OpGt},
};

struct SpecialKindTable {
  uint8_t kind[256];
};

constexpr SpecialKindTable BuildSpecialKinds() {
  SpecialKindTable t{};
  for (const SpecialKind& s : SpecialKindList) t.kind[static_cast<unsigned char>(s.c)] = s.kind;
  return t;
}

constexpr SpecialKindTable SpecialKinds = BuildSpecialKinds();

constexpr bool EverySpecialHasAKind() {
  for (unsigned char c : SpecialChars)
    if ((SpecialKinds.kind[c] == Identifier) != (c == '\'')) return false;
  return true;
}
static_assert(EverySpecialHasAKind(), "a kind for each special character but the quote");

void ScanSpecial() {
  const char first = Scan.CurChar;
  StepCharacter();
  Scan.CurToken = SpecialKinds.kind[static_cast<unsigned char>(first)];
  if (first == '<') {
    switch (Scan.CurChar) {
      case '=': Scan.CurToken = OpLe; Step(); break;
      case '<': Scan.CurToken = OpUlt; Step(); break;
      case '>': Scan.CurToken = OpNe; Step(); break;
      default: break;
    }
  } else if (first == '>') {
    switch (Scan.CurChar) {
      case '=': Scan.CurToken = OpGe; Step(); break;
      case '>': Scan.CurToken = OpUgt; Step(); break;
      default: break;
    }
  }
}

void ScanPercentName() {
  Step();
  StepRun(NameFlag);
  Scan.CurToken = PercentName;
  if (Scan.TokenLength < 2) ReportError(PassOne, ErrInvalidLabel);
}

// A real literal is rare: scanned apart, so that its working storage does
// not weigh on every other token.
[[gnu::noinline]] void ScanReal() { ScanRealLiteral(); }

}  // namespace

void Advance() { Step(); }

void NextToken() {
  for (;;) {
    Scan.TokenLength = 0;
    const char c = Scan.CurChar;
    if (c == EndOfLineMarker) {
      // Step over the marker, which stays the current character.
      ++Scan.ScanPos;
      Scan.TokenLength = 1;
      Scan.TokenText[1] = EndOfLineMarker;
      Scan.CurToken = EndOfStatement;
      return;
    }
    const uint8_t flags = CharClasses.flags[static_cast<unsigned char>(c)];
    if (flags & BlankFlag) {
      // A run of blanks is no token: its text is not kept.
      char stop;
      Scan.ScanPos = RunEnd(SkipSpaces(Scan.ScanPos), SkipFlag, stop);
      Scan.CurChar = stop;
      continue;
    }
    if (flags & DigitFlag) {
      ScanNumber();
    } else if (flags & NameStartFlag) {
      ScanName();
    } else if (c == '\'') {
      ScanString();
    } else if (flags & SpecialFlag) {
      ScanSpecial();
    } else if (c == '%') {
      ScanPercentName();
    } else if (c == '"') {
      ScanReal();
    } else {
      Scan.CurToken = EndOfStatement;
      ReportError(PassOne, ErrInvalidCharacter);
      Step();
    }
    return;
  }
}

void SetScanPosition(int16_t pos) {
  Scan.ScanPos = pos;
  Scan.CurChar = LineCharAt(pos);
}

std::string FileNameText(const std::string& name) {
  constexpr size_t Width = 58;
  std::string text;
  text.reserve(name.size() > Width ? name.size() : Width);
  for (char c : name) text += ToLower(c);
  if (text.size() < Width) text.append(Width - text.size(), ' ');
  return text;
}

bool IsDigitChar(char c) { return Has(c, DigitFlag); }

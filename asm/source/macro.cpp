// The macro processor: bodies are stored in pass one in the scratch file of
// 512-byte records, calls push frames whose parameter texts are stacked in
// ParameterText, and every expanded line goes through the escape language.
#include "asm/source/macro.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/statement.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/source/input.h"
#include "asm/symbols/symtab.h"

MacroState Macro;

namespace {

constexpr int MaxParameters = 10;
constexpr int StackTop = 99;    // highest slot the stack pointer may address
constexpr int StackSlots = 101; // slots 0..100, reachable by \R and \S
constexpr int ParameterCapacity = ParameterPages * ParameterPageSize;

bool On(int16_t counter) { return counter >= 1; }

// Scratch positions as one character count from block 1, offset 0.
int32_t Linear(ScratchPosition p) { return (int32_t(p.block) - 1) * ScratchRecordSize + p.offset; }
ScratchPosition FromLinear(int32_t n) {
  return {static_cast<uint16_t>(n / ScratchRecordSize + 1), static_cast<uint16_t>(n % ScratchRecordSize)};
}

// A new, empty frame, counted in Macro.FrameCount; too many frames or no
// memory for one stop the run.
MacroFrame* NewFrameRecord() {
  if (Macro.FrameCount >= MaxMacroFrames) FatalStop("Macro calls nested too deeply: out of memory for call frames");
  MacroFrame* frame = new (std::nothrow) MacroFrame{};
  if (!frame) FatalStop("Out of memory for macro call frames");
  ++Macro.FrameCount;
  return frame;
}

void ReleaseFrame(MacroFrame* frame) {
  delete frame;
  --Macro.FrameCount;
}

// Makes the base frame on first use and makes it the current frame.
void EnsureBaseFrame() {
  if (Macro.BaseFrame) return;
  Macro.BaseFrame = NewFrameRecord();
  Macro.CurrentFrame = Macro.BaseFrame;
}

// Releases every frame above the base frame (an interrupted expansion).
void ReleaseCallFrames() {
  MacroFrame* frame = Macro.BaseFrame ? Macro.BaseFrame->next : nullptr;
  while (frame) {
    MacroFrame* next = frame->next;
    ReleaseFrame(frame);
    frame = next;
  }
  if (Macro.BaseFrame) Macro.BaseFrame->next = nullptr;
  Macro.CurrentFrame = Macro.BaseFrame;
}

// Frees the pages of Macro.ParameterText.
void ReleaseParameterPages() {
  for (char*& page : Macro.ParameterText) {
    delete[] page;
    page = nullptr;
  }
}

// Stores c at position of Macro.ParameterText, making its page on first use;
// the texts of nested calls past the 33 pages stop the run.
void PutParameterChar(int position, char c) {
  if (position >= ParameterCapacity) FatalStop("Macro parameters of nested calls exceed 33792 characters");
  char*& page = Macro.ParameterText[position / ParameterPageSize];
  if (!page) {
    page = new (std::nothrow) char[ParameterPageSize];
    if (!page) FatalStop("Out of memory for macro parameters");
  }
  page[position % ParameterPageSize] = c;
}

// A page never written reads as blanks.
char ParameterChar(int position) {
  const char* page = Macro.ParameterText[position / ParameterPageSize];
  return page ? page[position % ParameterPageSize] : ' ';
}

// Parameter k (0..9) of the current frame; parameters not given are empty.
MacroParameter Parameter(int k) { return Macro.CurrentFrame->param[k + 1]; }

// Loads the scratch file's record block into Macro.BlockBuffer.
void ReadBlock(uint16_t block) { Macro.Scratch.ReadRecord(block, Macro.BlockBuffer); }

// Appends c to the bodies at Macro.WritePosition; a full record is written
// out and the next one begun.
void StoreChar(char c) {
  ScratchPosition& at = Macro.WritePosition;
  Macro.BlockBuffer[at.offset] = static_cast<uint8_t>(c);
  if (++at.offset == ScratchRecordSize) {
    Macro.Scratch.WriteRecord(at.block, Macro.BlockBuffer);
    // Record numbers are 16-bit: the bodies of one run hold at most 65535 records.
    if (at.block == UINT16_MAX) FatalStop("Macro bodies exceed the scratch file's 65535 records of 512 characters");
    ++at.block;
    at.offset = 0;
  }
}

// --- The escape language's stack ---

// The slot of the stack pointer; out of range, slot 1 after a report.
int16_t& TopSlot() {
  int16_t sp = Macro.MacroStackPointer;
  if (sp < 0 || sp > StackTop) {
    ReportError(PassOne, ErrMacroStack);
    return Macro.MacroStack[1];
  }
  return Macro.MacroStack[sp];
}

// The stack's values and pointer are 16-bit and wrap as such.
int16_t Wrap(int32_t v) { return static_cast<int16_t>(v); }

// Push and Pop move Macro.MacroStackPointer; Push stores at the new top.
void Push(int16_t v) {
  Macro.MacroStackPointer = Wrap(Macro.MacroStackPointer + 1);
  TopSlot() = v;
}
void Pop() { Macro.MacroStackPointer = Wrap(Macro.MacroStackPointer - 1); }

// A number in the line's fixed 4-character form: 0007, -005, -999 for
// magnitudes above 999, only the last four digits of values above 9999.
int FormatNumber(int16_t v, char* out) {
  int magnitude = v < 0 ? -int32_t(v) : v;
  if (v < 0) {
    magnitude = std::min(magnitude, 999);
    out[0] = '-';
  } else {
    magnitude %= 10000;
    out[0] = static_cast<char>('0' + magnitude / 1000);
  }
  out[1] = static_cast<char>('0' + magnitude / 100 % 10);
  out[2] = static_cast<char>('0' + magnitude / 10 % 10);
  out[3] = static_cast<char>('0' + magnitude % 10);
  return 4;
}

// Replaces columns column..column+length-1 of Scan.LineBuffer with text and
// sets Scan.LineLength; returns the column after the inserted text. A line
// that would pass 132 characters is reported and cut there.
int ReplaceText(int column, int length, const char* text, int textLength) {
  char* line = Scan.LineBuffer;
  int tailStart = column + length;
  int tailLength = Scan.LineLength - tailStart + 1;
  int newLength = Scan.LineLength - length + textLength;
  if (newLength > MaxLineLength) {
    ReportError(PassOne, ErrTooLongLine);
    newLength = MaxLineLength;
  }
  char tail[MaxLineLength + 1];
  std::copy(line + tailStart, line + tailStart + tailLength, tail);
  int textEnd = std::min(column + textLength, MaxLineLength + 1);
  std::copy(text, text + (textEnd - column), line + column);
  int tailKept = std::min(tailLength, MaxLineLength + 1 - textEnd);
  std::copy(tail, tail + tailKept, line + textEnd);
  Scan.LineLength = static_cast<int16_t>(newLength);
  line[newLength + 1] = EndOfLineMarker;
  return textEnd;
}

// The two-character escape at column gives way to v's 4-character form.
int ReplaceWithNumber(int column, int length, int16_t v) {
  char text[4];
  return ReplaceText(column, length, text, FormatNumber(v, text));
}

// Characters b..c (from 1) of parameter a, in reverse order when b > c, in
// place of the escape.
int ReplaceWithSubstring(int column, int a, int b, int c) {
  char text[201];
  int count = 0;
  MacroParameter p = Parameter(a);
  int step = b <= c ? 1 : -1;
  for (int i = b;; i += step) {
    if (i >= 1 && i <= p.length) text[count++] = ParameterChar(p.start + i - 1);
    if (i == c) break;
  }
  return ReplaceText(column, 2, text, count);
}

// \0..\9: parameter k's text in place of the escape.
int ReplaceWithParameter(int column, int k) {
  char text[MaxLineLength + 1];
  MacroParameter p = Parameter(k);
  int count = std::min<int>(p.length, MaxLineLength + 1);
  for (int i = 0; i < count; ++i) text[i] = ParameterChar(p.start + i);
  return ReplaceText(column, 2, text, count);
}

// literal = '\L' digit { digit } ['.']: pushes the value; the literal's text
// is removed.
int PushLiteral(int column) {
  int end = column + 2;
  int32_t value = 0;
  bool digits = false;
  while (end <= Scan.LineLength && IsDigitChar(Scan.LineBuffer[end])) {
    value = Wrap(value * 10 + (Scan.LineBuffer[end] - '0'));
    digits = true;
    ++end;
  }
  if (end <= Scan.LineLength && Scan.LineBuffer[end] == '.') ++end;
  if (!digits) ReportError(PassOne, ErrUnknownEscape);
  Push(Wrap(value));
  return ReplaceText(column, end - column, nullptr, 0);
}

// \+ \* \- \/: x, popped from the top, and y below it give y + x, y * x,
// x - y or x / y (0 when y is 0), which replaces y and the escape.
int Combine(int column, char op) {
  int16_t x = TopSlot();
  Pop();
  int16_t& y = TopSlot();
  int32_t result = 0;
  switch (op) {
    case '+': result = y + x; break;
    case '*': result = int32_t(y) * x; break;
    case '-': result = x - y; break;
    case '/': result = y == 0 ? 0 : int32_t(x) / y; break;  // a zero divisor gives 0
  }
  y = Wrap(result);
  return ReplaceWithNumber(column, 2, y);
}

// \": pops the parameter number a, then b and c, and puts characters b..c of
// that parameter in place of the escape.
int Substring(int column) {
  int16_t a = TopSlot();
  Pop();
  int16_t b = TopSlot();
  Pop();
  int16_t c = TopSlot();
  Pop();
  if (a < 0 || a > 9 || b < 0 || c < 0 || b + c >= 201) {
    ReportError(PassOne, ErrMacroParameter);
    return ReplaceText(column, 2, nullptr, 0);
  }
  return ReplaceWithSubstring(column, a, b, c);
}

// One active escape at column (the backslash); returns the column where
// scanning goes on.
int ExpandEscape(int column, char letter, bool& active) {
  if (letter >= '0' && letter <= '9') return ReplaceWithParameter(column, letter - '0');
  switch (letter) {
    case 'Z': return ReplaceText(column, 2, nullptr, 0);
    case '\\': return ReplaceText(column, 2, "\\", 1);
    case 'L': return PushLiteral(column);
    case '.': return ReplaceWithNumber(column, 2, TopSlot());
    case '<': {
      int16_t v = TopSlot();
      Pop();
      return ReplaceWithNumber(column, 2, v);
    }
    case '@': {
      int16_t v = Macro.UniqueCounter;
      Push(v);
      Macro.UniqueCounter = Wrap(Macro.UniqueCounter + 1);
      return ReplaceWithNumber(column, 2, v);
    }
    case '?': {
      int16_t v = static_cast<int16_t>(Macro.CurrentFrame->paramCount);
      Push(v);
      return ReplaceWithNumber(column, 2, v);
    }
    case '%': {
      int16_t& top = TopSlot();
      if (top < 0 || top > 9) ReportError(PassOne, ErrMacroParameter);
      else top = static_cast<int16_t>(Parameter(top).length);
      return ReplaceWithNumber(column, 2, top);
    }
    case '"': return Substring(column);
    case '$': {
      int16_t v = Macro.MacroStackPointer;
      Push(v);
      return ReplaceWithNumber(column, 2, v);
    }
    case '=': {
      int16_t v = TopSlot();
      Macro.MacroStackPointer = v;
      return ReplaceWithNumber(column, 2, v);
    }
    case 'A': {
      int16_t x = TopSlot();
      Pop();
      int16_t& below = TopSlot();
      int16_t y = below;
      below = x;
      Macro.MacroStackPointer = Wrap(Macro.MacroStackPointer + 1);
      TopSlot() = y;
      return ReplaceWithNumber(column, 2, y);
    }
    case 'O':
      Pop();
      return ReplaceWithNumber(column, 2, TopSlot());
    case 'U': {
      int16_t v = TopSlot();
      Push(v);
      return ReplaceWithNumber(column, 2, v);
    }
    case 'R': {
      int16_t& top = TopSlot();
      int slot = Macro.MacroStackPointer + top;
      if (slot < 0 || slot >= StackSlots) ReportError(PassOne, ErrMacroParameter);
      else top = Macro.MacroStack[slot];
      return ReplaceWithNumber(column, 2, top);
    }
    case 'S': {
      int16_t x = TopSlot();
      Pop();
      int slot = Macro.MacroStackPointer + TopSlot();
      if (slot < 0 || slot >= StackSlots) ReportError(PassOne, ErrMacroParameter);
      else Macro.MacroStack[slot] = x;
      Pop();
      return ReplaceWithNumber(column, 2, x);
    }
    case '+':
    case '*':
    case '-':
    case '/': return Combine(column, letter);
    case 'D':
    case 'I':
    case 'N': {
      int16_t& top = TopSlot();
      top = Wrap(letter == 'D' ? top - 1 : letter == 'I' ? top + 1 : -top);
      return ReplaceWithNumber(column, 2, top);
    }
    case 'T':
      active = Conditional.Assembling;
      return ReplaceText(column, 2, nullptr, 0);
    case 'F':
      active = !Conditional.Assembling;
      return ReplaceText(column, 2, nullptr, 0);
  }
  ReportError(PassOne, ErrUnknownEscape);
  return column + 1;
}

// The text of one call parameter: columns first..end-1.
void StoreParameterColumns(int first, int end) {
  if (end > first) AddParameter(&Scan.LineBuffer[first], end - first);
  else AddParameter(nullptr, 0);
}

// The column of the current token's first character.
int TokenColumn() { return Scan.ScanPos - Scan.TokenLength; }

// parameter = '<' text '>' | text, the text of the first form up to a '>'
// followed by ',' or the end, of the second up to ','. Scans it from the
// current token and returns its columns (the brackets not included); the
// current token is then the comma after it or the end of the statement.
void ScanParameter(int& first, int& end) {
  int start = TokenColumn();
  if (Scan.TokenText[1] == '<') {
    first = start + 1;
    NextToken();
    while (Scan.CurToken != EndOfStatement) {
      if (Scan.CurToken == OpGt && Scan.TokenLength == 1) {
        int closing = TokenColumn();
        NextToken();
        if (Scan.CurToken == Comma || Scan.CurToken == EndOfStatement) {
          end = closing;
          return;
        }
      } else {
        NextToken();
      }
    }
    end = TokenColumn();
    return;
  }
  first = start;
  while (Scan.CurToken != Comma && Scan.CurToken != EndOfStatement) NextToken();
  end = TokenColumn();
}

// The file and line of the MACRO line just read, kept for the macro; a
// macro defined again keeps its latest definition.
void RecordOrigin(const SymbolRecord& symbol) {
  const PassRecord& pass = ThisPass();
  MacroOrigin origin{&symbol, Input.Handles[Driver.CurrentPass * 4 + pass.nestLevel].path, pass.fileLineNumber};
  for (MacroOrigin& known : Macro.Origins) {
    if (known.macro == &symbol) {
      known = std::move(origin);
      return;
    }
  }
  Macro.Origins.push_back(std::move(origin));
}

}  // namespace

const MacroOrigin* FindMacroOrigin(int slot) {
  const SymbolRecord* symbol = Symbols.SymbolHashTable[slot];
  for (const MacroOrigin& origin : Macro.Origins)
    if (origin.macro == symbol) return &origin;
  return nullptr;
}

MacroFrame* PushFrame(int macro) {
  EnsureBaseFrame();
  MacroFrame* caller = Macro.CurrentFrame;
  MacroParameter last = caller->param[caller->paramCount];
  uint16_t firstFree = static_cast<uint16_t>(last.start + last.length);
  MacroFrame* frame = NewFrameRecord();
  frame->macro = macro;
  frame->returnPosition = Macro.ReadPosition;
  frame->wasExpanding = Macro.ExpandingMacro;
  frame->paramCount = 0;
  for (MacroParameter& p : frame->param) p = {firstFree, 0};
  frame->previous = caller;
  caller->next = frame;
  Macro.CurrentFrame = frame;
  return frame;
}

void AddParameter(const char* text, int length) {
  MacroFrame* frame = Macro.CurrentFrame;
  if (frame->paramCount >= MaxParameters) return;
  uint16_t start = frame->param[frame->paramCount].start + frame->param[frame->paramCount].length;
  for (int i = 0; i < length; ++i) PutParameterChar(start + i, text[i]);
  frame->param[frame->paramCount + 1] = {start, static_cast<uint16_t>(length)};
  ++frame->paramCount;
  for (int k = frame->paramCount + 1; k <= MaxParameters; ++k)
    frame->param[k] = {static_cast<uint16_t>(start + length), 0};
}

// MACRO %NAME: sets Macro.DefiningMacro and MacroBeingDefined, so the body is
// stored (pass one) or skipped (pass two); pass one defines the macro symbol
// with the body's start. A MACRO inside a definition ends it with a report.
void DefineMacro() {
  if (Macro.DefiningMacro) {
    Line.ErrorReported = false;
    ReportError(PassOne, ErrUnmatchedMacro);
    EndMacro();
    return;
  }
  if (Scan.CurToken != PercentName) {
    ReportError(PassOne, ErrSyntax);
  } else if (Conditional.Assembling) {
    Macro.MacroBeingDefined = EnterSymbol();
    if (Driver.CurrentPass == 0) {
      SymbolRecord& symbol = Sym(Macro.MacroBeingDefined);
      if (symbol.Flags & FlagDefined) ReportError(PassOne, ErrMultipleDeclaration);
      symbol.Value = PackPosition(Macro.WritePosition);
      // Empty until ENDMAC, so a definition left open expands to nothing.
      symbol.BodyEnd = symbol.Value;
      symbol.Flags |= FlagDefined | FlagMacro;
      symbol.DefLine = Driver.Pass[0].lineNumber;
      RecordOrigin(symbol);
      // The block in memory may hold text of an expansion.
      if (Macro.ScratchOpened) ReadBlock(Macro.WritePosition.block);
    }
    Macro.DefiningMacro = true;
    Line.ListThisLine = Line.ListThisLine && On(ThisPass().LSTMAC);
  }
  NextToken();
}

// ENDMAC: clears Macro.DefiningMacro; pass one flushes the record, takes the
// stored ENDMAC line off the body again and sets the symbol's body end.
void EndMacro() {
  if (!Macro.DefiningMacro) {
    ReportError(PassOne, ErrUnmatchedMacro);
    return;
  }
  if (!Conditional.Assembling) return;
  if (Driver.CurrentPass == 0) {
    Macro.Scratch.WriteRecord(Macro.WritePosition.block, Macro.BlockBuffer);
    int32_t back = std::max<int32_t>(Linear(Macro.WritePosition) - (Scan.LineLength + 1), 0);
    Macro.WritePosition = FromLinear(back);
    Sym(Macro.MacroBeingDefined).BodyEnd = PackPosition(Macro.WritePosition);
  }
  Macro.DefiningMacro = false;
  Line.ListAddress = true;
}

// Appends the line just read, with its end marker, to the body being defined;
// the first body line of the run creates the scratch file.
void StoreBodyLine() {
  if (!Macro.ScratchOpened) {
    Macro.ScratchOpened = true;
    ReleaseCallFrames();
    EnsureBaseFrame();
    ReleaseParameterPages();
    if (!Macro.Scratch.Create()) FatalStop("Could not open MACRO scratch file!\n" + Macro.Scratch.FailureDetail());
  }
  for (int i = 1; i <= Scan.LineLength; ++i) StoreChar(Scan.LineBuffer[i]);
  StoreChar(EndOfLineMarker);
}

// call = %NAME [parameter { ',' parameter }]: collects up to ten parameters
// in a new frame, lists the line and sets Macro.ExpandingMacro, so the next
// ReadSourceLine delivers the body's first line.
void MacroCall() {
  int slot = EnterSymbol();
  bool valid = false;
  if (Conditional.Assembling && !Macro.DefiningMacro) {
    const SymbolRecord& symbol = Sym(slot);
    if ((symbol.Flags & FlagMacro) && (symbol.Flags & FlagDefined)) {
      valid = true;
      AddReference(slot);
      PushFrame(slot);
      Macro.ReadPosition = UnpackPosition(symbol.Value);
      ReadBlock(Macro.ReadPosition.block);
    } else {
      ReportError(PassOne, ErrInvalidInstruction);
    }
  }
  Line.ErrorReported = true;  // scanner errors in parameters are not reported
  NextToken();
  FormatTab(2);
  Line.OperandColumn = static_cast<int16_t>(TokenColumn());
  while (Scan.CurToken != EndOfStatement) {
    int first = 0, end = 0;
    ScanParameter(first, end);
    if (valid) StoreParameterColumns(first, end);
    if (Scan.CurToken == Comma) NextToken();
  }
  FormatAppendSpan();
  FormatTab(3);
  FormatAppendToken();
  FormatAppendRest();
  ListLine();
  if (valid) Macro.ExpandingMacro = true;
  Line.ErrorReported = false;
}

// The next line of the innermost body, escapes expanded; at the body's end
// the expansion returns to its caller and no line is delivered.
bool NextBodyLine() {
  MacroFrame* frame = Macro.CurrentFrame;
  if (!frame || frame == Macro.BaseFrame) {
    Macro.ExpandingMacro = false;
    return false;
  }
  int32_t bodyEnd = Linear(UnpackPosition(Sym(frame->macro).BodyEnd));
  if (Linear(Macro.ReadPosition) >= bodyEnd) {
    Macro.ExpandingMacro = frame->wasExpanding;
    if (frame->wasExpanding && frame->returnPosition.block != Macro.ReadPosition.block)
      ReadBlock(frame->returnPosition.block);
    Macro.ReadPosition = frame->returnPosition;
    Macro.CurrentFrame = frame->previous;
    Macro.CurrentFrame->next = nullptr;
    ReleaseFrame(frame);
    return false;
  }
  // The line is copied a stretch at a time, each up to its end marker, the
  // body's end or the record's end; the next record is read as soon as the
  // end of one is reached, marker or not. Characters past 132 are dropped.
  ScratchPosition& at = Macro.ReadPosition;
  int32_t left = bodyEnd - Linear(at);
  int length = 0;
  while (left > 0) {
    const uint8_t* from = Macro.BlockBuffer + at.offset;
    const int stretch = static_cast<int>(std::min<int32_t>(left, ScratchRecordSize - at.offset));
    const void* marker = std::memchr(from, EndOfLineMarker, static_cast<size_t>(stretch));
    const int text = marker ? static_cast<int>(static_cast<const uint8_t*>(marker) - from) : stretch;
    const int kept = std::min(text, MaxLineLength - length);
    std::memcpy(Scan.LineBuffer + 1 + length, from, static_cast<size_t>(kept));
    length += kept;
    const int taken = marker ? text + 1 : text;
    left -= taken;
    at.offset = static_cast<uint16_t>(at.offset + taken);
    if (at.offset == ScratchRecordSize) {
      ++at.block;
      at.offset = 0;
      ReadBlock(at.block);
    }
    if (marker) break;
  }
  Scan.LineLength = static_cast<int16_t>(length);
  Scan.LineBuffer[length + 1] = EndOfLineMarker;
  Macro.LineFrame = frame;  // before the escapes, whose errors belong to this line
  ExpandEscapes();
  return true;
}

// Expands the backslash escapes of the body line in LineBuffer. Produced
// text is not scanned again; a backslash in the last column stays.
void ExpandEscapes() {
  EnsureBaseFrame();
  bool active = true;
  int column = 1;
  while (column < Scan.LineLength) {
    const char* line = Scan.LineBuffer;
    const void* backslash = std::memchr(line + column, '\\', static_cast<size_t>(Scan.LineLength - column));
    if (!backslash) break;
    column = static_cast<int>(static_cast<const char*>(backslash) - line);
    char letter = ToUpper(Scan.LineBuffer[column + 1]);
    if (!active && letter != 'T' && letter != 'F') {
      column += 2;
      continue;
    }
    column = ExpandEscape(column, letter, active);
  }
}

void ResetMacroPass() {
  Macro.DefiningMacro = false;
  Macro.ExpandingMacro = false;
  Macro.UniqueCounter = 0;
  Macro.MacroStackPointer = 0;
  Macro.MacroBeingDefined = 0;
  Macro.LineFrame = nullptr;
  ReleaseCallFrames();
}

void ResetMacroState() {
  ReleaseCallFrames();
  if (Macro.BaseFrame) ReleaseFrame(Macro.BaseFrame);
  Macro.BaseFrame = nullptr;
  Macro.CurrentFrame = nullptr;
  ReleaseParameterPages();
  if (Macro.ScratchOpened) Macro.Scratch.CloseAndDelete();
  Macro.ScratchOpened = false;
  Macro.WritePosition = {1, 0};
  Macro.ReadPosition = {1, 0};
  Macro.DefiningMacro = false;
  Macro.ExpandingMacro = false;
  Macro.MacroBeingDefined = 0;
  std::fill(std::begin(Macro.MacroStack), std::end(Macro.MacroStack), int16_t(0));
  Macro.MacroStackPointer = 0;
  Macro.UniqueCounter = 0;
  Macro.FrameCount = 0;
  Macro.LineFrame = nullptr;
  Macro.Origins.clear();
}

// The symbol and cross-reference table of a module: the symbols sorted by
// name, in five sections, each with its value, type, defining line and the
// lines that refer to it.
#include "asm/listing/symlist.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "asm/listing/listing.h"
#include "asm/symbols/symtab.h"

namespace {

enum Section { Segments, Externals, Publics, Locals, Macros };

struct SectionTitle {
  Section section;
  std::string_view title;
};

// The sections in the order they are listed.
//   section    title
constexpr SectionTitle SectionTitles[] = {
    {Segments,  "Segment Definitions"},
    {Externals, "External Symbols"},
    {Publics,   "Public Symbols"},
    {Locals,    "Local Symbols"},
    {Macros,    "Macro Definitions"},
};

constexpr bool SectionsInListOrder() {
  for (int i = 0; i < static_cast<int>(std::size(SectionTitles)); ++i)
    if (SectionTitles[i].section != i) return false;
  return true;
}
static_assert(std::size(SectionTitles) == Macros + 1 && SectionsInListOrder());

// Type letters by symbol kind: absolute, relocatable, external, segment name.
constexpr char KindLetters[4] = {'A', 'R', 'X', 'S'};
// Segment type letters by the flag bits 12..13: RSEG, STACK, COMMON.
constexpr char SegmentTypeLetters[4] = {'R', 'S', 'C', '?'};
constexpr int ReferencesPerLine = 7;
// Columns (counted from 1) in which the defining line and the first
// reference of a line end, the room of a reference, and the last column of
// a line of references, where the seventh of five digits ends.
constexpr size_t DefLineEnd = 29;
constexpr size_t FirstReferenceEnd = 38;
constexpr size_t ReferenceRoom = 6;
constexpr size_t ReferencesEnd = FirstReferenceEnd + (ReferencesPerLine - 1) * ReferenceRoom;

// text right-aligned in width columns, then a line end.
void AppendRightLine(std::string& out, std::string_view text, int width) {
  AppendSpaces(out, width - static_cast<int>(text.size()));
  out += text;
  out += '\n';
}

// Names compare by their characters' codes; a name before every longer name
// it begins.
bool NameLess(const SymbolRecord* a, const SymbolRecord* b) {
  int common = std::min(a->NameLength, b->NameLength);
  for (int i = 0; i < common; ++i) {
    auto ca = static_cast<unsigned char>(PoolChar(static_cast<int16_t>(a->NameStart + i)));
    auto cb = static_cast<unsigned char>(PoolChar(static_cast<int16_t>(b->NameStart + i)));
    if (ca != cb) return ca < cb;
  }
  return a->NameLength < b->NameLength;
}

// Moves the occupied slots of Symbols.SymbolHashTable to the front, in their
// order, and sorts them by name; returns their number.
int CompactAndSort() {
  SymbolRecord** slots = Symbols.SymbolHashTable;
  int count = 0;
  for (int i = 0; i < HashSlots; ++i) {
    if (!slots[i]) continue;
    SymbolRecord* record = slots[i];
    SetSlot(i, nullptr);
    SetSlot(count++, record);
  }
  std::sort(slots, slots + count, NameLess);
  for (int i = 0; i < count; ++i) SetSlot(i, slots[i]);
  return count;
}

// Plain symbols (absolute or relocatable) fall into the public, local or
// macro section by their flags.
bool InSection(Section section, const SymbolRecord& s) {
  bool plain = s.Kind == 0 || s.Kind == 1;
  switch (section) {
    case Segments: return s.Kind == 3;
    case Externals: return s.Kind == 2;
    case Publics: return plain && (s.Flags & FlagPublic);
    case Locals: return plain && !(s.Flags & (FlagPublic | FlagMacro));
    case Macros: return plain && (s.Flags & FlagMacro);
  }
  return false;
}

// The 8-character type field of a defined, fixed symbol.
void AppendTypeField(std::string& out, const SymbolRecord& s) {
  size_t start = out.size();
  out += "  ";
  out += s.Kind < 4 ? KindLetters[s.Kind] : '?';
  if (s.Kind != 0) AppendHexByte(out, static_cast<uint8_t>(s.Flags & FlagNumberMask));
  if (s.Flags & FlagPublic) out += 'E';
  if (s.Flags & FlagDefine) out += '#';
  if (s.Kind == 3) out += SegmentTypeLetters[(s.Flags & FlagSegmentTypeMask) >> FlagSegmentTypeShift];
  AppendSpaces(out, 8 - static_cast<int>(out.size() - start));
}

// A line number ending in column end. A number too wide for its room takes
// the blanks written before it but one; with none to spare it follows that
// one blank and ends later.
void AppendEndingIn(std::string& out, uint32_t line, size_t end) {
  const std::string digits = std::to_string(line);
  const size_t start = end > digits.size() ? end - digits.size() : 0;
  while (out.size() > start && out.size() >= 2 && out.back() == ' ' && out[out.size() - 2] == ' ') out.pop_back();
  if (out.size() < start) out.append(start - out.size(), ' ');
  else if (!out.empty() && out.back() != ' ') out += ' ';
  out += digits;
}

// Writes the line built so far, counted on the page, and starts the next one
// after indent blanks.
void BreakLine(std::string& out, int indent) {
  out += '\n';
  ListWrite(out);
  AdvanceLines(1);
  out.assign(static_cast<size_t>(indent), ' ');
}

// A referring line in its room on the line, the onLine-th there; a line
// holds seven and ends by the column where the seventh of five digits ends,
// so wider numbers start the next line sooner, after 32 blanks.
void AppendReference(std::string& out, uint32_t line, int& onLine) {
  const size_t before = out.size();
  if (onLine < ReferencesPerLine) {
    AppendEndingIn(out, line, FirstReferenceEnd + static_cast<size_t>(onLine) * ReferenceRoom);
    if (onLine == 0 || out.size() <= ReferencesEnd) {
      ++onLine;
      return;
    }
    out.resize(before, ' ');  // the blanks the number took, given back
  }
  BreakLine(out, 32);
  AppendEndingIn(out, line, FirstReferenceEnd);
  onLine = 1;
}

// One symbol's entry in Listing.LineText: name (a line of its own from nine
// characters on), value, type and defining line by its state, then the
// referring lines, up to seven a line, and an empty line.
void PrintEntry(const SymbolRecord& s) {
  std::string& out = Listing.LineText;
  out.assign("  ");
  for (int i = 0; i < s.NameLength; ++i) out += PoolChar(static_cast<int16_t>(s.NameStart + i));
  AppendSpaces(out, 10 - s.NameLength);
  if (s.NameLength >= 9) BreakLine(out, 12);
  if (s.Flags & FlagMacro) {
    AppendRight(out, s.DefLine, 17);
    out += "   ";
  } else if ((s.Flags & FlagDefined) && (s.Flags & FlagFixed)) {
    AppendHex16(out, s.Value);
    AppendTypeField(out, s);
    AppendEndingIn(out, s.DefLine, DefLineEnd);
    out += "   ";
  } else if (s.Flags & FlagDefined) {
    AppendHex16(out, s.Value);
    out += "  V     ";
    AppendEndingIn(out, s.DefLine, DefLineEnd);
    out += "   ";
  } else {
    out += "????  U";
    AppendSpaces(out, 13);
  }
  int onLine = 0;
  for (const CrossRefNode* node = s.References; node; node = node->Next) {
    for (int k = 0; k < node->Count; ++k) AppendReference(out, node->Lines[k], onLine);
  }
  BreakLine(out, 0);
  NewLine();
}

// The section's underlined title and the entries of its symbols among the
// count sorted slots that are defined or referred to.
void PrintSection(const SectionTitle& section, int count) {
  NewLine();
  AdvanceLines(2);
  std::string& out = Listing.LineText;
  out.assign(24, ' ');
  out += section.title;
  out += '\n';
  AppendSpaces(out, 24);
  out.append(section.title.size(), '=');
  out += '\n';
  ListWrite(out);
  for (int i = 0; i < count; ++i) {
    const SymbolRecord& s = *Symbols.SymbolHashTable[i];
    if (InSection(section.section, s) && ((s.Flags & FlagDefined) || s.References)) PrintEntry(s);
  }
}

}  // namespace

// Sorting moves the records out of their hash slots; when another module
// follows, the slots are put back so that its lookups find them again.
void PrintSymbolTable(bool moreModules) {
  std::array<SymbolRecord*, HashSlots> saved;
  std::array<uint32_t, HashSlots> savedFingerprints;
  if (moreModules) {
    std::copy(Symbols.SymbolHashTable, Symbols.SymbolHashTable + HashSlots, saved.begin());
    std::copy(Symbols.SlotFingerprint, Symbols.SlotFingerprint + HashSlots, savedFingerprints.begin());
  }
  int count = CompactAndSort();
  PageHeader();
  std::string& out = Listing.LineText;
  out.clear();
  AppendRightLine(out, "Symbol and Cross Reference Table", 50);
  AppendRightLine(out, std::string(32, '='), 50);
  out += '\n';
  out += "  Symbol    Value";
  AppendRightLine(out, "Type  Defline   Refline", 24);
  ListWrite(out);
  AdvanceLines(4);
  for (const SectionTitle& section : SectionTitles) PrintSection(section, count);
  if (moreModules) {
    std::copy(saved.begin(), saved.end(), Symbols.SymbolHashTable);
    std::copy(savedFingerprints.begin(), savedFingerprints.end(), Symbols.SlotFingerprint);
    RebuildNameIndex();
  }
}

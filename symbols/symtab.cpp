// The symbol table: hashed slots of records from a fixed store, names in a
// paged pool, cross-reference lists, and the clean-up between modules. An
// exhausted heap throws std::bad_alloc, which the program entry turns into a
// fatal stop.
#include "symbols/symtab.h"

#include <algorithm>
#include <string>
#include <vector>

#include "directives/conditional.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "lexer/scanner.h"
#include "platform/platform.h"

SymbolTableState Symbols;

namespace {

constexpr int HashModulus = 2048;
constexpr int MaxPoolEnd = 32767;  // pool positions are 16-bit signed

void StorePoolChar(int position, char c) {
  char*& page = Symbols.NamePool[position / PoolPageSize];
  if (page == nullptr) page = new char[PoolPageSize];
  page[position % PoolPageSize] = c;
}

// A hash of the whole name, kept in the record: names that share a probe
// sequence share their first, middle and last characters, and this tells
// most of them apart without comparing characters.
uint32_t NameFingerprint(const char* name, int length) {
  uint32_t h = 2166136261u;
  for (int k = 0; k < length; ++k) h = (h ^ static_cast<unsigned char>(name[k])) * 16777619u;
  return h != 0 ? h : 1;  // 0 marks an empty slot
}

bool NameIs(const SymbolRecord& r, const char* name, int length) {
  if (r.NameLength != length) return false;
  // Pool positions are never negative: unsigned, they split into page and
  // offset by shifts.
  const unsigned start = static_cast<unsigned>(r.NameStart);
  for (unsigned k = 0; k < static_cast<unsigned>(length); ++k)
    if (Symbols.NamePool[(start + k) / PoolPageSize][(start + k) % PoolPageSize] != name[k]) return false;
  return true;
}

// The slot holding the name, or the first empty one of its probe sequence
// h, h+1, h+3, h+6, ... (triangular steps reach all 2048 slots). Only a slot
// with the same fingerprint has its record read.
int ProbeSlot(const char* name, int length, uint32_t fingerprint) {
  int slot = HashName(name, length);
  for (int step = 1; step <= HashModulus; ++step) {
    const uint32_t f = Symbols.SlotFingerprint[slot];
    if (f == 0 || (f == fingerprint && NameIs(*Symbols.SymbolHashTable[slot], name, length))) return slot;
    slot = (slot + step) % HashModulus;
  }
  FatalStop("Symbol table full: a module holds at most 2048 symbols");
}

// A cleared record: a freed one, or the next of the store never used.
SymbolRecord* TakeRecord() {
  SymbolRecord* r;
  if (Symbols.FreeCount > 0) {
    r = Symbols.FreeRecords[--Symbols.FreeCount];
  } else {
    if (Symbols.RecordsTaken == HashSlots + 1) FatalStop("Symbol table full: a module holds at most 2048 symbols");
    r = &Symbols.RecordStore[Symbols.RecordsTaken++];
  }
  *r = SymbolRecord{};
  return r;
}

void DestroyRecord(SymbolRecord* r) {
  for (CrossRefNode* n = r->References; n != nullptr;) {
    CrossRefNode* next = n->Next;
    delete n;
    n = next;
  }
  Symbols.FreeRecords[Symbols.FreeCount++] = r;
}

std::string NameOf(const SymbolRecord& r) {
  std::string name;
  for (int k = 0; k < r.NameLength; ++k) name += PoolChar(static_cast<int16_t>(r.NameStart + k));
  return name;
}

} // namespace

// First, middle and last character; the modulo is taken non-negative so
// that odd bytes below 32 cannot give a slot outside the table. An empty
// name (a source file called by its extension only) hashes to 0.
int HashName(const char* name, int length) {
  if (length < 1) return 0;
  const auto c = [name](int k) { return static_cast<int>(static_cast<unsigned char>(name[k - 1])); };
  const int middle = (length + 1) / 2;
  const int sum = c(1) * 15 + c(middle) * 100 + c(length) * 30 - 4640;
  return ((sum % HashModulus) + HashModulus) % HashModulus;
}

// Looks up Scan.TokenText/TokenLength exactly; a new name gets an undefined record.
int EnterSymbol() {
  const char* name = &Scan.TokenText[1];
  const int length = Scan.TokenLength;
  const uint32_t fingerprint = NameFingerprint(name, length);
  const int slot = ProbeSlot(name, length, fingerprint);
  if (Symbols.SymbolHashTable[slot] != nullptr) return slot;
  if (Symbols.NamePoolEnd + length > MaxPoolEnd)
    FatalStop("Name pool full: a module's names hold at most 32767 characters");
  for (int k = 0; k < length; ++k) StorePoolChar(Symbols.NamePoolEnd + k, name[k]);
  SymbolRecord* r = TakeRecord();
  r->NameStart = Symbols.NamePoolEnd;
  r->NameLength = static_cast<int16_t>(length);
  r->Fingerprint = fingerprint;
  Symbols.NamePoolEnd = static_cast<int16_t>(Symbols.NamePoolEnd + length);
  SetSlot(slot, r);
  return slot;
}

char PoolChar(int16_t position) {
  return Symbols.NamePool[position / PoolPageSize][position % PoolPageSize];
}

// Records the current line once per line, in pass two of a cross-referenced
// run. Pass two's line numbers never decrease, so a line already recorded is
// the last one of the list.
void AddReference(int slot) {
  if (!Options.CrossReference || !Conditional.Assembling || Driver.CurrentPass != 1) return;
  const uint32_t line = ThisPass().lineNumber;
  SymbolRecord& symbol = Sym(slot);
  CrossRefNode* last = symbol.LastReference;
  if (last != nullptr && last->Lines[last->Count - 1] == line) return;
  if (last == nullptr || last->Count == LinesPerCrossRefNode) {
    CrossRefNode* node = new CrossRefNode{};
    if (last == nullptr) symbol.References = node;
    else last->Next = node;
    symbol.LastReference = last = node;
  }
  last->Lines[last->Count++] = line;
}

// Keeps macros and DEFINE symbols (PUBLIC cleared), packs their names behind
// the module pool mark, and re-enters them so that no emptied slot of a
// probe sequence hides one.
void PurgeModuleSymbols() {
  std::vector<SymbolRecord*> survivors;
  for (SymbolRecord*& r : Symbols.SymbolHashTable) {
    if (r == nullptr) continue;
    if (r->Flags & (FlagDefine | FlagMacro)) {
      r->Flags &= static_cast<uint16_t>(~FlagPublic);
      survivors.push_back(r);
    } else {
      DestroyRecord(r);
    }
    r = nullptr;
  }
  std::fill(std::begin(Symbols.SlotFingerprint), std::end(Symbols.SlotFingerprint), 0u);

  // Lowest position first: a copy never overwrites a name not yet moved.
  std::vector<SymbolRecord*> moving;
  for (SymbolRecord* r : survivors)
    if (r->NameStart >= Symbols.ModulePoolMark) moving.push_back(r);
  std::sort(moving.begin(), moving.end(),
            [](const SymbolRecord* a, const SymbolRecord* b) { return a->NameStart < b->NameStart; });
  for (SymbolRecord* r : moving) {
    for (int k = 0; k < r->NameLength; ++k)
      StorePoolChar(Symbols.ModulePoolMark + k, PoolChar(static_cast<int16_t>(r->NameStart + k)));
    r->NameStart = Symbols.ModulePoolMark;
    Symbols.ModulePoolMark = static_cast<int16_t>(Symbols.ModulePoolMark + r->NameLength);
  }
  Symbols.NamePoolEnd = Symbols.ModulePoolMark;

  for (SymbolRecord* r : survivors) {
    const std::string name = NameOf(*r);
    SetSlot(ProbeSlot(name.data(), r->NameLength, r->Fingerprint), r);
  }
}

// Start of a run: every record, including the default module name kept
// outside the slots, and every page is released.
void ResetSymbolTable() {
  for (SymbolRecord*& r : Symbols.SymbolHashTable) {
    if (r != nullptr) DestroyRecord(r);
    r = nullptr;
  }
  std::fill(std::begin(Symbols.SlotFingerprint), std::end(Symbols.SlotFingerprint), 0u);
  if (Driver.DefaultModuleName != nullptr) DestroyRecord(Driver.DefaultModuleName);
  Driver.DefaultModuleName = nullptr;
  Driver.ModuleName = nullptr;
  for (char*& page : Symbols.NamePool) {
    delete[] page;
    page = nullptr;
  }
  Symbols.NamePoolEnd = 0;
  Symbols.ModulePoolMark = 0;
  Symbols.RecordsTaken = 0;
  Symbols.FreeCount = 0;
}

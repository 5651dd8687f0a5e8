// The symbol table: hashed slots of records from a fixed store, names in a
// paged pool, cross-reference lists, and the clean-up between modules. An
// exhausted heap throws std::bad_alloc, which the program entry turns into a
// fatal stop.
#include "asm/symbols/symtab.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/lexer/scanner.h"
#include "asm/platform/platform.h"

SymbolTableState Symbols;

namespace {

constexpr int HashModulus = 2048;
constexpr int MaxPoolEnd = 32767;  // pool positions are 16-bit signed

void StorePoolChar(int position, char c) {
  char*& page = Symbols.NamePool[position / PoolPageSize];
  if (page == nullptr) page = new char[PoolPageSize];
  page[position % PoolPageSize] = c;
}

// Up to eight characters of the name from k on, zero-padded. The name is
// read eight characters at once while text, which holds readable bytes
// from name on, has them; the bytes past the name are masked off.
uint64_t NameWord(const char* name, int length, int readable, int k) {
  uint64_t word = 0;
  const int n = length - k < 8 ? length - k : 8;
  if (k + 8 <= readable) {
    std::memcpy(&word, name + k, 8);
    if (n < 8) word &= ~0ull >> (64 - 8 * n);
  } else {
    std::memcpy(&word, name + k, static_cast<size_t>(n));
  }
  return word;
}

// The name's first eight characters as its record keeps them.
uint64_t NameHead(const char* name, int length, int readable) {
  return length > 0 ? NameWord(name, length, readable, 0) : 0;
}

// A hash of the whole name, kept in the record: names that share a probe
// sequence share their first, middle and last characters, and this tells
// most of them apart without comparing characters. head is the name's
// NameHead.
uint32_t NameFingerprint(const char* name, int length, int readable, uint64_t head) {
  uint64_t h = static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < length; k += 8) {
    const uint64_t word = k == 0 ? head : NameWord(name, length, readable, k);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  const auto f = static_cast<uint32_t>(h);
  return f != 0 ? f : 1;  // 0 marks an empty slot
}

// Equal heads settle names of up to eight characters; longer ones compare
// the rest in the pool.
bool NameIs(const SymbolRecord& r, const char* name, int length, uint64_t head) {
  if (r.NameLength != length || r.NameHead != head) return false;
  if (length <= 8) return true;
  // Pool positions are never negative: unsigned, they split into page and
  // offset by shifts.
  const unsigned start = static_cast<unsigned>(r.NameStart) + 8;
  const unsigned rest = static_cast<unsigned>(length) - 8;
  const unsigned offset = start % PoolPageSize;
  if (offset + rest <= PoolPageSize)
    return std::memcmp(Symbols.NamePool[start / PoolPageSize] + offset, name + 8, rest) == 0;
  for (unsigned k = 0; k < rest; ++k)
    if (Symbols.NamePool[(start + k) / PoolPageSize][(start + k) % PoolPageSize] != name[8 + k]) return false;
  return true;
}

// The first empty slot of the probe sequence of a name not entered: h, h+1,
// h+3, h+6, ... (triangular steps reach all 2048 slots).
int FirstEmptySlot(const char* name, int length) {
  int slot = HashName(name, length);
  for (int step = 1; step <= HashModulus; ++step) {
    if (Symbols.SlotFingerprint[slot] == 0) return slot;
    slot = (slot + step) % HashModulus;
  }
  FatalStop("Symbol table full: a module holds at most 2048 symbols");
}

// The slot holding the name, found through the name index, or NoSymbol.
// Names leave the slots only all at once (the default module name leaves a
// table that holds nothing else), so no empty slot ever comes before a name
// in its probe sequence: the slot found is the one probing would reach.
int FindSlot(const char* name, int length, uint32_t fingerprint, uint64_t head) {
  for (unsigned i = fingerprint;; ++i) {
    const int entry = Symbols.NameIndex[i % NameIndexSize];
    if (entry == 0) return NoSymbol;
    const int slot = entry - 1;
    if (Symbols.SlotFingerprint[slot] == fingerprint && NameIs(*Symbols.SymbolHashTable[slot], name, length, head))
      return slot;
  }
}

void IndexSlot(int slot) {
  unsigned i = Symbols.SlotFingerprint[slot];
  while (Symbols.NameIndex[i % NameIndexSize] != 0) ++i;
  Symbols.NameIndex[i % NameIndexSize] = static_cast<uint16_t>(slot + 1);
  ++Symbols.NameIndexCount;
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
  const int readable = static_cast<int>(sizeof Scan.TokenText) - 1;
  const uint64_t head = NameHead(name, length, readable);
  const uint32_t fingerprint = NameFingerprint(name, length, readable, head);
  const int found = FindSlot(name, length, fingerprint, head);
  if (found != NoSymbol) return found;
  const int slot = FirstEmptySlot(name, length);
  if (Symbols.NamePoolEnd + length > MaxPoolEnd)
    FatalStop("Name pool full: a module's names hold at most 32767 characters");
  for (int k = 0; k < length; ++k) StorePoolChar(Symbols.NamePoolEnd + k, name[k]);
  SymbolRecord* r = TakeRecord();
  r->NameStart = Symbols.NamePoolEnd;
  r->NameLength = static_cast<int16_t>(length);
  r->Fingerprint = fingerprint;
  r->NameHead = head;
  Symbols.NamePoolEnd = static_cast<int16_t>(Symbols.NamePoolEnd + length);
  SetSlot(slot, r);
  return slot;
}

// An index three quarters full is made anew, which drops its stale entries.
void SetSlot(int slot, SymbolRecord* r) {
  Symbols.SymbolHashTable[slot] = r;
  Symbols.SlotFingerprint[slot] = r != nullptr ? r->Fingerprint : 0;
  if (r == nullptr) return;
  if (Symbols.NameIndexCount >= NameIndexSize / 4 * 3) RebuildNameIndex();
  else IndexSlot(slot);
}

void RebuildNameIndex() {
  std::fill(std::begin(Symbols.NameIndex), std::end(Symbols.NameIndex), uint16_t{0});
  Symbols.NameIndexCount = 0;
  for (int slot = 0; slot < HashSlots; ++slot)
    if (Symbols.SymbolHashTable[slot] != nullptr) IndexSlot(slot);
}

char PoolChar(int16_t position) {
  return Symbols.NamePool[position / PoolPageSize][position % PoolPageSize];
}

void MarkDefinition(SymbolRecord& symbol) {
  symbol.DefLine = ThisPass().lineNumber;
  symbol.DefExpansionLine = ThisPass().expansionLine;
}

bool DefinedBeforeThisLine(const SymbolRecord& symbol) {
  const PassRecord& pass = ThisPass();
  if (symbol.DefLine == 0 || symbol.DefLine > pass.lineNumber) return false;
  return symbol.DefLine < pass.lineNumber || symbol.DefExpansionLine < pass.expansionLine;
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
  RebuildNameIndex();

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
    SetSlot(FirstEmptySlot(name.data(), r->NameLength), r);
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
  RebuildNameIndex();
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

// The symbol table: 2049 hashed slots of records from a fixed store, whose
// names live in a paged character pool; a symbol is named everywhere by its
// slot index.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"

// The lines that refer to a symbol, several to a node: macros and DEFINE
// symbols keep theirs for the whole run, so a list can grow long.
constexpr int LinesPerCrossRefNode = 14;
struct CrossRefNode {
  uint32_t Lines[LinesPerCrossRefNode];
  uint16_t Count;  // lines held in this node
  CrossRefNode* Next;
};

// Flag word bits; bits 0..7 hold the segment or external number.
constexpr uint16_t FlagNumberMask = 0x00FF;
constexpr uint16_t FlagDefine = 1u << 8;
constexpr uint16_t FlagPublic = 1u << 9;
constexpr uint16_t FlagDefined = 1u << 10;
constexpr uint16_t FlagFixed = 1u << 11;
constexpr int FlagSegmentTypeShift = 12; // bits 12..13: 0 RSEG, 1 STACK, 2 COMMON
constexpr uint16_t FlagSegmentTypeMask = 3u << 12;
constexpr uint16_t FlagMacro = 1u << 14;
// A segment or external beyond the 256 a module can number: it has number 0
// and no definition in the object file, whose error record marks the module.
constexpr uint16_t FlagUnnumbered = 1u << 15;

struct SymbolRecord {
  int16_t NameLength;      // characters of the name
  int16_t NameStart;       // NamePool position of the first character
  uint32_t Fingerprint;    // hash of the whole name, never 0, to tell names apart quickly
  uint64_t NameHead;       // the first eight characters, zero-padded: most names compare at once
  CrossRefNode* References;
  CrossRefNode* LastReference;  // the list's last node, for appending
  uint32_t DefLine;        // line of the last definition, 0 until defined
  uint32_t DefExpansionLine;  // its place within a macro expansion on that line, 0 for the line itself
  uint8_t Kind;            // 0 absolute, 1 relocatable, 2 external, 3 segment name
  uint16_t Flags;          // Flag* bits and the segment or external number
  Value32 Value;           // for a macro: the body's start position
  Value32 BodyEnd;         // for a macro: the body's end position
};

constexpr int HashSlots = 2049;
constexpr int PoolPages = 33;
constexpr int PoolPageSize = 1024;
constexpr int NoSymbol = -1;
constexpr int NameIndexSize = 4096;

struct SymbolTableState {
  SymbolRecord* SymbolHashTable[HashSlots];
  // Each slot's record's Fingerprint, 0 for an empty slot: probing reads
  // this compact array instead of the records. Whatever fills, empties or
  // moves slots keeps it in step.
  uint32_t SlotFingerprint[HashSlots];
  // A second index of the filled slots, by fingerprint, so that a name
  // already entered is found in a probe or two: each entry holds a slot + 1,
  // 0 for none. An entry may outlive its slot's record (it is then passed
  // over), but every filled slot has one; after the slots have been changed
  // wholesale, RebuildNameIndex makes it anew.
  uint16_t NameIndex[NameIndexSize];
  int16_t NameIndexCount;  // entries in use, stale ones included
  char* NamePool[PoolPages];
  // The records, taken from a fixed store and given back to a list of free
  // ones: at most every slot and the default module name hold one at once.
  SymbolRecord RecordStore[HashSlots + 1];
  int16_t RecordsTaken;                  // store records handed out at least once
  SymbolRecord* FreeRecords[HashSlots + 1];
  int16_t FreeCount;                     // entries of FreeRecords in use
  int16_t NamePoolEnd;    // where the next name goes
  int16_t ModulePoolMark; // names below belong to symbols that outlive modules
};
extern SymbolTableState Symbols;

inline SymbolRecord& Sym(int slot) { return *Symbols.SymbolHashTable[slot]; }
// Puts the record (or nullptr) into the slot, with its fingerprint and its
// index entry.
void SetSlot(int slot, SymbolRecord* r);
// Makes the name index anew from the slots.
void RebuildNameIndex();

int HashName(const char* name, int length);
// Looks up the name in Scan.TokenText/TokenLength, entering it if absent.
int EnterSymbol();
char PoolChar(int16_t position);
void AddReference(int slot);
// Records the line being assembled as the symbol's definition: its line
// number and its place within the macro expansion that line called.
void MarkDefinition(SymbolRecord& symbol);
// The symbol's definition stands on a line read before the current one in
// this pass; an earlier line of the same macro expansion counts as before.
bool DefinedBeforeThisLine(const SymbolRecord& symbol);
// End-of-module clean-up: keeps macros and DEFINE symbols only.
void PurgeModuleSymbols();
// Releases every record and page (start of a run).
void ResetSymbolTable();

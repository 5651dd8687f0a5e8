// The symbol table: hashing, probing, the name pool, cross-references, the
// end-of-module clean-up and the default module name made at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/lexer/scanner.h"
#include "asm/platform/platform.h"
#include "asm/symbols/init.h"
#include "asm/symbols/symtab.h"

namespace {

// Puts a name where the scanner would leave it, from TokenText[1] on with its length beside it,
// and returns the slot EnterSymbol found or filled. No scanning takes place, so bytes that could
// not form a name in a source line are accepted too.
int Enter(const std::string& name) {
  for (size_t k = 0; k < name.size(); ++k) Scan.TokenText[k + 1] = name[k];
  Scan.TokenLength = static_cast<int16_t>(name.size());
  return EnterSymbol();
}

// Names lie in the pool without a terminator, so the record's start and length are needed to read
// one back.
std::string NameAt(int slot) {
  std::string name;
  for (int k = 0; k < Sym(slot).NameLength; ++k) name += PoolChar(static_cast<int16_t>(Sym(slot).NameStart + k));
  return name;
}

// Joins everything up to NamePoolEnd. As nothing separates the names, the result shows their order
// as well as any gap or leftover.
std::string PoolText() {
  std::string text;
  for (int p = 0; p < Symbols.NamePoolEnd; ++p) text += PoolChar(static_cast<int16_t>(p));
  return text;
}

// Also checks that each slot's fingerprint is its record's, 0 when empty.
int OccupiedSlots() {
  int n = 0;
  for (int i = 0; i < HashSlots; ++i) {
    const SymbolRecord* r = Symbols.SymbolHashTable[i];
    EXPECT_EQ(Symbols.SlotFingerprint[i], r != nullptr ? r->Fingerprint : 0u) << "slot " << i;
    if (r != nullptr) {
      // 0 marks an empty slot, so a record with that fingerprint could not be told from a free
      // place.
      EXPECT_NE(r->Fingerprint, 0u) << "slot " << i;
    }
    n += r != nullptr;
  }
  return n;
}

// The table, options and pass are globals, so each test starts from an emptied table in pass one
// with cross-references off, and TearDown keeps its symbols and options from reaching later tests.
class SymbolTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSymbolTable();
    Driver.CurrentPass = 0;
    Options.CrossReference = false;
    Conditional.Assembling = true;
  }
  void TearDown() override {
    Options.CrossReference = false;
    ResetSymbolTable();
  }
};

// With four characters m is 2, so LOOP and LOXP, which differ in the third, hash alike. For START
// the sum is 1245 + 6500 + 2520 - 4640 = 5625, and 5625 - 2 * 2048 = 1529. The negative -4495 is
// raised by 3 * 2048 to 1649, since a slot number cannot be negative.
TEST(HashName, FirstMiddleAndLastCharacters) {
  struct Case { const char* name; int hash; };
  // c1*15 + cm*100 + cn*30 - 4640, modulo 2048, with m = (n+1) div 2.
  const Case cases[] = {
      {"A", 689},      // 65*145 - 4640 = 4785
      {"LOOP", 656},   // 76*15 + 79*100 + 80*30 - 4640 = 6800
      {"LOXP", 656},   // the second character is not used
      {"START", 1529}, // middle character A
      {"start", 25},
      {"AB", 719},     // two characters: the first is also the middle one
      {"\x01", 1649},  // -4495, taken non-negative
  };
  for (const Case& c : cases) {
    const std::string name = c.name;
    EXPECT_EQ(HashName(name.data(), static_cast<int>(name.size())), c.hash) << name;
  }
}

// Unsigned, the byte gives 32335 and so slot 1615; read as a signed -1 it would give 1359, and the
// slot would depend on the platform's char type.
TEST(HashName, BytesAboveTheAsciiRangeCountUnsigned) {
  const char name[] = "\xFF";
  EXPECT_EQ(HashName(name, 1), (255 * 145 - 4640) % 2048);
}

TEST_F(SymbolTable, NewNameGetsAnUndefinedRecordAndIsFoundAgain) {
  const int slot = Enter("START");
  EXPECT_EQ(slot, 1529);
  const SymbolRecord& r = Sym(slot);
  EXPECT_EQ(r.Flags, 0);
  EXPECT_EQ(r.DefLine, 0u);
  EXPECT_EQ(r.Kind, 0);
  EXPECT_EQ(r.References, nullptr);
  EXPECT_EQ(NameAt(slot), "START");
  EXPECT_EQ(Symbols.NamePoolEnd, 5);

  // Marks the record, so that the second Enter is seen to return it as it stands instead of
  // resetting it or storing the name again.
  Sym(slot).Flags = FlagDefined;
  EXPECT_EQ(Enter("START"), slot);
  EXPECT_EQ(Sym(slot).Flags, FlagDefined);
  EXPECT_EQ(Symbols.NamePoolEnd, 5);
}

// Each step is added to the slot before it: 656 + 1 = 657, + 2 = 659, + 3 = 662. A lookup repeats
// the same walk, comparing names on the way, so the later entries of LOXP and LOOP add no record.
TEST_F(SymbolTable, CollisionsFollowTriangularSteps) {
  // All four share the first, middle and last characters: 656, +1, +2, +3.
  EXPECT_EQ(Enter("LOOP"), 656);
  EXPECT_EQ(Enter("LOXP"), 657);
  EXPECT_EQ(Enter("LOYP"), 659);
  EXPECT_EQ(Enter("LOZP"), 662);
  EXPECT_EQ(Enter("LOXP"), 657);
  EXPECT_EQ(Enter("LOOP"), 656);
  EXPECT_EQ(OccupiedSlots(), 4);
}

// Each spelling takes its own four characters of the pool, so the names are stored as written and
// not folded to one case.
TEST_F(SymbolTable, LetterCaseMakesDifferentSymbols) {
  const int a = Enter("Loop"), b = Enter("LOOP"), c = Enter("loop");
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  EXPECT_EQ(PoolText(), "LoopLOOPloop");
}

TEST_F(SymbolTable, ProbingWrapsAroundModulo2048) {
  // Three names hashing to 2047 probe 2047, then 0 and 2 (slot 2048 is never used).
  std::vector<std::string> names;
  // Searches three-character names for the first three that hash to 2047, so no colliding names
  // have to be worked out by hand.
  for (char first = '0'; first <= 'z'; ++first)
    for (char middle = '0'; middle <= 'z'; ++middle)
      for (char last = '0'; last <= 'z'; ++last) {
        const std::string name = {first, middle, last};
        if (HashName(name.data(), 3) == 2047 && names.size() < 3) names.push_back(name);
      }
  // An assertion and not an expectation, because the lines below index all three names.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(Enter(names[0]), 2047);
  EXPECT_EQ(Enter(names[1]), 0);
  EXPECT_EQ(Enter(names[2]), 2);
}

// Steps of 1, 2, 3 and so on reach every slot of a table whose size is a power of two, so all 2048
// names find a place. They use only 9130 characters of the pool, so it is the lack of a free slot
// that stops S2048. A known name is still found in the full table.
TEST_F(SymbolTable, FullTableStopsTheRun) {
  std::vector<std::string> names;
  for (int i = 0; i < 2048; ++i) names.push_back("S" + std::to_string(i));
  for (const std::string& name : names) Enter(name);
  EXPECT_EQ(OccupiedSlots(), 2048);
  EXPECT_EQ(Symbols.SymbolHashTable[HashSlots - 1], nullptr);
  const int known = Enter("S1234");
  EXPECT_EQ(NameAt(known), "S1234");
  EXPECT_THROW(Enter("S2048"), FatalError);
}

TEST_F(SymbolTable, NamesAreFoundAtTheirSlotsAfterTheSlotsWereMovedAndPutBack) {
  // As the symbol listing does: records moved to the front (twice, so that
  // the name index fills with stale entries and is made anew), then the
  // saved slots put back.
  std::vector<std::string> names;
  std::vector<int> slots;
  for (int i = 0; i < 1500; ++i) {
    names.push_back("N" + std::to_string(i));
    slots.push_back(Enter(names.back()));
  }
  // The fingerprints are saved with the records because the two arrays must agree slot by slot,
  // which OccupiedSlots checks at the end.
  std::vector<SymbolRecord*> saved(Symbols.SymbolHashTable, Symbols.SymbolHashTable + HashSlots);
  std::vector<uint32_t> savedFingerprints(Symbols.SlotFingerprint, Symbols.SlotFingerprint + HashSlots);
  for (int round = 0; round < 2; ++round) {
    int count = 0;
    for (int i = 0; i < HashSlots; ++i) {
      SymbolRecord* r = Symbols.SymbolHashTable[i];
      if (r == nullptr) continue;
      // The slot is emptied before the record is placed, since the target may be this same slot;
      // the other order would then wipe out the record.
      SetSlot(i, nullptr);
      // The first round fills slots from 0 upwards, the second from the last slot downwards.
      SetSlot(round == 0 ? count++ : HashSlots - 1 - count++, r);
    }
  }
  std::copy(saved.begin(), saved.end(), Symbols.SymbolHashTable);
  std::copy(savedFingerprints.begin(), savedFingerprints.end(), Symbols.SlotFingerprint);
  // The copies above write the arrays directly and bypass SetSlot, so the name index knows nothing
  // of them until it is rebuilt.
  RebuildNameIndex();
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Enter(names[i]), slots[i]) << names[i];
  EXPECT_EQ(OccupiedSlots(), 1500);
  EXPECT_EQ(NameAt(Enter("NEW")), "NEW");
  EXPECT_EQ(OccupiedSlots(), 1501);
}

TEST_F(SymbolTable, NamesSharingTheirFirstEightCharactersAreToldApart) {
  // Up to eight characters the record's head settles a name; longer names
  // also compare the rest in the pool, here from 1012 on, across a page end.
  for (int i = 0; i < 101; ++i) Enter("F" + std::to_string(100000000 + i));
  Enter("FF");
  ASSERT_EQ(Symbols.NamePoolEnd, 1012);
  // The names differ in the last character only, in length only, or by ending exactly at the
  // eighth character, so neither the head nor the length alone can decide every pair.
  const std::string names[] = {"ABCDEFGH123456789", "ABCDEFGH12345678X", "ABCDEFGH", "ABCDEFG",
                               "ABCDEFGH1", "ABCDEFGHABCDEFGH", "A", "ABCDEFGH123456789Y"};
  std::vector<int> slots;
  for (const std::string& name : names) slots.push_back(Enter(name));
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(Enter(names[i]), slots[i]) << names[i];
    EXPECT_EQ(NameAt(slots[i]), names[i]);
  }
  EXPECT_EQ(OccupiedSlots(), 102 + static_cast<int>(std::size(names)));
}

TEST_F(SymbolTable, FullNamePoolStopsTheRun) {
  // 327 names of 100 characters use 32700 of the 32767 positions.
  auto name = [](int i) { return "N" + std::to_string(1000 + i) + std::string(95, 'x'); };
  for (int i = 0; i < 327; ++i) Enter(name(i));
  EXPECT_EQ(Symbols.NamePoolEnd, 32700);
  // A known name needs no room in the pool, so it is still found when a new one of its length no
  // longer fits.
  EXPECT_EQ(NameAt(Enter(name(326))), name(326));
  EXPECT_THROW(Enter(name(327)), FatalError);
  // The refused name must leave the end where it was, or the 67 characters entered next would not
  // fit.
  EXPECT_EQ(Symbols.NamePoolEnd, 32700);
  EXPECT_NO_THROW(Enter("N" + std::string(66, 'y')));  // exactly 32767
  EXPECT_EQ(Symbols.NamePoolEnd, 32767);
  EXPECT_THROW(Enter("z"), FatalError);
}

// The first case has all three conditions met and each other case breaks just one, so every
// condition is shown to matter by itself. Pass 1 is the second pass.
TEST_F(SymbolTable, ReferencesOnlyInPassTwoWhileAssemblingWithCrossReference) {
  struct Case { bool crossReference; bool assembling; int pass; bool recorded; };
  const Case cases[] = {
      {true, true, 1, true},
      {false, true, 1, false},
      {true, false, 1, false},
      {true, true, 0, false},
  };
  for (const Case& c : cases) {
    ResetSymbolTable();
    const int slot = Enter("X");
    Options.CrossReference = c.crossReference;
    Conditional.Assembling = c.assembling;
    Driver.CurrentPass = c.pass;
    ThisPass().lineNumber = 7;
    AddReference(slot);
    EXPECT_EQ(Sym(slot).References != nullptr, c.recorded)
        << c.crossReference << c.assembling << c.pass;
  }
}

// Pass two reads its lines in ascending order; a line used several times
// (a symbol twice on a line, or on every line of a macro expansion) is
// recorded once.
TEST_F(SymbolTable, ReferencesKeepOneNodePerLineInLineOrder) {
  Options.CrossReference = true;
  Driver.CurrentPass = 1;
  const int x = Enter("X"), y = Enter("Y");
  for (uint32_t line : {5u, 5u, 12u, 12u, 12u, 30u}) {
    ThisPass().lineNumber = line;
    AddReference(x);
    if (line != 12) AddReference(y);
  }
  auto lines = [](int slot) {
    std::vector<uint32_t> found;
    // Each node holds Count lines, and Next leads to the following node, so joining them from the
    // head gives the order in which they were recorded.
    for (const CrossRefNode* n = Sym(slot).References; n != nullptr; n = n->Next)
      found.insert(found.end(), n->Lines, n->Lines + n->Count);
    return found;
  };
  EXPECT_EQ(lines(x), (std::vector<uint32_t>{5, 12, 30}));
  EXPECT_EQ(lines(y), (std::vector<uint32_t>{5, 30}));
  // A list longer than one node goes on in order.
  std::vector<uint32_t> many;
  // With the two lines Y already has, the list comes to 3 * LinesPerCrossRefNode + 4 lines, more
  // than three nodes can hold.
  for (uint32_t line = 40; line < 40 + 3 * LinesPerCrossRefNode + 2; ++line) {
    ThisPass().lineNumber = line;
    AddReference(y);
    AddReference(y);
    many.push_back(line);
  }
  many.insert(many.begin(), {5, 30});
  EXPECT_EQ(lines(y), many);
}

class ModuleCleanUp : public SymbolTable {
 protected:
  void SetUp() override {
    SymbolTable::SetUp();
    Options.PageLength = 44;
    // Stores the default module name at the start of the pool, so in these tests the names of
    // symbols begin at position 4.
    InitialiseAssembler("prog");
    Driver.CurrentPass = 0;
  }
  int Define(const std::string& name, uint16_t flags) {
    const int slot = Enter(name);
    Sym(slot).Flags = flags;
    return slot;
  }
};

// FlagDefine or FlagMacro makes a symbol survive; FlagDefined, FlagFixed and FlagPublic do not.
// KEEP also loses its FlagPublic. The pool closes up to 4 + 4 + 5 = 13 characters, and the module
// mark moves there.
TEST_F(ModuleCleanUp, KeepsDefineSymbolsAndMacrosOnly) {
  Define("first", FlagDefined | FlagFixed);
  Define("KEEP", FlagDefine | FlagDefined | FlagFixed | FlagPublic);
  for (int i = 0; i < 100; ++i) Define("L" + std::to_string(i), FlagDefined | FlagFixed | FlagPublic);
  Define("SWAP2", FlagMacro | FlagDefined);
  Define("last", FlagDefined | FlagFixed);

  PurgeModuleSymbols();

  EXPECT_EQ(OccupiedSlots(), 2);
  EXPECT_EQ(PoolText(), "progKEEPSWAP2");
  EXPECT_EQ(Symbols.ModulePoolMark, 13);
  const int keep = Enter("KEEP");
  EXPECT_EQ(Sym(keep).Flags, FlagDefine | FlagDefined | FlagFixed);
  const int macro = Enter("SWAP2");
  EXPECT_EQ(Sym(macro).Flags, FlagMacro | FlagDefined);
  EXPECT_EQ(Symbols.NamePoolEnd, 13);  // both found, nothing entered

  EXPECT_EQ(Sym(Enter("L5")).Flags, 0);  // a fresh, undefined symbol
  EXPECT_EQ(PoolText(), "progKEEPSWAP2L5");
}

// Without tmp, the name start moves from position 12 to 9. In the second round x1 goes and NEXT
// moves from 16 to 14, while the survivors of the first round keep their places.
TEST_F(ModuleCleanUp, NamesPackInPoolOrderAndEarlierSurvivorsStay) {
  // The pool order differs from the slot order: start (25) < START (1529).
  Define("START", FlagDefine);
  Define("tmp", 0);
  Define("start", FlagDefine);
  PurgeModuleSymbols();
  EXPECT_EQ(PoolText(), "progSTARTstart");

  Define("x1", 0);
  Define("NEXT", FlagMacro);
  PurgeModuleSymbols();
  EXPECT_EQ(PoolText(), "progSTARTstartNEXT");
  EXPECT_EQ(Sym(Enter("START")).NameStart, 4);
  EXPECT_EQ(Sym(Enter("start")).NameStart, 9);
  EXPECT_EQ(Sym(Enter("NEXT")).NameStart, 14);
  EXPECT_EQ(OccupiedSlots(), 3);
}

// LOOP sits at the head of the probe path that leads to the other two. Were its slot merely
// emptied, a search would stop there and enter them anew, so the final count of two matters. Slots
// are not compared after the purge, as survivors may have moved.
TEST_F(ModuleCleanUp, SurvivorsBehindADestroyedSymbolAreStillFound) {
  EXPECT_EQ(Define("LOOP", FlagDefined), 656);
  EXPECT_EQ(Define("LOXP", FlagDefine | FlagDefined), 657);
  EXPECT_EQ(Define("LOYP", FlagMacro), 659);
  PurgeModuleSymbols();
  EXPECT_EQ(OccupiedSlots(), 2);
  EXPECT_EQ(Sym(Enter("LOXP")).Flags, FlagDefine | FlagDefined);
  EXPECT_EQ(Sym(Enter("LOYP")).Flags, FlagMacro);
  EXPECT_EQ(OccupiedSlots(), 2);
}

TEST_F(ModuleCleanUp, ReferencesOfDestroyedSymbolsGoWithThem) {
  Options.CrossReference = true;
  Driver.CurrentPass = 1;
  const int keep = Define("KEEP", FlagDefine);
  const int gone = Define("GONE", FlagDefined);
  ThisPass().lineNumber = 3;
  AddReference(keep);
  AddReference(gone);
  PurgeModuleSymbols();
  // Looked up again by name, because the slot number in keep need not hold after the purge.
  const int again = Enter("KEEP");
  ASSERT_NE(Sym(again).References, nullptr);
  EXPECT_EQ(Sym(again).References->Count, 1);
  EXPECT_EQ(Sym(again).References->Lines[0], 3u);
  EXPECT_EQ(Sym(Enter("GONE")).References, nullptr);
}

// Its record is reached through Driver alone. Since no slot leads to it, entering the label prog
// finds nothing and stores the four letters a second time.
TEST_F(ModuleCleanUp, DefaultModuleNameIsKeptOutOfTheSlots) {
  ASSERT_NE(Driver.DefaultModuleName, nullptr);
  EXPECT_EQ(Driver.DefaultModuleName->NameStart, 0);
  EXPECT_EQ(Driver.DefaultModuleName->NameLength, 4);
  EXPECT_EQ(OccupiedSlots(), 0);
  EXPECT_EQ(Symbols.ModulePoolMark, 4);
  EXPECT_EQ(Symbols.NamePoolEnd, 4);
  EXPECT_EQ(PoolText(), "prog");
  EXPECT_EQ(Scan.LineBuffer[1], EndOfLineMarker);

  // A label prog in the source is another symbol, and so is PROG.
  const int label = Enter("prog");
  EXPECT_NE(&Sym(label), Driver.DefaultModuleName);
  EXPECT_NE(Enter("PROG"), label);
  EXPECT_EQ(PoolText(), "progprogPROG");
}

// KEEP would survive a module's clean-up but not a new start: its flags are 0 when it is entered
// again, so it is a new record.
TEST_F(ModuleCleanUp, StartUpLowerCasesTheNameAndASecondRunStartsClean) {
  Define("KEEP", FlagDefine);
  Define("other", 0);
  InitialiseAssembler("DEMO");
  EXPECT_EQ(OccupiedSlots(), 0);
  EXPECT_EQ(PoolText(), "demo");
  EXPECT_EQ(Symbols.ModulePoolMark, 4);
  EXPECT_EQ(Sym(Enter("KEEP")).Flags, 0);
}

} // namespace

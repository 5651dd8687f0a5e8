// Start-up: every subsystem's per-run state gets its initial value, so a
// second run in the same process starts as clean as the first.
#include "symbols/init.h"

#include <algorithm>
#include <cstring>

#include "directives/conditional.h"
#include "directives/segments.h"
#include "driver/driver.h"
#include "driver/options.h"
#include "driver/statement.h"
#include "encode/instructions.h"
#include "expr/expr.h"
#include "lexer/scanner.h"
#include "listing/listing.h"
#include "object/object.h"
#include "source/input.h"
#include "source/macro.h"
#include "symbols/symtab.h"

namespace {

// The default module name is entered like any symbol, then taken out of its
// slot: the driver owns the record, source text can never find it, and its
// characters lie below the module pool mark, so every clean-up keeps them.
void MakeDefaultModuleName(const std::string& name) {
  const int length = std::min<int>(static_cast<int>(name.size()), MaxLineLength);
  for (int k = 0; k < length; ++k) Scan.TokenText[k + 1] = ToLower(name[k]);
  Scan.TokenLength = static_cast<int16_t>(length);
  Scan.LineBuffer[1] = EndOfLineMarker;
  Scan.LineLength = 0;
  Scan.ScanPos = 1;
  Scan.CurChar = EndOfLineMarker;
  const int slot = EnterSymbol();
  Driver.DefaultModuleName = Symbols.SymbolHashTable[slot];
  SetSlot(slot, nullptr);
  Symbols.ModulePoolMark = Symbols.NamePoolEnd;
}

} // namespace

void InitialiseAssembler(const std::string& defaultModuleName) {
  Line.ListThisLine = true;
  Input.NestedFileUsed = false;
  ResetMacroState();
  Driver.CurrentPass = 1;
  Driver.TotalBytes = 0;
  ResetSymbolTable();
  ResetExpressionState();
  ResetListing(Options.PageLength);
  Object.NameIncluded = false;
  std::memset(Scan.TokenText, ' ', sizeof Scan.TokenText);
  Scan.TokenLength = 0;
  Driver.TotalErrors = 0;
  Driver.ModuleErrors = 0;
  ResetSegmentsForPass();
  Conditional.Assembling = true;
  Driver.ModuleCount = 0;
  ResetProcessor();
  MakeDefaultModuleName(defaultModuleName);
}

// Start-up: every subsystem's per-run state gets its initial value, so a
// second run in the same process starts as clean as the first.
#include "asm/symbols/init.h"

#include <algorithm>
#include <cstring>

#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/encode/instructions.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"
#include "asm/symbols/symtab.h"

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

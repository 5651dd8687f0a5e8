// NAME and MODULE open a module with its header record; END and ENDMOD close
// it, optionally naming a start address.
#include "asm/directives/module.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/symbols/symtab.h"

// value = '(' expr ')', absolute, 0..255; 0 when absent or wrong. Starts at
// the token after the module name.
static uint8_t ModuleValue() {
  if (Scan.CurToken != LeftParen) return 0;
  EvaluateExpression(NoTerminators);
  const ResultEntry& r = TopResult();
  if (r.Kind != Absolute) {
    ReportError(PassTwo, ErrNotAbsolute);
    return 0;
  }
  if (r.Value < 0 || r.Value > 255) {
    ReportError(PassTwo, ErrValueOutOfRange);
    return 0;
  }
  return static_cast<uint8_t>(r.Value);
}

// NAME, MODULE: operand = name [value]. While Driver.HeaderPending, sets
// Driver.ModuleName and writes the header (type 1 for NAME, 0 for MODULE).
void NameDirective(bool isModule) {
  if (Scan.CurToken != Identifier) {
    ReportError(PassOne, ErrSyntax);
    return;
  }
  if (!Driver.HeaderPending) {
    ReportError(Driver.CurrentPass, ErrUnmatchedModule);
    return;
  }
  if (Conditional.Assembling) Driver.ModuleName = &Sym(EnterSymbol());
  NextToken();
  uint8_t value = ModuleValue();
  if (Conditional.Assembling) WriteModuleHeader(isModule ? 0 : 1, value);
}

// END, ENDMOD: operand = [expr], the start address. Leaves the segment and
// sets Driver.EndOfSource (END) or Driver.ModuleEnded (ENDMOD, only while
// assembling, so an ENDMOD in a skipped region is passed over), and the
// driver's start address.
void EndDirective(bool isEndmod) {
  if (Conditional.Assembling) LeaveSegment();
  if (isEndmod) {
    Driver.EndOfSource = false;
    Driver.ModuleEnded = Conditional.Assembling;
  } else {
    Driver.EndOfSource = true;
    // An END inside an open false condition: the condition is not closed.
    if (!Conditional.Assembling) ReportForced(ErrBadNesting);
  }
  if (Scan.CurToken == EndOfStatement) return;

  EvaluateExpression(NoTerminators);
  const ResultEntry& start = TopResult();
  if (start.Kind != Absolute && start.Kind != Relocatable) {
    ReportError(PassTwo, ErrTypeConflict);
  } else if (Conditional.Assembling) {
    Driver.StartAddressGiven = true;
    Driver.StartAddress = start;
  }
  // The statement cycle leaves the operand text of END and ENDMOD to us.
  FormatAppendSpan();
}

// IF, ELSE and ENDIF switch assembly on and off. They run on every line,
// skipped or not, so that the nesting is followed through skipped regions.
#include "asm/directives/conditional.h"

#include <algorithm>

#include "asm/diag/diag.h"
#include "asm/driver/driver.h"
#include "asm/driver/statement.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"

ConditionalState Conditional;

// Clears Conditional.Assembling, sets pass.ifOffDepth to the current depth,
// and may clear Line.ListThisLine: a skipped region's lines are listed only
// with LSTOUT on and LSTCND off, the line that starts skipping included.
static void StartSkipping(PassRecord& pass) {
  Conditional.Assembling = false;
  pass.ifOffDepth = pass.ifDepth;
  Line.ListThisLine = Line.ListThisLine && pass.LSTOUT >= 1 && pass.LSTCND < 1;
}

// comparison = string ('=' | 'EQ' | 'NE') string, alone in the operand field.
// On success sets skip and consumes the field; otherwise puts Scan back on
// the first string, for the expression to read.
static bool CompareStrings(bool& skip) {
  if (Scan.CurToken != String) return false;
  const ScannerState first = Scan;
  NextToken();
  if (Scan.CurToken == OpEquals || Scan.CurToken == OpEq || Scan.CurToken == OpNe) {
    bool notEqual = Scan.CurToken == OpNe;
    NextToken();
    if (Scan.CurToken == String) {
      bool equal = Scan.StringLength == first.StringLength &&
                   std::equal(first.StringText + 1, first.StringText + 1 + first.StringLength, Scan.StringText + 1);
      NextToken();
      if (Scan.CurToken == EndOfStatement) {
        skip = notEqual ? equal : !equal;
        return true;
      }
    }
  }
  Scan = first;
  return false;
}

// IF: condition = comparison | expr. Raises the pass's ifDepth; a false
// condition (value 0, or the comparison failing) starts skipping, unless an
// outer level skips already, up to the matching ELSE or ENDIF.
void IfDirective() {
  PassRecord& pass = ThisPass();
  pass.ifDepth++;
  bool skip = false;
  if (!CompareStrings(skip)) {
    EvaluateExpression(NoTerminators);
    const ResultEntry& r = TopResult();
    if (r.Kind != Absolute) {
      // Counts as true; the forced report also switches assembly on.
      skip = false;
      ReportForced(ErrNotAbsolute);
    } else {
      skip = r.Value == 0;
    }
  }
  if (skip && Conditional.Assembling) StartSkipping(pass);
}

// ELSE: turns the innermost level's assembly around (Conditional.Assembling
// and the pass's ifOffDepth), unless an outer level is skipping.
void ElseDirective() {
  PassRecord& pass = ThisPass();
  if (pass.ifDepth == 0) {
    ReportForced(ErrBadNesting);
    return;
  }
  if (pass.ifOffDepth == pass.ifDepth) {
    Conditional.Assembling = true;
    pass.ifOffDepth = 0;
  } else if (pass.ifOffDepth == 0) {
    StartSkipping(pass);
  }
}

// ENDIF: lowers the pass's ifDepth; assembly resumes if this level skipped.
void EndifDirective() {
  PassRecord& pass = ThisPass();
  if (pass.ifDepth == 0) {
    ReportForced(ErrBadNesting);
    return;
  }
  if (pass.ifOffDepth == pass.ifDepth) {
    pass.ifOffDepth = 0;
    Conditional.Assembling = true;
  }
  pass.ifDepth--;
}

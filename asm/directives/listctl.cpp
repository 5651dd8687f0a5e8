// Listing-control and title directives: the nine counters of the pass record,
// LSTXRF, PAGSIZ, PAGE and the four title directives.
#include "asm/directives/listctl.h"

#include <iterator>
#include <string>

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/driver/statement.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"

struct CounterEntry {
  uint8_t operationCode;
  int16_t PassRecord::*counter;
  bool hidesOwnLine;  // the directive's own line is not listed
};

// The counter directives, by operation code.
//   directive  counter of the pass record  own line hidden
constexpr CounterEntry CounterTable[] = {
    {OpLstcod,  &PassRecord::LSTCOD,        false},
    {OpLstcnd,  &PassRecord::LSTCND,        false},
    {OpLstfor,  &PassRecord::LSTFOR,        false},
    {OpLocsym,  &PassRecord::LOCSYM,        false},
    {OpLstexp,  &PassRecord::LSTEXP,        true },
    {OpLstout,  &PassRecord::LSTOUT,        true },
    {OpLstwid,  &PassRecord::LSTWID,        false},
    {OpLstpag,  &PassRecord::LSTPAG,        false},
    {OpLstmac,  &PassRecord::LSTMAC,        true },
};

// Every counter directive has exactly one row: a second row of a code would
// count its counter twice, a missing one not at all.
constexpr bool EachCounterDirectiveOnce() {
  for (uint8_t code : {OpLstcod, OpLstcnd, OpLstfor, OpLocsym, OpLstexp, OpLstout, OpLstwid, OpLstpag, OpLstmac}) {
    int rows = 0;
    for (const CounterEntry& entry : CounterTable) rows += entry.operationCode == code;
    if (rows != 1) return false;
  }
  return true;
}
static_assert(std::size(CounterTable) == 9 && EachCounterDirectiveOnce());

constexpr int TitleLength = 133;
constexpr int MinPageLength = 10, MaxPageLength = 150;

// LSTCOD, LSTCND, LSTFOR, LOCSYM, LSTEXP, LSTOUT, LSTWID, LSTPAG, LSTMAC:
// operand = '+' | '-'. Counts the running pass's counter up or down while
// assembling; LSTEXP, LSTOUT and LSTMAC also clear Line.ListThisLine.
void CounterDirective(uint8_t operationCode) {
  int16_t change = 0;
  if (Scan.CurToken == OpPlus) change = 1;
  else if (Scan.CurToken == OpMinus) change = -1;
  else ReportError(PassOne, ErrSyntax);
  NextToken();
  if (!Conditional.Assembling) return;
  for (const CounterEntry& entry : CounterTable) {
    if (entry.operationCode != operationCode) continue;
    int16_t& counter = ThisPass().*entry.counter;
    counter = static_cast<int16_t>(counter + change);
    if (entry.hidesOwnLine) Line.ListThisLine = false;
  }
}

// LSTXRF: sets Options.CrossReference, so the module's symbol and
// cross-reference table is listed.
void LstxrfDirective() {
  if (Conditional.Assembling) Options.CrossReference = true;
}

// PAGSIZ expr: reads operand 1's result; sets Options.PageLength (10..150,
// 10 after a report) and counts the pass's LSTPAG up, switching paging on.
void PagsizDirective() {
  if (!Conditional.Assembling) return;
  ThisPass().LSTPAG++;
  const ResultEntry& r = Expr.ResultStack[Ops.Operands[0].result];
  if (r.Kind != Absolute) {
    ReportError(PassTwo, ErrNotAbsolute);
    Options.PageLength = MinPageLength;
  } else if (r.Value < MinPageLength || r.Value > MaxPageLength) {
    ReportError(PassTwo, ErrValueOutOfRange);
    Options.PageLength = MinPageLength;
  } else {
    Options.PageLength = r.Value;
  }
}

// Starts a new list page; the directive's line itself is not listed. The
// header is written while the line still counts as listed, since headers are
// only written for listed lines.
static void StartPage() {
  NewPage();
  Line.ListThisLine = false;
}

// PAGE: a new list page (pass two); its own line is not listed.
void PageDirective() {
  if (Conditional.Assembling && Driver.CurrentPass == PassTwo) StartPage();
}

// TITL, PTITL, STITL, PSTITL: operand = string. In pass two sets
// Listing.Title or Listing.Subtitle (blank-padded to 133) for the next
// header on; PTITL and PSTITL start that page at once.
void TitleDirective(uint8_t operationCode) {
  if (Scan.CurToken != String) {
    ReportError(PassOne, ErrSyntax);
    return;
  }
  if (Conditional.Assembling && Driver.CurrentPass == PassTwo) {
    std::string text(Scan.StringText + 1, Scan.StringLength);
    text.resize(TitleLength, ' ');
    bool isTitle = operationCode == OpTitl || operationCode == OpPtitl;
    (isTitle ? Listing.Title : Listing.Subtitle) = text;
    if (operationCode == OpPtitl || operationCode == OpPstitl) StartPage();
  }
  NextToken();
}

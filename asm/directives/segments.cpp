// The absolute segment and the relocatable RSEG, STACK and COMMON segments,
// each with its own location counter, and ORG and DS.
#include "asm/directives/segments.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/statement.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"
#include "asm/symbols/symtab.h"

SegmentState Segments;

namespace {

constexpr int SegmentLimit = 256;
constexpr Value32 MaxAlignment = 31;
constexpr uint8_t FirstDefinitionTag = 2;  // 2 RSEG, 3 STACK, 4 COMMON

// Sets the number byte of the line's label flags, keeping the other bits.
void SetPendingNumber(uint8_t number) {
  Line.PendingLabel.flags = static_cast<uint16_t>((Line.PendingLabel.flags & ~FlagNumberMask) | number);
}

// alignment = '(' expr ')', absolute, 0..31; 0 when absent or wrong.
// Starts at the token after the segment name; given tells whether it was.
uint8_t ReadAlignment(bool& given) {
  given = Scan.CurToken == LeftParen;
  if (!given) return 0;
  EvaluateExpression(NoTerminators);  // the parentheses belong to the expression
  const ResultEntry& result = TopResult();
  if (result.Kind != Absolute) {
    ReportError(PassTwo, ErrNotAbsolute);
    return 0;
  }
  if (result.Value < 0 || result.Value > MaxAlignment) {
    ReportError(PassTwo, ErrValueOutOfRange);
    return 0;
  }
  return static_cast<uint8_t>(result.Value);
}

// A new segment symbol becomes a defined segment name with the next segment
// number and the type; an existing one must be a segment of the same type.
void DeclareSegment(SymbolRecord& symbol, int type) {
  if (symbol.Flags & FlagDefined) {
    if (symbol.Kind != SegmentName) {
      ReportError(Driver.CurrentPass, ErrDuplicateLabel);
    }
    if ((symbol.Flags & FlagSegmentTypeMask) >> FlagSegmentTypeShift != type) {
      ReportError(Driver.CurrentPass, ErrMultipleDeclaration);
    }
    return;
  }
  symbol.Kind = SegmentName;
  MarkDefinition(symbol);
  symbol.Flags = static_cast<uint16_t>(NextSegmentNumber());
  symbol.Flags |= FlagDefined | FlagFixed | type << FlagSegmentTypeShift;
}

}  // namespace

void ResetSegmentsForPass() {
  Segments.LocationCounter = 0;
  Segments.Relocatable = false;
  Segments.SegmentNumber = 0;
  Segments.SegmentSymbol = NoSymbol;
  Segments.SavedAbsolute = 0;
  for (uint8_t& alignment : Segments.Alignment) alignment = 0;
  for (int& slot : Segments.EnteredSlot) slot = NoSymbol;
  Segments.SegmentCounter = 0;
}

// Ends the current segment's stretch: writes the location record and keeps
// the location counter in the segment symbol's value or in SavedAbsolute.
void LeaveSegment() {
  WriteLocationRecord();
  if (Segments.Relocatable) {
    Sym(Segments.SegmentSymbol).Value = Segments.LocationCounter;
  } else {
    Segments.SavedAbsolute = Segments.LocationCounter;
  }
}

// Takes the next number from Segments.SegmentCounter; the 257th segment of
// the module gets 0 with FlagUnnumbered and a report.
int NextSegmentNumber() {
  if (Segments.SegmentCounter < SegmentLimit) return Segments.SegmentCounter++;
  ReportError(Driver.CurrentPass, ErrTooMany);
  return FlagUnnumbered;
}

// ASEG: back to the absolute segment at its saved location; changes the
// Segments state and the line's pending label.
void AsegDirective() {
  if (!Conditional.Assembling) return;
  LeaveSegment();
  Segments.Relocatable = false;
  Segments.SegmentNumber = 0;
  Segments.LocationCounter = Segments.SavedAbsolute;
  Line.PendingLabel.value = Segments.LocationCounter;
  Line.PendingLabel.kind = Absolute;
  SetPendingNumber(0);
  WriteLocationRecord();
}

// RSEG, STACK, COMMON: operand = name [alignment]. Enters the segment, at 0
// on its defining line and where it was left otherwise; changes the Segments
// state and the line's pending label, and writes the segment definition on
// the defining line.
void SegmentDirective(int type) {
  if (Scan.CurToken != Identifier) {
    ReportError(PassOne, ErrSyntax);
    return;
  }
  // In a skipped region the operand field is only read.
  const bool assembling = Conditional.Assembling;
  int slot = NoSymbol;
  if (assembling) {
    LeaveSegment();
    slot = EnterSymbol();
    Segments.SegmentSymbol = slot;
  }
  NextToken();
  bool alignmentGiven = false;
  const uint8_t alignment = ReadAlignment(alignmentGiven);
  if (!assembling) return;

  SymbolRecord& symbol = Sym(slot);
  DeclareSegment(symbol, type);
  const uint8_t number = LowByte(symbol.Flags);
  Segments.SegmentNumber = number;
  // Both passes meet the defining line, where the segment restarts at 0.
  // Lines of one macro expansion share their line number, so a segment
  // entered again within the expansion that defines it is a re-entry.
  const bool definingLine = symbol.DefLine == ThisPass().lineNumber && Segments.EnteredSlot[number] != slot;
  Segments.EnteredSlot[number] = slot;
  if (definingLine) {
    Segments.Alignment[number] = alignment;
    symbol.Value = 0;
    if (!(symbol.Flags & FlagUnnumbered))
      WriteSegmentDefinition(static_cast<uint8_t>(FirstDefinitionTag + type), alignment, number, symbol);
  } else {
    if (alignmentGiven) ReportError(Driver.CurrentPass, ErrMultipleDeclaration);
    AddReference(slot);
  }
  Segments.LocationCounter = symbol.Value;
  Line.PendingLabel.value = Segments.LocationCounter;
  Line.PendingLabel.kind = Relocatable;
  SetPendingNumber(number);
  Segments.Relocatable = true;
  WriteLocationRecord();
}

// ORG expr: reads operand 1's result, which must have the current segment's
// relocation; sets the location counter and the line's address.
void OrgDirective() {
  if (!Conditional.Assembling) return;
  if (!SameRelocation(Ops.Operands[0].result)) ReportError(PassOne, ErrRelocation);
  const ResultEntry& result = Expr.ResultStack[Ops.Operands[0].result];
  Segments.LocationCounter = result.Value;
  Line.PendingLabel.value = Segments.LocationCounter;
  WriteLocationRecord();
}

// DS expr: reads operand 1's result, absolute; advances the location counter
// by it.
void DsDirective() {
  if (!Conditional.Assembling) return;
  const ResultEntry& result = Expr.ResultStack[Ops.Operands[0].result];
  if (result.Kind != Absolute) ReportError(PassOne, ErrNotAbsolute);
  Add32(Segments.LocationCounter, Segments.LocationCounter, result.Value);
  WriteLocationRecord();  // the label keeps the location before the reservation
}

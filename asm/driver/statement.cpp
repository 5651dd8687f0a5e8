// The statement cycle: one source line from the label field to the label
// definition, and the end of a pass over a module.
#include "asm/driver/statement.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/driver/options.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/listing/listing.h"
#include "asm/object/object.h"
#include "asm/source/input.h"
#include "asm/source/macro.h"
#include "asm/symbols/keywords.h"
#include "asm/symbols/symtab.h"

LineState Line;

// Operations carried out while a macro body is being recorded; every other
// line of a body is only listed.
static bool RunsInsideDefinition(uint8_t operationCode) {
  switch (operationCode) {
    case OpName: case OpEnd: case OpEndmod: case OpModule: case OpMacro: case OpEndmac: return true;
    default: return false;
  }
}

// Directives whose operands must be known in pass one, so that errors in
// their expressions are reported there too.
static bool NeedsStrictExpressions(uint8_t operationCode) {
  switch (operationCode) {
    case OpName: case OpModule: case OpPagsiz: case OpIf: case OpOrg: case OpDs:
    case OpRseg: case OpStack: case OpCommon: return true;
    default: return false;
  }
}

// The line's state before it is read: the label defaults to the current
// location and segment, nothing emitted, nothing reported.
static void PrepareLine() {
  PendingLabelRecord& label = Line.PendingLabel;
  label.symbol = NoSymbol;
  label.define = false;
  label.value = Segments.LocationCounter;
  label.kind = Segments.Relocatable ? Relocatable : Absolute;
  label.flags = Segments.SegmentNumber;
  label.redefinable = false;
  Object.LineBytes = 0;
  Line.ListAddress = false;
  Expr.ResultDepth = 0;
  Line.StrictExpressions = Driver.CurrentPass == PassTwo;
  Line.ErrorReported = false;

  // Only the listing reads the formatted text and ListThisLine; a run
  // without a list file leaves them.
  if (!Options.ListingEnabled) return;
  FormatClear();
  const PassRecord& pass = ThisPass();
  Line.ListThisLine = pass.LSTOUT >= 1 && (Conditional.Assembling || pass.LSTCND < 1) &&
                      !(Macro.DefiningMacro && pass.LSTMAC < 1);
}

// The listing formats and lists a line in pass two of a run with a list
// file only; elsewhere ListLine does nothing and the format calls change
// nothing that is read before the next line clears the formatted text, so
// they are not made.
static bool FormatsLine() { return Options.ListingEnabled && Driver.CurrentPass == PassTwo; }

// Closes the formatted line with the current token and the rest of the text.
static void FormatFinish() {
  if (!FormatsLine()) return;
  FormatAppendToken();
  FormatAppendRest();
}

// label = name [":"]. Enters the name as the pending label; returns false when
// the statement ends after it.
static bool ParseLabelField() {
  PendingLabelRecord& label = Line.PendingLabel;
  label.define = !Macro.DefiningMacro;
  Line.ListAddress = !Macro.DefiningMacro;
  label.symbol = EnterSymbol();
  const SymbolRecord& symbol = Sym(label.symbol);
  if (symbol.Flags & FlagDefined) {
    label.kind = symbol.Kind;
    label.flags = symbol.Flags;
  } else {
    label.flags |= symbol.Flags & FlagPublic;
  }
  if (FormatsLine()) FormatAppendToken();
  NextToken();
  if (Scan.CurToken == Colon) {
    if (FormatsLine()) FormatAppendToken();
    NextToken();
  } else if (Scan.CurToken == EndOfStatement) {
    // A name alone without a colon is taken for a misspelt operation.
    ReportError(PassOne, ErrInvalidInstruction);
  }
  if (Scan.CurToken == EndOfStatement) {
    FormatFinish();
    return false;
  }
  return true;
}

// Parses the operand field and runs the first of the mnemonic's entries from
// `entry` on that fits the operands.
static void MatchAndDispatch(int entry) {
  if (!ParseOperandField()) return;
  for (int i = entry; i < InstructionCount; ++i) {
    Ops.OperationCode = InstructionTable[i].operationCode;
    if (MatchEntry(i)) {
      DispatchOperation(i);
      return;
    }
    if (PatternWord(i) & LastAlternative) {
      ReportError(PassOne, ErrInvalidOperands);
      return;
    }
  }
}

// operation field = operation word [operands] | "=" expr. The current token is
// the operation; dispatches it by the operand form of its first entry.
static void ParseOperationField() {
  int entry = Scan.CurToken == OpEquals ? EqualsFormIndex : Scan.OperationIndex;
  Ops.OperationCode = InstructionTable[entry].operationCode;
  if (Macro.DefiningMacro && !RunsInsideDefinition(Ops.OperationCode)) return;

  NextToken();
  if (FormatsLine()) FormatTab(2);
  if (NeedsStrictExpressions(Ops.OperationCode)) Line.StrictExpressions = true;

  uint16_t form = PatternWord(entry) & ~LastAlternative;
  if (form == FormNone) {
    if (FormatsLine()) FormatTab(3);
    FormatFinish();
    DispatchOperation(entry);
    return;
  }
  Line.OperandColumn = Scan.ScanPos - Scan.TokenLength;
  if (form == FormFree) {
    DispatchOperation(entry);
  } else {
    MatchAndDispatch(entry);
  }
  // END and ENDMOD append their operand text themselves.
  if (FormatsLine()) {
    if (Ops.OperationCode != OpEnd && Ops.OperationCode != OpEndmod) FormatAppendSpan();
    FormatTab(3);
  }
  FormatFinish();
}

// Defines the line's label from PendingLabel, with a local symbol record when
// LOCSYM asks for one.
static void DefineLabel() {
  const PendingLabelRecord& label = Line.PendingLabel;
  EnsureModuleHeader();
  SymbolRecord& symbol = Sym(label.symbol);
  if ((symbol.Flags & FlagDefined) && (symbol.Flags & FlagFixed)) ReportError(PassOne, ErrDuplicateLabel);

  symbol.Value = label.value;
  MarkDefinition(symbol);
  uint16_t flags = label.flags | FlagDefined;
  flags = label.redefinable ? flags & ~FlagFixed : flags | FlagFixed;
  symbol.Flags = flags;
  symbol.Kind = label.kind;

  if (ThisPass().LOCSYM >= 1 && symbol.Kind != External && !(flags & FlagPublic) && (flags & FlagFixed)) {
    if (symbol.Kind == Absolute) {
      WriteObjectByte(8);
      WriteWord16(0);
    } else {
      WriteObjectByte(9);
      WriteObjectByte(LowByte(flags));
    }
    WriteLong32(symbol.Value);
    WriteName(symbol);
    WriteObjectByte(0);
  }
}

// statement = [label [":"]] [operation [operands]] [";" comment]. Reads one
// line and carries it out: listing, location counter and label definition.
void ProcessLine() {
  PrepareLine();
  ReadSourceLine();
  if (Options.ListingEnabled && Macro.ExpandingMacro && ThisPass().LSTEXP < 1) Line.ListThisLine = false;
  // Lines recorded into a macro body report nothing.
  Line.ErrorReported = Macro.DefiningMacro;
  if (Driver.EndOfSource) return;

  Scan.CurChar = Scan.LineBuffer[1];
  NextToken();
  uint8_t first = Scan.CurToken;
  bool statement = true;
  if (first == EndOfStatement) {
    FormatFinish();
    statement = false;
  } else if (first != Identifier && first != OperationWord && first != PercentName) {
    ReportError(PassOne, ErrInvalidLabel);
    FormatFinish();
    statement = false;
  } else if (first == Identifier) {
    statement = ParseLabelField();
  }

  if (statement) {
    if (FormatsLine()) {
      FormatTab(1);
      FormatAppendToken();
    }
    uint8_t operation = Scan.CurToken;
    if (operation != OperationWord && operation != PercentName && operation != OpEquals) {
      ReportError(PassOne, ErrInvalidInstruction);
      if (FormatsLine()) FormatAppendRest();
    } else {
      Line.ListAddress = !Macro.DefiningMacro;
      if (operation == PercentName) {
        // The call lists its own line and does not move the location counter.
        MacroCall();
        if (Conditional.Assembling && Line.PendingLabel.define) DefineLabel();
        return;
      }
      ParseOperationField();
    }
  }

  if (Scan.CurToken != EndOfStatement) ReportError(PassOne, ErrEndOfStatement);
  if (FormatsLine()) ListLine();
  Add32(Segments.LocationCounter, Segments.LocationCounter, Object.LineBytes);
  if (Conditional.Assembling && Line.PendingLabel.define) DefineLabel();
}

// End of one pass over the module: the phase check, the trailer records, the
// summary and the check sum (the object writes reach the file in pass two).
void FinishPass() {
  if (Driver.Pass[PassOne].passBytes != Driver.Pass[PassTwo].passBytes && Driver.ModuleErrors == 0)
    ReportError(PassTwo, ErrInternalAlign);
  WriteModuleEnd();
  ModuleSummary(false);
  WriteCheckSum();
}

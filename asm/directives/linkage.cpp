// EQU, SET and DEFINE change the line's pending label definition; PUBLIC and
// EXTERN declare names to the linker with optional attribute lists.
#include "asm/directives/linkage.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/driver/driver.h"
#include "asm/driver/statement.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"
#include "asm/symbols/symtab.h"

LinkageState Linkage;

// An attribute list's count is one byte.
constexpr int MaxAttributes = 255;

struct AttributeList {
  int count;
  uint8_t bytes[MaxAttributes];
};

// EQU, SET, DEFINE: reads operand 1's result and Expr.AllDefined; changes
// Line.PendingLabel, whose label takes that value instead of the location
// counter and is defined only once every name in it has a value.
void EquateDirective(uint8_t operationCode) {
  PendingLabelRecord& label = Line.PendingLabel;
  if (!label.define) {
    ReportError(PassOne, ErrSyntax);
    return;
  }
  const ResultEntry& r = Expr.ResultStack[Ops.Operands[0].result];
  label.value = r.Value;
  label.define = Expr.AllDefined;

  // A fixed symbol may not take a value that depends on a later definition.
  const SymbolRecord& symbol = Sym(label.symbol);
  if ((symbol.Flags & FlagDefined) && (symbol.Flags & FlagFixed) && Expr.AllDefined && !r.DefinedBefore)
    ReportError(PassTwo, ErrDuplicateLabel);

  label.flags &= FlagPublic;
  if (operationCode == OpDefine) {
    if (r.Kind != Absolute) ReportError(PassTwo, ErrNotAbsolute);
    else label.flags |= FlagDefine;
    label.kind = Absolute;
    return;
  }
  if (operationCode == OpSet) label.redefinable = true;
  if (r.Kind == Absolute || r.Kind == Relocatable || r.Kind == External) {
    label.flags |= LowByte(r.RelocNumber);
    label.kind = r.Kind;
  } else if (r.Kind == SegmentName) {
    ReportError(PassTwo, ErrTypeConflict);
  } else {
    ReportError(PassTwo, ErrOperatorNotAllowed);
  }
}

// Takes the next external number from Linkage.ExternalCounter; the 257th
// external of the module gets 0 with FlagUnnumbered and a report.
static int NextExternalNumber() {
  if (Linkage.ExternalCounter < 256) return Linkage.ExternalCounter++;
  ReportError(Driver.CurrentPass, ErrTooMany);
  return FlagUnnumbered;
}

// PUBLIC of the symbol in slot. Pass one sets its FlagPublic; pass two adds
// a reference, checks that it is a fixed absolute or relocatable symbol and
// writes the public record up to its name.
static void DeclarePublic(int slot) {
  SymbolRecord& symbol = Sym(slot);
  if (Driver.CurrentPass == PassOne) {
    if (symbol.Flags & FlagPublic) ReportError(PassOne, ErrMultipleDeclaration);
    symbol.Flags |= FlagPublic;
    return;
  }
  AddReference(slot);
  bool defined = symbol.Flags & FlagDefined;
  if (!defined) {
    ReportError(PassTwo, ErrUndefinedLabel);
  } else if ((symbol.Kind != Absolute && symbol.Kind != Relocatable) || !(symbol.Flags & FlagFixed)) {
    ReportError(PassTwo, ErrMultipleDeclaration);
  }
  symbol.Flags |= FlagPublic;
  // An undefined name goes out as an absolute symbol of value 0.
  if (!defined || symbol.Kind == Absolute) {
    WriteObjectByte(6);
    WriteWord16(0);
  } else {
    WriteObjectByte(7);
    WriteObjectByte(LowByte(symbol.Flags));
  }
  WriteLong32(defined ? symbol.Value : 0);
  WriteName(symbol);
}

// EXTERN of the symbol in slot. Pass one makes it a defined external of
// value 0 with the next external number; pass two writes the external
// record up to its name, unless the external has no number; returns whether
// its attribute list belongs in the object file.
static bool DeclareExternal(int slot) {
  SymbolRecord& symbol = Sym(slot);
  if (Driver.CurrentPass == PassOne) {
    if (symbol.Flags & FlagDefined) ReportError(PassOne, ErrDuplicateLabel);
    symbol.Kind = External;
    symbol.Value = 0;
    symbol.Flags = static_cast<uint16_t>(NextExternalNumber()) | FlagDefined | FlagFixed;
    MarkDefinition(symbol);
    return true;
  }
  if (symbol.Flags & FlagPublic) ReportError(PassTwo, ErrMultipleDeclaration);
  if (symbol.Flags & FlagUnnumbered) return false;
  WriteObjectByte(5);
  WriteObjectByte(LowByte(symbol.Flags));
  WriteName(symbol);
  return true;
}

// attributes = '(' expr { separator expr } ')', each absolute and 0..255.
// Starts at the token after the name; fills list (empty when absent).
static void ReadAttributeList(AttributeList& list) {
  list.count = 0;
  if (Scan.CurToken != LeftParen) return;
  do {
    NextToken();
    EvaluateExpression(TokenClassSet{1} << RightParen);
    const ResultEntry& r = TopResult();
    uint8_t byte = 0;
    if (r.Kind != Absolute) ReportError(PassTwo, ErrNotAbsolute);
    else if (r.Value < 0 || r.Value > 255) ReportError(PassTwo, ErrValueOutOfRange);
    else byte = static_cast<uint8_t>(r.Value);
    if (list.count < MaxAttributes) list.bytes[list.count++] = byte;
  } while (Scan.CurToken != RightParen && Scan.CurToken != EndOfStatement);
  // An unclosed list ends with the statement.
  if (Scan.CurToken == RightParen) NextToken();
  else ReportError(PassOne, ErrSyntax);
}

// declarations = item { ',' item }; item = name [attributes]. Shared by
// PUBLIC and EXTERN, which differ only in what a declared name does; each
// declared name's record is followed by its attribute list.
static void DeclarationList(bool isPublic) {
  AttributeList attributes;
  do {
    bool declared = false;
    if (Scan.CurToken != Identifier) {
      ReportError(PassOne, ErrInvalidLabel);
    } else if (Conditional.Assembling) {
      int slot = EnterSymbol();
      if (isPublic) DeclarePublic(slot);
      declared = isPublic || DeclareExternal(slot);
    }
    NextToken();
    ReadAttributeList(attributes);
    // The attribute list belongs to the record just written.
    if (declared) {
      WriteObjectByte(attributes.count);
      for (int i = 0; i < attributes.count; ++i) WriteObjectByte(attributes.bytes[i]);
    }
    if (Scan.CurToken == Comma) {
      NextToken();
      if (Scan.CurToken != Identifier) ReportError(PassOne, ErrSyntax);
    } else if (Scan.CurToken != EndOfStatement) {
      ReportError(PassOne, ErrSyntax);
    }
  } while (Scan.CurToken != EndOfStatement);
}

// PUBLIC: declarations.
void PublicDirective() { DeclarationList(true); }

// EXTERN (also EXTRN): declarations.
void ExternDirective() { DeclarationList(false); }

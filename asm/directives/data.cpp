// DB, DW and DD: lists of byte, word and long-word items.
#include "asm/directives/data.h"

#include "asm/directives/conditional.h"
#include "asm/encode/instructions.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"

namespace {

// A DB string item from Scan.StringText: the byte-string record, then its
// characters as code bytes of the line.
void EmitStringItem() {
  if (!Conditional.Assembling) return;
  WriteObjectByte(TagByteString);
  WriteObjectByte(Scan.StringLength);
  for (int16_t i = 1; i <= Scan.StringLength; i++) EmitCodeByte(static_cast<uint8_t>(Scan.StringText[i]));
}

// A DB string is an item of its own only when the item ends with it;
// otherwise it is re-read as the first operand of an expression.
// Leaves the string re-read as the current token and returns false then.
bool TakeStringItem() {
  int16_t start = Scan.ScanPos - Scan.TokenLength;
  NextToken();
  if (Scan.CurToken == Comma || Scan.CurToken == EndOfStatement) {
    EmitStringItem();
    return true;
  }
  SetScanPosition(start);
  NextToken();
  return false;
}

}  // namespace

// DB, DW, DD: item-list = item { separator item }; item = string (DB only)
// | expr. Each item's field goes to the object file and the line's code.
void DataDirective(uint8_t operationCode) {
  int format = operationCode == OpDb ? FieldByte : operationCode == OpDw ? FieldWord : FieldLong;
  // The items' results accumulate on the result stack like any operands of
  // one statement, so more than 30 of them make the line too complex.
  bool first = true;
  do {
    if (!first) NextToken();  // the separator that ended the previous item
    first = false;
    if (operationCode == OpDb && Scan.CurToken == String && TakeStringItem()) continue;
    EvaluateExpression(NoTerminators);
    EmitResultField(format, Expr.ResultDepth, 1);
  } while (Scan.CurToken != EndOfStatement);
}

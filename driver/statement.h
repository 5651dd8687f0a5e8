// The statement cycle: one source line from label to label definition.
#pragma once
#include <cstdint>
#include "expr/value32.h"

// The label definition made at the end of the line; EQU, SET and DEFINE change it.
struct PendingLabelRecord {
  int symbol;        // slot, or NoSymbol
  bool define;
  Value32 value;
  uint8_t kind;
  uint16_t flags;
  bool redefinable;
};

struct LineState {
  PendingLabelRecord PendingLabel;
  bool ListThisLine;
  bool ListAddress;
  bool ErrorReported;
  bool StrictExpressions;
  int16_t OperandColumn;   // column of the first operand token
};
extern LineState Line;

void ProcessLine();
void FinishPass();

// The statement cycle: one source line from label to label definition.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"

// The label definition made at the end of the line; EQU, SET and DEFINE change it.
struct PendingLabelRecord {
  int symbol;        // slot, or NoSymbol
  bool define;       // DefineLabel runs at the line's end (not for an EQU of undefined names)
  Value32 value;     // its value; the listing shows it as the line's address
  uint8_t kind;      // a RelocationKind
  uint16_t flags;    // Flag* bits given to the symbol (segment or external number)
  bool redefinable;  // made by SET: the symbol stays unfixed, so it may be set again
};

// Set up at the start of every line by the statement cycle.
struct LineState {
  PendingLabelRecord PendingLabel;  // filled by the label field and EQU, SET, DEFINE
  bool ListThisLine;       // the line goes to the list file: from the listing controls
                           // at the line start; list directives, IF and macros clear it
  bool ListAddress;        // the listing shows the address field
  bool ErrorReported;      // the line has had its one report (or reports are held back)
  bool StrictExpressions;  // undefined names are errors now: pass two, or a directive
                           // whose value is needed in pass one
  int16_t OperandColumn;   // column of the first operand token
};
extern LineState Line;

void ProcessLine();
void FinishPass();

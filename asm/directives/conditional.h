// IF, ELSE and ENDIF.
#pragma once

struct ConditionalState {
  bool Assembling;  // false inside a skipped region
};
extern ConditionalState Conditional;

void IfDirective();
void ElseDirective();
void EndifDirective();

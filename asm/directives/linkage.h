// EQU, SET, DEFINE, PUBLIC and EXTERN.
#pragma once
#include <cstdint>

struct LinkageState {
  int ExternalCounter;  // next external number, 0..256; reset every pass
};
extern LinkageState Linkage;

// operationCode: OpEqu, OpSet or OpDefine; the expression is operand 1.
void EquateDirective(uint8_t operationCode);
void PublicDirective();
void ExternDirective();

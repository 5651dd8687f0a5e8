// Operand parsing, matching against a mnemonic's entries, and dispatch.
#pragma once
#include <cstdint>

// Operand kinds beyond the reserved operand words' codes.
constexpr uint16_t KindAbsent = 0, KindExpression = 2, KindImmediate = 16, KindAtA = 17;

struct Operand {
  uint16_t kind;   // an OperandKind
  int16_t result;  // ResultStack index, for kinds 2 and 16
};

struct OperandState {
  Operand Operands[2];
  uint16_t Opcode;        // opcode under construction
  uint8_t OperationCode;  // of the entry being tried or dispatched
};
extern OperandState Ops;

bool ParseOperandField();
bool MatchPattern(int pattern, uint16_t kind);
bool MatchEntry(int entry);
// Runs the handler of Ops.OperationCode for the chosen entry.
void DispatchOperation(int entry);

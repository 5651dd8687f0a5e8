// The operator-precedence expression evaluator with relocation kinds.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"

enum RelocationKind : uint8_t {
  Absolute = 0, Relocatable = 1, External = 2, SegmentName = 3,
  SegmentBegin = 4, SegmentEnd = 5, LowRelocatable = 6, LowExternal = 7,
  HighRelocatable = 8, HighExternal = 9, LowWordRelocatable = 10, LowWordExternal = 11,
  HighWordRelocatable = 12, HighWordExternal = 13,
};

struct ResultEntry {
  Value32 Value;
  uint8_t Kind;          // a RelocationKind
  uint16_t RelocNumber;  // segment or external number for the relocated kinds
  bool DefinedBefore;    // every name in it was defined on an earlier line
};

constexpr int ResultStackSize = 31;
constexpr int OperatorStackSize = 21;

// Changed by the evaluator; the statement cycle empties ResultStack per line.
struct ExpressionState {
  ResultEntry ResultStack[ResultStackSize]; // entry 0 is never pushed
  int16_t ResultDepth;                      // top entry in use, 0 when empty
  uint8_t OperatorStack[OperatorStackSize]; // pending operators, as TokenKinds
  int16_t OperatorDepth;                    // top entry in use
  bool AllDefined;  // every name of the last expression had a value
};
extern ExpressionState Expr;

// A set of token classes, bit k for class k.
using TokenClassSet = uint64_t;
constexpr TokenClassSet NoTerminators = 0;

// Evaluates from the current token; the result is ResultStack[ResultDepth].
void EvaluateExpression(TokenClassSet terminators);
void PushResult(Value32 value, uint8_t kind, uint16_t number);
void PopResult(Value32& value, uint8_t& kind, uint16_t& number);
void ResetExpressionState();
inline ResultEntry& TopResult() { return Expr.ResultStack[Expr.ResultDepth]; }

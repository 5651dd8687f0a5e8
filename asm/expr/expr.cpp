// The operator-precedence expression evaluator. Results live on the
// ResultStack across the expressions of a statement; operators live on the
// OperatorStack for one evaluation, above a LeftParen bottom marker that no
// parenthesis of the expression can remove.
#include "asm/expr/expr.h"

#include "asm/diag/diag.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/lexer/scanner.h"
#include "asm/symbols/symtab.h"

ExpressionState Expr;

namespace {

// Binding strength of the operators on the stack, by token kind; the
// smaller the number, the tighter the binding.
constexpr int16_t PrecedenceTable[47] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..8: never on the operator stack
    32767,                      // LeftParen
    0, 0, 0, 0, 0, 0, 0, 0,     // 10..17: never on the operator stack
    3, 3, 3, 3, 3,              // OpMul OpDiv OpMod OpShr OpShl
    4, 4,                       // OpPlus OpMinus
    5,                          // OpAnd
    6, 6,                       // OpOr OpXor
    7, 7, 7, 7, 7, 7, 7, 7, 7,  // OpEquals OpEq OpUgt OpUlt OpGe OpNe OpLe OpGt OpLt
    1, 1, 1, 1, 1, 1,           // OpSfb OpSfe OpLow OpLwrd OpHwrd OpHigh
    1, 1, 1, 1,                 // OpUnaryPlus OpDate OpUnaryMinus OpNot
};

// A token's class is ClassOperand, ClassUnary or ClassBinary, or else its
// own kind; before the first token the previous class is that of the end.
constexpr uint8_t ClassStart = EndOfStatement;

constexpr bool Y = true, N = false;

// Which current class may follow which previous class.
// Columns:                         operand prefix binary  )    (    end
constexpr bool TransitionTable[12][6] = {
    /*  0 */                        {N,      N,     N,     N,   N,   N},
    /*  1 */                        {N,      N,     N,     N,   N,   N},
    /*  2 */                        {N,      N,     N,     N,   N,   N},
    /*  3 */                        {N,      N,     N,     N,   N,   N},
    /*  4 operand */                {N,      N,     Y,     Y,   N,   Y},
    /*  5 prefix */                 {Y,      N,     N,     N,   Y,   N},
    /*  6 binary */                 {Y,      Y,     N,     N,   Y,   N},
    /*  7 , */                      {N,      N,     N,     N,   N,   N},
    /*  8 ) */                      {N,      N,     Y,     Y,   N,   Y},
    /*  9 ( */                      {Y,      Y,     N,     N,   Y,   N},
    /* 10 */                        {N,      N,     N,     N,   N,   N},
    /* 11 start */                  {Y,      Y,     N,     N,   Y,   N},
};

// The column of each class in the TransitionTable, -1 for a class that no
// previous class admits (Comma among them).
constexpr int8_t TransitionColumn[12] = {-1, -1, -1, -1, 0, 1, 2, -1, 3, 4, -1, 5};

bool Allowed(uint8_t previous, uint8_t current) {
  int column = TransitionColumn[current];
  return column >= 0 && TransitionTable[previous][column];
}

uint8_t ClassOf(uint8_t kind) {
  if (kind <= Dollar) return ClassOperand;
  if (kind >= OpMul && kind <= OpLt) return ClassBinary;
  if (kind >= OpSfb) return ClassUnary;
  return kind;
}

bool InSet(TokenClassSet set, uint8_t tokenClass) { return (set >> tokenClass) & 1u; }

Value32 Truth(bool condition) { return condition ? -1 : 0; }

// DATE n: field n of the run's date and time, modulo 100.
Value32 DateField(Value32 argument) {
  const DateTime& date = Driver.RunDate;
  int16_t field;
  switch (static_cast<int16_t>(LowWord(argument))) {
    case 1: field = date.seconds; break;
    case 2: field = date.minutes; break;
    case 3: field = date.hours; break;
    case 4: field = date.day; break;
    case 5: field = date.month; break;
    case 6: field = date.year; break;
    default:
      ReportError(PassTwo, ErrValueOutOfRange);
      return 0;
  }
  return field % 100;
}

// LOW, HIGH, LWRD, HWRD. The kind of a relocatable operand becomes the
// matching relocated kind; an absolute value is cut down here.
void ApplyByteOrWord(uint8_t op) {
  Value32 value;
  uint8_t kind;
  uint16_t number;
  PopResult(value, kind, number);
  if (kind > External) ReportIfFinal(ErrTypeConflict);
  uint8_t relocated;
  switch (op) {
    case OpLow:  relocated = LowRelocatable; break;
    case OpHigh: relocated = HighRelocatable; break;
    case OpLwrd: relocated = LowWordRelocatable; break;
    default:     relocated = HighWordRelocatable; break;
  }
  if (kind == Absolute) {
    switch (op) {
      case OpLow:  value &= 0xFF; break;
      case OpHigh: value = (value >> 8) & 0xFF; break;
      case OpLwrd: value = LowWord(value); break;
      default:     value = HighWord(value); break;
    }
  } else {
    kind = kind == Relocatable ? relocated : relocated + 1;
  }
  PushResult(value, kind, number);
}

void ApplyUnary(uint8_t op) {
  Value32 value;
  uint8_t kind;
  uint16_t number;
  PopResult(value, kind, number);
  if (op == OpSfb || op == OpSfe) {
    if (kind != SegmentName) ReportIfFinal(ErrTypeConflict);
    PushResult(value, op == OpSfb ? SegmentBegin : SegmentEnd, number);
    return;
  }
  if (kind != Absolute) ReportIfFinal(ErrTypeConflict);
  if (op == OpUnaryMinus) Negate32(value);
  else if (op == OpNot) Not32(value);
  else value = DateField(value);
  PushResult(value, Absolute, 0);
}

Value32 BinaryValue(uint8_t op, Value32 a, Value32 b) {
  Value32 r = 0;
  switch (op) {
    case OpMul: Multiply32(r, a, b); break;
    case OpDiv: Divide32(r, a, b); break;
    case OpMod: Modulo32(r, a, b); break;
    case OpShr: ShiftRightN32(r, a, b); break;
    case OpShl: ShiftLeftN32(r, a, b); break;
    case OpPlus: Add32(r, a, b); break;
    case OpMinus: Sub32(r, a, b); break;
    case OpAnd: And32(r, a, b); break;
    case OpOr: Or32(r, a, b); break;
    case OpXor: Xor32(r, a, b); break;
    case OpEquals:
    case OpEq: r = Truth(Equal32(a, b)); break;
    case OpNe: r = Truth(NotEqual32(a, b)); break;
    case OpGt: r = Truth(GreaterSigned32(a, b)); break;
    case OpLt: r = Truth(LessSigned32(a, b)); break;
    case OpGe: r = Truth(Equal32(a, b) || GreaterSigned32(a, b)); break;
    case OpLe: r = Truth(LessSigned32(a, b) || Equal32(a, b)); break;
    case OpUgt: r = Truth(GreaterUnsigned32(a, b)); break;
    case OpUlt: r = Truth(LessUnsigned32(a, b)); break;
  }
  return r;
}

// The relocation rules: only + and - accept a non-absolute operand.
void ApplyBinary(uint8_t op) {
  Value32 a, b;
  uint8_t kindA, kindB;
  uint16_t numberA, numberB;
  PopResult(b, kindB, numberB);
  PopResult(a, kindA, numberA);
  uint8_t kind = Absolute;
  uint16_t number = 0;
  bool conflict = false;
  if (op == OpPlus) {
    if (kindA == Absolute) {
      kind = kindB;
      number = numberB;
    } else {
      kind = kindA;
      number = numberA;
      conflict = kindB != Absolute;
    }
  } else if (op == OpMinus) {
    if (kindA == Absolute) {
      conflict = kindB != Absolute;
    } else if (kindB == Absolute) {
      kind = kindA;
      number = numberA;
    } else {
      // Two places in one segment are an absolute distance.
      conflict = !(kindA == Relocatable && kindB == Relocatable && numberA == numberB);
    }
  } else {
    conflict = kindA != Absolute || kindB != Absolute;
  }
  if (conflict) ReportIfFinal(ErrTypeConflict);
  PushResult(BinaryValue(op, a, b), kind, number);
}

// Applies the operator on top of the stack and removes it.
void ApplyOperator() {
  uint8_t op = Expr.OperatorStack[Expr.OperatorDepth];
  switch (op) {
    case OpUnaryPlus: break;
    case OpLow:
    case OpLwrd:
    case OpHwrd:
    case OpHigh: ApplyByteOrWord(op); break;
    case OpSfb:
    case OpSfe:
    case OpDate:
    case OpUnaryMinus:
    case OpNot: ApplyUnary(op); break;
    default: ApplyBinary(op); break;
  }
  --Expr.OperatorDepth;
}

void PushOperator(uint8_t kind) {
  if (Expr.OperatorDepth >= OperatorStackSize - 1) {
    ReportError(PassOne, ErrTooComplex);
    return;
  }
  Expr.OperatorStack[++Expr.OperatorDepth] = kind;
}

// A LeftParen of this expression: one above the bottom marker.
bool OpenParenthesis() {
  for (int i = Expr.OperatorDepth; i >= 1; --i)
    if (Expr.OperatorStack[i] == LeftParen) return true;
  return false;
}

// A name's value; a name without one counts as 0 and is reported.
void PushSymbol(bool& definedBefore) {
  int slot = EnterSymbol();
  AddReference(slot);
  const SymbolRecord& symbol = Sym(slot);
  if (symbol.Kind == External && symbol.DefLine > ThisPass().lineNumber)
    ReportError(PassTwo, ErrMultipleDeclaration);
  if (!(symbol.Flags & FlagDefined)) {
    Expr.AllDefined = false;
    PushResult(0, Absolute, 0);
    definedBefore = false;
    ReportIfFinal(ErrUndefinedLabel);  // the report names the current token
    return;
  }
  uint16_t number = symbol.Flags & FlagNumberMask;
  if (symbol.Kind == SegmentName) PushResult(0, SegmentName, number);
  else PushResult(symbol.Value, symbol.Kind, number);
  if (!DefinedBeforeThisLine(symbol)) definedBefore = false;
}

void PushString() {
  uint32_t value = 0;
  for (int i = 1; i <= Scan.StringLength; ++i)
    value = (value << 8) + static_cast<uint8_t>(Scan.StringText[i]);
  if (Scan.StringLength >= 5) ReportError(PassOne, ErrInvalidString);
  PushResult(static_cast<Value32>(value), Absolute, 0);
}

// `$`: the location of the current statement in the current segment.
void PushLocation() {
  PushResult(Segments.LocationCounter, Segments.Relocatable ? Relocatable : Absolute,
             Segments.SegmentNumber);
}

void PushOperand(uint8_t kind, bool& definedBefore) {
  if (kind == Identifier) PushSymbol(definedBefore);
  else if (kind == Number) PushResult(Scan.TokenValue, Absolute, 0);
  else if (kind == String) PushString();
  else PushLocation();
}

bool EndsExpression(uint8_t kind) { return kind == Comma || kind == EndOfStatement || kind == Blank; }

enum class ScanOutcome { Ended, EndedEarly, Failed };

// Acts on one operand, operator or parenthesis after another until the
// expression ends: at a Comma or the end of the statement (Ended), at a
// terminator or a ')' that closes nothing (EndedEarly), or at a syntax
// error, after which the offending token has been consumed (Failed).
// previous is the class of the token before the current one.
ScanOutcome ScanTokens(TokenClassSet terminators, bool& definedBefore, uint8_t& previous) {
  for (;;) {
    uint8_t kind = Scan.CurToken;
    uint8_t tokenClass = ClassOf(kind);
    if (kind >= Colon && kind <= PercentName) {
      ReportError(PassOne, ErrSyntax);
      NextToken();
      return ScanOutcome::Failed;
    }
    if ((kind == OpMinus || kind == OpPlus) && Allowed(previous, ClassUnary)) {
      kind = kind == OpMinus ? OpUnaryMinus : OpUnaryPlus;
      tokenClass = ClassUnary;
    } else if (!Allowed(previous, tokenClass)) {
      if (InSet(terminators, tokenClass)) return ScanOutcome::EndedEarly;
      ReportError(PassOne, ErrSyntax);
      NextToken();
      return ScanOutcome::Failed;
    }

    switch (tokenClass) {
      case ClassOperand:
        PushOperand(kind, definedBefore);
        break;
      case ClassBinary:
        // Equal precedence applies the older operator first: left grouping.
        while (PrecedenceTable[kind] >= PrecedenceTable[Expr.OperatorStack[Expr.OperatorDepth]])
          ApplyOperator();
        PushOperator(kind);
        break;
      case ClassUnary:
      case LeftParen:
        PushOperator(kind);
        break;
      case RightParen:
        if (!OpenParenthesis()) {
          // Closes something of the caller's, such as an attribute list.
          if (InSet(terminators, RightParen)) return ScanOutcome::EndedEarly;
          ReportError(PassOne, ErrSyntax);
          NextToken();
          return ScanOutcome::EndedEarly;
        }
        while (Expr.OperatorStack[Expr.OperatorDepth] != LeftParen) ApplyOperator();
        --Expr.OperatorDepth;
        break;
    }

    previous = tokenClass;
    NextToken();
    if (EndsExpression(Scan.CurToken)) return ScanOutcome::Ended;
  }
}

// Scans the expression and checks its end; false after a syntax error.
bool ScanOperands(TokenClassSet terminators, bool& definedBefore, uint8_t previous) {
  ScanOutcome outcome = ScanTokens(terminators, definedBefore, previous);
  if (outcome == ScanOutcome::Failed) return false;
  // The expression must end with an operand or a ')'.
  if (outcome == ScanOutcome::Ended && !Allowed(previous, EndOfStatement)) {
    ReportError(PassOne, ErrSyntax);
    return false;
  }
  return true;
}

// Applies what is left on the operator stack down to the bottom marker.
void FinishOperators() {
  // Mostly only the leading unary plus is left, which changes no result.
  if (Expr.OperatorDepth == 1 && Expr.OperatorStack[1] == OpUnaryPlus) {
    Expr.OperatorDepth = 0;
    return;
  }
  while (Expr.OperatorDepth != 0) {
    if (Expr.OperatorStack[Expr.OperatorDepth] == LeftParen) {  // never closed
      ReportError(PassOne, ErrSyntax);
      return;
    }
    ApplyOperator();
  }
}

// The expression from the current token on, the token before it being of
// class previous. Kept out of line, so that the common case below need not
// save the registers of the general scan.
[[gnu::noinline]] void EvaluateFrom(TokenClassSet terminators, bool definedBefore, uint8_t previous) {
  if (ScanOperands(terminators, definedBefore, previous)) FinishOperators();
  Expr.ResultStack[Expr.ResultDepth].DefinedBefore = definedBefore;
}

}  // namespace

void PushResult(Value32 value, uint8_t kind, uint16_t number) {
  if (Expr.ResultDepth >= ResultStackSize - 1) {
    ReportError(PassOne, ErrTooComplex);
    return;
  }
  ResultEntry& entry = Expr.ResultStack[++Expr.ResultDepth];
  entry.Value = value;
  entry.Kind = kind;
  entry.RelocNumber = number;
}

void PopResult(Value32& value, uint8_t& kind, uint16_t& number) {
  const ResultEntry& entry = Expr.ResultStack[Expr.ResultDepth];
  if (entry.Kind <= SegmentName) {
    value = entry.Value;
    kind = entry.Kind;
    number = entry.RelocNumber;
  } else {
    ReportIfFinal(ErrTypeConflict);
    value = 0;
    kind = Absolute;
    number = 0;
  }
  if (Expr.ResultDepth > 0) --Expr.ResultDepth;
}

void EvaluateExpression(TokenClassSet terminators) {
  Expr.AllDefined = true;
  Expr.OperatorStack[0] = LeftParen;
  Expr.OperatorStack[1] = OpUnaryPlus;
  Expr.OperatorDepth = 1;
  // Mostly the expression is a lone number or name. It is done here as the
  // scan would do it, and when it has ended, so has the leading unary plus.
  if (Scan.CurToken > Dollar) {
    EvaluateFrom(terminators, true, ClassStart);
    return;
  }
  bool definedBefore = true;
  PushOperand(Scan.CurToken, definedBefore);
  NextToken();
  if (!EndsExpression(Scan.CurToken)) {
    EvaluateFrom(terminators, definedBefore, ClassOperand);
    return;
  }
  Expr.OperatorDepth = 0;
  Expr.ResultStack[Expr.ResultDepth].DefinedBefore = definedBefore;
}

void ResetExpressionState() {
  for (ResultEntry& entry : Expr.ResultStack) entry = ResultEntry{0, Absolute, 0, true};
  Expr.ResultDepth = 0;
  for (uint8_t& op : Expr.OperatorStack) op = 0;
  Expr.OperatorDepth = 0;
  Expr.AllDefined = true;
}

// Operand parsing, pattern matching against the instruction table, and the
// dispatch of a matched entry to its handler.
#include "asm/encode/operands.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/data.h"
#include "asm/directives/linkage.h"
#include "asm/directives/listctl.h"
#include "asm/directives/module.h"
#include "asm/directives/segments.h"
#include "asm/driver/statement.h"
#include "asm/encode/codegen.h"
#include "asm/encode/instructions.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/object/object.h"
#include "asm/source/macro.h"

OperandState Ops;

namespace {

// Operand words that may follow "@".
constexpr uint16_t KindA = 3, KindR0 = 8, KindR1 = 9, KindAtR0Offset = 17;

constexpr uint64_t Kinds(int first, int last) {
  uint64_t set = 0;
  for (int k = first; k <= last; ++k) set |= uint64_t{1} << k;
  return set;
}

// A run of pattern codes and the operand kinds they accept; a rule with an
// empty kind set accepts exactly the kind equal to the pattern code.
struct PatternRule {
  uint8_t firstPattern, lastPattern;
  uint64_t kinds;
};

constexpr uint64_t SameKind = 0;

constexpr PatternRule PatternRules[] = {
    {0, 0, SameKind},
    {2, 5, SameKind},                                          // expression, A, PSW, C
    {16, 18, SameKind},                                        // #data, @A, P0
    {27, 31, SameKind},                                        // T, I, CNT, TCNT, TCNTI
    {34, 34, SameKind},                                        // FLAGS
    {37, 41, SameKind},                                        // BUS, CLK, DMA, DBB, STS
    {44, 51, Kinds(19, 20)},                                   // P1, P2
    {52, 52, Kinds(21, 24)},                                   // P4..P7
    {53, 53, Kinds(25, 26)},                                   // @R0, @R1
    {54, 54, Kinds(8, 15)},                                    // R0..R7
    {55, 55, Kinds(6, 7)},                                     // F0, F1
    {56, 56, Kinds(32, 33)},                                   // RB0, RB1
    {57, 57, Kinds(35, 36)},                                   // MB0, MB1
    {58, 58, Kinds(42, 43)},                                   // AN0, AN1
    {59, 70, Kinds(8, 16) | Kinds(25, 26)},                    // Rr, #data, @Ri
    {71, 71, Kinds(8, 15) | Kinds(25, 26)},                    // Rr, @Ri
};

constexpr int PatternCodes = 128;  // a pattern code has seven bits

// For each pattern code the operand kinds it accepts, bit k for kind k, from
// the first rule whose run holds it, so that matching is one look-up.
struct PatternKindTable {
  bool ruled[PatternCodes];   // some rule holds the code
  uint64_t kinds[PatternCodes];
};
constexpr PatternKindTable MakePatternKinds() {
  PatternKindTable table{};
  for (int p = 0; p < PatternCodes; ++p) {
    for (const PatternRule& rule : PatternRules) {
      if (p < rule.firstPattern || p > rule.lastPattern) continue;
      table.ruled[p] = true;
      table.kinds[p] = rule.kinds == SameKind ? uint64_t{1} << p : rule.kinds;
      break;
    }
  }
  return table;
}
constexpr PatternKindTable PatternKinds = MakePatternKinds();
// The kind equal to the code must be a kind the set can hold.
constexpr bool SameKindCodesFit() {
  for (const PatternRule& rule : PatternRules)
    if (rule.kinds == SameKind && rule.lastPattern >= 64) return false;
  return true;
}
static_assert(SameKindCodesFit(), "patterns that accept their own kind are below 64");

// Classifies one operand at the current token; false when "@" is not
// followed by A, R0 or R1.
bool ParseOperand(Operand& operand) {
  switch (Scan.CurToken) {
    case OperandWord:
      operand.kind = Scan.OperandCode;
      NextToken();
      return true;
    case Hash:
      operand.kind = KindImmediate;
      NextToken();
      EvaluateExpression(NoTerminators);
      operand.result = Expr.ResultDepth;
      return true;
    case At:
      NextToken();
      if (Scan.CurToken == OperandWord && Scan.OperandCode == KindA) {
        operand.kind = KindAtA;
        NextToken();
        return true;
      }
      if (Scan.CurToken == OperandWord && (Scan.OperandCode == KindR0 || Scan.OperandCode == KindR1)) {
        operand.kind = Scan.OperandCode + KindAtR0Offset;
        NextToken();
        return true;
      }
      ReportError(PassOne, ErrSyntax);
      return false;
    default:
      EvaluateExpression(NoTerminators);
      operand.kind = KindExpression;
      operand.result = Expr.ResultDepth;
      return true;
  }
}

bool IsRefusedInMacro(uint8_t code) {
  return code == OpName || code == OpModule || code == OpEnd || code == OpEndmod;
}

// NAME, MODULE, the listing and title directives and the processor
// directives may precede the module header.
bool NeedsModuleHeader(uint8_t code) {
  if (code == OpName || code == OpModule) return false;
  if (code >= OpLstcod && code <= OpLstfor) return false;
  if (code >= OpStitl && code <= OpLstmac) return false;
  if (code >= P8041A && code <= P8020) return false;
  return true;
}

}  // namespace

bool ParseOperandField() {
  Ops.Operands[0] = {KindAbsent, 0};
  Ops.Operands[1] = {KindAbsent, 0};
  if (Scan.CurToken == EndOfStatement) return true;
  if (!ParseOperand(Ops.Operands[0])) return false;
  if (Scan.CurToken != Comma) return true;
  NextToken();
  return ParseOperand(Ops.Operands[1]);
}

bool MatchPattern(int pattern, uint16_t kind) {
  // Mostly the kind fits, which settles it; a pattern no rule holds fits none.
  const bool known = pattern >= 0 && pattern < PatternCodes;
  if (known && kind < 64 && (PatternKinds.kinds[pattern] >> kind & 1) != 0) return true;
  if (!known || !PatternKinds.ruled[pattern]) ReportError(PassOne, ErrInternalAlign);
  return false;
}

bool MatchEntry(int entry) {
  const uint16_t word = InstructionTable[entry].patternWord;
  if (!MatchPattern(word >> 7 & 0x7F, Ops.Operands[0].kind)) return false;
  if (!MatchPattern(word & 0x7F, Ops.Operands[1].kind)) return false;
  if (Processor.Unavailable[entry]) {
    ReportError(PassOne, ErrWrongProcessor);
    return false;
  }
  return true;
}

void DispatchOperation(int entry) {
  const uint8_t code = Ops.OperationCode;
  // Instructions, the commonest operations, need the module header and are
  // never refused inside macros.
  if (code >= GroupFixed && code <= GroupDjnz) {
    EnsureModuleHeader();
    Ops.Opcode = InstructionTable[entry].baseOpcode;
    GenerateInstruction();
    return;
  }
  if (NeedsModuleHeader(code)) EnsureModuleHeader();
  if (IsRefusedInMacro(code) && (Macro.DefiningMacro || Macro.ExpandingMacro)) {
    Line.ErrorReported = false;  // shown even after another error on the line
    ReportError(PassOne, ErrUnmatchedMacro);
    return;
  }
  if ((code == OpMacro || code == OpEndmac) && Macro.ExpandingMacro) {
    ReportError(PassOne, ErrUnmatchedMacro);
    return;
  }
  Ops.Opcode = InstructionTable[entry].baseOpcode;
  switch (code) {
    case OpPublic: PublicDirective(); break;
    case OpExtern: ExternDirective(); break;
    case OpName: NameDirective(false); break;
    case OpModule: NameDirective(true); break;
    case OpEnd: EndDirective(false); break;
    case OpEndmod: EndDirective(true); break;
    case OpLstcod: case OpLstcnd: case OpLstfor: case OpLocsym: case OpLstexp:
    case OpLstout: case OpLstwid: case OpLstpag: case OpLstmac:
      CounterDirective(code);
      break;
    case OpTitl: case OpPtitl: case OpStitl: case OpPstitl: TitleDirective(code); break;
    case OpPage: PageDirective(); break;
    case OpLstxrf: LstxrfDirective(); break;
    case OpPagsiz: PagsizDirective(); break;
    case OpEndif: EndifDirective(); break;
    case OpElse: ElseDirective(); break;
    case OpIf: IfDirective(); break;
    case OpMacro: DefineMacro(); break;
    case OpEndmac: EndMacro(); break;
    case OpSet: case OpEqu: case OpDefine: EquateDirective(code); break;
    case OpOrg: OrgDirective(); break;
    case OpDs: DsDirective(); break;
    case OpAseg: AsegDirective(); break;
    case OpRseg: case OpStack: case OpCommon: SegmentDirective(code - OpRseg); break;
    case P8041A: case P8022: case P8021: case P8020:
      if (Conditional.Assembling) SelectProcessor(code);
      break;
    case OpDb: case OpDw: case OpDd: DataDirective(code); break;
    default: break;
  }
}

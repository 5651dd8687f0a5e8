// Code generation for the instruction groups 41..48: opcode offsets from
// the operands, operand bytes, and the in-page and in-bank branches, checked
// here or left to the linker.
#include "asm/encode/codegen.h"

#include <utility>

#include "asm/diag/diag.h"
#include "asm/directives/segments.h"
#include "asm/encode/instructions.h"
#include "asm/encode/operands.h"
#include "asm/expr/expr.h"
#include "asm/object/object.h"

CodegenState Codegen;

namespace {

constexpr uint16_t KindF1 = 7, KindR0 = 8, KindR7 = 15, KindAtR0 = 25, KindAtR1 = 26;
constexpr uint16_t KindP1 = 19, KindP7 = 24, KindBus = 37;
constexpr uint16_t KindRb1 = 33, KindMb1 = 36, KindAn1 = 43;

// Opcode offset of each port, indexed by kind - KindP1 (P1, P2, P4..P7).
constexpr uint16_t PortOffsets[] = {1, 2, 0, 1, 2, 3};

// Alignment bits a relocatable segment needs for in-page and in-bank jumps.
constexpr uint8_t PageAlignment = 8, BankAlignment = 11;

bool IsPort(uint16_t kind) { return (kind >= KindP1 && kind <= KindP7) || kind == KindBus; }

uint16_t PortOffset(uint16_t kind) { return kind == KindBus ? 0 : PortOffsets[kind - KindP1]; }

void EmitOpcode() { EmitField(FieldByte, Ops.Opcode, 0, 0, 3); }

void EmitOperandByte(const Operand& operand) { EmitResultField(FieldByte, operand.result, 1); }

void SwapOperands() { std::swap(Ops.Operands[0], Ops.Operands[1]); }

// One base opcode serves Rr (base + 8 + r), @Ri (base + i) and #data (base + 3).
void ApplySourceOffset(const Operand& operand) {
  const uint16_t kind = operand.kind;
  if (kind >= KindR0 && kind <= KindR7) {
    Ops.Opcode += kind;
    EmitOpcode();
  } else if (kind == KindImmediate) {
    Ops.Opcode += 3;
    EmitOpcode();
    EmitOperandByte(operand);
  } else if (kind == KindAtR0 || kind == KindAtR1) {
    Ops.Opcode += kind - KindAtR0;
    EmitOpcode();
  }
}

void GeneratePort() {
  if (IsPort(Ops.Operands[1].kind)) SwapOperands();
  Ops.Opcode += PortOffset(Ops.Operands[0].kind);
  EmitOpcode();
  if (Ops.Operands[1].kind == KindImmediate) EmitOperandByte(Ops.Operands[1]);
}

void GenerateFlagSelect() {
  const uint16_t kind = Ops.Operands[0].kind;
  if (kind == KindF1) {
    Ops.Opcode += 0x20;
  } else if (kind == KindRb1 || kind == KindMb1 || kind == KindAn1) {
    Ops.Opcode += 0x10;
  }
  EmitOpcode();
}

// The checks shared by both branch groups; the target must lie within
// range of the instruction's second byte. With --relocatable-branches a
// branch of a relocatable segment gets here only for a target the linker
// cannot place, and is reported for that alone.
void CheckBranch(int targetResult, uint8_t alignmentNeeded, Value32 range) {
  const ResultEntry& target = Expr.ResultStack[targetResult];
  if (!SameRelocation(targetResult)) ReportError(PassTwo, ErrRelocation);
  if (Segments.Relocatable && !Codegen.RelocatableBranches &&
      Segments.Alignment[Segments.SegmentNumber] < alignmentNeeded) {
    ReportError(PassOne, ErrShortBranch);
  }
  Value32 next, distance;
  Add32(next, Segments.LocationCounter, 1);
  Xor32(distance, next, target.Value);
  if (distance < 0 || distance > range) ReportError(PassTwo, ErrValueOutOfRange);
}

// The low address byte goes out as absolute data, also in a relocatable
// segment: the alignment check guards it.
void EmitTargetByte(const ResultEntry& target) { EmitField(FieldByte, target.Value & 0xFF, 0, 0, 3); }

// With --relocatable-branches the linker completes a branch to a
// relocatable or external target, and every branch of a relocatable
// segment whose target is absolute: it knows the final addresses. Other
// kinds of target stay refused by CheckBranch.
bool LinkerCompletes(const ResultEntry& target) {
  if (!Codegen.RelocatableBranches) return false;
  return target.Kind == Relocatable || target.Kind == External ||
         (target.Kind == Absolute && Segments.Relocatable);
}

// The opcode goes out as it stands: bank bits are the linker's to add.
void EmitLinkedBranch(uint8_t baseTag, const ResultEntry& target) {
  EmitBranchRecord(baseTag, static_cast<uint8_t>(Ops.Opcode), target.Value, target.Kind, target.RelocNumber);
}

void GenerateInPageJump() {
  const ResultEntry& target = Expr.ResultStack[Ops.Operands[0].result];
  if (LinkerCompletes(target)) {
    EmitLinkedBranch(TagPageBranch, target);
    return;
  }
  CheckBranch(Ops.Operands[0].result, PageAlignment, 0xFF);
  EmitOpcode();
  EmitTargetByte(target);
}

void GenerateJmpCall() {
  const ResultEntry& target = Expr.ResultStack[Ops.Operands[0].result];
  if (LinkerCompletes(target)) {
    EmitLinkedBranch(TagBankBranch, target);
    return;
  }
  CheckBranch(Ops.Operands[0].result, BankAlignment, 0x7FF);
  Ops.Opcode += (LowWord(target.Value) >> 8) % 8 * 32;
  EmitOpcode();
  EmitTargetByte(target);
}

void GenerateDjnz() {
  Ops.Opcode += Ops.Operands[0].kind - KindR0;
  SwapOperands();
  Ops.OperationCode = GroupInPageJump;
  GenerateInPageJump();
}

}  // namespace

void GenerateInstruction() {
  switch (Ops.OperationCode) {
    case GroupFixed: EmitOpcode(); break;
    case GroupAccumulator:
      SwapOperands();
      ApplySourceOffset(Ops.Operands[0]);
      break;
    case GroupRegister:
      ApplySourceOffset(Ops.Operands[0]);
      if (Ops.Operands[1].kind == KindImmediate) EmitOperandByte(Ops.Operands[1]);
      break;
    case GroupPort: GeneratePort(); break;
    case GroupFlagSelect: GenerateFlagSelect(); break;
    case GroupInPageJump: GenerateInPageJump(); break;
    case GroupJmpCall: GenerateJmpCall(); break;
    case GroupDjnz: GenerateDjnz(); break;
    default: break;
  }
}

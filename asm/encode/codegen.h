// Code generation for the eight instruction groups 41..48.
#pragma once
#include <cstdint>

// Set by the driver for each run.
struct CodegenState {
  bool RelocatableBranches;  // --relocatable-branches: the linker completes branches
};
extern CodegenState Codegen;

// Emits the instruction of group Ops.OperationCode from Ops.Opcode and the operands.
void GenerateInstruction();

// Code generation for the eight instruction groups 41..48.
#pragma once
#include <cstdint>

// Emits the instruction of group Ops.OperationCode from Ops.Opcode and the operands.
void GenerateInstruction();

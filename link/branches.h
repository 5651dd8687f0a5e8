// The arithmetic of the branches the linker fills in: a JMP or CALL reaches
// the 2K bank, a conditional jump or DJNZ the 256-byte page, in which the
// program counter stands after the branch's first byte.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "objfile/records.h"

namespace linker {

struct BranchResult {
  bool inReach;
  // The bank or page the target must lie in: its number and its first and
  // last address (a bank no further than the end of program memory).
  uint64_t area, first, last;
  std::array<uint8_t, 2> bytes;  // the code bytes, when in reach
};

// The branch with opcode at address to target in a program memory of
// romSize bytes. A bank branch adds the target's bits 10-8 to the opcode's
// bits 7-5; both kinds take the target's bits 7-0 as the second byte.
BranchResult ComputeBranch(objfile::Reach reach, uint8_t opcode, uint64_t address, int64_t target, uint64_t romSize);

// The instruction's name: JMP, CALL, JNZ, DJNZ, ...
std::string BranchName(objfile::Reach reach, uint8_t opcode);

}  // namespace linker

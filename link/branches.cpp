#include "link/branches.h"

#include <algorithm>

#include "cli/hex.h"

namespace linker {

namespace {

constexpr uint64_t BankSize = 0x800, PageSize = 0x100;

struct PageBranchName {
  uint8_t opcode;
  const char* name;
};

// The in-page jumps by opcode; DJNZ takes E8..EF, one for each register. 86
// is JNI on the 8048 family and JOBF on the UPI-41.
constexpr PageBranchName PageBranchNames[] = {
    {0x12, "JB0"}, {0x16, "JTF"},  {0x26, "JNT0"}, {0x32, "JB1"},      {0x36, "JT0"},  {0x46, "JNT1"},
    {0x52, "JB2"}, {0x56, "JT1"},  {0x72, "JB3"},  {0x76, "JF1"},      {0x86, "JNI/JOBF"}, {0x92, "JB4"},
    {0x96, "JNZ"}, {0xB2, "JB5"},  {0xB6, "JF0"},  {0xC6, "JZ"},       {0xD2, "JB6"},  {0xD6, "JNIBF"},
    {0xE6, "JNC"}, {0xF2, "JB7"},  {0xF6, "JC"},
};

}  // namespace

BranchResult ComputeBranch(objfile::Reach reach, uint8_t opcode, uint64_t address, int64_t target, uint64_t romSize) {
  uint64_t size = reach == objfile::Reach::Bank ? BankSize : PageSize;
  uint64_t area = (address + 1) / size;
  uint64_t first = area * size, last = first + size - 1;
  // A bank beyond program memory (a branch in its last byte, which the
  // placement reports) holds no target.
  uint64_t top = reach == objfile::Reach::Bank ? std::min(last, romSize - 1) : last;
  BranchResult result{false, area, first, top >= first ? top : last, {}};
  if (target < 0 || static_cast<uint64_t>(target) < first || static_cast<uint64_t>(target) > top) return result;
  uint8_t high = reach == objfile::Reach::Bank ? static_cast<uint8_t>(((target >> 8) & 7) << 5) : 0;
  result.inReach = true;
  result.bytes = {static_cast<uint8_t>(opcode + high), static_cast<uint8_t>(target)};
  return result;
}

std::string BranchName(objfile::Reach reach, uint8_t opcode) {
  if (reach == objfile::Reach::Bank) {
    if (opcode == 0x04) return "JMP";
    if (opcode == 0x14) return "CALL";
  } else {
    if (opcode >= 0xE8 && opcode <= 0xEF) return "DJNZ";
    for (const PageBranchName& entry : PageBranchNames) {
      if (entry.opcode == opcode) return entry.name;
    }
  }
  return "branch " + cli::Hex(opcode, 2) + "H";
}

}  // namespace linker

// The sixth stage: every relocated field computed with its range check,
// every branch the linker fills in with its reach check, and the code bytes
// laid into the program memory image.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "link/symbols.h"

namespace linker {

// One relocated field's result: the final value and the code bytes, most
// significant first.
struct FieldResult {
  int64_t value;  // as a signed 32-bit number
  bool inRange;
  std::vector<uint8_t> bytes;
};

// final = base + addend in 32 bits, checked against the field's range as a
// signed number; a byte part takes byte `part` of the sum, carries included.
FieldResult ComputeField(const Field& field, uint32_t base);

// Program memory: the byte at each address and whether code or data lies
// there; and for each input module, how many of its branches were filled
// in within reach (for the map).
struct Image {
  std::vector<uint8_t> bytes;
  std::vector<bool> used;
  std::vector<size_t> branches;
};

Image Relocate(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Placement& placement,
               const Symbols& symbols, const Memory& memory, Diagnostics& diagnostics);

}  // namespace linker

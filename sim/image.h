// Loading a program memory image: Intel HEX or binary.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace sim {

inline constexpr std::uint32_t ProgramMemorySize = 4096;

struct Image {
  std::array<std::uint8_t, ProgramMemorySize> bytes;  // unloaded bytes read FF, as erased EPROM
  std::bitset<ProgramMemorySize> loaded;              // the addresses the file gave
  std::uint32_t end = 0;                              // one past the highest loaded address
  Image() { bytes.fill(0xFF); }
};

// Loads `path`: Intel HEX when its name ends in .hex, or when it starts with
// ':' and all its lines are HEX records' text; binary from address 0 otherwise. On failure returns false with
// `error` as "FILE: line N: PROBLEM" (HEX), "FILE: cannot open: REASON",
// "FILE: cannot read: REASON" (a folder, say) or "FILE: PROBLEM".
bool LoadImage(const std::string& path, Image& image, std::string& error);

}  // namespace sim

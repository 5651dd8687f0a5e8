// Reading an input file whole, as the linker, the simulator and the dump do:
// regular files only (a pipe or a device could block for ever or never
// end), and no more bytes than the format can hold.
#pragma once
#include <cstddef>
#include <string>
#include <variant>

namespace cli {

// Object files and symbol files: far more than any program for a 4K part
// needs, little enough to hold in memory.
inline constexpr std::size_t MaxObjectFileBytes = 16u << 20;
inline constexpr std::size_t MaxSymbolFileBytes = 16u << 20;

struct InputFailure {
  enum class Kind { Open, Read, TooLarge } kind;
  std::string cause;  // strerror text, or "not a regular file"; empty for TooLarge
};

// The bytes of the regular file path, at most bound of them.
std::variant<std::string, InputFailure> ReadInputFile(const std::string& path, std::size_t bound);

}  // namespace cli

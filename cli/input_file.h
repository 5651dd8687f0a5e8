// Reading an input file whole, as the linker, the simulator and the dump do:
// regular files only (a pipe or a device could block for ever or never
// end), and no more bytes than the format can hold.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// A text input of the simulator (a symbol, stimulus or command file): its
// bytes, or nothing with `error` as "FILE: cannot open: CAUSE", "FILE:
// cannot read: CAUSE" or "FILE: cannot read: larger than 16 MiB, the most
// a WHAT may be", `what` naming the kind of file.
std::optional<std::string> ReadTextFile(const std::string& path, std::string_view what, std::string& error);

}  // namespace cli

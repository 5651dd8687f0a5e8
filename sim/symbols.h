// The linker's symbol file: names for addresses in traces and listings,
// and for numbers on the command line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/number.h"

namespace sim {

struct Symbols {
  struct Entry {
    std::string name;
    std::uint32_t value;
  };
  std::vector<Entry> entries;  // in the order of the file

  // The first name with this value, or nullptr.
  const std::string* NameOf(std::uint32_t value) const;
  // The value of a name (case-sensitive, as the linker's names are).
  std::optional<std::uint64_t> ValueOf(std::string_view name) const;
};

// Numbers of the command line and of the symbol file are written as on
// every command line of the tool chain: 0x7FF, 7FFH or 2047.
using cli::ParseNumber;

// Reads `NAME EQU 0ABCH` lines and the local symbols the linker writes as
// comments, `; MODULE NAME 0ABCH`; other comments and blank lines are
// skipped. Publics come first in the file, so a name of both kinds and the
// name of an address are the public one. A name holds printable ASCII
// other than the space, as the linker's names do. On failure returns false
// with `error` as "FILE: line N: PROBLEM" (such as "byte 1BH in a name"),
// "FILE: cannot open: REASON" or "FILE: cannot read: REASON".
bool LoadSymbols(const std::string& path, Symbols& symbols, std::string& error);

}  // namespace sim

// The fifth stage: the final value of every public symbol, the externals
// matched to them, local symbols and the start address.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "link/place.h"

namespace linker {

struct Definition {
  size_t module;
  int segment = -1;               // index of the layout's segment, -1 absolute
  std::optional<uint32_t> value;  // none when its segment could not be placed
  const std::vector<uint8_t>* attributes;
};

struct LocalValue {
  std::string name;
  int segment = -1;
  std::optional<uint32_t> value;
};

struct StartAddress {
  size_t module;
  std::optional<uint32_t> address;
};

struct Symbols {
  std::map<std::string, Definition> publics;  // by name, byte order
  std::vector<std::vector<LocalValue>> locals;  // for each input module
  std::optional<StartAddress> start;
};

// The final address of a module's part of its segment number `number`;
// none when that segment has no address.
std::optional<uint64_t> PartAddress(const Inputs& inputs, const Layout& layout, const Placement& placement,
                                    size_t module, uint8_t number);

Symbols ResolveSymbols(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Placement& placement,
                       Diagnostics& diagnostics);

}  // namespace linker

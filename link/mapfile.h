// The map file and the symbol file as text.
#pragma once
#include <string>

#include "link/options.h"
#include "link/relocate.h"

namespace linker {

// Everything one link produced, for the map.
struct LinkResult {
  const Options& options;
  const Memory& memory;
  const Inputs& inputs;
  const Chosen& chosen;
  const Layout& layout;
  const Placement& placement;
  const Symbols& symbols;
  const Image& image;
  const Diagnostics& diagnostics;
};

// date: "19.04.1987 13:00:00".
std::string MapText(const LinkResult& result, const std::string& date);

// "NAME EQU 0ABCH" for every public by name, then "; MODULE NAME 0ABCH" for
// the local symbols of each linked module in link order.
std::string SymbolFileText(const Inputs& inputs, const Chosen& chosen, const Symbols& symbols);

}  // namespace linker

// The first stage: reads the input files, in the order given, into modules.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/contents.h"
#include "link/diagnostics.h"

namespace linker {

struct InputModule {
  std::string file;  // as given on the command line
  ModuleContents contents;

  const std::string& Name() const { return contents.header.name; }
  // "MAIN (main.r03)", as messages name a module.
  std::string Label() const { return Name() + " (" + file + ")"; }
};

struct Inputs {
  std::vector<InputModule> modules;  // every module of every file, in input order
};

// Adds the modules of one file's bytes; a damaged file is fatal.
void AddObjectFile(Inputs& inputs, const std::string& file, std::span<const uint8_t> data, Diagnostics& diagnostics);

// Reads every file; stops at the first that cannot be read or is damaged.
Inputs ReadInputs(const std::vector<std::string>& files, Diagnostics& diagnostics);

}  // namespace linker

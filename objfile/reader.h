// Reads a whole object file into its modules, checking the structure of each
// module, its check sum and the closing FF byte.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "objfile/records.h"

namespace objfile {

// One module: its records from the header through the module end, so the
// first record holds a ModuleHeader and the last a ModuleEnd.
struct Module {
  std::vector<Record> records;

  const ModuleHeader& Header() const { return std::get<ModuleHeader>(records.front().body); }
  const ModuleEnd& End() const { return std::get<ModuleEnd>(records.back().body); }
  bool HasErrorMarker() const;
};

// What is wrong with a file, and the offset of the byte where it shows.
struct Damage {
  size_t offset;
  std::string problem;
};

struct ObjectFile {
  std::vector<Module> modules;
  std::optional<Damage> damage;  // set when the file is damaged; modules then hold what came before
};

ObjectFile ReadObjectFile(std::span<const uint8_t> data);

}  // namespace objfile

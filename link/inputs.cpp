#include "link/inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <variant>

#include "objfile/reader.h"

namespace linker {

void AddObjectFile(Inputs& inputs, const std::string& file, std::span<const uint8_t> data, Diagnostics& diagnostics) {
  objfile::ObjectFile object = objfile::ReadObjectFile(data);
  if (object.damage) {
    diagnostics.Fatal(file + ": offset " + std::to_string(object.damage->offset) + ": " + object.damage->problem);
    return;
  }
  for (const objfile::Module& module : object.modules) inputs.modules.push_back({file, ReadContents(module)});
}

namespace {

// The whole file, or the cause (strerror text) it cannot be read.
std::variant<std::vector<uint8_t>, std::string> ReadFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string(std::strerror(errno));
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.insert(data.end(), buffer, buffer + n);
  int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) return std::string(std::strerror(error));
  return data;
}

}  // namespace

Inputs ReadInputs(const std::vector<std::string>& files, Diagnostics& diagnostics) {
  Inputs inputs;
  for (const std::string& file : files) {
    auto read = ReadFile(file);
    if (auto* cause = std::get_if<std::string>(&read)) {
      diagnostics.Fatal(file + ": cannot open: " + *cause);
      return inputs;
    }
    AddObjectFile(inputs, file, std::get<std::vector<uint8_t>>(read), diagnostics);
    if (diagnostics.HasFatal()) return inputs;
  }
  return inputs;
}

}  // namespace linker

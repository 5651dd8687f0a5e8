/*
 * Turns the input files into one flat list of modules, in file order and then in module order
 * within a file. ReadInputs loads each file and hands its bytes to AddObjectFile; the first fatal
 * diagnostic ends the reading.
 */
#include "link/inputs.h"

#include <variant>

#include "cli/input_file.h"
#include "objfile/reader.h"

namespace linker {

void AddObjectFile(Inputs& inputs, const std::string& file, std::span<const uint8_t> data, Diagnostics& diagnostics) {
  objfile::ObjectFile object = objfile::ReadObjectFile(data);
  // Checked before the loop, so a damaged file adds none of its modules.
  if (object.damage) {
    diagnostics.Fatal(file + ": offset " + std::to_string(object.damage->offset) + ": " + object.damage->problem);
    return;
  }
  for (const objfile::Module& module : object.modules) inputs.modules.push_back({file, ReadContents(module)});
}

namespace {

std::string ObjectFailureText(const cli::InputFailure& failure) {
  if (failure.kind != cli::InputFailure::Kind::TooLarge) return failure.cause;
  return "larger than " + std::to_string(cli::MaxObjectFileBytes >> 20) + " MiB, the most an object file may be";
}

}  // namespace

Inputs ReadInputs(const std::vector<std::string>& files, Diagnostics& diagnostics) {
  Inputs inputs;
  for (const std::string& file : files) {
    auto read = cli::ReadInputFile(file, cli::MaxObjectFileBytes);
    if (auto* failure = std::get_if<cli::InputFailure>(&read)) {
      diagnostics.Fatal(file + ": cannot open: " + ObjectFailureText(*failure));
      // The modules of the files before this one are returned, so the map can still list them.
      return inputs;
    }
    const std::string& data = std::get<std::string>(read);
    AddObjectFile(inputs, file, {reinterpret_cast<const uint8_t*>(data.data()), data.size()}, diagnostics);
    if (diagnostics.HasFatal()) return inputs;
  }
  return inputs;
}

}  // namespace linker

/*
 * Loads each file whole, has it parsed and appends its modules to the inputs. The first fatal
 * diagnostic ends the reading, and the modules of earlier files are still returned.
 */
#include "link/inputs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "objfile/reader.h"

namespace linker {

void AddObjectFile(Inputs& inputs, const std::string& file, std::span<const uint8_t> data, Diagnostics& diagnostics) {
  objfile::ObjectFile object = objfile::ReadObjectFile(data);
  // Checked before any module is added, so a damaged file contributes none.
  if (object.damage) {
    diagnostics.Fatal(file + ": offset " + std::to_string(object.damage->offset) + ": " + object.damage->problem);
    return;
  }
  for (const objfile::Module& module : object.modules) inputs.modules.push_back({file, ReadContents(module)});
}

Inputs ReadInputs(const std::vector<std::string>& files, Diagnostics& diagnostics) {
  Inputs inputs;
  for (const std::string& file : files) {
    // Cleared so that a failure does not report an error left by an earlier call.
    errno = 0;
    std::ifstream stream(file, std::ios::binary);
    std::vector<uint8_t> data;
    if (stream) data.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    if (!stream || stream.bad()) {
      // Saved before building the message, which could change errno; EIO stands in when no cause
      // was set.
      int error = errno;
      diagnostics.Fatal(file + ": cannot open: " + std::strerror(error != 0 ? error : EIO));
      return inputs;
    }
    AddObjectFile(inputs, file, data, diagnostics);
    if (diagnostics.HasFatal()) return inputs;
  }
  return inputs;
}

}  // namespace linker

// Output files: written whole to a temporary file in the target's folder
// and renamed into place, so no reader ever sees half a file.
#pragma once
#include <optional>
#include <string>

namespace linker {

// Writes contents to path; on failure returns the cause (strerror text)
// and leaves no temporary file behind.
std::optional<std::string> WriteFileAtomically(const std::string& path, const std::string& contents);

// Removes an older file of that name, if any.
void RemoveFile(const std::string& path);

}  // namespace linker

// The ROM image as file contents: Intel HEX or raw binary.
#pragma once
#include <cstdint>
#include <string>

#include "link/relocate.h"

namespace linker {

// One data record per longest run of used bytes within a 16-byte row, by
// rising address, then the end record; LF line ends.
std::string IntelHex(const Image& image);

// The bytes from 0 to the last used one (to the image's end with pad), gaps
// filled with fill.
std::string Binary(const Image& image, bool pad, uint8_t fill);

}  // namespace linker

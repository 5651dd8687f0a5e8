/*
 * Finds a chip by a linear search of the device table that ignores case.
 */
#include "cli/devices.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace cli {

const Device* FindDevice(std::string_view name) {
  auto same = [name](const Device& device) {
    // Passing both ends compares lengths too, so "804" does not match "8048".
    return std::equal(name.begin(), name.end(), device.name.begin(), device.name.end(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
  };
  const Device* found = std::find_if(std::begin(Devices), std::end(Devices), same);
  return found == std::end(Devices) ? nullptr : found;
}

}  // namespace cli

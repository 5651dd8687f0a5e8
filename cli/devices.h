// The chips the tool chain knows by name: the presets of --device in
// mcs48link and mcs48sim.
#pragma once
#include <cstdint>
#include <string_view>

namespace cli {

// What mcs48sim runs a chip as: the 8048 family's instruction set, the
// UPI-41A's (with the host interface), or not at all.
enum class Simulated : std::uint8_t { No, Mcs48, Upi41 };

struct Device {
  std::string_view name;  // as messages print it: "8048", "8041A"
  std::uint16_t romSize;  // program memory in bytes (of the ROM-less parts: what they can address)
  std::uint16_t ramSize;  // internal RAM in bytes
  Simulated simulated;
};

//  name     ROM   RAM  simulated as
inline constexpr Device Devices[] = {
    {"8048",  1024,  64, Simulated::Mcs48},
    {"8748",  1024,  64, Simulated::Mcs48},
    {"8049",  2048, 128, Simulated::Mcs48},
    {"8749",  2048, 128, Simulated::Mcs48},
    {"8050",  4096, 256, Simulated::Mcs48},
    {"8035",  4096,  64, Simulated::Mcs48},
    {"8039",  4096, 128, Simulated::Mcs48},
    {"8040",  4096, 256, Simulated::Mcs48},
    {"8041A", 1024,  64, Simulated::Upi41},
    {"8741A", 1024,  64, Simulated::Upi41},
    {"8042",  2048, 128, Simulated::Upi41},
    {"8742",  2048, 128, Simulated::Upi41},
    {"8021",  1024,  64, Simulated::No},
    {"8022",  2048,  64, Simulated::No},
};

// The device a --device name gives, in either case ("8041a", "8041A"), or
// nullptr.
const Device* FindDevice(std::string_view name);

}  // namespace cli

// The fourth stage: every segment gets its address space and start. Place
// commands come first, in the order given; every other segment goes to the
// lowest free address of CODE at its alignment.
#pragma once
#include <cstdint>
#include <vector>

#include "link/options.h"
#include "link/segments.h"

namespace linker {

struct Memory {
  uint32_t rom = 4096, ram = 256;
  uint64_t Size(Space space) const { return space == Space::Code ? rom : space == Space::Data ? ram : 256; }
};

struct SegmentPlace {
  bool placed = false;  // false after an error that left it without an address
  Space space = Space::Code;
  uint64_t start = 0;
};

// A run of consecutive absolute code bytes of one module: start..end - 1.
struct AbsoluteRun {
  size_t module;
  uint64_t start, end;
};

struct Placement {
  std::vector<SegmentPlace> segments;  // one for each segment of the layout
  std::vector<AbsoluteRun> absolute;   // by rising address
};

Placement PlaceSegments(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Memory& memory,
                        const std::vector<PlaceCommand>& commands, Diagnostics& diagnostics);

}  // namespace linker

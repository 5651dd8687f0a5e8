// The third stage: parts of the same name from the linked modules combined
// into segments. RSEG and STACK parts lie end to end in link order, each at
// its own alignment; COMMON parts all start at the segment's start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/choose.h"

namespace linker {

struct SegmentPart {
  size_t module;    // index of the input module
  size_t part;      // index in the module's parts
  uint64_t offset;  // from the segment's start
};

struct Segment {
  std::string name;
  objfile::SegmentType type;
  uint8_t alignment = 0;  // the largest of its parts'
  uint64_t size = 0;
  std::vector<SegmentPart> parts;  // in link order
  bool HoldsBytes(const Inputs& inputs) const;
};

// Where a module's part went: the segment and the part's index in it.
struct PartPlace {
  size_t segment, index;
};

struct Layout {
  std::vector<Segment> segments;  // in order of first appearance in link order
  // For each input module, one entry for each of its parts (empty when the
  // module is not linked).
  std::vector<std::vector<PartPlace>> partPlaces;
};

Layout CombineSegments(const Inputs& inputs, const Chosen& chosen, Diagnostics& diagnostics);

// The lowest multiple of 2^alignment at or above value.
uint64_t AlignUp(uint64_t value, uint8_t alignment);
const char* TypeName(objfile::SegmentType type);

}  // namespace linker

/*
 * Merges the linked modules' segment parts by name and records where each part went.
 * CombineSegments fills a segment's parts and the module's partPlaces together, so a part can be
 * found from either side. Offsets count from the segment's start, since no addresses exist yet.
 */
#include "link/segments.h"

#include <map>

namespace linker {

using objfile::SegmentType;

// With value 5 and alignment 2 the unit is 4, and (5 + 3) / 4 * 4 gives 8; alignment 0 leaves the
// value unchanged.
uint64_t AlignUp(uint64_t value, uint8_t alignment) {
  uint64_t unit = uint64_t{1} << alignment;
  return (value + unit - 1) / unit * unit;
}

const char* TypeName(SegmentType type) {
  switch (type) {
    case SegmentType::Rseg: return "RSEG";
    case SegmentType::Stack: return "STACK";
    default: return "COMMON";
  }
}

bool Segment::HoldsBytes(const Inputs& inputs) const {
  for (const SegmentPart& part : parts) {
    if (!inputs.modules[part.module].contents.parts[part.part].chunks.empty()) return true;
  }
  return false;
}

Layout CombineSegments(const Inputs& inputs, const Chosen& chosen, Diagnostics& diagnostics) {
  Layout layout;
  layout.partPlaces.resize(inputs.modules.size());
  std::map<std::string, size_t> byName;
  for (size_t m : chosen.linked) {
    const ModuleContents& module = inputs.modules[m].contents;
    if (module.errors) diagnostics.Error(inputs.modules[m].Label() + " was assembled with errors");
    for (size_t p = 0; p < module.segments.size(); p++) {
      const objfile::SegmentDefinition& definition = module.segments[p];
      // The index stored for a new name is that of the segment pushed on the next line.
      auto [found, isNew] = byName.try_emplace(definition.name, layout.segments.size());
      if (isNew) layout.segments.push_back({definition.name, definition.type, 0, 0, {}});
      Segment& segment = layout.segments[found->second];
      // The first definition's type stays in force, and the part is still added after the error.
      if (segment.type != definition.type) {
        const SegmentPart& first = segment.parts.front();
        diagnostics.Error("segment " + segment.name + " is " + TypeName(segment.type) + " in " +
                          inputs.modules[first.module].Label() + " and " + TypeName(definition.type) + " in " +
                          inputs.modules[m].Label());
      }
      uint64_t size = module.parts[p].size;
      uint64_t offset = segment.type == SegmentType::Common ? 0 : AlignUp(segment.size, definition.alignment);
      // A size of 5 and a part of 3 bytes at alignment 2 give offset 8 and size 11; for COMMON the
      // longest part decides.
      segment.size = std::max(segment.size, offset + size);
      segment.alignment = std::max(segment.alignment, definition.alignment);
      // parts.size() is the index of the part pushed next, so this line must come first.
      layout.partPlaces[m].push_back({found->second, segment.parts.size()});
      segment.parts.push_back({m, p, offset});
    }
  }
  return layout;
}

}  // namespace linker

// libFuzzer target: the whole link pipeline, in-process, on object files
// made from the input. The input is split at "\xFF\xFF" into up to four
// object files; the first byte chooses the memory sizes. Check sums are put
// right before linking, so that mutations reach the stages behind the
// reader. A link without errors must have placed every segment inside its
// space, without overlaps; anything else aborts.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "link/choose.h"
#include "link/diagnostics.h"
#include "link/inputs.h"
#include "link/place.h"
#include "link/relocate.h"
#include "link/segments.h"
#include "link/symbols.h"
#include "objfile/reader.h"

namespace {

using namespace linker;

// Writes the check sum the reader computed over a module whose end record
// holds another, as often as that is the only damage left.
void FixCheckSums(std::vector<uint8_t>& file) {
  static const std::string marker = "check sum of module ";
  for (int round = 0; round < 64; round++) {
    objfile::ObjectFile read = objfile::ReadObjectFile(file);
    if (!read.damage || read.damage->problem.rfind(marker, 0) != 0) return;
    // "... is ABCDH, the file holds ..."
    size_t is = read.damage->problem.rfind(" is ");
    if (is == std::string::npos || read.damage->offset + 2 > file.size()) return;
    unsigned long crc = std::strtoul(read.damage->problem.c_str() + is + 4, nullptr, 16);
    file[read.damage->offset] = static_cast<uint8_t>(crc >> 8);
    file[read.damage->offset + 1] = static_cast<uint8_t>(crc);
  }
}

std::vector<std::vector<uint8_t>> SplitFiles(std::span<const uint8_t> data) {
  std::vector<std::vector<uint8_t>> files(1);
  for (size_t i = 0; i < data.size(); i++) {
    if (files.size() < 4 && i + 1 < data.size() && data[i] == 0xFF && data[i + 1] == 0xFF) {
      files.back().push_back(0xFF);  // the end-of-file byte stays with its file
      files.emplace_back();
      i++;
      continue;
    }
    files.back().push_back(data[i]);
  }
  return files;
}

struct Stretch {
  uint64_t start, end;
};

// Every placed segment lies in its space, and no two stretches of one space
// (segments, and absolute code in CODE) share an address.
void CheckPlacement(const Layout& layout, const Placement& placement, const Memory& memory) {
  std::vector<Stretch> bySpace[3];
  for (size_t s = 0; s < layout.segments.size(); s++) {
    const SegmentPlace& place = placement.segments[s];
    uint64_t size = layout.segments[s].size;
    if (!place.placed || size == 0) continue;
    if (place.start + size > memory.Size(place.space)) std::abort();
    bySpace[static_cast<int>(place.space)].push_back({place.start, place.start + size});
  }
  for (const AbsoluteRun& run : placement.absolute) {
    if (run.end > memory.rom) std::abort();
    bySpace[static_cast<int>(Space::Code)].push_back({run.start, run.end});
  }
  for (const std::vector<Stretch>& stretches : bySpace) {
    for (size_t i = 0; i < stretches.size(); i++) {
      for (size_t j = i + 1; j < stretches.size(); j++) {
        if (stretches[i].start < stretches[j].end && stretches[j].start < stretches[i].end) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static constexpr uint32_t Roms[4] = {1024, 2048, 4096, 4096};
  static constexpr uint32_t Rams[4] = {64, 128, 256, 256};
  Memory memory{Roms[data[0] & 3], Rams[(data[0] >> 2) & 3]};
  bool all = (data[0] & 0x10) != 0;

  Diagnostics diagnostics;
  Inputs inputs;
  int n = 0;
  for (std::vector<uint8_t>& file : SplitFiles({data + 1, size - 1})) {
    FixCheckSums(file);
    AddObjectFile(inputs, "in" + std::to_string(n++) + ".r03", file, diagnostics);
    if (diagnostics.HasFatal()) return 0;
  }
  Chosen chosen = ChooseModules(inputs, all);
  Layout layout = CombineSegments(inputs, chosen, diagnostics);
  Placement placement = PlaceSegments(inputs, chosen, layout, memory, {}, diagnostics);
  Symbols symbols = ResolveSymbols(inputs, chosen, layout, placement, diagnostics);
  Image image = Relocate(inputs, chosen, layout, placement, symbols, memory, diagnostics);
  if (!diagnostics.HasErrors()) CheckPlacement(layout, placement, memory);
  if (image.bytes.size() > memory.rom) std::abort();
  return 0;
}

#include "link/place.h"

#include <algorithm>

#include "cli/number.h"
#include "link/text.h"

namespace linker {

namespace {

constexpr uint64_t BankSize = 0x800;

// An occupied stretch start..end - 1 of one space: absolute code of a
// module, or a placed segment.
struct Stretch {
  uint64_t start, end;
  bool isSegment;
  size_t owner;  // module or segment index
};

bool ByStart(const Stretch& a, const Stretch& b) { return a.start < b.start; }

// "0400H-0403H" for the addresses start..end - 1.
std::string Addresses(uint64_t start, uint64_t end) { return HexAddress(start) + "-" + HexAddress(end - 1); }

std::string RangeText(Space space, uint64_t start, uint64_t end) {
  return std::string(SpaceName(space)) + " " + Addresses(start, end);
}

uint64_t AlignDown(uint64_t value, uint8_t alignment) {
  uint64_t unit = uint64_t{1} << alignment;
  return value / unit * unit;
}

class Placer {
 public:
  Placer(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Memory& memory, Diagnostics& diagnostics)
      : inputs_(inputs), chosen_(chosen), layout_(layout), memory_(memory), diagnostics_(diagnostics) {
    result_.segments.resize(layout.segments.size());
    commanded_.assign(layout.segments.size(), false);
  }

  Placement Run(const std::vector<PlaceCommand>& commands) {
    PlaceAbsoluteCode();
    for (const PlaceCommand& command : commands) Carry(command);
    CheckOverlaps();
    for (size_t s = 0; s < layout_.segments.size(); s++) {
      if (!commanded_[s]) PlaceByDefault(s);
    }
    CheckPlacedSegments();
    return std::move(result_);
  }

 private:
  std::string Owner(const Stretch& stretch) const {
    return stretch.isSegment ? "segment " + layout_.segments[stretch.owner].name : inputs_.modules[stretch.owner].Label();
  }

  // Absolute code runs, their overlaps and the part of them beyond the ROM.
  void PlaceAbsoluteCode() {
    std::vector<Stretch> chunks;
    for (size_t m : chosen_.linked) {
      for (const Chunk& chunk : inputs_.modules[m].contents.absolute.chunks) {
        chunks.push_back({chunk.offset, chunk.offset + chunk.bytes.size(), false, m});
      }
    }
    std::stable_sort(chunks.begin(), chunks.end(), ByStart);
    ReportOverlaps(chunks, Space::Code);
    std::vector<AbsoluteRun>& runs = result_.absolute;
    for (const Stretch& chunk : chunks) {
      if (!runs.empty() && runs.back().module == chunk.owner && runs.back().end == chunk.start) runs.back().end = chunk.end;
      else runs.push_back({chunk.owner, chunk.start, chunk.end});
    }
    for (const AbsoluteRun& run : runs) codeStretches_.push_back({run.start, run.end, false, run.module});
    for (const AbsoluteRun& run : result_.absolute) {
      if (run.end <= memory_.rom) continue;
      diagnostics_.Error(inputs_.modules[run.module].Label() + ": code at " +
                         Addresses(std::max<uint64_t>(run.start, memory_.rom), run.end) +
                         " lies beyond the " + SizeText(memory_.rom) + " ROM");
    }
  }

  // Reports every address that two stretches (sorted by start) both hold;
  // with segmentsOnly, only where a segment is one of the two.
  void ReportOverlaps(const std::vector<Stretch>& stretches, Space space, bool segmentsOnly = false) {
    const Stretch* reach = nullptr;  // the stretch reaching furthest so far
    for (const Stretch& stretch : stretches) {
      if (stretch.start == stretch.end) continue;
      if (reach != nullptr && stretch.start < reach->end && (!segmentsOnly || reach->isSegment || stretch.isSegment)) {
        std::string range = RangeText(space, stretch.start, std::min(stretch.end, reach->end));
        if (reach->isSegment && stretch.isSegment) {
          diagnostics_.Error(range + ": " + Owner(*reach) + " and " + Owner(stretch) + " overlap");
        } else {
          // Absolute code is named first, the segment over it second.
          const Stretch& code = reach->isSegment ? stretch : *reach;
          const Stretch& over = reach->isSegment ? *reach : stretch;
          diagnostics_.Error(range + ": " + Owner(code) + " and " + Owner(over) + " both place bytes there");
        }
      }
      if (reach == nullptr || stretch.end > reach->end) reach = &stretch;
    }
  }

  std::optional<size_t> FindSegment(const std::string& name) const {
    for (size_t s = 0; s < layout_.segments.size(); s++) {
      if (layout_.segments[s].name == name) return s;
    }
    return std::nullopt;
  }

  void Carry(const PlaceCommand& command) {
    uint64_t top = memory_.Size(command.space) - 1;
    if (command.start > top) {
      // Its segments stay without an address rather than go elsewhere.
      diagnostics_.Error("place command '" + command.text + "': " + HexAddress(command.start) + " lies beyond " +
                         SpaceName(command.space) + " (" + Addresses(0, top + 1) + ")");
      for (const std::string& name : command.names) {
        if (auto s = FindSegment(name)) commanded_[*s] = true;
      }
      return;
    }
    uint64_t end = std::min<uint64_t>(command.end.value_or(top), top) + 1;  // just past the range
    uint64_t low = command.start, high = end;  // the free range left for RSEG/COMMON and STACK
    for (const std::string& name : command.names) {
      std::optional<size_t> found = FindSegment(name);
      if (!found) {
        diagnostics_.Error("place command '" + command.text + "' names segment " + name +
                           ", which no linked module defines");
        continue;
      }
      size_t s = *found;
      if (commanded_[s]) {
        diagnostics_.Error("segment " + name + " is named in more than one place command");
        continue;
      }
      commanded_[s] = true;
      const Segment& segment = layout_.segments[s];
      bool fits;
      uint64_t start;
      if (segment.type == objfile::SegmentType::Stack) {
        // An empty stack begins at the last free address of the range (its
        // end, just past its last byte, would lie beyond the range) and
        // occupies nothing; it needs that address all the same.
        uint64_t need = std::max<uint64_t>(segment.size, 1);
        start = AlignDown(high - std::min(high, need), segment.alignment);
        fits = high >= need && start >= low;
        if (fits && segment.size > 0) high = start;
      } else {
        start = AlignUp(low, segment.alignment);
        fits = start + segment.size <= high;
        if (fits) low = start + segment.size;
      }
      if (!fits) {
        diagnostics_.Error("segment " + name + " (" + cli::Bytes(segment.size) + ") does not fit in " +
                           RangeText(command.space, command.start, end));
        continue;
      }
      result_.segments[s] = {true, command.space, start};
    }
  }

  // Overlaps of the commanded segments with each other and with absolute code.
  void CheckOverlaps() {
    for (Space space : {Space::Code, Space::Data, Space::Xdata}) {
      std::vector<Stretch> stretches = space == Space::Code ? codeStretches_ : std::vector<Stretch>{};
      for (size_t s = 0; s < layout_.segments.size(); s++) {
        const SegmentPlace& place = result_.segments[s];
        if (!place.placed || place.space != space) continue;
        stretches.push_back({place.start, place.start + layout_.segments[s].size, true, s});
      }
      std::stable_sort(stretches.begin(), stretches.end(),
                       ByStart);
      ReportOverlaps(stretches, space, true);
      if (space == Space::Code) codeStretches_ = std::move(stretches);
    }
  }

  // The lowest address at the segment's alignment where it overlaps neither
  // absolute code nor a segment placed before it. Code beyond the ROM (an
  // error already) does not push an overflowing segment further out, so an
  // overflow counts the segment's own bytes past the ROM's end.
  void PlaceByDefault(size_t s) {
    const Segment& segment = layout_.segments[s];
    uint64_t start = 0;
    for (const Stretch& stretch : codeStretches_) {
      if (stretch.start >= memory_.rom) break;
      if (stretch.end <= start || stretch.start == stretch.end) continue;
      if (stretch.start >= start + segment.size) break;
      start = AlignUp(std::min<uint64_t>(stretch.end, memory_.rom), segment.alignment);
    }
    if (start > memory_.rom) {
      // Only the alignment takes the start past the ROM's end.
      diagnostics_.Error("segment " + segment.name + " (" + cli::Bytes(segment.size) + "): its alignment of " +
                         std::to_string(uint64_t{1} << segment.alignment) + " cannot be met in the " +
                         SizeText(memory_.rom) + " of CODE");
      return;
    }
    if (start + segment.size > memory_.rom) {
      diagnostics_.Error("CODE overflows " + SizeText(memory_.rom) + " by " +
                         cli::Bytes(start + segment.size - memory_.rom) + ": segment " + segment.name + " (" +
                         cli::Bytes(segment.size) + ")");
      return;
    }
    result_.segments[s] = {true, Space::Code, start};
    Stretch placed{start, start + segment.size, true, s};
    auto at = std::upper_bound(codeStretches_.begin(), codeStretches_.end(), placed,
                               ByStart);
    codeStretches_.insert(at, placed);
    if (segment.size > 0 && !segment.HoldsBytes(inputs_)) {
      diagnostics_.Warning("segment " + segment.name + " holds no bytes and was placed in CODE; for RAM use --place " +
                           segment.name + "=DATA:START");
    }
  }

  // Bytes in DATA or XDATA, and code across a bank boundary.
  void CheckPlacedSegments() {
    for (size_t s = 0; s < layout_.segments.size(); s++) {
      const Segment& segment = layout_.segments[s];
      const SegmentPlace& place = result_.segments[s];
      if (!place.placed) continue;
      if (place.space != Space::Code) {
        std::string owners;
        for (const SegmentPart& part : segment.parts) {
          if (inputs_.modules[part.module].contents.parts[part.part].chunks.empty()) continue;
          owners += (owners.empty() ? "" : ", ") + inputs_.modules[part.module].Label();
        }
        if (!owners.empty()) {
          diagnostics_.Error("segment " + segment.name + " placed in " + SpaceName(place.space) + " holds bytes (" +
                             owners + "); DATA and XDATA hold no initial values");
        }
        continue;
      }
      CheckPartsOverwriteNothing(segment, place.start);
      uint64_t end = place.start + segment.size;
      uint64_t boundary = (place.start / BankSize + 1) * BankSize;
      if (segment.size > 0 && boundary < end && boundary <= memory_.rom) {
        diagnostics_.Warning("segment " + segment.name + " (" + Addresses(place.start, end) +
                             ") lies across the 2K bank boundary at " + HexAddress(boundary));
      }
    }
  }

  // A module that puts bytes twice at one offset of its part (ORG back).
  void CheckPartsOverwriteNothing(const Segment& segment, uint64_t start) {
    for (const SegmentPart& part : segment.parts) {
      std::vector<Stretch> chunks;
      for (const Chunk& chunk : inputs_.modules[part.module].contents.parts[part.part].chunks) {
        uint64_t address = start + part.offset + chunk.offset;
        chunks.push_back({address, address + chunk.bytes.size(), false, part.module});
      }
      std::stable_sort(chunks.begin(), chunks.end(), ByStart);
      ReportOverlaps(chunks, Space::Code);
    }
  }

  const Inputs& inputs_;
  const Chosen& chosen_;
  const Layout& layout_;
  const Memory& memory_;
  Diagnostics& diagnostics_;
  Placement result_;
  std::vector<bool> commanded_;          // named in a place command
  std::vector<Stretch> codeStretches_;   // occupied parts of CODE, by rising start
};

}  // namespace

Placement PlaceSegments(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Memory& memory,
                        const std::vector<PlaceCommand>& commands, Diagnostics& diagnostics) {
  return Placer(inputs, chosen, layout, memory, diagnostics).Run(commands);
}

}  // namespace linker

/*
 * Builds the text of the map and of the symbol file from a finished link; writing them to disk is
 * left to the caller. MapWriter appends one section after another to a single string, reading the
 * LinkResult and changing nothing in it. Modules are named by their index in the input list, which
 * also indexes the choices, the local symbols and the branch counts. An address that was never
 * settled is shown as dashes in the map, so a failed link still gives a readable one.
 */
#include "link/mapfile.h"

#include <algorithm>

#include "cli/hex.h"
#include "link/text.h"
#include "cli/version.h"

namespace linker {

namespace {

constexpr uint64_t BankSize = 0x800, PageSize = 0x100;
constexpr const char* NoAddress = "-----";

// text padded with blanks to width, with at least one blank after it.
std::string Column(const std::string& text, size_t width) {
  // Text that fills or exceeds the width pushes the rest of the line right instead of running into
  // the next column: 10 characters in a width of 10 take up 11.
  return text + std::string(text.size() < width ? width - text.size() : 1, ' ');
}

// text right-aligned in width.
std::string Right(const std::string& text, size_t width) {
  // Longer text is kept whole and gets no separating blank.
  return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

std::string TwoDigits(unsigned n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Line(const std::string& text) { return text + "\n"; }

// Holds only a reference to the result, which must outlive the writer.
class MapWriter {
 public:
  explicit MapWriter(const LinkResult& r) : r_(r) {}

  // The order of the calls is the order of the sections in the map. The text is moved out at the
  // end, so Write is good for one call.
  std::string Write(const std::string& date) {
    std::string arguments;
    for (const std::string& argument : r_.options.arguments) arguments += " " + argument;
    out_ += Line(std::string("mcs48link ") + ToolChainVersion + " map");
    out_ += Line("Command line: mcs48link" + arguments);
    out_ += Line("Date: " + date);
    InputsSection();
    SegmentsSection();
    MemorySection();
    PublicsSections();
    LocalsSection();
    BranchesSection();
    StartSection();
    DiagnosticsSection();
    return std::move(out_);
  }

 private:
  void InputsSection() {
    out_ += Line("\nInputs");
    out_ += Line("  " + Column("FILE", 16) + Column("MODULE", 10) + Column("KIND", 9) + Column("STATUS", 32) +
                 Column("DATE", 10) + "CHECK SUM");
    // Covers every module read, linked or not; inputs.modules and chosen.modules must have the
    // same length.
    for (size_t m = 0; m < r_.inputs.modules.size(); m++) {
      const InputModule& input = r_.inputs.modules[m];
      const ModuleContents& module = input.contents;
      const Choice& choice = r_.chosen.modules[m];
      // A linked module without a reason is shown as plain "linked"; otherwise the reason follows
      // in brackets, as with a library module pulled in by a symbol.
      std::string status = !choice.linked ? "not linked" : choice.reason.empty() ? "linked" : "linked (" + choice.reason + ")";
      std::string date = TwoDigits(module.header.day) + "." + TwoDigits(module.header.month) + "." +
                         TwoDigits(module.header.year);
      out_ += Line("  " + Column(input.file, 16) + Column(input.Name(), 10) +
                   Column(module.header.program ? "program" : "library", 9) + Column(status, 32) + Column(date, 10) +
                   HexAddress(module.checkSum));
    }
  }

  // One line of the segment table.
  std::string SegmentLine(const std::string& name, const std::string& type, const std::string& space,
                          std::optional<uint64_t> start, uint64_t size, unsigned alignment) {
    std::string startText = start ? HexAddress(*start) : NoAddress;
    // The end is the last address occupied: start 100H and size 20H give 11FH. An empty segment
    // has no last byte, and the subtraction would name the address before its start.
    std::string endText = start && size > 0 ? HexAddress(*start + size - 1) : NoAddress;
    return Line("  " + Column(name, 10) + Column(type, 8) + Column(space, 7) + Column(startText, 7) +
                Column(endText, 7) + Right(std::to_string(size), 5) + Right(std::to_string(alignment), 7));
  }

  std::string PartLine(size_t m, std::optional<uint64_t> address, uint64_t size) {
    const InputModule& input = r_.inputs.modules[m];
    return Line("      " + Column(input.Name(), 10) + Column("(" + input.file + ")", 15) +
                Column(address ? HexAddress(*address) : NoAddress, 6) + Right(std::to_string(size), 5));
  }

  // Absolute code runs and segments by space and start; unplaced ones last.
  void SegmentsSection() {
    // Sort key and back reference for one table entry: space is compared first, then start. The
    // index refers to placement.absolute when segment is -1, otherwise to layout.segments.
    struct Entry {
      int space;  // 3 for an unplaced segment
      uint64_t start;
      int segment;   // -1 an absolute run
      size_t index;  // the segment or the run
    };
    std::vector<Entry> entries;
    for (size_t i = 0; i < r_.placement.absolute.size(); i++) entries.push_back({0, r_.placement.absolute[i].start, -1, i});
    for (size_t s = 0; s < r_.layout.segments.size(); s++) {
      const SegmentPlace& place = r_.placement.segments[s];
      entries.push_back({place.placed ? static_cast<int>(place.space) : 3, place.start, static_cast<int>(s), s});
    }
    // The sort is stable, so entries with the same space and start keep the order of insertion:
    // absolute runs first, then segments in layout order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.space != b.space ? a.space < b.space : a.start < b.start;
    });
    out_ += Line("\nSegments");
    out_ += Line("  " + Column("NAME", 10) + Column("TYPE", 8) + Column("SPACE", 7) + Column("START", 7) +
                 Column("END", 7) + Column("SIZE", 7) + "ALIGN");
    for (const Entry& entry : entries) {
      if (entry.segment < 0) {
        const AbsoluteRun& run = r_.placement.absolute[entry.index];
        out_ += SegmentLine("(absolute)", "ABS", "CODE", run.start, run.end - run.start, 0);
        out_ += PartLine(run.module, run.start, run.end - run.start);
        continue;
      }
      const Segment& segment = r_.layout.segments[entry.index];
      const SegmentPlace& place = r_.placement.segments[entry.index];
      std::optional<uint64_t> start;
      if (place.placed) start = place.start;
      out_ += SegmentLine(segment.name, TypeName(segment.type), place.placed ? SpaceName(place.space) : "none", start,
                          segment.size, segment.alignment);
      for (const SegmentPart& part : segment.parts) {
        // Parts of an unplaced segment are still listed with their sizes, but without an address.
        std::optional<uint64_t> address;
        if (start) address = *start + part.offset;
        out_ += PartLine(part.module, address, r_.inputs.modules[part.module].contents.parts[part.part].size);
      }
    }
  }

  // Addresses of one space that hold code or data or are reserved.
  std::vector<bool> Used(Space space) {
    // Code starts from the bytes the image holds, the other spaces from nothing. Placed segments
    // then add their full extent, so reserved gaps without bytes count as used too.
    std::vector<bool> used = space == Space::Code ? r_.image.used : std::vector<bool>(r_.memory.Size(space), false);
    for (size_t s = 0; s < r_.layout.segments.size(); s++) {
      const SegmentPlace& place = r_.placement.segments[s];
      if (!place.placed || place.space != space) continue;
      // Cut off at the end of the space, as a segment reaching past it would mark beyond the
      // vector. In a space of 800H bytes, start 7F0H and size 20H mark only the 16 addresses up to
      // 7FFH.
      uint64_t end = std::min<uint64_t>(place.start + r_.layout.segments[s].size, used.size());
      for (uint64_t a = place.start; a < end; a++) used[a] = true;
    }
    return used;
  }

  // Counts over start up to but not including end; end must not exceed the size of used.
  static std::string UseText(const std::vector<bool>& used, uint64_t start, uint64_t end) {
    uint64_t count = std::count(used.begin() + start, used.begin() + end, true);
    return std::to_string(count) + " used, " + std::to_string(end - start - count) + " free";
  }

  void MemorySection() {
    out_ += Line("\nMemory use");
    for (Space space : {Space::Code, Space::Data, Space::Xdata}) {
      std::vector<bool> used = Used(space);
      out_ += Line("  " + Column(SpaceName(space), 7) + std::to_string(used.size()) + " bytes: " +
                   UseText(used, 0, used.size()));
      if (space != Space::Code) continue;
      // The last bank may be short: with C00H bytes of code, bank 0 is 000-7FF and bank 1 is
      // 800-BFF.
      for (uint64_t start = 0; start < used.size(); start += BankSize) {
        uint64_t end = std::min<uint64_t>(start + BankSize, used.size());
        out_ += Line("    bank " + Column(std::to_string(start / BankSize), 3) + HexAddress(start) + "-" +
                     HexAddress(end - 1) + ": " + UseText(used, start, end));
      }
      // Pages are numbered through the whole memory and not anew in each bank, so page 8 begins at
      // 800H.
      for (uint64_t start = 0; start < used.size(); start += PageSize) {
        uint64_t end = std::min<uint64_t>(start + PageSize, used.size());
        out_ += Line("    page " + Column(std::to_string(start / PageSize), 3) + HexAddress(start) + "-" +
                     HexAddress(end - 1) + ": " + UseText(used, start, end));
      }
    }
  }

  std::string SegmentName(int segment) const {
    return segment < 0 ? "(absolute)" : r_.layout.segments[segment].name;
  }

  void PublicsSections() {
    // Pointers into the symbol table, so that sorting rearranges only this list. They stay valid
    // because the result isn't changed while the map is written.
    std::vector<std::pair<const std::string*, const Definition*>> publics;
    for (const auto& [name, definition] : r_.symbols.publics) publics.push_back({&name, &definition});
    auto lines = [&](const char* heading) {
      out_ += Line(std::string("\n") + heading);
      out_ += Line("  " + Column("NAME", 10) + Column("VALUE", 7) + Column("SEGMENT", 11) + "MODULE");
      for (const auto& [name, d] : publics) {
        out_ += Line("  " + Column(*name, 10) + Column(d->value ? HexAddress(*d->value) : NoAddress, 7) +
                     Column(SegmentName(d->segment), 11) + r_.inputs.modules[d->module].Name());
      }
    };
    // No sort comes before this list: it has the order in which the symbol table is iterated. The
    // second call prints the same entries after the sort by value.
    lines("Publics by name");
    std::stable_sort(publics.begin(), publics.end(), [](const auto& a, const auto& b) {
      // A public without a value compares as UINT32_MAX and so goes to the end. Equal values keep
      // their order from the first list.
      return a.second->value.value_or(UINT32_MAX) < b.second->value.value_or(UINT32_MAX);
    });
    lines("Publics by address");
  }

  void LocalsSection() {
    bool any = false;
    // Looks through the linked modules first, so that the heading is left out when none of them
    // has local symbols.
    for (size_t m : r_.chosen.linked) any = any || !r_.symbols.locals[m].empty();
    if (!any) return;
    out_ += Line("\nLocal symbols");
    for (size_t m : r_.chosen.linked) {
      if (r_.symbols.locals[m].empty()) continue;
      out_ += Line("  " + r_.inputs.modules[m].Name());
      for (const LocalValue& local : r_.symbols.locals[m]) {
        out_ += Line("    " + Column(local.name, 8) + (local.value ? HexAddress(*local.value) : NoAddress));
      }
    }
  }

  // Only for links with branch records: how many of each module's were
  // filled in, "2 of 3" when some were not.
  void BranchesSection() {
    // The lines are collected apart from out_, because whether the heading is needed is known only
    // after the last module.
    std::string lines;
    for (size_t m : r_.chosen.linked) {
      const ModuleContents& module = r_.inputs.modules[m].contents;
      // Counts the branch records in the absolute code and in each segment part, to set against
      // the number relocation filled in. With 3 records and 2 filled in the line reads "2 of 3";
      // with all 3 it reads "3".
      size_t records = module.absolute.branches.size();
      for (const PartContents& part : module.parts) records += part.branches.size();
      if (records == 0) continue;
      size_t resolved = r_.image.branches[m];
      lines += Line("  " + Column(r_.inputs.modules[m].Name(), 10) + std::to_string(resolved) +
                    (resolved < records ? " of " + std::to_string(records) : ""));
    }
    if (lines.empty()) return;
    out_ += Line("\nBranches resolved");
    out_ += lines;
  }

  void StartSection() {
    const std::optional<StartAddress>& start = r_.symbols.start;
    if (!start) {
      out_ += Line("\nStart address: none");
      return;
    }
    // A start address may be declared and yet have no value; the module that gave it is named all
    // the same.
    out_ += Line("\nStart address: " + (start->address ? HexAddress(*start->address) : NoAddress) + " (" +
                 r_.inputs.modules[start->module].Name() + ")");
  }

  void DiagnosticsSection() {
    out_ += Line("\nWarnings and errors");
    if (r_.diagnostics.list.empty()) out_ += Line("  none");
    // A failure to write the map itself can't appear here, since this text is complete before the
    // file is staged.
    for (const Diagnostic& diagnostic : r_.diagnostics.list) out_ += Line("  " + Describe(diagnostic));
  }

  const LinkResult& r_;
  std::string out_;
};

}  // namespace

std::string MapText(const LinkResult& result, const std::string& date) { return MapWriter(result).Write(date); }

// Publics become EQU lines; the locals of the linked modules follow as lines opening with a
// semicolon, each with its module's name, which tells equal names in different modules apart. A
// symbol without a value is written as 0, but the linker asks for this text only when no errors
// were found.
std::string SymbolFileText(const Inputs& inputs, const Chosen& chosen, const Symbols& symbols) {
  std::string text;
  for (const auto& [name, definition] : symbols.publics) {
    text += name + " EQU " + cli::HexNumber(definition.value.value_or(0), 4) + "\n";
  }
  for (size_t m : chosen.linked) {
    for (const LocalValue& local : symbols.locals[m]) {
      text += "; " + inputs.modules[m].Name() + " " + local.name + " " + cli::HexNumber(local.value.value_or(0), 4) + "\n";
    }
  }
  return text;
}

}  // namespace linker

/*
 * Turns the placed segments and the absolute code of the linked modules into the ROM image. For
 * each module the Relocator copies the chunks of a part, patches fields and then branches in the
 * copy, and puts the bytes at their final addresses. Base values come from the placement and the
 * public symbols, so both must be complete beforehand. A value that an earlier stage could not
 * settle is skipped without a second message. Other problems go to the shared diagnostics, and
 * work continues so that one run reports as many as it can.
 */
#include "link/relocate.h"

#include <map>
#include <set>
#include <tuple>

#include "link/branches.h"
#include "link/text.h"

namespace linker {

using objfile::Base;

// The sum wraps at 32 bits, so a negative addend works: base 10H with addend -20H gives FFFFFFF0H,
// read as -16 for the range check. A field with a part takes one byte of the sum and is never out
// of range: part 1 of 0128H is 01H.
FieldResult ComputeField(const Field& field, uint32_t base) {
  uint32_t sum = base + static_cast<uint32_t>(field.addend);
  if (field.part >= 0) return {static_cast<int32_t>(sum), true, {static_cast<uint8_t>(sum >> (8 * field.part))}};
  int64_t value = static_cast<int32_t>(sum);
  bool inRange = !field.range || (value >= field.range->min && value <= field.range->max);
  FieldResult result{value, inRange, {}};
  // The high byte goes first: 0128H in a field of size 2 becomes 01H, 28H.
  for (int i = field.size - 1; i >= 0; i--) result.bytes.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return result;
}

namespace {

class Relocator {
 public:
  Relocator(const Inputs& inputs, const Layout& layout, const Placement& placement, const Symbols& symbols,
            const Memory& memory, Diagnostics& diagnostics)
      : inputs_(inputs), layout_(layout), placement_(placement), symbols_(symbols), diagnostics_(diagnostics) {
    // Unwritten addresses keep FFH, and used tells them from addresses where a module really put
    // FFH.
    image_.bytes.assign(memory.rom, 0xFF);
    image_.used.assign(memory.rom, false);
    image_.branches.assign(inputs.modules.size(), 0);
  }

  void Module(size_t m) {
    const ModuleContents& module = inputs_.modules[m].contents;
    // Offsets in absolute code are already final addresses, hence the base of 0.
    Lay(m, module.absolute, 0, std::nullopt);
    for (size_t p = 0; p < module.parts.size(); p++) {
      const PartPlace& where = layout_.partPlaces[m][p];
      const SegmentPlace& place = placement_.segments[where.segment];
      // Parts in DATA or XDATA put no bytes in the image, but BaseOf still finds their addresses
      // for fields that refer to them.
      if (!place.placed || place.space != Space::Code || where.excluded) continue;
      // A segment at 0100H with a part at offset 20H lays that part's chunk at offset 4 from 0124H
      // on.
      uint64_t offset = layout_.segments[where.segment].parts[where.index].offset;
      Lay(m, module.parts[p], place.start + offset, where.segment);
    }
  }

  // Moves the image out, so this is the last call on a Relocator.
  Image Take() { return std::move(image_); }

 private:
  // The value a field is added to; none when it is unknown, which an
  // earlier stage has reported.
  std::optional<uint32_t> BaseOf(size_t m, Base base, uint8_t number) const {
    const ModuleContents& module = inputs_.modules[m].contents;
    if (base == Base::External) {
      auto found = symbols_.publics.find(ExternalName(m, number));
      if (found == symbols_.publics.end()) return std::nullopt;
      return found->second.value;
    }
    if (base == Base::Relocatable) {
      std::optional<uint64_t> address = PartAddress(inputs_, layout_, placement_, m, number);
      if (!address) return std::nullopt;
      return static_cast<uint32_t>(*address);
    }
    // What remains are bases that belong to the whole segment, not to this module's part of it.
    size_t segment = layout_.partPlaces[m][module.partOf[number]].segment;
    const SegmentPlace& place = placement_.segments[segment];
    if (!place.placed) return std::nullopt;
    // The end is the address just past the last byte: start 0100H and size 20H give 0120H.
    uint64_t size = base == Base::SegmentEnd ? layout_.segments[segment].size : 0;
    return static_cast<uint32_t>(place.start + size);
  }

  const std::string& ExternalName(size_t m, uint8_t number) const {
    const ModuleContents& module = inputs_.modules[m].contents;
    return module.externals[module.externalOf[number]].name;
  }

  // The final target of a branch: an absolute one as it stands.
  std::optional<uint32_t> TargetOf(size_t m, const BranchField& branch) const {
    uint32_t base = 0;
    if (branch.target != objfile::BranchTarget::Absolute) {
      Base kind = branch.target == objfile::BranchTarget::External ? Base::External : Base::Relocatable;
      std::optional<uint32_t> known = BaseOf(m, kind, branch.number);
      if (!known) return std::nullopt;
      base = *known;
    }
    // The sum is unsigned and wraps, so a negative addend lowers the target; Lay reads the result
    // back as signed.
    return base + static_cast<uint32_t>(branch.addend);
  }

  // Relocates the part's chunks and lays them at address; segment is the
  // layout's segment, none for absolute code.
  void Lay(size_t m, const PartContents& part, uint64_t address, std::optional<size_t> segment) {
    // Patched in a copy, since the inputs are const. All patches come before the bytes are put, so
    // COMMON parts are compared by their relocated bytes.
    std::vector<Chunk> chunks = part.chunks;
    for (const Field& field : part.fields) {
      std::optional<uint32_t> base = BaseOf(m, field.base, field.number);
      // The bytes stay as the module holds them; the missing value has had its error.
      if (!base) continue;
      FieldResult result = ComputeField(field, *base);
      // An out-of-range value is reported, yet its low bytes are still written below.
      if (!result.inRange) ReportRange(m, field, result.value, segment);
      Chunk& chunk = chunks[field.chunk];
      // Both offsets count from the start of the part, so their difference is the index in the
      // chunk: field 12H in a chunk at 10H starts at byte 2. The field must lie wholly within that
      // chunk.
      std::copy(result.bytes.begin(), result.bytes.end(), chunk.bytes.begin() + (field.offset - chunk.offset));
    }
    for (const BranchField& branch : part.branches) {
      std::optional<uint32_t> target = TargetOf(m, branch);
      if (!target) continue;
      int64_t value = static_cast<int32_t>(*target);
      // Reach depends on where the instruction finally lies, so the part's address is added here;
      // a field needs no such address.
      uint64_t at = address + branch.offset;
      BranchResult result = ComputeBranch(branch.reach, branch.opcode, at, value, image_.bytes.size());
      // Unlike a field out of range, a branch out of reach leaves its bytes unpatched and is not
      // counted.
      if (!result.inReach) {
        ReportReach(m, branch, at, value, result, segment);
        continue;
      }
      Chunk& chunk = chunks[branch.chunk];
      std::copy(result.bytes.begin(), result.bytes.end(), chunk.bytes.begin() + (branch.offset - chunk.offset));
      image_.branches[m]++;
    }
    for (const Chunk& chunk : chunks) {
      for (size_t i = 0; i < chunk.bytes.size(); i++) Put(m, address + chunk.offset + i, chunk.bytes[i], segment);
    }
  }

  void ReportRange(size_t m, const Field& field, int64_t value, std::optional<size_t> segment) {
    // In absolute code the offset is itself the address, so it can be printed as one.
    std::string where = segment ? "segment " + layout_.segments[*segment].name + " offset " + HexAddress(field.offset)
                                : "address " + HexAddress(field.offset);
    diagnostics_.Error(inputs_.modules[m].Label() + ": " + where + ": value " + SignedValue(value) + " out of range " +
                       std::to_string(field.range->min) + ".." + std::to_string(field.range->max));
  }

  // Names the instruction, where it lies, its target and the bank or page
  // the target had to lie in.
  void ReportReach(size_t m, const BranchField& branch, uint64_t address, int64_t target, const BranchResult& result,
                   std::optional<size_t> segment) {
    std::string name = BranchName(branch.reach, branch.opcode);
    std::string where = segment ? "segment " + layout_.segments[*segment].name + " offset " +
                                      HexAddress(branch.offset) + ": " + name + " at " + HexAddress(address)
                                : "address " + HexAddress(address) + ": " + name;
    // Negating in unsigned arithmetic gives the magnitude: a target of -2 prints as a minus sign
    // and the address 2.
    std::string value = target < 0 ? "-" + HexAddress(0 - static_cast<uint64_t>(target)) : HexAddress(target);
    std::string symbol;
    if (branch.target == objfile::BranchTarget::External) {
      symbol = ExternalName(m, branch.number);
      // to_string writes the minus sign itself, so only a positive addend needs a sign added: "T+3
      // = " or "T-3 = ".
      if (branch.addend != 0) symbol += (branch.addend > 0 ? "+" : "") + std::to_string(branch.addend);
      symbol += " = ";
    }
    std::string area = (branch.reach == objfile::Reach::Bank ? "bank " : "page ") + std::to_string(result.area) +
                       " (" + HexAddress(result.first) + "-" + HexAddress(result.last) + ")";
    diagnostics_.Error(inputs_.modules[m].Label() + ": " + where + ": target " + symbol + value + " lies outside " +
                       area);
  }

  // One byte of the image; the parts of a COMMON segment must agree. Each
  // pair of modules that disagree is reported once, where it first shows.
  void Put(size_t m, uint64_t address, uint8_t byte, std::optional<size_t> segment) {
    if (address >= image_.bytes.size()) return;  // beyond the ROM: reported by the placement
    if (segment && layout_.segments[*segment].type == objfile::SegmentType::Common) {
      // All earlier bytes are kept, not just the last, so a third module is compared with both the
      // first and the second.
      std::vector<CommonByte>& earlier = common_[address];
      for (const CommonByte& other : earlier) {
        // The insert must come last: it records the pair, and only a real disagreement between two
        // modules may do that. When the pair is already in the set, insert returns false and the
        // message is skipped.
        if (other.byte == byte || other.module == m || !reported_.insert({*segment, other.module, m}).second) continue;
        const SegmentPlace& place = placement_.segments[*segment];
        diagnostics_.Error("COMMON segment " + layout_.segments[*segment].name + ": " +
                           inputs_.modules[other.module].Label() + " and " + inputs_.modules[m].Label() +
                           " put different bytes at offset " + HexAddress(address - place.start));
      }
      earlier.push_back({m, byte});
    }
    // Where bytes meet at one address, the one laid last stays in the image.
    image_.bytes[address] = byte;
    image_.used[address] = true;
  }

  struct CommonByte {
    size_t module;
    uint8_t byte;
  };

  const Inputs& inputs_;
  const Layout& layout_;
  const Placement& placement_;
  const Symbols& symbols_;
  Diagnostics& diagnostics_;
  Image image_;
  std::map<uint64_t, std::vector<CommonByte>> common_;  // the bytes COMMON parts put at each address
  std::set<std::tuple<size_t, size_t, size_t>> reported_;  // segment and modules of a reported conflict
};

}  // namespace

Image Relocate(const Inputs& inputs, const Chosen& chosen, const Layout& layout, const Placement& placement,
               const Symbols& symbols, const Memory& memory, Diagnostics& diagnostics) {
  Relocator relocator(inputs, layout, placement, symbols, memory, diagnostics);
  // Link order decides the order of the messages and which module's byte stays where two overlap.
  for (size_t m : chosen.linked) relocator.Module(m);
  return relocator.Take();
}

}  // namespace linker

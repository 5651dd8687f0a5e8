/*
 * Replays a module's records in order and builds its ModuleContents, with one Take overload for
 * each record type. Location records set the current segment and offset; code bytes then go
 * through Emit, which appends them there and moves the offset on. Fields and branches are stored
 * beside the chunk holding their bytes. Which externals are used is worked out only after the last
 * record.
 */
#include "link/contents.h"

#include <algorithm>

namespace linker {

namespace {

using namespace objfile;

// Walks the records of a module, keeping the current segment and offset.
class ContentsReader {
 public:
  ModuleContents Read(const Module& module) {
    out_.partOf.fill(-1);
    out_.externalOf.fill(-1);
    for (const Record& record : module.records) std::visit([this](const auto& body) { Take(body); }, record.body);
    // Sized only now, when the number of externals is final. Base and target kinds other than
    // External are skipped, as their numbers don't index externalOf.
    out_.externalUsed.assign(out_.externals.size(), false);
    auto markUsed = [this](const PartContents& part) {
      for (const Field& field : part.fields) {
        if (field.base == Base::External) out_.externalUsed[out_.externalOf[field.number]] = true;
      }
      for (const BranchField& branch : part.branches) {
        if (branch.target == BranchTarget::External) out_.externalUsed[out_.externalOf[branch.number]] = true;
      }
    };
    markUsed(out_.absolute);
    for (const PartContents& part : out_.parts) markUsed(part);
    // Moves the result out, so a reader serves for one module only.
    return std::move(out_);
  }

 private:
  void Take(const ModuleHeader& header) { out_.header = header; }
  void Take(const SegmentDefinition& segment) {
    out_.partOf[segment.number] = static_cast<int16_t>(out_.segments.size());
    out_.segments.push_back(segment);
    out_.parts.emplace_back();
  }
  void Take(const ExternalDeclaration& external) {
    out_.externalOf[external.number] = static_cast<int16_t>(out_.externals.size());
    out_.externals.push_back(external);
  }
  void Take(const PublicSymbol& symbol) { out_.publics.push_back(symbol); }
  void Take(const LocalSymbol& symbol) { out_.locals.push_back(symbol); }
  // A selector holds for the later fields of its width until another one replaces it.
  void Take(const RangeSelector& selector) {
    (selector.width == Width::Byte ? byteSelector_ : wordSelector_) = selector.selector;
  }
  void Take(const RelocatedField& field) {
    int size = static_cast<int>(field.kind.width);
    int64_t addend = field.stored;
    // Undoes the wrap of a negative addend: a stored byte FE becomes 0xFE - 0x100 = -2. For a long
    // the next line replaces the result, reading all 32 bits as signed.
    if (field.kind.negative) addend -= int64_t{1} << (8 * size);
    if (field.kind.width == Width::Long) addend = static_cast<int32_t>(field.stored);
    std::optional<Range> range;
    if (field.kind.width == Width::Byte) range = SelectorRanges[byteSelector_].byte;
    if (field.kind.width == Width::Word) range = SelectorRanges[wordSelector_].word;
    std::vector<uint8_t> bytes;
    // High byte first: a stored word 1234 gives the bytes 12 34.
    for (int i = size - 1; i >= 0; i--) bytes.push_back(static_cast<uint8_t>(field.stored >> (8 * i)));
    EmitField({offset_, field.kind.base, field.number, addend, static_cast<uint8_t>(size), -1, range}, bytes);
  }
  void Take(const BytePart& part) {
    Base base = part.external ? Base::External : Base::Relocatable;
    // The whole value is kept as the addend, but only the chosen byte is emitted: part 1 of 1234
    // gives 12.
    EmitField({offset_, base, part.number, part.value, 1, part.part, std::nullopt},
              {static_cast<uint8_t>(part.value >> (8 * part.part))});
  }
  // The opcode and the low byte of the addend stand for the branch.
  void Take(const Branch& branch) {
    BranchField field{offset_, branch.kind.reach, branch.kind.target, branch.number, branch.opcode, branch.Addend()};
    Emit({branch.opcode, static_cast<uint8_t>(branch.value)});
    field.chunk = Current().chunks.size() - 1;
    Current().branches.push_back(field);
  }
  void Take(const Data& data) { Emit(data.bytes); }
  void Take(const Location& location) {
    place_ = location.place;
    offset_ = location.place.value;
    // A location counts towards the size even if no bytes follow, so space that is only reserved
    // is kept.
    Grow();
  }
  void Take(const ErrorMarker&) { out_.errors = true; }
  void Take(const ModuleEnd& end) {
    out_.start = end.start;
    out_.checkSum = end.checkSum;
  }
  void Take(const EndOfFile&) {}

  PartContents& Current() { return place_.relocatable ? out_.parts[out_.partOf[place_.segment]] : out_.absolute; }

  // The part's size covers the current offset.
  void Grow() {
    if (place_.relocatable) Current().size = std::max(Current().size, offset_);
  }

  void Emit(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    PartContents& part = Current();
    // Only the last chunk can grow. If it starts at 10H and holds 3 bytes, bytes at 13H extend it
    // and bytes at 20H open a new one.
    if (part.chunks.empty() || part.chunks.back().offset + part.chunks.back().bytes.size() != offset_) {
      part.chunks.push_back({offset_, {}});
    }
    std::vector<uint8_t>& run = part.chunks.back().bytes;
    run.insert(run.end(), bytes.begin(), bytes.end());
    offset_ += bytes.size();
    Grow();
  }

  // The field's code bytes as they stand, and the field in the chunk holding them.
  void EmitField(Field field, const std::vector<uint8_t>& bytes) {
    // The caller has already copied offset_ into the field, before Emit advances it. The chunk
    // index must be taken afterwards, since Emit may open a new chunk.
    Emit(bytes);
    field.chunk = Current().chunks.size() - 1;
    Current().fields.push_back(field);
  }

  ModuleContents out_;
  Place place_;             // the current segment
  uint64_t offset_ = 0;     // the current offset in it
  uint8_t byteSelector_ = DefaultSelector, wordSelector_ = DefaultSelector;
};

}  // namespace

ModuleContents ReadContents(const objfile::Module& module) { return ContentsReader().Read(module); }

}  // namespace linker

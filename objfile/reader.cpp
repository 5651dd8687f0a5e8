#include "objfile/reader.h"

#include <bitset>

#include "cli/hex.h"

namespace objfile {

namespace {

std::string TagText(uint8_t tag) { return "(tag " + std::to_string(tag) + ")"; }

// The problem of a record the scanner could not decode.
std::string ScanProblem(const Scan& scan) {
  uint8_t tag = scan.record.tag;
  switch (scan.error) {
    case ScanError::UnknownTag: return "unknown record tag " + std::to_string(tag);
    case ScanError::BadPart: return "invalid part " + std::to_string(scan.badPart) + " " + TagText(tag);
    case ScanError::BadName:
      return "byte " + cli::Hex(scan.badByte, 2) + "H in a name " + TagText(tag);
    case ScanError::EmptyName: return "a name of no characters " + TagText(tag);
    default: return "truncated record " + TagText(tag);
  }
}

// Where the damage of a record the scanner could not decode shows: the
// byte of a name (the length byte of an empty one), else the record's tag.
size_t ProblemOffset(const Scan& scan) {
  const bool inName = scan.error == ScanError::BadName || scan.error == ScanError::EmptyName;
  return inName ? scan.badOffset : scan.record.offset;
}

// A segment number (the second) or external number a record refers to.
struct Reference {
  bool external;
  uint8_t number;
};

std::optional<Reference> ReferenceOf(const Body& body) {
  auto place = [](const Place& p) -> std::optional<Reference> {
    if (!p.relocatable) return std::nullopt;
    return Reference{false, p.segment};
  };
  if (auto* s = std::get_if<PublicSymbol>(&body)) return place(s->place);
  if (auto* s = std::get_if<LocalSymbol>(&body)) return place(s->place);
  if (auto* l = std::get_if<Location>(&body)) return place(l->place);
  if (auto* e = std::get_if<ModuleEnd>(&body); e && e->start) return place(*e->start);
  if (auto* f = std::get_if<RelocatedField>(&body)) return Reference{f->kind.base == Base::External, f->number};
  if (auto* p = std::get_if<BytePart>(&body)) return Reference{p->external, p->number};
  if (auto* b = std::get_if<Branch>(&body); b && b->kind.target != BranchTarget::Absolute) {
    return Reference{b->kind.target == BranchTarget::External, b->number};
  }
  return std::nullopt;
}

// Every segment a record of the module names must be defined before it
// (the assembler writes the definitions right after the header), every
// external declared in it; the declaration of an external may follow its
// first use. A number is defined or declared once; alignments lie within
// 0..31.
std::optional<Damage> CheckReferences(const Module& module) {
  const std::string& name = module.Header().name;
  std::bitset<256> segments, externals;
  for (const Record& record : module.records) {
    auto* e = std::get_if<ExternalDeclaration>(&record.body);
    if (e == nullptr) continue;
    if (externals.test(e->number)) {
      return Damage{record.offset, "external " + std::to_string(e->number) + " is declared twice in module " + name +
                                       " " + TagText(record.tag)};
    }
    externals.set(e->number);
  }
  for (const Record& record : module.records) {
    if (auto* s = std::get_if<SegmentDefinition>(&record.body)) {
      // An alignment is a number of low address bits a placement keeps.
      if (s->alignment > MaxAlignment) {
        return Damage{record.offset, "alignment " + std::to_string(s->alignment) + " out of range 0.." +
                                         std::to_string(MaxAlignment) + " " + TagText(record.tag)};
      }
      if (segments.test(s->number)) {
        return Damage{record.offset, "segment " + std::to_string(s->number) + " is defined twice in module " + name +
                                         " " + TagText(record.tag)};
      }
      segments.set(s->number);
    }
    std::optional<Reference> ref = ReferenceOf(record.body);
    if (!ref) continue;
    if (ref->external && !externals.test(ref->number)) {
      return Damage{record.offset, "external " + std::to_string(ref->number) + " is not declared in module " + name +
                                       " " + TagText(record.tag)};
    }
    if (!ref->external && !segments.test(ref->number)) {
      return Damage{record.offset, "segment " + std::to_string(ref->number) + " is not defined in module " + name +
                                       " " + TagText(record.tag)};
    }
  }
  return std::nullopt;
}

// Reads the module whose header is at offset through its end record, into
// module; offset moves past it. Returns the damage that stopped it, if any.
std::optional<Damage> ReadModule(std::span<const uint8_t> data, size_t& offset, Module& module) {
  uint16_t crc = 0;
  std::string name;  // set by the header, which the caller has seen at offset
  for (;;) {
    if (offset == data.size()) return Damage{offset, "file ends inside module " + name};
    Scan scan = ScanRecord(data, offset);
    if (scan.error != ScanError::None) return Damage{ProblemOffset(scan), ScanProblem(scan)};
    Record& record = scan.record;
    if (auto* header = std::get_if<ModuleHeader>(&record.body)) {
      if (!module.records.empty()) return Damage{offset, "module header inside module " + name + " " + TagText(record.tag)};
      name = header->name;
    }
    if (std::holds_alternative<EndOfFile>(record.body)) return Damage{offset, "end-of-file byte inside module " + name};
    UpdateCrc16(crc, record.tag);
    for (size_t i = 0; i < record.summed; i++) UpdateCrc16(crc, record.bytes[i]);
    offset += 1 + record.bytes.size();
    module.records.push_back(std::move(record));
    const Record& last = module.records.back();
    if (auto* end = std::get_if<ModuleEnd>(&last.body)) {
      if (end->checkSum != crc) {
        return Damage{last.offset + 1 + last.summed, "check sum of module " + name + " is " + cli::Hex(crc, 4) +
                                                         "H, the file holds " + cli::Hex(end->checkSum, 4) + "H"};
      }
      return CheckReferences(module);
    }
  }
}

}  // namespace

bool Module::HasErrorMarker() const {
  for (const Record& record : records) {
    if (std::holds_alternative<ErrorMarker>(record.body)) return true;
  }
  return false;
}

ObjectFile ReadObjectFile(std::span<const uint8_t> data) {
  ObjectFile file;
  size_t offset = 0;
  for (;;) {
    if (offset == data.size()) {
      file.damage = Damage{offset, "missing end-of-file byte FF"};
      return file;
    }
    Scan scan = ScanRecord(data, offset);
    if (scan.error != ScanError::None) {
      file.damage = Damage{ProblemOffset(scan), ScanProblem(scan)};
      return file;
    }
    if (std::holds_alternative<EndOfFile>(scan.record.body)) {
      if (offset + 1 != data.size()) file.damage = Damage{offset + 1, "bytes after the end-of-file byte"};
      return file;
    }
    if (!std::holds_alternative<ModuleHeader>(scan.record.body)) {
      std::string what = file.modules.empty() ? "module header expected " : "record after the module end ";
      file.damage = Damage{offset, what + TagText(scan.record.tag)};
      return file;
    }
    Module module;
    std::optional<Damage> damage = ReadModule(data, offset, module);
    if (damage) {
      file.damage = damage;
      return file;
    }
    file.modules.push_back(std::move(module));
  }
}

}  // namespace objfile

// The text of an object file's records, for mcs48dump and its fuzz target.
#include "tools/dump_text.h"

#include <string>

#include "cli/hex.h"
#include "cli/number.h"
#include "objfile/records.h"

namespace dump {

namespace {

using namespace objfile;
using cli::Hex;

// The ranges of selectors 0..6 as the description prints them.
std::string RangeText(const Range& range) { return std::to_string(range.min) + ".." + std::to_string(range.max); }

// The base of a relocated field in words.
constexpr const char* BaseWords[4] = {"relocatable segment", "external", "segment begin", "segment end"};

// The record's tag and bytes as the layout groups them: bytes in hex, a
// name's characters in quotes after its length byte.
std::string RecordText(const Record& record) {
  std::string text = std::to_string(record.tag) + ":";
  const std::vector<uint8_t>& b = record.bytes;
  size_t at = 0;
  auto hex = [&](size_t count) {
    // The lambda holds `at` by reference, so each call prints from the current position and leaves
    // `at` just past the last byte printed. `end` is fixed before the loop because `at` moves
    // inside it.
    for (size_t end = at + count; at < end; at++) text += " " + Hex(b[at], 2);
  };
  // The pointer is used without a test, so the tag must have a layout. DumpObject returns on an
  // unknown tag before it gets here.
  for (char field : FindLayout(record.tag)->fields) {
    switch (field) {
      case 'n': {
        // The length has to be read before hex(1), which prints that byte and moves `at` to the
        // first character. Bytes 03 41 42 43 come out as 03 'ABC'.
        size_t length = b[at];
        hex(1);
        text += " '" + std::string(b.begin() + at, b.begin() + at + length) + "'";
        at += length;
        break;
      }
      case 'a':
      // The field begins with its own count, which is printed too: a first byte of 02 prints three
      // bytes. The argument is evaluated before the lambda moves `at`.
      case 'c': hex(1 + b[at]); break;
      // Here the first byte counts what follows the two leading bytes, so a first byte of 03
      // prints five bytes.
      case 'p': hex(2 + b[at]); break;
      case 's': hex(2); break;
      default: hex(1); break;
    }
  }
  return text;
}

std::string ValueText(uint32_t value) { return Hex(value, 8) + "H"; }

std::string Number(unsigned n) { return std::to_string(n); }

// Day, month and year of the header, in decimal with at least two digits.
std::string TwoDigits(uint8_t b) { return (b < 10 ? "0" : "") + std::to_string(b); }

// "absolute, value V" or "relocatable segment S, value V" for symbols.
std::string SymbolPlace(const Place& place) {
  if (!place.relocatable) return "absolute, value " + ValueText(place.value);
  return "relocatable segment " + Number(place.segment) + ", value " + ValueText(place.value);
}

// The record in words, with its relocation.
std::string Describe(const Record& r) {
  // The body holds one alternative at a time, so at most one of these tests matches. Records whose
  // body matches none are told apart by tag at the end.
  const Body& body = r.body;
  if (auto* h = std::get_if<ModuleHeader>(&body)) {
    return std::string("module header (") + (h->program ? "NAME" : "MODULE") + "), value " + Number(h->value) +
           ", date " + TwoDigits(h->day) + "." + TwoDigits(h->month) + "." + TwoDigits(h->year);
  }
  if (auto* s = std::get_if<SegmentDefinition>(&body)) {
    static constexpr const char* Types[3] = {"RSEG", "STACK", "COMMON"};
    // The enumerator's value is the index, so the order of Types must follow that of the
    // enumeration.
    return std::string("segment definition, ") + Types[static_cast<int>(s->type)] + ", alignment " +
           Number(s->alignment) + ", segment " + Number(s->number);
  }
  if (auto* e = std::get_if<ExternalDeclaration>(&body)) return "external declaration, external " + Number(e->number);
  if (auto* p = std::get_if<PublicSymbol>(&body)) return "public symbol, " + SymbolPlace(p->place);
  if (auto* l = std::get_if<LocalSymbol>(&body)) return "local symbol, " + SymbolPlace(l->place);
  if (auto* s = std::get_if<RangeSelector>(&body)) {
    const SelectorRange& ranges = SelectorRanges[s->selector];
    return s->width == Width::Byte ? "byte range selector " + Number(s->selector) + " (" + RangeText(ranges.byte) + ")"
                                   : "word range selector " + Number(s->selector) + " (" + RangeText(ranges.word) + ")";
  }
  if (auto* f = std::get_if<RelocatedField>(&body)) {
    // Indexed by the numeric value of the width, with words at 1, 2 and 4. The empty strings at 0
    // and 3 only keep the others in position.
    static constexpr const char* Widths[5] = {"", "relocated byte", "relocated word", "", "relocated long"};
    std::string text = std::string(Widths[static_cast<int>(f->kind.width)]) + ", " +
                       BaseWords[static_cast<int>(f->kind.base)] + " " + Number(f->number);
    if (f->kind.negative) text += ", negative";
    return text;
  }
  if (auto* p = std::get_if<BytePart>(&body)) {
    return "byte part " + Number(p->part) + ", " + (p->external ? "external " : "relocatable segment ") + Number(p->number);
  }
  if (auto* b = std::get_if<Branch>(&body)) {
    std::string text = b->kind.reach == Reach::Bank ? "bank branch, " : "page branch, ";
    switch (b->kind.target) {
      case BranchTarget::Relocatable: return text + "relocatable segment " + Number(b->number);
      case BranchTarget::External: return text + "external " + Number(b->number);
      case BranchTarget::Absolute: return text + "absolute target " + ValueText(b->value);
    }
  }
  if (auto* l = std::get_if<Location>(&body)) {
    if (!l->place.relocatable) return "location, absolute, address " + ValueText(l->place.value);
    return "location, relocatable segment " + Number(l->place.segment) + ", offset " + ValueText(l->place.value);
  }
  if (auto* e = std::get_if<ModuleEnd>(&body)) {
    // The start address is optional and must be tested before the lines below look into it.
    if (!e->start) return "module end, no start address";
    if (!e->start->relocatable) return "module end, absolute start address " + ValueText(e->start->value);
    return "module end, start address in relocatable segment " + Number(e->start->segment) + ", offset " +
           ValueText(e->start->value);
  }
  switch (r.tag) {
    case 54: return "absolute byte";
    case 55: return "absolute word";
    case 56: return "absolute long";
    // The first byte after the tag is the string's length.
    case 57: return "byte string, " + cli::Bytes(r.bytes[0]);
    case 60: return "module contains errors";
    // Each tag without a case above ends up here, so a new kind of record needs its own case or
    // body test to avoid being called the end of file.
    default: return "end of file";
  }
}

// Ends the reading at damage.
DumpResult& Failed(DumpResult& result, const std::string& problem) {
  // The text gathered so far stays in the result, so the records before the damage are still
  // printed.
  result.problem = problem;
  return result;
}

}  // namespace

// Describes every record and checks each module's check sum and the closing
// FF byte. Unlike the linker it goes on after a wrong check sum and does not
// check the order of records.
DumpResult DumpObject(std::span<const uint8_t> data, bool raw) {
  DumpResult result;
  std::string& out = result.text;
  uint16_t crc = 0;
  bool moduleOpen = false;  // bytes of a module seen since the last end record
  size_t offset = 0;
  for (;;) {
    // Tested before the scan, as there must be a tag byte to read. Empty input ends here with
    // offset 0.
    if (offset == data.size()) return Failed(result, "missing end-of-file byte FF at offset " + std::to_string(offset));
    Scan scan = ScanRecord(data, offset);
    switch (scan.error) {
      case ScanError::None: break;
      case ScanError::UnknownTag:
        return Failed(result, "unknown tag " + std::to_string(scan.record.tag) + " at offset " + std::to_string(offset));
      case ScanError::Truncated: return Failed(result, "truncated record at offset " + std::to_string(offset));
      case ScanError::BadPart:
        return Failed(result, "invalid part " + std::to_string(scan.badPart) + " in record at offset " + std::to_string(offset));
      case ScanError::BadName:
        return Failed(result, "byte " + Hex(scan.badByte, 2) + "H in a name at offset " + std::to_string(scan.badOffset));
      case ScanError::EmptyName:
        return Failed(result, "a name of no characters at offset " + std::to_string(scan.badOffset));
    }
    const Record& record = scan.record;
    // The line is added before the checks below, so the end-of-file record is shown even when one
    // of them then fails.
    out += RecordText(record);
    if (!raw) out += "  ; " + Describe(record);
    out += '\n';
    if (record.tag == EndOfFileTag) {
      if (moduleOpen) return Failed(result, "module without end record before the end-of-file byte at offset " + std::to_string(offset));
      // The 1 is the end-of-file byte itself: with 10 bytes of data and the tag at offset 7, 2
      // bytes follow.
      size_t after = data.size() - offset - 1;
      if (after != 0) {
        return Failed(result, cli::Bytes(after) + " after the end-of-file byte at offset " + std::to_string(offset));
      }
      break;
    }
    moduleOpen = true;
    // The sum runs over the tag and then the summed bytes, in file order, and carries on from
    // record to record until the module ends.
    UpdateCrc16(crc, record.tag);
    for (size_t i = 0; i < record.summed; i++) UpdateCrc16(crc, record.bytes[i]);
    // Only a record that holds a stored check sum has bytes beyond the summed ones, and this is
    // what marks the end of a module.
    if (record.summed < record.bytes.size()) {
      // High byte first: 12 34 is read as 1234 hexadecimal.
      uint16_t stored = static_cast<uint16_t>((record.bytes[record.summed] << 8) | record.bytes[record.summed + 1]);
      if (stored != crc) {
        out += "check sum error: file " + Hex(stored, 4) + ", computed " + Hex(crc, 4) + "\n";
        result.sumErrors = true;
      }
      // Reset after a mismatch as well, so that one wrong module does not spoil the sum of the
      // next.
      crc = 0;
      moduleOpen = false;
    }
    // The tag is not part of `bytes`, hence the 1: a record at offset 10 with 4 bytes is followed
    // by one at 15.
    offset += 1 + record.bytes.size();
  }
  return result;
}


}  // namespace dump

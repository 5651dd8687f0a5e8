// mcs48dump: prints the records of an MCS-48 relocatable object file, one
// record a line, checks every module's check sum and the closing FF byte.
//
//   mcs48dump [--raw] FILE
//
// A line is the tag in decimal, a colon, and each byte after the tag in
// hexadecimal; a name is its length byte and its characters in quotes.
// Without --raw a description in words follows after "  ; ".
// Exit status: 0 all well, 1 a damaged file or a check sum error, 2 usage.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/command_line.h"
#include "cli/hex.h"
#include "cli/input_file.h"
#include "cli/number.h"
#include "objfile/records.h"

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
    for (size_t end = at + count; at < end; at++) text += " " + Hex(b[at], 2);
  };
  for (char field : FindLayout(record.tag)->fields) {
    switch (field) {
      case 'n': {
        size_t length = b[at];
        hex(1);
        text += " '" + std::string(b.begin() + at, b.begin() + at + length) + "'";
        at += length;
        break;
      }
      case 'a':
      case 'c': hex(1 + b[at]); break;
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
  const Body& body = r.body;
  if (auto* h = std::get_if<ModuleHeader>(&body)) {
    return std::string("module header (") + (h->program ? "NAME" : "MODULE") + "), value " + Number(h->value) +
           ", date " + TwoDigits(h->day) + "." + TwoDigits(h->month) + "." + TwoDigits(h->year);
  }
  if (auto* s = std::get_if<SegmentDefinition>(&body)) {
    static constexpr const char* Types[3] = {"RSEG", "STACK", "COMMON"};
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
    if (!e->start) return "module end, no start address";
    if (!e->start->relocatable) return "module end, absolute start address " + ValueText(e->start->value);
    return "module end, start address in relocatable segment " + Number(e->start->segment) + ", offset " +
           ValueText(e->start->value);
  }
  switch (r.tag) {
    case 54: return "absolute byte";
    case 55: return "absolute word";
    case 56: return "absolute long";
    case 57: return "byte string, " + cli::Bytes(r.bytes[0]);
    case 60: return "module contains errors";
    default: return "end of file";
  }
}

// Writes out to the standard output; false, with a message, when it fails.
bool Print(const std::string& out) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "mcs48dump: standard output: cannot write: %s\n", std::strerror(errno));
  return false;
}

// Prints the records decoded so far, then the message on the error stream.
int Fail(std::string& out, const std::string& message) {
  Print(out);
  std::fprintf(stderr, "mcs48dump: %s\n", message.c_str());
  return 1;
}

// Prints every record and checks each module's check sum and the closing FF
// byte; returns the exit status. Unlike the linker it goes on after a wrong
// check sum and does not check the order of records.
int Dump(const std::vector<uint8_t>& data, bool raw) {
  std::string out;
  bool sumErrors = false;
  uint16_t crc = 0;
  bool moduleOpen = false;  // bytes of a module seen since the last end record
  size_t offset = 0;
  for (;;) {
    if (offset == data.size()) return Fail(out, "missing end-of-file byte FF at offset " + std::to_string(offset));
    Scan scan = ScanRecord(data, offset);
    switch (scan.error) {
      case ScanError::None: break;
      case ScanError::UnknownTag:
        return Fail(out, "unknown tag " + std::to_string(scan.record.tag) + " at offset " + std::to_string(offset));
      case ScanError::Truncated: return Fail(out, "truncated record at offset " + std::to_string(offset));
      case ScanError::BadPart:
        return Fail(out, "invalid part " + std::to_string(scan.badPart) + " in record at offset " + std::to_string(offset));
      case ScanError::BadName:
        return Fail(out, "byte " + Hex(scan.badByte, 2) + "H in a name at offset " + std::to_string(scan.badOffset));
    }
    const Record& record = scan.record;
    out += RecordText(record);
    if (!raw) out += "  ; " + Describe(record);
    out += '\n';
    if (record.tag == EndOfFileTag) {
      if (moduleOpen) return Fail(out, "module without end record before the end-of-file byte at offset " + std::to_string(offset));
      size_t after = data.size() - offset - 1;
      if (after != 0) {
        return Fail(out, cli::Bytes(after) + " after the end-of-file byte at offset " + std::to_string(offset));
      }
      break;
    }
    moduleOpen = true;
    UpdateCrc16(crc, record.tag);
    for (size_t i = 0; i < record.summed; i++) UpdateCrc16(crc, record.bytes[i]);
    if (record.summed < record.bytes.size()) {
      uint16_t stored = static_cast<uint16_t>((record.bytes[record.summed] << 8) | record.bytes[record.summed + 1]);
      if (stored != crc) {
        out += "check sum error: file " + Hex(stored, 4) + ", computed " + Hex(crc, 4) + "\n";
        sumErrors = true;
      }
      crc = 0;
      moduleOpen = false;
    }
    offset += 1 + record.bytes.size();
  }
  if (!Print(out)) return 1;
  return sumErrors ? 1 : 0;
}

constexpr const char* HelpText =
    "Usage: mcs48dump [--raw] FILE\n"
    "Prints the records of an MCS-48 object file, one a line, and checks every\n"
    "module's check sum and the closing FF byte.\n"
    "\n"
    "  --raw       tag and bytes only, without the description in words\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "Exit status: 0 all well, 1 a file that cannot be read, is damaged or has\n"
    "a wrong check sum, 2 a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  bool usageError = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
    if (arg == "--help") return cli::PrintHelp(HelpText);
    if (arg == "--version") return cli::PrintVersion("mcs48dump");
    if (arg == "--raw" && !raw) {
      raw = true;
    } else if (path == nullptr && !arg.empty() && arg[0] != '-') {
      path = argv[i];
    } else {
      usageError = true;
    }
  }
  if (usageError || path == nullptr) {
    std::fprintf(stderr, "usage: mcs48dump [--raw] FILE\n");
    return 2;
  }
  auto read = cli::ReadInputFile(path, cli::MaxObjectFileBytes);
  if (auto* failure = std::get_if<cli::InputFailure>(&read)) {
    using Kind = cli::InputFailure::Kind;
    std::string cause = failure->kind == Kind::TooLarge
                            ? "larger than " + std::to_string(cli::MaxObjectFileBytes >> 20) +
                                  " MiB, the most an object file may be"
                            : failure->cause;
    std::fprintf(stderr, "mcs48dump: cannot %s %s: %s\n", failure->kind == Kind::Open ? "open" : "read", path,
                 cause.c_str());
    return 1;
  }
  const std::string& text = std::get<std::string>(read);
  std::vector<uint8_t> data(text.begin(), text.end());
  return Dump(data, raw);
}

// mcs48dump: prints the records of an MCS-48 relocatable object file, one
// record a line, checks every module's check sum and the closing FF byte.
//
//   mcs48dump [--raw] FILE
//
// A line is the tag in decimal, a colon, and each byte after the tag in
// hexadecimal; a name is its length byte and its characters in quotes.
// Without --raw a description in words follows after "  ; ".
// Exit status: 0 all well, 1 a damaged file or a check sum error, 2 usage.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t EndOfFileTag = 255;

// Field letters of a record layout:
//   b  one byte          n  name: length byte and characters
//   a  attribute list: count byte and that many bytes
//   c  counted bytes: count byte and that many bytes
//   p  part p, then p + 1 value bytes
//   s  the two check-sum bytes (not covered by the sum)
struct RecordLayout {
  uint8_t firstTag, lastTag;
  std::string_view fields;
};

// The bytes after the tag, for every tag of the object file, by rising tag.
//  from   to  fields       record
constexpr RecordLayout Layouts[] = {
    {  0,   1, "bbbbbbn"},  // module header: 3, 2, value, day, month, year, name
    {  2,   4, "bbn"},      // segment definition: alignment, segment number, name
    {  5,   5, "bna"},      // external: number, name, attributes
    {  6,   6, "bbbbbbna"}, // public absolute: 00 00, value, name, attributes
    {  7,   7, "bbbbbna"},  // public relocatable: segment, value, name, attributes
    {  8,   8, "bbbbbbnb"}, // local absolute: 00 00, value, name, zero byte
    {  9,   9, "bbbbbnb"},  // local relocatable: segment, value, name, zero byte
    { 10,  15, ""},         // byte range selector
    { 16,  21, ""},         // word range selector
    { 22,  29, "bb"},       // relocated byte: number, byte
    { 30,  31, "bp"},       // byte part: number, part p, p + 1 bytes
    { 32,  39, "bbb"},      // relocated word: number, 2 bytes
    { 50,  53, "bbbbb"},    // relocated long: number, 4 bytes
    { 54,  54, "b"},        // absolute byte
    { 55,  55, "bb"},       // absolute word
    { 56,  56, "bbbb"},     // absolute long
    { 57,  57, "c"},        // byte string
    { 58,  58, "bbbbbb"},   // location absolute: 00 00, address
    { 59,  59, "bbbbb"},    // location relocatable: segment, offset
    { 60,  60, ""},         // module contains errors
    { 61,  61, "bbbbbbs"},  // module end, absolute start: 00 00, address, check sum
    { 62,  62, "bbbbbs"},   // module end, relocatable start: segment, offset, check sum
    { 63,  63, "s"},        // module end, no start address: check sum
    {255, 255, ""},         // end of file
};

// FindLayout takes the first row holding a tag: the rows may not overlap.
constexpr bool LayoutsRiseWithoutOverlap() {
  for (size_t i = 0; i < std::size(Layouts); i++) {
    if (Layouts[i].firstTag > Layouts[i].lastTag) return false;
    if (i > 0 && Layouts[i].firstTag <= Layouts[i - 1].lastTag) return false;
  }
  return true;
}
static_assert(LayoutsRiseWithoutOverlap());

struct SelectorRange {
  const char* byteRange;
  const char* wordRange;
};

// The ranges that range selectors 0..6 name.
//   byte range    word range         selector
constexpr SelectorRange SelectorRanges[] = {
    {"-256..255",  "-65536..65535"},  // 0
    {"-128..255",  "-32768..65535"},  // 1
    {"-128..127",  "-32768..32767"},  // 2
    {"0..255",     "0..65535"},       // 3
    {"0..127",     "0..32767"},       // 4
    {"128..255",   "32768..65535"},   // 5
    {"-256..255",  "-65536..65535"},  // 6
};
static_assert(std::size(SelectorRanges) == 7);

// Relocation of tags 22..25, 32..35 and 50..53 (and of 26..29 and 36..39,
// negated), by the tag's offset.
constexpr const char* RelocationWords[4] = {"relocatable segment", "external", "segment begin", "segment end"};

// The same CRC-16 the assembler keeps: generator 0x8005, the register
// shifting toward bit 15, data bits taken least significant first.
void UpdateCrc16(uint16_t& crc, uint8_t b) {
  for (int bit = 0; bit < 8; bit++) {
    bool feedback = (((b >> bit) & 1) != 0) != ((crc & 0x8000) != 0);
    crc = static_cast<uint16_t>(crc << 1);
    if (feedback) crc ^= 0x8005;
  }
}

// The layout of tag; null for a tag no record has.
const RecordLayout* FindLayout(uint8_t tag) {
  for (const RecordLayout& layout : Layouts) {
    if (tag >= layout.firstTag && tag <= layout.lastTag) return &layout;
  }
  return nullptr;
}

std::string Hex(unsigned value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (int i = digits - 1; i >= 0; i--, value >>= 4) text[i] = Digits[value & 15];
  return text;
}

// One decoded record: where it starts, its bytes, and the check sum's place.
struct Record {
  size_t offset;
  uint8_t tag;
  std::vector<uint8_t> bytes;  // after the tag
  size_t sumStart;             // index in bytes of the check sum, or bytes.size()
  std::string text;            // the fields as printed
};

enum class ParseResult { Ok, Truncated, BadPart };

// Reads the record at offset; never reads past the end of data.
ParseResult ParseRecord(const std::vector<uint8_t>& data, size_t offset, const RecordLayout& layout, Record& record) {
  size_t pos = offset + 1;
  auto take = [&](size_t count) -> bool {
    if (data.size() - pos < count) return false;
    for (size_t i = 0; i < count; i++) {
      uint8_t b = data[pos++];
      record.bytes.push_back(b);
      record.text += ' ';
      record.text += Hex(b, 2);
    }
    return true;
  };
  record.offset = offset;
  record.tag = data[offset];
  record.text = std::to_string(record.tag) + ":";
  record.sumStart = SIZE_MAX;
  for (char field : layout.fields) {
    switch (field) {
      case 'b':
        if (!take(1)) return ParseResult::Truncated;
        break;
      case 'n': {
        if (!take(1)) return ParseResult::Truncated;
        size_t length = record.bytes.back();
        if (data.size() - pos < length) return ParseResult::Truncated;
        record.text += " '";
        for (size_t i = 0; i < length; i++) {
          record.bytes.push_back(data[pos]);
          record.text += static_cast<char>(data[pos++]);
        }
        record.text += '\'';
        break;
      }
      case 'a':
      case 'c':
        if (!take(1) || !take(record.bytes.back())) return ParseResult::Truncated;
        break;
      case 'p':
        if (!take(1)) return ParseResult::Truncated;
        if (record.bytes.back() > 3) return ParseResult::BadPart;
        if (!take(record.bytes.back() + 1u)) return ParseResult::Truncated;
        break;
      case 's':
        record.sumStart = record.bytes.size();
        if (!take(2)) return ParseResult::Truncated;
        break;
    }
  }
  if (record.sumStart == SIZE_MAX) record.sumStart = record.bytes.size();
  return ParseResult::Ok;
}

// The four bytes at index i as an unsigned value, most significant first.
std::string ValueText(const std::vector<uint8_t>& bytes, size_t i) {
  unsigned value = (unsigned{bytes[i]} << 24) | (unsigned{bytes[i + 1]} << 16) | (unsigned{bytes[i + 2]} << 8) | bytes[i + 3];
  return Hex(value, 8) + "H";
}

std::string Number(uint8_t b) { return std::to_string(b); }

// Day, month and year of the header, in decimal with at least two digits.
std::string TwoDigits(uint8_t b) { return (b < 10 ? "0" : "") + std::to_string(b); }

// The record in words, with its relocation.
std::string Describe(const Record& r) {
  const std::vector<uint8_t>& b = r.bytes;
  uint8_t tag = r.tag;
  if (tag <= 1) {
    return std::string("module header (") + (tag == 0 ? "MODULE" : "NAME") + "), value " + Number(b[2]) + ", date " +
           TwoDigits(b[3]) + "." + TwoDigits(b[4]) + "." + TwoDigits(b[5]);
  }
  if (tag <= 4) {
    static constexpr const char* Types[3] = {"RSEG", "STACK", "COMMON"};
    return std::string("segment definition, ") + Types[tag - 2] + ", alignment " + Number(b[0]) + ", segment " + Number(b[1]);
  }
  switch (tag) {
    case 5: return "external declaration, external " + Number(b[0]);
    case 6: return "public symbol, absolute, value " + ValueText(b, 2);
    case 7: return "public symbol, relocatable segment " + Number(b[0]) + ", value " + ValueText(b, 1);
    case 8: return "local symbol, absolute, value " + ValueText(b, 2);
    case 9: return "local symbol, relocatable segment " + Number(b[0]) + ", value " + ValueText(b, 1);
  }
  if (tag >= 10 && tag <= 15) {
    return "byte range selector " + std::to_string(tag - 10) + " (" + SelectorRanges[tag - 10].byteRange + ")";
  }
  if (tag >= 16 && tag <= 21) {
    return "word range selector " + std::to_string(tag - 16) + " (" + SelectorRanges[tag - 16].wordRange + ")";
  }
  auto relocated = [&](const char* what, int base, bool signedTags) {
    int offset = tag - base;
    std::string text = std::string(what) + ", " + RelocationWords[offset % 4] + " " + Number(b[0]);
    if (signedTags && offset >= 4) text += ", negative";
    return text;
  };
  if (tag >= 22 && tag <= 29) return relocated("relocated byte", 22, true);
  if (tag == 30 || tag == 31) {
    return "byte part " + Number(b[1]) + ", " + (tag == 30 ? "relocatable segment " : "external ") + Number(b[0]);
  }
  if (tag >= 32 && tag <= 39) return relocated("relocated word", 32, true);
  if (tag >= 50 && tag <= 53) return relocated("relocated long", 50, false);
  switch (tag) {
    case 54: return "absolute byte";
    case 55: return "absolute word";
    case 56: return "absolute long";
    case 57: return "byte string, " + Number(b[0]) + " bytes";
    case 58: return "location, absolute, address " + ValueText(b, 2);
    case 59: return "location, relocatable segment " + Number(b[0]) + ", offset " + ValueText(b, 1);
    case 60: return "module contains errors";
    case 61: return "module end, absolute start address " + ValueText(b, 2);
    case 62: return "module end, start address in relocatable segment " + Number(b[0]) + ", offset " + ValueText(b, 1);
    case 63: return "module end, no start address";
    default: return "end of file";
  }
}

// Prints the records decoded so far, then the message on the error stream.
int Fail(std::string& out, const std::string& message) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "mcs48dump: %s\n", message.c_str());
  return 1;
}

// Prints every record and checks each module's check sum and the closing FF
// byte; returns the exit status.
int Dump(const std::vector<uint8_t>& data, bool raw) {
  std::string out;
  bool sumErrors = false;
  uint16_t crc = 0;
  bool moduleOpen = false;  // bytes of a module seen since the last end record
  size_t offset = 0;
  for (;;) {
    if (offset == data.size()) return Fail(out, "missing end-of-file byte FF at offset " + std::to_string(offset));
    uint8_t tag = data[offset];
    const RecordLayout* layout = FindLayout(tag);
    if (layout == nullptr) {
      return Fail(out, "unknown tag " + std::to_string(tag) + " at offset " + std::to_string(offset));
    }
    Record record;
    switch (ParseRecord(data, offset, *layout, record)) {
      case ParseResult::Ok: break;
      case ParseResult::Truncated: return Fail(out, "truncated record at offset " + std::to_string(offset));
      case ParseResult::BadPart:
        return Fail(out, "invalid part " + std::to_string(record.bytes.back()) + " in record at offset " +
                             std::to_string(offset));
    }
    out += record.text;
    if (!raw) out += "  ; " + Describe(record);
    out += '\n';
    if (tag == EndOfFileTag) {
      if (moduleOpen) return Fail(out, "module without end record before the end-of-file byte at offset " + std::to_string(offset));
      size_t after = data.size() - offset - 1;
      if (after != 0) {
        return Fail(out, std::to_string(after) + " bytes after the end-of-file byte at offset " + std::to_string(offset));
      }
      break;
    }
    moduleOpen = true;
    UpdateCrc16(crc, tag);
    for (size_t i = 0; i < record.sumStart; i++) UpdateCrc16(crc, record.bytes[i]);
    if (record.sumStart < record.bytes.size()) {
      uint16_t stored = static_cast<uint16_t>((record.bytes[record.sumStart] << 8) | record.bytes[record.sumStart + 1]);
      if (stored != crc) {
        out += "check sum error: file " + Hex(stored, 4) + ", computed " + Hex(crc, 4) + "\n";
        sumErrors = true;
      }
      crc = 0;
      moduleOpen = false;
    }
    offset += 1 + record.bytes.size();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return sumErrors ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool raw = false;
  bool usageError = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; i++) {
    std::string_view arg = argv[i];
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
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "mcs48dump: cannot open %s\n", path);
    return 1;
  }
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    std::fprintf(stderr, "mcs48dump: cannot read %s\n", path);
    return 1;
  }
  return Dump(data, raw);
}

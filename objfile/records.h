// The records of an MCS-48 relocatable object file: their byte layouts, the
// typed form a record is decoded into, and the scanner that decodes one
// record. Everything here is about bytes; nothing about placement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace objfile {

inline constexpr uint8_t EndOfFileTag = 255;

// The check sum of a module: CRC-16 with generator 0x8005, the register
// shifting toward bit 15, data bits taken least significant first.
inline void UpdateCrc16(uint16_t& crc, uint8_t b) {
  for (int bit = 0; bit < 8; bit++) {
    bool feedback = (((b >> bit) & 1) != 0) != ((crc & 0x8000) != 0);
    crc = static_cast<uint16_t>(crc << 1);
    if (feedback) crc ^= 0x8005;
  }
}

// Field letters of a record layout:
//   b  one byte          n  name: length byte and characters
//   a  attribute list: count byte and that many bytes
//   c  counted bytes: count byte and that many bytes
//   p  part p (0..3), then p + 1 value bytes
//   s  the two check-sum bytes (not covered by the sum)
struct RecordLayout {
  uint8_t firstTag, lastTag;
  std::string_view fields;
};

// The bytes after the tag, for every tag of the object file, by rising tag.
//  from   to  fields       record
inline constexpr RecordLayout Layouts[] = {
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
    { 40,  45, "bbbb"},     // branch: number, opcode, 2-byte addend or target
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

// The layout of tag; null for a tag no record has.
const RecordLayout* FindLayout(uint8_t tag);

enum class SegmentType : uint8_t { Rseg, Stack, Common };
inline constexpr uint8_t MaxAlignment = 31;
enum class Width : uint8_t { Byte = 1, Word = 2, Long = 4 };
// What a relocated field is added to.
enum class Base : uint8_t { Relocatable, External, SegmentBegin, SegmentEnd };

// How a relocated field record is read: its width, its base, and whether
// the stored value is the low part of a negative addend.
struct FieldKind {
  uint8_t tag;
  Width width;
  Base base;
  bool negative;
};

//  tag  width        base                 negative
inline constexpr FieldKind FieldKinds[] = {
    {22, Width::Byte, Base::Relocatable,  false},
    {23, Width::Byte, Base::External,     false},
    {24, Width::Byte, Base::SegmentBegin, false},
    {25, Width::Byte, Base::SegmentEnd,   false},
    {26, Width::Byte, Base::Relocatable,  true},
    {27, Width::Byte, Base::External,     true},
    {28, Width::Byte, Base::SegmentBegin, true},
    {29, Width::Byte, Base::SegmentEnd,   true},
    {32, Width::Word, Base::Relocatable,  false},
    {33, Width::Word, Base::External,     false},
    {34, Width::Word, Base::SegmentBegin, false},
    {35, Width::Word, Base::SegmentEnd,   false},
    {36, Width::Word, Base::Relocatable,  true},
    {37, Width::Word, Base::External,     true},
    {38, Width::Word, Base::SegmentBegin, true},
    {39, Width::Word, Base::SegmentEnd,   true},
    {50, Width::Long, Base::Relocatable,  false},
    {51, Width::Long, Base::External,     false},
    {52, Width::Long, Base::SegmentBegin, false},
    {53, Width::Long, Base::SegmentEnd,   false},
};

// The field kind of a relocated byte, word or long tag; null for others.
const FieldKind* FindFieldKind(uint8_t tag);

// What a branch the linker fills in reaches: the 2K bank of JMP and CALL,
// or the 256-byte page of the conditional jumps and DJNZ.
enum class Reach : uint8_t { Bank, Page };
// What a branch record's target is added to; an absolute target stands in
// the record instead of an addend.
enum class BranchTarget : uint8_t { Relocatable, External, Absolute };

struct BranchKind {
  uint8_t tag;
  Reach reach;
  BranchTarget target;
};

//  tag  reach        target
inline constexpr BranchKind BranchKinds[] = {
    {40, Reach::Bank, BranchTarget::Relocatable},
    {41, Reach::Bank, BranchTarget::External},
    {42, Reach::Bank, BranchTarget::Absolute},
    {43, Reach::Page, BranchTarget::Relocatable},
    {44, Reach::Page, BranchTarget::External},
    {45, Reach::Page, BranchTarget::Absolute},
};

// The branch kind of a tag; null for others.
const BranchKind* FindBranchKind(uint8_t tag);

// A signed range a relocated field must lie in, both ends included.
struct Range {
  int64_t min, max;
  bool operator==(const Range&) const = default;
};

struct SelectorRange {
  Range byte, word;
};

// The ranges that range selectors 0..6 name; tags 10 + s and 16 + s select
// s for bytes and words. Selector 6 (the same as 0) holds before any record.
//   byte range     word range           selector
inline constexpr SelectorRange SelectorRanges[] = {
    {{-256, 255},   {-65536, 65535}},    // 0
    {{-128, 255},   {-32768, 65535}},    // 1
    {{-128, 127},   {-32768, 32767}},    // 2
    {{0, 255},      {0, 65535}},         // 3
    {{0, 127},      {0, 32767}},         // 4
    {{128, 255},    {32768, 65535}},     // 5
    {{-256, 255},   {-65536, 65535}},    // 6
};
inline constexpr uint8_t DefaultSelector = 6;
static_assert(std::size(SelectorRanges) == 7);

// Where a symbol, a location or a start address lies: an address of the
// absolute segment, or an offset in relocatable segment `segment`.
struct Place {
  bool relocatable = false;
  uint8_t segment = 0;
  uint32_t value = 0;
};

// Tags 0 and 1.
struct ModuleHeader {
  bool program;  // opened by NAME or by default (tag 1), not by MODULE
  uint8_t value, day, month, year;
  std::string name;
};
// Tags 2, 3, 4.
struct SegmentDefinition {
  SegmentType type;
  uint8_t alignment, number;
  std::string name;
};
// Tag 5.
struct ExternalDeclaration {
  uint8_t number;
  std::string name;
  std::vector<uint8_t> attributes;
};
// Tags 6, 7.
struct PublicSymbol {
  Place place;
  std::string name;
  std::vector<uint8_t> attributes;
};
// Tags 8, 9.
struct LocalSymbol {
  Place place;
  std::string name;
};
// Tags 10..21.
struct RangeSelector {
  Width width;  // Byte or Word
  uint8_t selector;
};
// Tags 22..29, 32..39, 50..53: the stored value is the field's code bytes.
struct RelocatedField {
  FieldKind kind;
  uint8_t number;   // segment or external number
  uint32_t stored;  // the byte, word or long as written
};
// Tags 30, 31: one code byte, byte `part` of the value; `value` holds the
// value's bytes part down to 0.
struct BytePart {
  bool external;
  uint8_t number, part;
  uint32_t value;
};
// Tags 40..45: a branch's two code bytes, filled in by the linker. The
// opcode of a bank branch has bits 7-5 clear.
struct Branch {
  BranchKind kind;
  uint8_t number;   // segment or external number; 0 for an absolute target
  uint8_t opcode;
  uint16_t value;   // the addend (signed) or the absolute target
  int32_t Addend() const { return kind.target == BranchTarget::Absolute ? value : static_cast<int16_t>(value); }
};
// Tags 54..57: code bytes as they stand.
struct Data {
  std::vector<uint8_t> bytes;
};
// Tags 58, 59.
struct Location {
  Place place;
};
// Tag 60.
struct ErrorMarker {};
// Tags 61, 62, 63.
struct ModuleEnd {
  std::optional<Place> start;
  uint16_t checkSum;
};
// Tag 255.
struct EndOfFile {};

using Body = std::variant<ModuleHeader, SegmentDefinition, ExternalDeclaration, PublicSymbol, LocalSymbol,
                          RangeSelector, RelocatedField, BytePart, Branch, Data, Location, ErrorMarker, ModuleEnd,
                          EndOfFile>;

struct Record {
  size_t offset = 0;           // of the tag in the file
  uint8_t tag = 0;
  std::vector<uint8_t> bytes;  // every byte after the tag
  size_t summed = 0;           // how many of bytes the check sum covers
  Body body;
};

// A name's bytes are printable ASCII other than the space, as the
// assembler's names are: a control character would pass into messages, the
// map and the symbol file, and a space would split a symbol file's line.
// Nor is a name empty: it would be no field of a symbol file's line.
enum class ScanError { None, UnknownTag, Truncated, BadPart, BadName, EmptyName };

struct Scan {
  ScanError error = ScanError::None;
  uint8_t badPart = 0;  // the part number of a BadPart record
  uint8_t badByte = 0;    // the byte of a BadName record that no name holds,
  size_t badOffset = 0;   // at this offset of the data (an EmptyName's length byte)
  Record record;        // complete when error is None
};

// Decodes the record whose tag is at data[offset]; never reads past the end.
Scan ScanRecord(std::span<const uint8_t> data, size_t offset);

}  // namespace objfile

/*
 * Turns the bytes of one record into its typed form. ScanRecord looks up the tag's layout, copies
 * the bytes its field letters call for with a bounds check at each step, and then has Decode read
 * the copy through FieldReader, which checks nothing itself. The Layouts table and the read order
 * in Decode therefore have to agree; a change to one needs the matching change in the other.
 */
#include "objfile/records.h"

namespace objfile {

namespace {

// FindLayout takes the first row holding a tag: the rows may not overlap.
constexpr bool LayoutsRiseWithoutOverlap() {
  // Comparing neighbours is enough because each row is also checked to rise. Gaps are allowed: 46
  // to 49 belong to no row and are unknown tags.
  for (size_t i = 0; i < std::size(Layouts); i++) {
    if (Layouts[i].firstTag > Layouts[i].lastTag) return false;
    if (i > 0 && Layouts[i].firstTag <= Layouts[i - 1].lastTag) return false;
  }
  return true;
}
static_assert(LayoutsRiseWithoutOverlap());

// Reads the bytes of a record in the order the fields of its layout name.
class FieldReader {
 public:
  FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t Byte() { return bytes_[at_++]; }
  // The most significant byte comes first: 01 02 gives 0102H. At most four bytes fit.
  uint32_t Value(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; i++) value = (value << 8) | Byte();
    return value;
  }
  std::string Name() {
    size_t length = Byte();
    std::string name(bytes_.begin() + at_, bytes_.begin() + at_ + length);
    at_ += length;
    return name;
  }
  std::vector<uint8_t> Counted() {
    size_t count = Byte();
    std::vector<uint8_t> list(bytes_.begin() + at_, bytes_.begin() + at_ + count);
    at_ += count;
    return list;
  }
  // 00 00 then a value for the absolute forms, a segment and a value else.
  Place ReadPlace(bool relocatable) {
    Place place{relocatable, 0, 0};
    if (relocatable) place.segment = Byte();
    else at_ += 2;
    place.value = Value(4);
    return place;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// The typed form of a record whose bytes the layout has already checked.
Body Decode(uint8_t tag, std::span<const uint8_t> bytes) {
  FieldReader in(bytes);
  if (tag <= 1) {
    in.Value(2);  // the fixed bytes 3, 2
    // Braced initializers run left to right, so the four Byte calls match the order of the bytes
    // in the record.
    ModuleHeader header{tag == 1, in.Byte(), in.Byte(), in.Byte(), in.Byte(), {}};
    header.name = in.Name();
    return header;
  }
  if (tag <= 4) {
    // Tags 2, 3 and 4 become 0, 1 and 2, the order of SegmentType's enumerators.
    SegmentDefinition segment{static_cast<SegmentType>(tag - 2), in.Byte(), in.Byte(), {}};
    segment.name = in.Name();
    return segment;
  }
  if (tag == 5) {
    ExternalDeclaration external{in.Byte(), in.Name(), {}};
    external.attributes = in.Counted();
    return external;
  }
  if (tag == 6 || tag == 7) {
    PublicSymbol symbol{in.ReadPlace(tag == 7), in.Name(), {}};
    symbol.attributes = in.Counted();
    return symbol;
  }
  // The zero byte that ends the layout is left unread.
  if (tag == 8 || tag == 9) return LocalSymbol{in.ReadPlace(tag == 9), in.Name()};
  if (tag >= 10 && tag <= 15) return RangeSelector{Width::Byte, static_cast<uint8_t>(tag - 10)};
  if (tag >= 16 && tag <= 21) return RangeSelector{Width::Word, static_cast<uint8_t>(tag - 16)};
  if (const FieldKind* kind = FindFieldKind(tag)) {
    uint8_t number = in.Byte();
    // Width's enumerators are byte counts, so a Word reads two bytes.
    return RelocatedField{*kind, number, in.Value(static_cast<int>(kind->width))};
  }
  if (const BranchKind* kind = FindBranchKind(tag)) {
    uint8_t number = in.Byte();
    uint8_t opcode = in.Byte();
    return Branch{*kind, number, opcode, static_cast<uint16_t>(in.Value(2))};
  }
  switch (tag) {
    case 30:
    case 31: {
      uint8_t number = in.Byte();
      uint8_t part = in.Byte();
      // Part p carries p + 1 bytes: part 2 with 01 02 03 gives 010203H.
      return BytePart{tag == 31, number, part, in.Value(part + 1)};
    }
    case 57: return Data{in.Counted()};
    case 54:
    case 55:
    case 56: return Data{{bytes.begin(), bytes.end()}};
    case 58:
    case 59: return Location{in.ReadPlace(tag == 59)};
    case 60: return ErrorMarker{};
    case 61:
    case 62: {
      Place start = in.ReadPlace(tag == 62);
      return ModuleEnd{start, static_cast<uint16_t>(in.Value(2))};
    }
    case 63: return ModuleEnd{std::nullopt, static_cast<uint16_t>(in.Value(2))};
    // Of the tags with a layout only 255 gets here; a new row without a branch above would be
    // taken for the end of the file.
    default: return EndOfFile{};
  }
}

// Marks scan as BadName at the first byte of the record's last count bytes
// (a name) that no name holds, or as EmptyName at the length byte before
// them when there are none.
bool FindBadNameByte(Scan& scan, size_t count) {
  const Record& record = scan.record;
  if (count == 0) {
    scan.error = ScanError::EmptyName;
    // The length byte is the last one copied, and the tag stands before the copied bytes: with the
    // tag at 10 and three bytes copied, the length byte is at 13.
    scan.badOffset = record.offset + record.bytes.size();
    return true;
  }
  for (size_t i = record.bytes.size() - count; i < record.bytes.size(); i++) {
    if (record.bytes[i] > ' ' && record.bytes[i] < 0x7F) continue;
    scan.error = ScanError::BadName;
    scan.badByte = record.bytes[i];
    scan.badOffset = record.offset + 1 + i;
    return true;
  }
  return false;
}

}  // namespace

const RecordLayout* FindLayout(uint8_t tag) {
  for (const RecordLayout& layout : Layouts) {
    if (tag >= layout.firstTag && tag <= layout.lastTag) return &layout;
  }
  return nullptr;
}

const FieldKind* FindFieldKind(uint8_t tag) {
  for (const FieldKind& kind : FieldKinds) {
    if (kind.tag == tag) return &kind;
  }
  return nullptr;
}

const BranchKind* FindBranchKind(uint8_t tag) {
  for (const BranchKind& kind : BranchKinds) {
    if (kind.tag == tag) return &kind;
  }
  return nullptr;
}

// The offset must lie below data.size(), since the tag is read unchecked. On an error the body is
// left undecoded, so callers test error first.
Scan ScanRecord(std::span<const uint8_t> data, size_t offset) {
  Scan scan;
  Record& record = scan.record;
  record.offset = offset;
  record.tag = data[offset];
  const RecordLayout* layout = FindLayout(record.tag);
  if (layout == nullptr) {
    scan.error = ScanError::UnknownTag;
    return scan;
  }
  size_t pos = offset + 1;
  size_t summed = SIZE_MAX;
  auto take = [&](size_t count) {
    // Subtracting keeps the test free of overflow, as pos never passes data.size().
    if (data.size() - pos < count) return false;
    record.bytes.insert(record.bytes.end(), data.begin() + pos, data.begin() + pos + count);
    pos += count;
    return true;
  };
  for (char field : layout->fields) {
    bool complete = true;
    switch (field) {
      case 'b': complete = take(1); break;
      case 'n': {
        complete = take(1);
        size_t length = complete ? record.bytes.back() : 0;
        complete = complete && take(length);
        // The check runs at once, while the name is still the tail of the copied bytes, which is
        // where FindBadNameByte looks.
        if (complete && FindBadNameByte(scan, length)) return scan;
        break;
      }
      case 'a':
      case 'c': complete = take(1) && take(record.bytes.back()); break;
      case 'p':
        if (!take(1)) {
          complete = false;
          break;
        }
        // Tested before the value is taken, so a bad part is reported as such even when the data
        // ends there.
        if (record.bytes.back() > 3) {
          scan.error = ScanError::BadPart;
          scan.badPart = record.bytes.back();
          return scan;
        }
        complete = take(record.bytes.back() + 1u);
        break;
      case 's':
        // The sum covers what comes before this point: 6 of the 8 bytes for tag 61.
        summed = record.bytes.size();
        complete = take(2);
        break;
    }
    if (!complete) {
      scan.error = ScanError::Truncated;
      return scan;
    }
  }
  record.summed = summed == SIZE_MAX ? record.bytes.size() : summed;
  record.body = Decode(record.tag, record.bytes);
  return scan;
}

}  // namespace objfile

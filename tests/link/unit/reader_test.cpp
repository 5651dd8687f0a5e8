// The object file reader: every record kind decoded from its bytes, and
// every kind of damage reported with its offset.
#include "objfile/reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace objfile;
using Bytes = std::vector<uint8_t>;

// The nine bytes put the first record of a body at offset 9, a number the expected offsets below
// depend on.
const Bytes Header = {1, 3, 2, 7, 19, 4, 87, 1, 'M'};  // NAME M(7), 19.04.87

// A file of one module: the header, body, an end record of endTag with
// endFields and the right check sum, then FF.
Bytes File(const Bytes& body, uint8_t endTag = 63, const Bytes& endFields = {}, const Bytes& header = Header) {
  // With the default arguments the end record is tag 63, which has no fields and gives no start
  // address. Tags 61 and 62 carry an absolute or a relocatable one in endFields.
  Bytes bytes = header;
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes.push_back(endTag);
  bytes.insert(bytes.end(), endFields.begin(), endFields.end());
  uint16_t crc = 0;
  // The sum covers everything from the header's tag to the last field of the end record, so it has
  // to be taken before its own two bytes are added. They follow with the high byte first.
  for (uint8_t b : bytes) UpdateCrc16(crc, b);
  bytes.push_back(static_cast<uint8_t>(crc >> 8));
  bytes.push_back(static_cast<uint8_t>(crc));
  bytes.push_back(0xFF);
  return bytes;
}

// A segment 2 and an external 1 for the records that refer to them.
const Bytes Declarations = {2, 8, 2, 1, 'S', 5, 1, 1, 'X', 0};

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Gives "seg 2 3" for offset 3 in segment 2 and "abs ABC" for an absolute address; the values are
// hexadecimal without leading zeros.
std::string PlaceText(const Place& place) {
  return place.relocatable ? "seg " + std::to_string(place.segment) + " " + Hex(place.value) : "abs " + Hex(place.value);
}

std::string ListText(const Bytes& bytes) {
  std::string text = "(";
  // The text already holds the opening parenthesis, so a length above 1 means that a number came
  // before and a comma is due. An empty list gives "()".
  for (uint8_t b : bytes) text += (text.size() > 1 ? "," : "") + std::to_string(b);
  return text + ")";
}

// The typed record in a few words, for comparing with the table.
std::string Summary(const Body& body) {
  // These names are indexed by the enumerators' values, so their order has to follow the
  // enumerations. The same holds for Bases and for Targets further down.
  static constexpr const char* Types[] = {"RSEG", "STACK", "COMMON"};
  static constexpr const char* Bases[] = {"rel", "ext", "begin", "end"};
  // std::get_if gives a null pointer unless the variant holds that very type, so at most one of
  // these branches applies to a record.
  if (auto* s = std::get_if<SegmentDefinition>(&body)) {
    return std::string(Types[static_cast<int>(s->type)]) + " align " + std::to_string(s->alignment) + " number " +
           std::to_string(s->number) + " " + s->name;
  }
  if (auto* e = std::get_if<ExternalDeclaration>(&body)) {
    return "external " + std::to_string(e->number) + " " + e->name + " " + ListText(e->attributes);
  }
  if (auto* p = std::get_if<PublicSymbol>(&body)) return "public " + PlaceText(p->place) + " " + p->name + " " + ListText(p->attributes);
  if (auto* l = std::get_if<LocalSymbol>(&body)) return "local " + PlaceText(l->place) + " " + l->name;
  if (auto* r = std::get_if<RangeSelector>(&body)) {
    return std::string(r->width == Width::Byte ? "byte" : "word") + " range " + std::to_string(r->selector);
  }
  if (auto* f = std::get_if<RelocatedField>(&body)) {
    // The width is printed as its number of bytes, 1, 2 or 4, which is the first figure after
    // "field" in the table.
    return "field " + std::to_string(static_cast<int>(f->kind.width)) + " " + Bases[static_cast<int>(f->kind.base)] +
           (f->kind.negative ? " negative " : " ") + std::to_string(f->number) + " " + Hex(f->stored);
  }
  if (auto* p = std::get_if<BytePart>(&body)) {
    return std::string("part ") + (p->external ? "ext " : "rel ") + std::to_string(p->number) + " byte " +
           std::to_string(p->part) + " of " + Hex(p->value);
  }
  if (auto* b = std::get_if<Branch>(&body)) {
    static constexpr const char* Targets[] = {"rel", "ext", "abs"};
    // Addend() is printed as a signed decimal number: FFH FEH gives -2 for a relocatable or
    // external target, while FFH FFH gives 65535 for an absolute one.
    return std::string(b->kind.reach == Reach::Bank ? "bank " : "page ") + Targets[static_cast<int>(b->kind.target)] +
           " " + std::to_string(b->number) + " opcode " + Hex(b->opcode) + " " + std::to_string(b->Addend());
  }
  if (auto* d = std::get_if<Data>(&body)) return "data " + ListText(d->bytes);
  if (auto* l = std::get_if<Location>(&body)) return "location " + PlaceText(l->place);
  if (std::holds_alternative<ErrorMarker>(body)) return "errors";
  // A type without a branch above ends here. No row of the table expects this text, so a record
  // decoded to such a type fails its comparison.
  return "other";
}

TEST(ReaderTest, ReadsTheHeaderAndTheEnd) {
  // End tag 61 carries an absolute start address in six bytes, of which the last two hold 1234H
  // here.
  ObjectFile file = ReadObjectFile(File({}, 61, {0, 0, 0, 0, 0x12, 0x34}));
  ASSERT_FALSE(file.damage);
  ASSERT_EQ(file.modules.size(), 1u);
  const ModuleHeader& header = file.modules[0].Header();
  EXPECT_TRUE(header.program);
  EXPECT_EQ(header.value, 7);
  EXPECT_EQ(header.day, 19);
  EXPECT_EQ(header.month, 4);
  EXPECT_EQ(header.year, 87);
  EXPECT_EQ(header.name, "M");
  const ModuleEnd& end = file.modules[0].End();
  ASSERT_TRUE(end.start);
  EXPECT_FALSE(end.start->relocatable);
  EXPECT_EQ(end.start->value, 0x1234u);
  EXPECT_FALSE(file.modules[0].HasErrorMarker());

  // The header with tag 0 makes a library module, record 60 is the error marker, and end tag 63
  // leaves the start address unset. Together they turn round the flags checked on the first file.
  ObjectFile library = ReadObjectFile(File({60}, 63, {}, {0, 3, 2, 0, 1, 1, 0, 3, 'L', 'I', 'B'}));
  ASSERT_FALSE(library.damage);
  EXPECT_FALSE(library.modules[0].Header().program);
  EXPECT_EQ(library.modules[0].Header().name, "LIB");
  EXPECT_TRUE(library.modules[0].HasErrorMarker());
  EXPECT_FALSE(library.modules[0].End().start);
}

TEST(ReaderTest, DecodesEveryRecordKind) {
  // Fields come in runs of tags: 22 to 29 for bytes, 32 to 39 for words, 50 to 53 for four bytes.
  // Within a run the base goes rel, ext, begin, end, and the second four of the shorter widths are
  // the negative forms. Tags 40 to 42 are bank branches and 43 to 45 page branches, with rel, ext
  // and abs targets. A relocatable place takes five bytes, the segment number and a four-byte
  // offset; an absolute one takes six. Values stand with the high byte first.
  const std::pair<Bytes, const char*> cases[] = {
      // bytes after the declarations                  what the reader makes of them
      {{2, 0, 7, 3, 'C', 'O', 'D'},                     "RSEG align 0 number 7 COD"},
      {{3, 11, 0, 3, 'S', 'T', 'K'},                    "STACK align 11 number 0 STK"},
      {{4, 31, 9, 1, 'C'},                              "COMMON align 31 number 9 C"},
      {{5, 4, 3, 'S', 'U', 'B', 2, 1, 2},               "external 4 SUB (1,2)"},
      {{6, 0, 0, 0, 0, 0x0A, 0xBC, 1, 'P', 0},          "public abs ABC P ()"},
      {{7, 2, 0, 0, 0, 3, 1, 'R', 1, 9},                "public seg 2 3 R (9)"},
      {{8, 0, 0, 0, 0, 0, 5, 1, 'L', 0},                "local abs 5 L"},
      {{9, 2, 0, 0, 0, 4, 1, 'Q', 0},                   "local seg 2 4 Q"},
      {{10},                                            "byte range 0"},
      {{11},                                            "byte range 1"},
      {{15},                                            "byte range 5"},
      {{16},                                            "word range 0"},
      {{17},                                            "word range 1"},
      {{22, 2, 0x80},                                   "field 1 rel 2 80"},
      {{23, 1, 0x05},                                   "field 1 ext 1 5"},
      {{24, 2, 0},                                      "field 1 begin 2 0"},
      {{25, 2, 1},                                      "field 1 end 2 1"},
      {{26, 2, 0xFE},                                   "field 1 rel negative 2 FE"},
      {{27, 1, 0xFF},                                   "field 1 ext negative 1 FF"},
      {{28, 2, 0xF0},                                   "field 1 begin negative 2 F0"},
      {{29, 2, 0xFF},                                   "field 1 end negative 2 FF"},
      {{30, 2, 0, 0x34},                                "part rel 2 byte 0 of 34"},
      {{30, 2, 1, 0x12, 0x34},                          "part rel 2 byte 1 of 1234"},
      {{31, 1, 2, 1, 2, 3},                             "part ext 1 byte 2 of 10203"},
      {{31, 1, 3, 1, 2, 3, 4},                          "part ext 1 byte 3 of 1020304"},
      {{32, 2, 0x12, 0x34},                             "field 2 rel 2 1234"},
      {{33, 1, 0, 1},                                   "field 2 ext 1 1"},
      {{34, 2, 0, 0},                                   "field 2 begin 2 0"},
      {{35, 2, 0x12, 0x34},                             "field 2 end 2 1234"},
      {{36, 2, 0xFF, 0xFE},                             "field 2 rel negative 2 FFFE"},
      {{37, 1, 0xFF, 0xFE},                             "field 2 ext negative 1 FFFE"},
      {{38, 2, 0x80, 0},                                "field 2 begin negative 2 8000"},
      {{39, 2, 0xFF, 0xFF},                             "field 2 end negative 2 FFFF"},
      {{40, 2, 0x14, 0x00, 0x05},                       "bank rel 2 opcode 14 5"},
      {{41, 1, 0x04, 0xFF, 0xFE},                       "bank ext 1 opcode 4 -2"},
      {{42, 0, 0x14, 0x0F, 0xFF},                       "bank abs 0 opcode 14 4095"},
      {{43, 2, 0x96, 0x80, 0x00},                       "page rel 2 opcode 96 -32768"},
      {{44, 1, 0xE8, 0x7F, 0xFF},                       "page ext 1 opcode E8 32767"},
      {{45, 0, 0xC6, 0xFF, 0xFF},                       "page abs 0 opcode C6 65535"},
      {{50, 2, 0x12, 0x34, 0x56, 0x78},                 "field 4 rel 2 12345678"},
      {{51, 1, 0xFF, 0xFF, 0xFF, 0xFE},                 "field 4 ext 1 FFFFFFFE"},
      {{52, 2, 0, 0, 0, 1},                             "field 4 begin 2 1"},
      {{53, 2, 0, 0, 0, 0},                             "field 4 end 2 0"},
      {{54, 0x99},                                      "data (153)"},
      {{55, 0x12, 0x34},                                "data (18,52)"},
      {{56, 1, 2, 3, 4},                                "data (1,2,3,4)"},
      {{57, 2, 'A', 'B'},                               "data (65,66)"},
      {{58, 0, 0, 0, 0, 1, 0},                          "location abs 100"},
      {{59, 2, 0, 0, 0, 8},                             "location seg 2 8"},
      {{60},                                            "errors"},
  };
  for (const auto& [record, summary] : cases) {
    // The declarations have to come first: a record that names segment 2 before its definition
    // counts as damage.
    Bytes body = Declarations;
    body.insert(body.end(), record.begin(), record.end());
    ObjectFile file = ReadObjectFile(File(body));
    // The message after << is evaluated only when the assertion fails, so damage is not
    // dereferenced for a good file.
    ASSERT_FALSE(file.damage) << summary << ": " << file.damage->problem;
    // The five are the header, the segment, the external, the record under test and the end, which
    // puts the tested one at index 3.
    ASSERT_EQ(file.modules[0].records.size(), 5u) << summary;
    const Record& decoded = file.modules[0].records[3];
    EXPECT_EQ(decoded.offset, Header.size() + Declarations.size()) << summary;
    // The stored bytes leave out the tag, hence the 1 added. This also catches a decoder that
    // takes too few or too many bytes for a record.
    EXPECT_EQ(decoded.bytes.size() + 1, record.size()) << summary;
    EXPECT_EQ(Summary(decoded.body), summary);
  }
}

TEST(ReaderTest, ReadsTheStartAddressInASegment) {
  // End tag 62 holds a segment number and a four-byte offset. The declarations are needed because
  // the start address refers to segment 2.
  ObjectFile file = ReadObjectFile(File(Declarations, 62, {2, 0, 0, 0, 1}));
  ASSERT_FALSE(file.damage) << file.damage->problem;
  const ModuleEnd& end = file.modules[0].End();
  ASSERT_TRUE(end.start);
  EXPECT_EQ(PlaceText(*end.start), "seg 2 1");
}

// The offset and the whole text of the problem are compared; what just names the case in a
// failure.
struct DamageCase {
  const char* what;
  Bytes bytes;
  size_t offset;
  const char* problem;
};

// A whole good file: header (9 bytes), 54 01 at 9, 63 at 11, sum at 12, FF at 14.
Bytes Good() { return File({54, 1}); }

// The bytes come in by value, here and in the two helpers below, so one good file can serve for
// many damaged ones.
Bytes Changed(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

Bytes Cut(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

Bytes Appended(Bytes bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

TEST(ReaderTest, ReportsEveryKindOfDamageWithItsOffset) {
  Bytes good = Good();
  // The sum stands at offsets 12 and 13 with the high byte first. The damaged case flips the
  // lowest bit of byte 13, so the file's value in the message is sum ^ 1, and the offset reported
  // is that of the sum's first byte, 12.
  uint16_t sum = static_cast<uint16_t>(good[12] << 8 | good[13]);
  char sumProblem[80];
  std::snprintf(sumProblem, sizeof sumProblem, "check sum of module M is %04XH, the file holds %04XH", sum,
                sum ^ 1);
  // Cases built with File() have a right check sum, so nothing but the tested fault can be
  // reported. Most others are cut or changed in front of the sum, and the reader has to stop at
  // the fault before it compares the sum. The offset is usually the start of the record at fault:
  // a second definition is reported at 14, after the five bytes of the first. For a bad name it is
  // the byte itself: in {5, 1, 3, 'X', 0x1B} the tag is at 9, the length at 11, X at 12 and 1BH at
  // 13.
  const DamageCase cases[] = {
      {"unknown tag", Changed(good, 9, 77), 9, "unknown record tag 77"},
      {"truncated record", Cut(good, 10), 9, "truncated record (tag 54)"},
      {"truncated header", Cut(good, 5), 0, "truncated record (tag 1)"},
      {"bad part", Appended(Cut(good, 9), {31, 0, 4, 1, 2, 3, 4, 5}), 9, "invalid part 4 (tag 31)"},
      {"wrong check sum", Changed(good, 13, good[13] ^ 1), 12, sumProblem},
      {"missing FF", Cut(good, 14), 14, "missing end-of-file byte FF"},
      {"empty file", {}, 0, "missing end-of-file byte FF"},
      {"bytes after FF", Appended(good, {0, 0}), 15, "bytes after the end-of-file byte"},
      {"no header", {54, 1, 0xFF}, 0, "module header expected (tag 54)"},
      {"record after the end", Appended(Cut(good, 14), {54, 1, 0xFF}), 14, "record after the module end (tag 54)"},
      {"file ends in a module", Cut(good, 11), 11, "file ends inside module M"},
      {"FF in a module", Appended(Cut(good, 11), {0xFF}), 11, "end-of-file byte inside module M"},
      {"header in a module", Appended(Cut(good, 11), Header), 11, "module header inside module M (tag 1)"},
      {"undefined segment", File({59, 3, 0, 0, 0, 0}), 9, "segment 3 is not defined in module M (tag 59)"},
      {"undeclared external", File({23, 5, 0}), 9, "external 5 is not declared in module M (tag 23)"},
      {"truncated branch", Appended(Cut(good, 9), {44, 1, 0x96, 0}), 9, "truncated record (tag 44)"},
      {"branch to an undefined segment", File({43, 3, 0x96, 0, 0}), 9, "segment 3 is not defined in module M (tag 43)"},
      {"branch to an undeclared external", File({41, 5, 0x14, 0, 0}), 9,
       "external 5 is not declared in module M (tag 41)"},
      {"alignment above 31", File({2, 32, 0, 1, 'S'}), 9, "alignment 32 out of range 0..31 (tag 2)"},
      {"location before its segment", File({59, 2, 0, 0, 0, 0, 2, 0, 2, 1, 'S'}), 9,
       "segment 2 is not defined in module M (tag 59)"},
      {"public before its segment", File({7, 2, 0, 0, 0, 0, 1, 'P', 0, 2, 0, 2, 1, 'S'}), 9,
       "segment 2 is not defined in module M (tag 7)"},
      {"field before its segment", File({24, 2, 0, 2, 0, 2, 1, 'S'}), 9,
       "segment 2 is not defined in module M (tag 24)"},
      {"segment defined twice", File({2, 0, 2, 1, 'S', 3, 0, 2, 1, 'T'}), 14,
       "segment 2 is defined twice in module M (tag 3)"},
      {"external declared twice", File({5, 1, 1, 'X', 0, 5, 1, 1, 'Y', 0}), 14,
       "external 1 is declared twice in module M (tag 5)"},
      // A name holds printable characters other than the space, nothing
      // that could move a terminal's cursor or split a symbol file's line.
      {"escape in a name", File({5, 1, 3, 'X', 0x1B, 'Y', 0}), 13, "byte 1BH in a name (tag 5)"},
      {"line feed in a name", File({6, 0, 0, 0, 0, 0, 0, 3, 'A', 0x0A, 'B', 0}), 18, "byte 0AH in a name (tag 6)"},
      {"space in a name", File({2, 0, 2, 2, 'S', ' '}), 14, "byte 20H in a name (tag 2)"},
      {"byte above 7EH in a name", File({2, 0, 2, 1, 0x9B}), 13, "byte 9BH in a name (tag 2)"},
      // No assembler's name is empty; a public of none would give the
      // symbol file a line " EQU 0000H" that reads as no symbol.
      {"name of no characters", File({5, 1, 0, 0}), 11, "a name of no characters (tag 5)"},
  };
  for (const DamageCase& c : cases) {
    ObjectFile file = ReadObjectFile(c.bytes);
    // ASSERT ends the test for a file read without damage, since the lines below dereference it.
    ASSERT_TRUE(file.damage) << c.what;
    EXPECT_EQ(file.damage->offset, c.offset) << c.what;
    EXPECT_EQ(file.damage->problem, c.problem) << c.what;
  }
}

TEST(ReaderTest, AcceptsAnExternalDeclaredAfterItsUseAndSeveralModules) {
  // The field with tag 23 uses external 0 and the declaration with tag 5 follows it. Externals may
  // come in this order, unlike segments, so whether one is missing can be known only at the end of
  // the module.
  Bytes first = File({23, 0, 0, 5, 0, 1, 'X', 0});
  // Takes off the end-of-file byte FF, so that the next module's header follows the check sum
  // directly. Left in place, it would end the file there and make the second module bytes after
  // the end.
  first.pop_back();
  Bytes both = Appended(first, Good());
  ObjectFile file = ReadObjectFile(both);
  ASSERT_FALSE(file.damage) << file.damage->problem;
  EXPECT_EQ(file.modules.size(), 2u);
  // A file of just FF holds no modules, while a file of no bytes at all is damaged, as the table
  // above has it.
  EXPECT_TRUE(ReadObjectFile(Bytes{0xFF}).modules.empty());
}

}  // namespace

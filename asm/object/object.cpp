// The object writer: every record byte passes WriteObjectByte, which
// decides by pass and write switch whether it reaches the file and advances
// the module's check sum; only the check-sum bytes themselves bypass it.
#include "asm/object/object.h"

#include "asm/diag/diag.h"
#include "asm/directives/conditional.h"
#include "asm/directives/segments.h"
#include "asm/driver/driver.h"
#include "asm/expr/expr.h"
#include "asm/lexer/scanner.h"
#include "asm/symbols/symtab.h"

ObjectState Object;

namespace {

struct FieldRange {
  Value32 min, max;
};

// Accepted values of a field by RangeSelector; selector 0 is a copy of 6.
//                                         s = 0             1                2                3           4           5              6
constexpr FieldRange ByteRange[7] = {{-256, 255},     {-128, 255},     {-128, 127},     {0, 255},   {0, 127},   {128, 255},     {-256, 255}};
constexpr FieldRange WordRange[7] = {{-65536, 65535}, {-32768, 65535}, {-32768, 32767}, {0, 65535}, {0, 32767}, {32768, 65535}, {-65536, 65535}};
static_assert(ByteRange[0].min == ByteRange[6].min && ByteRange[0].max == ByteRange[6].max);
static_assert(WordRange[0].min == WordRange[6].min && WordRange[0].max == WordRange[6].max);

// The selector of relocated fields' range check, and of low-word halves.
constexpr int WidestSelector = 6;
// The ranges of a branch record's target (0..65535) and addend (-32768..32767).
constexpr int UnsignedSelector = 3, SignedSelector = 2;
// Added to a relocated byte or word tag when the value is negative.
constexpr uint8_t NegativeTagOffset = 4;

// True while writes reach the file: pass two, or pass one with the switch inverted.
bool WritesReachFile() {
  return (Driver.CurrentPass == PassTwo) != Object.SwitchInverted;
}

// Byte n of the value, byte 0 the least significant.
uint8_t ValueByte(Value32 value, int n) {
  return static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * n));
}

// Offset of the relocated byte, word and long tags for kinds 1, 2, 4, 5.
uint8_t RelocatedTagOffset(uint8_t kind) {
  switch (kind) {
    case Relocatable: return 0;
    case External: return 1;
    case SegmentBegin: return 2;
    default: return 3;  // SegmentEnd
  }
}

bool IsRelocatedKind(uint8_t kind) {
  return kind == Relocatable || kind == External || kind == SegmentBegin || kind == SegmentEnd;
}

// Reports code 4 in pass two when the value lies outside the range.
void CheckRange(Value32 value, const FieldRange& range) {
  if (GreaterSigned32(value, range.max) || LessSigned32(value, range.min)) {
    ReportError(PassTwo, ErrValueOutOfRange);
  }
}

// A part record: byte p of the value is code, the lower bytes follow for
// the linker's carry.
void WritePartRecord(uint8_t tag, uint16_t number, int part, Value32 value) {
  WriteObjectByte(tag);
  WriteObjectByte(LowByte(number));
  WriteObjectByte(part);
  EmitCodeByte(ValueByte(value, part));
  for (int n = part - 1; n >= 0; n--) WriteObjectByte(ValueByte(value, n));
}

// The range record of a relocated field, when its selector changes.
void WriteRangeSelector(uint8_t& last, uint8_t baseTag, int selector) {
  if (selector != last) {
    WriteObjectByte(baseTag + selector);
    last = static_cast<uint8_t>(selector);
  }
}

// The relocated byte, word or long record's tag and number.
void WriteRelocatedTag(uint8_t baseTag, bool signAdjusted, Value32 value, uint8_t kind, uint16_t number) {
  uint8_t tag = baseTag + RelocatedTagOffset(kind);
  if (signAdjusted && LessSigned32(value, 0)) tag += NegativeTagOffset;
  WriteObjectByte(tag);
  WriteObjectByte(LowByte(number));
}

// A code byte counted and kept for the listing, in both passes.
void CountCodeByte(uint8_t b) {
  if (Object.LineBytes < CodeBufferSize) Object.CodeBuffer[Object.LineBytes] = b;
  Object.LineBytes += 1;
  AddInt16(ThisPass().passBytes, 1);
}

// The commonest record, an absolute byte: its tag and code byte written
// under one test of the write switch, the same as WriteObjectByte for the
// tag and EmitCodeByte for the byte.
void EmitAbsoluteByte(uint8_t b) {
  if (WritesReachFile()) {
    Object.File.WriteByte(TagAbsoluteByte);
    Object.File.WriteByte(b);
    UpdateCrc16(Driver.ObjectCrc, TagAbsoluteByte);
    UpdateCrc16(Driver.ObjectCrc, b);
  }
  CountCodeByte(b);
}

void EmitByteField(Value32 value, uint8_t kind, uint16_t number, int selector) {
  if (kind == Absolute) {
    CheckRange(value, ByteRange[selector]);
    EmitAbsoluteByte(ValueByte(value, 0));
    return;
  }
  if (IsRelocatedKind(kind)) {
    WriteRangeSelector(Object.LastByteSelector, TagByteRange, selector);
    CheckRange(value, ByteRange[WidestSelector]);
    WriteRelocatedTag(TagRelocatedByte, true, value, kind, number);
    EmitCodeByte(ValueByte(value, 0));
    return;
  }
  switch (kind) {
    case LowRelocatable: WritePartRecord(TagPartRelocatable, number, 0, value); return;
    case LowExternal: WritePartRecord(TagPartExternal, number, 0, value); return;
    case HighRelocatable: WritePartRecord(TagPartRelocatable, number, 1, value); return;
    case HighExternal: WritePartRecord(TagPartExternal, number, 1, value); return;
    case SegmentName: ReportError(PassTwo, ErrTypeConflict); break;
    default: ReportError(PassTwo, ErrOperatorNotAllowed); break;  // word parts
  }
  WritePartRecord(TagPartRelocatable, number, 0, value);
}

// A low-word value as its high and its low byte, both part records.
void EmitLowWord(Value32 value, bool external, uint16_t number) {
  EmitField(FieldByte, value, external ? HighExternal : HighRelocatable, number, WidestSelector);
  EmitField(FieldByte, value, external ? LowExternal : LowRelocatable, number, WidestSelector);
}

void EmitWordField(Value32 value, uint8_t kind, uint16_t number, int selector) {
  if (kind == Absolute) {
    CheckRange(value, WordRange[selector]);
    WriteObjectByte(TagAbsoluteWord);
    EmitCodeWord(LowWord(value));
    return;
  }
  if (IsRelocatedKind(kind)) {
    WriteRangeSelector(Object.LastWordSelector, TagWordRange, selector);
    CheckRange(value, WordRange[WidestSelector]);
    WriteRelocatedTag(TagRelocatedWord, true, value, kind, number);
    EmitCodeWord(LowWord(value));
    return;
  }
  switch (kind) {
    case HighWordRelocatable:
    case HighWordExternal: {
      uint8_t tag = kind == HighWordRelocatable ? TagPartRelocatable : TagPartExternal;
      WritePartRecord(tag, number, 3, value);
      WritePartRecord(tag, number, 2, value);
      return;
    }
    case LowWordRelocatable: EmitLowWord(value, false, number); return;
    case LowWordExternal: EmitLowWord(value, true, number); return;
    case SegmentName: ReportError(PassTwo, ErrTypeConflict); break;
    default: ReportError(PassTwo, ErrOperatorNotAllowed); break;  // byte parts
  }
  EmitLowWord(value, false, number);
}

void EmitLongField(Value32 value, uint8_t kind, uint16_t number) {
  if (kind == Absolute) {
    WriteObjectByte(TagAbsoluteLong);
  } else if (IsRelocatedKind(kind)) {
    WriteRelocatedTag(TagRelocatedLong, false, value, kind, number);
  } else {
    ReportError(PassTwo, kind == SegmentName ? ErrTypeConflict : ErrOperatorNotAllowed);
    WriteRelocatedTag(TagRelocatedLong, false, value, Relocatable, number);
  }
  EmitCodeWord(HighWord(value));
  EmitCodeWord(LowWord(value));
}

}  // namespace

void WriteObjectByte(int b) {
  if (!WritesReachFile()) return;
  uint8_t byte = static_cast<uint8_t>(b);
  Object.File.WriteByte(byte);
  UpdateCrc16(Driver.ObjectCrc, byte);
}

// Code bytes are counted in both passes; the buffer keeps those that fit.
void EmitCodeByte(int b) {
  WriteObjectByte(b);
  CountCodeByte(static_cast<uint8_t>(b));
}

void EmitCodeWord(uint16_t w) {
  EmitCodeByte(HighByte(w));
  EmitCodeByte(LowByte(w));
}

void WriteWord16(uint16_t w) {
  WriteObjectByte(HighByte(w));
  WriteObjectByte(LowByte(w));
}

void WriteLong32(Value32 v) {
  WriteWord16(HighWord(v));
  WriteWord16(LowWord(v));
}

void WriteName(const SymbolRecord& symbol) {
  WriteObjectByte(symbol.NameLength);
  for (int16_t i = 0; i < symbol.NameLength; i++) WriteObjectByte(PoolChar(symbol.NameStart + i));
}

// Location record of the current segment and location counter.
void WriteLocationRecord() {
  if (Segments.Relocatable) {
    WriteObjectByte(TagLocationRelocatable);
    WriteObjectByte(Segments.SegmentNumber);
  } else {
    WriteObjectByte(TagLocationAbsolute);
    WriteWord16(0);
  }
  WriteLong32(Segments.LocationCounter);
}

// The header reaches the file in pass one; its location record in pass two.
void WriteModuleHeader(uint8_t tag, uint8_t value) {
  Object.SwitchInverted = true;
  WriteObjectByte(tag);
  WriteObjectByte(3);
  WriteObjectByte(2);
  WriteObjectByte(value);
  WriteObjectByte(Driver.RunDate.day % 100);
  WriteObjectByte(Driver.RunDate.month % 100);
  WriteObjectByte(Driver.RunDate.year % 100);
  WriteName(*Driver.ModuleName);
  Object.SwitchInverted = false;
  WriteLocationRecord();
  Driver.HeaderPending = false;
}

// A module after the first must open with NAME or MODULE.
void EnsureModuleHeader() {
  if (!Driver.HeaderPending) return;
  if (Driver.ModuleCount >= 1) ReportError(Driver.CurrentPass, ErrUnmatchedModule);
  WriteModuleHeader(TagModuleByName, 0);
}

void WriteSegmentDefinition(uint8_t tag, uint8_t alignment, uint8_t number, const SymbolRecord& name) {
  Object.SwitchInverted = true;
  WriteObjectByte(tag);
  WriteObjectByte(alignment);
  WriteObjectByte(number);
  WriteName(name);
  Object.SwitchInverted = false;
}

// Fields keep their size whatever the errors, so both passes stay aligned.
void EmitField(int format, Value32 value, uint8_t kind, uint16_t number, int selector) {
  if (!Conditional.Assembling) return;
  switch (format) {
    case FieldByte: EmitByteField(value, kind, number, selector); break;
    case FieldWord: EmitWordField(value, kind, number, selector); break;
    default: EmitLongField(value, kind, number); break;
  }
}

void EmitResultField(int format, int k, int selector) {
  const ResultEntry& result = Expr.ResultStack[k];
  EmitField(format, result.Value, result.Kind, result.RelocNumber, selector);
}

// The result lies in the current segment: relocatable there, or absolute in ASEG.
bool SameRelocation(int k) {
  const ResultEntry& result = Expr.ResultStack[k];
  uint8_t segmentKind = Segments.Relocatable ? Relocatable : Absolute;
  return result.Kind == segmentKind && LowByte(result.RelocNumber) == Segments.SegmentNumber;
}

// The code bytes are the opcode and the target's low byte, as known here;
// the addend's high byte only serves the linker. The addend is signed, an
// absolute target is not.
void EmitBranchRecord(uint8_t baseTag, uint8_t opcode, Value32 target, uint8_t kind, uint16_t number) {
  if (!Conditional.Assembling) return;
  const bool absolute = kind == Absolute;
  CheckRange(target, WordRange[absolute ? UnsignedSelector : SignedSelector]);
  WriteObjectByte(baseTag + (absolute ? 2 : RelocatedTagOffset(kind)));
  WriteObjectByte(absolute ? 0 : LowByte(number));
  EmitCodeByte(opcode);
  WriteObjectByte(ValueByte(target, 1));
  EmitCodeByte(ValueByte(target, 0));
}

void WriteModuleEnd() {
  if (Driver.ModuleErrors >= 1) WriteObjectByte(TagModuleErrors);
  if (!Driver.StartAddressGiven) {
    WriteObjectByte(TagEndNoStart);
    return;
  }
  if (Driver.StartAddress.Kind == Absolute) {
    WriteObjectByte(TagEndAbsolute);
    WriteWord16(0);
  } else {
    WriteObjectByte(TagEndRelocatable);
    WriteObjectByte(LowByte(Driver.StartAddress.RelocNumber));
  }
  WriteLong32(Driver.StartAddress.Value);
}

// The sum does not cover its own two bytes.
void WriteCheckSum() {
  if (!WritesReachFile()) return;
  Object.File.WriteByte(HighByte(Driver.ObjectCrc));
  Object.File.WriteByte(LowByte(Driver.ObjectCrc));
}

void ResetObjectPass() {
  Object.LastByteSelector = 0;
  Object.LastWordSelector = 0;
  Object.SwitchInverted = false;
}

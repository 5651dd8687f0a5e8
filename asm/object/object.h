// The object file: record writers, value fields with relocation and range
// records, the module header and end, the check sum and the CodeBuffer.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"
#include "asm/platform/platform.h"

struct SymbolRecord;

constexpr int CodeBufferSize = 200;

struct ObjectState {
  ByteWriter File;           // opened by ObtainFiles
  bool NameIncluded;         // an include file has the object file's name: the object may not replace it
  bool SwitchInverted;       // header and segment definitions write in pass one
  uint8_t LastByteSelector;  // last byte range selector written, 0 for none
  uint8_t LastWordSelector;  // last word range selector written, 0 for none
  uint8_t CodeBuffer[CodeBufferSize]; // the line's code bytes that fit
  int LineBytes;             // code bytes of the current line
};
extern ObjectState Object;

// Record tags of the object file; relocated byte and word tags add 4 for
// a negative value, range records add the selector.
enum ObjectRecordTag : uint8_t {
  TagModuleByModule = 0, TagModuleByName = 1,
  TagSegmentRseg = 2, TagSegmentStack = 3, TagSegmentCommon = 4,
  TagExternal = 5, TagPublicAbsolute = 6, TagPublicRelocatable = 7,
  TagLocalAbsolute = 8, TagLocalRelocatable = 9,
  TagByteRange = 10, TagWordRange = 16,
  TagRelocatedByte = 22,        // 22..25 relocatable, external, segment begin, segment end
  TagPartRelocatable = 30, TagPartExternal = 31,
  TagRelocatedWord = 32,        // 32..35 as 22..25
  TagBankBranch = 40,           // 40..42 JMP, CALL to a relocatable, external, absolute target
  TagPageBranch = 43,           // 43..45 the in-page jumps, as 40..42
  TagRelocatedLong = 50,        // 50..53 as 22..25
  TagAbsoluteByte = 54, TagAbsoluteWord = 55, TagAbsoluteLong = 56, TagByteString = 57,
  TagLocationAbsolute = 58, TagLocationRelocatable = 59, TagModuleErrors = 60,
  TagEndAbsolute = 61, TagEndRelocatable = 62, TagEndNoStart = 63,
  TagEndOfFile = 255,
};

// Field formats of EmitField.
constexpr int FieldByte = 0, FieldWord = 1, FieldLong = 2;

void WriteObjectByte(int b);
void EmitCodeByte(int b);
void EmitCodeWord(uint16_t w);
void WriteWord16(uint16_t w);
void WriteLong32(Value32 v);
void WriteName(const SymbolRecord& symbol);
void WriteLocationRecord();
void WriteModuleHeader(uint8_t tag, uint8_t value);
void EnsureModuleHeader();
// tag 2, 3 or 4; written in pass one only.
void WriteSegmentDefinition(uint8_t tag, uint8_t alignment, uint8_t number, const SymbolRecord& name);
void EmitField(int format, Value32 value, uint8_t kind, uint16_t number, int selector);
void EmitResultField(int format, int k, int selector);
bool SameRelocation(int k);
// A branch the linker completes, in place of its two code bytes: the tag
// (base 40 or 43, by the target's kind: relocatable, external, absolute),
// the segment or external number, the opcode, the addend or target.
void EmitBranchRecord(uint8_t baseTag, uint8_t opcode, Value32 target, uint8_t kind, uint16_t number);
// The trailer of the module: the error mark and the end record (pass two).
void WriteModuleEnd();
// The check sum word, high byte first; it does not advance the check sum.
void WriteCheckSum();
// Per-pass reset of the selectors.
void ResetObjectPass();

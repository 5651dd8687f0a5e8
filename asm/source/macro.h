// The macro processor: bodies in the scratch file, call frames, parameters
// and the backslash escape language.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "asm/expr/value32.h"
#include "asm/platform/platform.h"

struct SymbolRecord;

struct ScratchPosition {
  uint16_t block;   // record number, from 1
  uint16_t offset;  // 0..511
};
inline Value32 PackPosition(ScratchPosition p) { return static_cast<Value32>((uint32_t(p.block) << 16) | p.offset); }
inline ScratchPosition UnpackPosition(Value32 v) {
  return {static_cast<uint16_t>(uint32_t(v) >> 16), static_cast<uint16_t>(v & 0xFFFF)};
}

// Where a parameter's text lies in ParameterText.
struct MacroParameter {
  uint16_t start;
  uint16_t length;
};

// One active call; the base frame stands for no call.
struct MacroFrame {
  int macro;                       // symbol slot (base frame: 0)
  ScratchPosition returnPosition;  // ReadPosition at the call
  bool wasExpanding;               // ExpandingMacro at the call
  uint16_t paramCount;             // 0..10
  MacroParameter param[11];        // param[k + 1] is parameter k; param[0] marks the frame's first position
  MacroFrame* next;
  MacroFrame* previous;
};

// Where a macro was defined, for the notes of reports in its expansions.
struct MacroOrigin {
  const SymbolRecord* macro;
  std::string file;  // the file holding its MACRO line, as opened
  uint32_t line;     // that line's number within the file
};

constexpr int ParameterPageSize = 1024;
constexpr int ParameterPages = 33;
// Frames held at once; a deeper nesting of calls stops the run.
constexpr int MaxMacroFrames = 10000;

// Changed by the macro processor only, unless said otherwise.
struct MacroState {
  ScratchFile Scratch;         // the bodies of all macros of the run
  bool ScratchOpened;          // Scratch is created by the first MACRO of the run
  uint8_t BlockBuffer[ScratchRecordSize]; // the record being written or read
  ScratchPosition WritePosition; // where the next body character is stored
  ScratchPosition ReadPosition;  // the next body character of the innermost expansion
  bool DefiningMacro;          // between MACRO and ENDMAC: lines are stored, not assembled
  bool ExpandingMacro;         // lines come from a body instead of a file
  int MacroBeingDefined;       // symbol slot of the macro being stored
  int16_t MacroStack[101];     // the escape language's stack; the pointer may address 0..99
  int16_t MacroStackPointer;   // its top entry; escapes may set it to any value
  int16_t UniqueCounter;       // the next number the \@ escape gives; per pass
  MacroFrame* BaseFrame;       // the frame of no call, first of the list
  MacroFrame* CurrentFrame;    // the innermost call (BaseFrame when none)
  char* ParameterText[33];     // pages of 1024 characters holding the calls' parameters
  int FrameCount;              // frames allocated, the base frame included
  const MacroFrame* LineFrame; // the call whose body gave the current line; null for a file line
  std::vector<MacroOrigin> Origins;  // one for each macro defined in the run
};
extern MacroState Macro;

void DefineMacro();
void EndMacro();
void StoreBodyLine();
void MacroCall();
// Delivers the next body line into LineBuffer (true), or ends the innermost
// expansion (false).
bool NextBodyLine();
void ExpandEscapes();
// Makes the frame of a new call of macro after CurrentFrame and enters it.
MacroFrame* PushFrame(int macro);
// Appends a parameter's text to CurrentFrame (dropped beyond ten).
void AddParameter(const char* text, int length);
// Where the macro in slot was defined; null when it never was.
const MacroOrigin* FindMacroOrigin(int slot);
// Per-pass reset of the definition and expansion state.
void ResetMacroPass();
// Start of a run: releases frames and pages, closes the scratch file.
void ResetMacroState();

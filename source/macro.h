// The macro processor: bodies in the scratch file, call frames, parameters
// and the backslash escape language.
#pragma once
#include <cstdint>
#include "expr/value32.h"
#include "platform/platform.h"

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

constexpr int ParameterPageSize = 1024;
constexpr int ParameterPages = 33;
// Frames held at once; a deeper nesting of calls stops the run.
constexpr int MaxMacroFrames = 10000;

struct MacroState {
  ScratchFile Scratch;
  bool ScratchOpened;
  uint8_t BlockBuffer[ScratchRecordSize];
  ScratchPosition WritePosition;
  ScratchPosition ReadPosition;
  bool DefiningMacro;
  bool ExpandingMacro;
  int MacroBeingDefined;       // symbol slot
  int16_t MacroStack[101];
  int16_t MacroStackPointer;
  int16_t UniqueCounter;
  MacroFrame* BaseFrame;
  MacroFrame* CurrentFrame;
  char* ParameterText[33];     // pages of 1024 characters
  int FrameCount;              // frames allocated, the base frame included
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
// Per-pass reset of the definition and expansion state.
void ResetMacroPass();
// Start of a run: releases frames and pages, closes the scratch file.
void ResetMacroState();

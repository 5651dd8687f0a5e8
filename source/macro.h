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

struct MacroFrame;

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
// Per-pass reset of the definition and expansion state.
void ResetMacroPass();
// Start of a run: releases frames and pages, closes the scratch file.
void ResetMacroState();

// Segments and location counters: ASEG, RSEG, STACK, COMMON, ORG, DS.
#pragma once
#include <cstdint>
#include "asm/expr/value32.h"

struct SegmentState {
  Value32 LocationCounter;   // address of the first byte of the current statement
  bool Relocatable;          // the current segment is a relocatable one
  uint8_t SegmentNumber;     // current segment number, 0 when absolute
  int SegmentSymbol;         // slot of the current relocatable segment
  Value32 SavedAbsolute;     // the absolute location while a relocatable segment is current
  uint8_t Alignment[256];    // low address bits the linker keeps fixed
  int SegmentCounter;        // next segment number, 0..256
  int EnteredSlot[256];      // the segment symbol entered under each number in this pass
};
extern SegmentState Segments;

// Per-pass reset: absolute segment, location 0, counters 0, alignments 0.
void ResetSegmentsForPass();
void LeaveSegment();
int NextSegmentNumber();
void AsegDirective();
// type 0 RSEG, 1 STACK, 2 COMMON
void SegmentDirective(int type);
void OrgDirective();
void DsDirective();

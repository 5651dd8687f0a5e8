// The instruction table: every mnemonic's and directive's entries, with
// operand patterns, OperationCode and the processors that have it.
#pragma once
#include <cstdint>

// Processors, also the OperationCodes of the processor directives.
enum ProcessorCode : uint8_t { P8048 = 36, P8041A = 37, P8022 = 38, P8021 = 39, P8020 = 40 };

// Processor set of an entry: bit (code - 36); 0 means every processor.
constexpr uint8_t On8048 = 1, On8041A = 2, On8022 = 4, On8021 = 8, On8020 = 16, OnAll = 0;

struct InstructionEntry {
  uint16_t baseOpcode;
  uint16_t patternWord;   // bit 15 last alternative, 13..7 operand 1, 6..0 operand 2
  uint8_t operationCode;
  uint8_t processors;
};

constexpr int InstructionCount = 142;
extern const InstructionEntry InstructionTable[InstructionCount];

constexpr uint16_t LastAlternative = 0x8000;
constexpr uint16_t UnavailableBit = 0x4000;
constexpr uint16_t FormNone = 0x0000, FormFree = 0x0080, FormExpr = 0x0100;

// OperationCodes of the directives (instruction groups are 41..48).
enum OperationCode : uint8_t {
  OpPublic = 0, OpExtern = 1, OpName = 2, OpEnd = 3, OpEndmod = 4, OpModule = 5,
  OpLstcod = 6, OpTitl = 7, OpPtitl = 8, OpPage = 9, OpLstcnd = 10, OpLstxrf = 11,
  OpLstfor = 12, OpLocsym = 13, OpStitl = 14, OpPstitl = 15, OpLstexp = 16, OpLstout = 17,
  OpPagsiz = 18, OpLstwid = 19, OpLstpag = 20, OpLstmac = 21, OpEndif = 22, OpElse = 23,
  OpIf = 24, OpMacro = 25, OpEndmac = 26, OpSet = 27, OpEqu = 28, OpOrg = 29, OpDs = 30,
  OpAseg = 31, OpRseg = 32, OpStack = 33, OpCommon = 34, OpDefine = 35,
  GroupFixed = 41, GroupAccumulator = 42, GroupRegister = 43, GroupPort = 44,
  GroupFlagSelect = 45, GroupInPageJump = 46, GroupJmpCall = 47, GroupDjnz = 48,
  OpDb = 49, OpDw = 50, OpDd = 51,
};

struct ProcessorState {
  bool Unavailable[InstructionCount]; // entry not on the selected processor
  uint8_t RememberedProcessor[2];     // last selection of pass 1 and pass 2
};
extern ProcessorState Processor;

// The pattern word including the current unavailable bit.
uint16_t PatternWord(int entry);
void SelectProcessor(uint8_t code);
void RestoreProcessorForPass();
void ResetProcessor();  // both passes 36, the full 8048 set selected

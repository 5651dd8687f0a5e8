// The instruction table and processor selection. Each operation word owns a
// run of consecutive entries, tried in order; the last one carries
// LastAlternative. Directives have a single entry whose pattern word says
// how their operand field is read.
#include "asm/encode/instructions.h"

#include "asm/driver/driver.h"

ProcessorState Processor;

namespace {

// Pattern word of an alternative that is followed by others of the same word,
// and of the last alternative: operand 1's pattern code, operand 2's.
constexpr uint16_t Alt(int pattern1, int pattern2) { return static_cast<uint16_t>(pattern1 * 128 + pattern2); }
constexpr uint16_t Last(int pattern1, int pattern2) { return LastAlternative + Alt(pattern1, pattern2); }

// Directive forms: no operand field, a field the handler reads itself, one expression.
constexpr uint16_t Directive = LastAlternative + FormNone;
constexpr uint16_t FreeField = LastAlternative + FormFree;
constexpr uint16_t OneExpr = LastAlternative + FormExpr;

} // namespace

// Pattern codes: 2 expr, 3 A, 4 PSW, 5 C, 16 #data, 17 @A, 18 P0, 27 T, 28 I,
// 29 CNT, 30 TCNT, 31 TCNTI, 34 FLAGS, 37 BUS, 38 CLK, 39 DMA, 40 DBB, 41 STS,
// 51 P1/P2, 52 P4..P7, 53 @R0/@R1, 54 R0..R7, 55 F0/F1, 56 RB0/RB1, 57 MB0/MB1,
// 58 AN0/AN1, 70 Rr/@Ri/#data, 71 Rr/@Ri.
// JNI and SEL MB0/MB1 are the 8048's alone: the 8041A has no INT pin and no
// memory banks, and runs their opcodes 86, E5 and F5 as JOBF, EN DMA and EN FLAGS.
constexpr InstructionEntry InstructionTable[InstructionCount] = {
  // base  patterns      operationCode     processors (OnAll: every one)         //   # word operands
    {0x00, Alt ( 3, 16), GroupAccumulator, OnAll},                               //   0 ADD A,#data
    {0x60, Last( 3, 71), GroupAccumulator, OnAll},                               //   1 ADD A,Rr/@Ri
    {0x10, Alt ( 3, 16), GroupAccumulator, OnAll},                               //   2 ADDC A,#data
    {0x70, Last( 3, 71), GroupAccumulator, OnAll},                               //   3 ADDC A,Rr/@Ri
    {0x50, Alt ( 3, 70), GroupAccumulator, OnAll},                               //   4 ANL A,Rr/@Ri/#data
    {0x98, Alt (51, 16), GroupPort,        On8048 | On8041A},                    //   5 ANL P1/P2,#data
    {0x98, Last(37, 16), GroupPort,        On8048},                              //   6 ANL BUS,#data
    {0x9C, Last(52,  3), GroupPort,        On8048 | On8041A | On8022 | On8021},  //   7 ANLD P4..P7,A
    {0x00, Directive,    OpAseg,           OnAll},                               //   8 ASEG (none)
    {0x14, Last( 2,  0), GroupJmpCall,     OnAll},                               //   9 CALL expr
    {0x27, Alt ( 3,  0), GroupFixed,       OnAll},                               //  10 CLR A
    {0x97, Alt ( 5,  0), GroupFixed,       OnAll},                               //  11 CLR C
    {0x85, Last(55,  0), GroupFlagSelect,  On8048 | On8041A},                    //  12 CLR F0/F1
    {0x00, FreeField,    OpCommon,         OnAll},                               //  13 COMMON (free)
    {0x37, Alt ( 3,  0), GroupFixed,       OnAll},                               //  14 CPL A
    {0xA7, Alt ( 5,  0), GroupFixed,       OnAll},                               //  15 CPL C
    {0x95, Last(55,  0), GroupFlagSelect,  On8048 | On8041A},                    //  16 CPL F0/F1
    {0x57, Last( 3,  0), GroupFixed,       OnAll},                               //  17 DA A
    {0x00, FreeField,    OpDb,             OnAll},                               //  18 DB (free)
    {0x00, FreeField,    OpDd,             OnAll},                               //  19 DD (free)
    {0x07, Alt ( 3,  0), GroupFixed,       OnAll},                               //  20 DEC A
    {0xC0, Last(54,  0), GroupRegister,    On8048 | On8041A},                    //  21 DEC R0..R7
    {0x00, OneExpr,      OpDefine,         OnAll},                               //  22 DEFINE (expr)
    {0x15, Alt (28,  0), GroupFixed,       On8048 | On8041A | On8022},           //  23 DIS I
    {0x35, Last(31,  0), GroupFixed,       On8048 | On8041A | On8022},           //  24 DIS TCNTI
    {0xE8, Last(54,  2), GroupDjnz,        OnAll},                               //  25 DJNZ R0..R7,expr
    {0x00, OneExpr,      OpDs,             OnAll},                               //  26 DS (expr)
    {0x00, FreeField,    OpDw,             OnAll},                               //  27 DW (free)
    {0x00, Directive,    OpElse,           OnAll},                               //  28 ELSE (none)
    {0x05, Alt (28,  0), GroupFixed,       On8048 | On8041A | On8022},           //  29 EN I
    {0xE5, Alt (39,  0), GroupFixed,       On8041A},                             //  30 EN DMA
    {0xF5, Alt (34,  0), GroupFixed,       On8041A},                             //  31 EN FLAGS
    {0x25, Last(31,  0), GroupFixed,       On8048 | On8041A | On8022},           //  32 EN TCNTI
    {0x00, FreeField,    OpEnd,            OnAll},                               //  33 END (free)
    {0x00, Directive,    OpEndif,          OnAll},                               //  34 ENDIF (none)
    {0x00, Directive,    OpEndmac,         OnAll},                               //  35 ENDMAC (none)
    {0x00, FreeField,    OpEndmod,         OnAll},                               //  36 ENDMOD (free)
    {0x75, Last(38,  0), GroupFixed,       On8048},                              //  37 ENT0 CLK
    {0x00, OneExpr,      OpEqu,            OnAll},                               //  38 EQU (expr)
    {0x00, FreeField,    OpExtern,         OnAll},                               //  39 EXTERN (free)
    {0x00, FreeField,    OpExtern,         OnAll},                               //  40 EXTRN (free)
    {0x00, FreeField,    OpIf,             OnAll},                               //  41 IF (free)
    {0x08, Alt ( 3, 18), GroupFixed,       On8022 | On8021 | On8020},            //  42 IN A,P0
    {0x22, Alt ( 3, 40), GroupFixed,       On8041A},                             //  43 IN A,DBB
    {0x08, Last( 3, 51), GroupPort,        OnAll},                               //  44 IN A,P1/P2
    {0x17, Alt ( 3,  0), GroupFixed,       OnAll},                               //  45 INC A
    {0x10, Last(71,  0), GroupRegister,    OnAll},                               //  46 INC Rr/@Ri
    {0x08, Last( 3, 37), GroupFixed,       On8048},                              //  47 INS A,BUS
    {0x12, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  48 JB0 expr
    {0x32, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  49 JB1 expr
    {0x52, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  50 JB2 expr
    {0x72, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  51 JB3 expr
    {0x92, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  52 JB4 expr
    {0xB2, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  53 JB5 expr
    {0xD2, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  54 JB6 expr
    {0xF2, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  55 JB7 expr
    {0xF6, Last( 2,  0), GroupInPageJump,  OnAll},                               //  56 JC expr
    {0xB6, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  57 JF0 expr
    {0x76, Last( 2,  0), GroupInPageJump,  On8048 | On8041A},                    //  58 JF1 expr
    {0x04, Last( 2,  0), GroupJmpCall,     OnAll},                               //  59 JMP expr
    {0xB3, Last(17,  0), GroupFixed,       OnAll},                               //  60 JMPP @A
    {0xE6, Last( 2,  0), GroupInPageJump,  OnAll},                               //  61 JNC expr
    {0x86, Last( 2,  0), GroupInPageJump,  On8048},                              //  62 JNI expr
    {0xD6, Last( 2,  0), GroupInPageJump,  On8041A},                             //  63 JNIBF expr
    {0x26, Last( 2,  0), GroupInPageJump,  On8048 | On8041A | On8022},           //  64 JNT0 expr
    {0x46, Last( 2,  0), GroupInPageJump,  OnAll},                               //  65 JNT1 expr
    {0x96, Last( 2,  0), GroupInPageJump,  OnAll},                               //  66 JNZ expr
    {0x86, Last( 2,  0), GroupInPageJump,  On8041A},                             //  67 JOBF expr
    {0x36, Last( 2,  0), GroupInPageJump,  On8048 | On8041A | On8022},           //  68 JT0 expr
    {0x56, Last( 2,  0), GroupInPageJump,  OnAll},                               //  69 JT1 expr
    {0x16, Last( 2,  0), GroupInPageJump,  OnAll},                               //  70 JTF expr
    {0xC6, Last( 2,  0), GroupInPageJump,  OnAll},                               //  71 JZ expr
    {0x00, FreeField,    OpLocsym,         OnAll},                               //  72 LOCSYM (free)
    {0x00, FreeField,    OpLstcnd,         OnAll},                               //  73 LSTCND (free)
    {0x00, FreeField,    OpLstcod,         OnAll},                               //  74 LSTCOD (free)
    {0x00, FreeField,    OpLstexp,         OnAll},                               //  75 LSTEXP (free)
    {0x00, FreeField,    OpLstfor,         OnAll},                               //  76 LSTFOR (free)
    {0x00, FreeField,    OpLstmac,         OnAll},                               //  77 LSTMAC (free)
    {0x00, FreeField,    OpLstout,         OnAll},                               //  78 LSTOUT (free)
    {0x00, FreeField,    OpLstpag,         OnAll},                               //  79 LSTPAG (free)
    {0x00, FreeField,    OpLstwid,         OnAll},                               //  80 LSTWID (free)
    {0x00, Directive,    OpLstxrf,         OnAll},                               //  81 LSTXRF (none)
    {0x00, FreeField,    OpMacro,          OnAll},                               //  82 MACRO (free)
    {0x00, FreeField,    OpModule,         OnAll},                               //  83 MODULE (free)
    {0x20, Alt ( 3, 16), GroupAccumulator, OnAll},                               //  84 MOV A,#data
    {0xC7, Alt ( 3,  4), GroupFixed,       On8048 | On8041A},                    //  85 MOV A,PSW
    {0xF0, Alt ( 3, 71), GroupAccumulator, OnAll},                               //  86 MOV A,Rr/@Ri
    {0x42, Alt ( 3, 27), GroupFixed,       OnAll},                               //  87 MOV A,T
    {0xD7, Alt ( 4,  3), GroupFixed,       On8048 | On8041A},                    //  88 MOV PSW,A
    {0xA0, Alt (71,  3), GroupRegister,    OnAll},                               //  89 MOV Rr/@Ri,A
    {0xB0, Alt (71, 16), GroupRegister,    OnAll},                               //  90 MOV Rr/@Ri,#data
    {0x90, Alt (41,  3), GroupFixed,       On8041A},                             //  91 MOV STS,A
    {0x62, Last(27,  3), GroupFixed,       OnAll},                               //  92 MOV T,A
    {0x3C, Alt (52,  3), GroupPort,        On8048 | On8041A | On8022 | On8021},  //  93 MOVD P4..P7,A
    {0x0C, Last( 3, 52), GroupPort,        On8048 | On8041A | On8022 | On8021},  //  94 MOVD A,P4..P7
    {0xA3, Last( 3, 17), GroupFixed,       OnAll},                               //  95 MOVP A,@A
    {0xE3, Last( 3, 17), GroupFixed,       On8048 | On8041A},                    //  96 MOVP3 A,@A
    {0x80, Alt ( 3, 53), GroupAccumulator, On8048},                              //  97 MOVX A,@R0/@R1
    {0x90, Last(53,  3), GroupRegister,    On8048},                              //  98 MOVX @R0/@R1,A
    {0x00, FreeField,    OpName,           OnAll},                               //  99 NAME (free)
    {0x00, Last( 0,  0), GroupFixed,       OnAll},                               // 100 NOP
    {0x00, OneExpr,      OpOrg,            OnAll},                               // 101 ORG (expr)
    {0x40, Alt ( 3, 70), GroupAccumulator, OnAll},                               // 102 ORL A,Rr/@Ri/#data
    {0x88, Alt (37, 16), GroupPort,        On8048},                              // 103 ORL BUS,#data
    {0x88, Last(51, 16), GroupPort,        On8048 | On8041A},                    // 104 ORL P1/P2,#data
    {0x8C, Last(52,  3), GroupPort,        On8048 | On8041A | On8022 | On8021},  // 105 ORLD P4..P7,A
    {0x02, Last(40,  3), GroupFixed,       On8041A},                             // 106 OUT DBB,A
    {0x90, Alt (18,  3), GroupFixed,       On8022 | On8021 | On8020},            // 107 OUTL P0,A
    {0x02, Alt (37,  3), GroupFixed,       On8048},                              // 108 OUTL BUS,A
    {0x38, Last(51,  3), GroupPort,        OnAll},                               // 109 OUTL P1/P2,A
    {0x00, Directive,    P8020,            OnAll},                               // 110 P8020 (none)
    {0x00, Directive,    P8021,            OnAll},                               // 111 P8021 (none)
    {0x00, Directive,    P8022,            OnAll},                               // 112 P8022 (none)
    {0x00, Directive,    P8041A,           OnAll},                               // 113 P8041A (none)
    {0x00, FreeField,    OpPage,           OnAll},                               // 114 PAGE (free)
    {0x00, OneExpr,      OpPagsiz,         OnAll},                               // 115 PAGSIZ (expr)
    {0x00, FreeField,    OpPstitl,         OnAll},                               // 116 PSTITL (free)
    {0x00, FreeField,    OpPtitl,          OnAll},                               // 117 PTITL (free)
    {0x00, FreeField,    OpPublic,         OnAll},                               // 118 PUBLIC (free)
    {0x80, Last( 0,  0), GroupFixed,       On8022},                              // 119 RAD
    {0x83, Last( 0,  0), GroupFixed,       OnAll},                               // 120 RET
    {0x93, Last( 0,  0), GroupFixed,       On8022},                              // 121 RETI
    {0x93, Last( 0,  0), GroupFixed,       On8048 | On8041A},                    // 122 RETR
    {0xE7, Last( 3,  0), GroupFixed,       OnAll},                               // 123 RL A
    {0xF7, Last( 3,  0), GroupFixed,       OnAll},                               // 124 RLC A
    {0x77, Last( 3,  0), GroupFixed,       OnAll},                               // 125 RR A
    {0x67, Last( 3,  0), GroupFixed,       OnAll},                               // 126 RRC A
    {0x00, FreeField,    OpRseg,           OnAll},                               // 127 RSEG (free)
    {0x85, Alt (58,  0), GroupFlagSelect,  On8022},                              // 128 SEL AN0/AN1
    {0xE5, Alt (57,  0), GroupFlagSelect,  On8048},                              // 129 SEL MB0/MB1
    {0xC5, Last(56,  0), GroupFlagSelect,  On8048 | On8041A},                    // 130 SEL RB0/RB1
    {0x00, OneExpr,      OpSet,            OnAll},                               // 131 SET (expr)
    {0x00, FreeField,    OpStack,          OnAll},                               // 132 STACK (free)
    {0x00, FreeField,    OpStitl,          OnAll},                               // 133 STITL (free)
    {0x65, Last(30,  0), GroupFixed,       OnAll},                               // 134 STOP TCNT
    {0x55, Alt (27,  0), GroupFixed,       OnAll},                               // 135 STRT T
    {0x45, Last(29,  0), GroupFixed,       OnAll},                               // 136 STRT CNT
    {0x47, Last( 3,  0), GroupFixed,       OnAll},                               // 137 SWAP A
    {0x00, FreeField,    OpTitl,           OnAll},                               // 138 TITL (free)
    {0x20, Last( 3, 71), GroupAccumulator, OnAll},                               // 139 XCH A,Rr/@Ri
    {0x30, Last( 3, 53), GroupAccumulator, OnAll},                               // 140 XCHD A,@R0/@R1
    {0xD0, Last( 3, 70), GroupAccumulator, OnAll},                               // 141 XRL A,Rr/@Ri/#data
};

static_assert(InstructionTable[InstructionCount - 1].patternWord & LastAlternative,
              "the table ends with a last alternative");

// Only PatternWord adds the unavailable bit, so matching may read the flag.
constexpr bool NoUnavailableBits() {
  for (const InstructionEntry& entry : InstructionTable)
    if (entry.patternWord & UnavailableBit) return false;
  return true;
}
static_assert(NoUnavailableBits(), "the table's pattern words leave the unavailable bit clear");

uint16_t PatternWord(int entry) {
  uint16_t word = InstructionTable[entry].patternWord;
  if (Processor.Unavailable[entry]) word |= UnavailableBit;
  return word;
}

// Entries that name processors become available exactly when they name code;
// entries for every processor are never touched.
void SelectProcessor(uint8_t code) {
  Processor.RememberedProcessor[Driver.CurrentPass] = code;
  const uint8_t bit = static_cast<uint8_t>(1u << (code - P8048));
  for (int i = 0; i < InstructionCount; ++i) {
    const uint8_t set = InstructionTable[i].processors;
    if (set != OnAll) Processor.Unavailable[i] = (set & bit) == 0;
  }
}

// The flags show the other pass's latest choice; bring back this pass's.
void RestoreProcessorForPass() {
  const uint8_t mine = Processor.RememberedProcessor[Driver.CurrentPass];
  if (mine != Processor.RememberedProcessor[1 - Driver.CurrentPass]) SelectProcessor(mine);
}

void ResetProcessor() {
  Processor.RememberedProcessor[0] = P8048;
  Processor.RememberedProcessor[1] = P8048;
  SelectProcessor(P8048);
}

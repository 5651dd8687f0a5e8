// The opcode table: what every opcode of the 8048 family and of the UPI
// parts is, as Step executes it and the disassembler prints it.
#include <array>
#include <cstdint>

#include "sim/machine.h"

namespace sim {
namespace {

// Builds two 256-entry opcode tables at compile time, one for the 8048 family and one for the UPI
// parts, and hands out rows of them. Mcs48Rows is the base, in opcode order, and UpiRows lists
// what the UPI parts do differently. RowsOf filters the base by each row's parts bits and, for the
// UPI set, lays the UPI rows on top; two static_asserts then count the instructions in the
// results. At run time OpcodeTable picks a finished table and Opcode indexes it, so a lookup
// builds nothing and the tables are never written.
constexpr std::uint8_t Both = InMcs48 | InUpi41;
// One-letter names keep the rows below in columns. J and P both print as "addr" but form the
// target differently. J takes address bits 10-8 from the opcode's top three bits, which is why JMP
// fills eight rows, 04, 24 and so on to E4: the bytes 24H 35H jump to 135H within the selected
// memory bank. P replaces just the low eight bits, within the page that holds the second byte, so
// one opcode is enough.
constexpr Operand N = Operand::None, D = Operand::Data, J = Operand::Address, P = Operand::InPage;
// The filler for an opcode that is no instruction. The null pattern is the mark to test for, and
// it must be tested before the pattern is printed. With parts 0 the row matches neither set in
// RowsOf. Its length is 1 rather than 0, so code that walks memory by row.bytes still moves on by
// one byte.
constexpr OpcodeRow None = {nullptr, 1, 1, 0, N};

// The 8048 family's opcodes 00..FF, one row each, in opcode order. A row
// marked Both means the same on the UPI parts; a row of InMcs48 alone is
// either absent there or replaced by a row of UpiRows.
//  pattern               bytes cycles parts operand        opcode
constexpr OpcodeRow Mcs48Rows[256] = {
    {"NOP",                1, 1, Both,    N},  // 00
    None,                                       // 01
    {"OUTL BUS,A",         1, 2, InMcs48, N},  // 02
    {"ADD A,#data",        2, 2, Both,    D},  // 03
    {"JMP addr",           2, 2, Both,    J},  // 04
    {"EN I",               1, 1, Both,    N},  // 05
    None,                                       // 06
    {"DEC A",              1, 1, Both,    N},  // 07
    {"INS A,BUS",          1, 2, InMcs48, N},  // 08
    {"IN A,P1",            1, 2, Both,    N},  // 09
    {"IN A,P2",            1, 2, Both,    N},  // 0A
    None,                                       // 0B
    {"MOVD A,P4",          1, 2, Both,    N},  // 0C
    {"MOVD A,P5",          1, 2, Both,    N},  // 0D
    {"MOVD A,P6",          1, 2, Both,    N},  // 0E
    {"MOVD A,P7",          1, 2, Both,    N},  // 0F
    {"INC @R0",            1, 1, Both,    N},  // 10
    {"INC @R1",            1, 1, Both,    N},  // 11
    {"JB0 addr",           2, 2, Both,    P},  // 12
    {"ADDC A,#data",       2, 2, Both,    D},  // 13
    {"CALL addr",          2, 2, Both,    J},  // 14
    {"DIS I",              1, 1, Both,    N},  // 15
    {"JTF addr",           2, 2, Both,    P},  // 16
    {"INC A",              1, 1, Both,    N},  // 17
    {"INC R0",             1, 1, Both,    N},  // 18
    {"INC R1",             1, 1, Both,    N},  // 19
    {"INC R2",             1, 1, Both,    N},  // 1A
    {"INC R3",             1, 1, Both,    N},  // 1B
    {"INC R4",             1, 1, Both,    N},  // 1C
    {"INC R5",             1, 1, Both,    N},  // 1D
    {"INC R6",             1, 1, Both,    N},  // 1E
    {"INC R7",             1, 1, Both,    N},  // 1F
    {"XCH A,@R0",          1, 1, Both,    N},  // 20
    {"XCH A,@R1",          1, 1, Both,    N},  // 21
    None,                                       // 22
    {"MOV A,#data",        2, 2, Both,    D},  // 23
    {"JMP addr",           2, 2, Both,    J},  // 24
    {"EN TCNTI",           1, 1, Both,    N},  // 25
    {"JNT0 addr",          2, 2, Both,    P},  // 26
    {"CLR A",              1, 1, Both,    N},  // 27
    {"XCH A,R0",           1, 1, Both,    N},  // 28
    {"XCH A,R1",           1, 1, Both,    N},  // 29
    {"XCH A,R2",           1, 1, Both,    N},  // 2A
    {"XCH A,R3",           1, 1, Both,    N},  // 2B
    {"XCH A,R4",           1, 1, Both,    N},  // 2C
    {"XCH A,R5",           1, 1, Both,    N},  // 2D
    {"XCH A,R6",           1, 1, Both,    N},  // 2E
    {"XCH A,R7",           1, 1, Both,    N},  // 2F
    {"XCHD A,@R0",         1, 1, Both,    N},  // 30
    {"XCHD A,@R1",         1, 1, Both,    N},  // 31
    {"JB1 addr",           2, 2, Both,    P},  // 32
    None,                                       // 33
    {"CALL addr",          2, 2, Both,    J},  // 34
    {"DIS TCNTI",          1, 1, Both,    N},  // 35
    {"JT0 addr",           2, 2, Both,    P},  // 36
    {"CPL A",              1, 1, Both,    N},  // 37
    None,                                       // 38
    {"OUTL P1,A",          1, 2, Both,    N},  // 39
    {"OUTL P2,A",          1, 2, Both,    N},  // 3A
    None,                                       // 3B
    {"MOVD P4,A",          1, 2, Both,    N},  // 3C
    {"MOVD P5,A",          1, 2, Both,    N},  // 3D
    {"MOVD P6,A",          1, 2, Both,    N},  // 3E
    {"MOVD P7,A",          1, 2, Both,    N},  // 3F
    {"ORL A,@R0",          1, 1, Both,    N},  // 40
    {"ORL A,@R1",          1, 1, Both,    N},  // 41
    {"MOV A,T",            1, 1, Both,    N},  // 42
    {"ORL A,#data",        2, 2, Both,    D},  // 43
    {"JMP addr",           2, 2, Both,    J},  // 44
    {"STRT CNT",           1, 1, Both,    N},  // 45
    {"JNT1 addr",          2, 2, Both,    P},  // 46
    {"SWAP A",             1, 1, Both,    N},  // 47
    {"ORL A,R0",           1, 1, Both,    N},  // 48
    {"ORL A,R1",           1, 1, Both,    N},  // 49
    {"ORL A,R2",           1, 1, Both,    N},  // 4A
    {"ORL A,R3",           1, 1, Both,    N},  // 4B
    {"ORL A,R4",           1, 1, Both,    N},  // 4C
    {"ORL A,R5",           1, 1, Both,    N},  // 4D
    {"ORL A,R6",           1, 1, Both,    N},  // 4E
    {"ORL A,R7",           1, 1, Both,    N},  // 4F
    {"ANL A,@R0",          1, 1, Both,    N},  // 50
    {"ANL A,@R1",          1, 1, Both,    N},  // 51
    {"JB2 addr",           2, 2, Both,    P},  // 52
    {"ANL A,#data",        2, 2, Both,    D},  // 53
    {"CALL addr",          2, 2, Both,    J},  // 54
    {"STRT T",             1, 1, Both,    N},  // 55
    {"JT1 addr",           2, 2, Both,    P},  // 56
    {"DA A",               1, 1, Both,    N},  // 57
    {"ANL A,R0",           1, 1, Both,    N},  // 58
    {"ANL A,R1",           1, 1, Both,    N},  // 59
    {"ANL A,R2",           1, 1, Both,    N},  // 5A
    {"ANL A,R3",           1, 1, Both,    N},  // 5B
    {"ANL A,R4",           1, 1, Both,    N},  // 5C
    {"ANL A,R5",           1, 1, Both,    N},  // 5D
    {"ANL A,R6",           1, 1, Both,    N},  // 5E
    {"ANL A,R7",           1, 1, Both,    N},  // 5F
    {"ADD A,@R0",          1, 1, Both,    N},  // 60
    {"ADD A,@R1",          1, 1, Both,    N},  // 61
    {"MOV T,A",            1, 1, Both,    N},  // 62
    None,                                       // 63
    {"JMP addr",           2, 2, Both,    J},  // 64
    {"STOP TCNT",          1, 1, Both,    N},  // 65
    None,                                       // 66
    {"RRC A",              1, 1, Both,    N},  // 67
    {"ADD A,R0",           1, 1, Both,    N},  // 68
    {"ADD A,R1",           1, 1, Both,    N},  // 69
    {"ADD A,R2",           1, 1, Both,    N},  // 6A
    {"ADD A,R3",           1, 1, Both,    N},  // 6B
    {"ADD A,R4",           1, 1, Both,    N},  // 6C
    {"ADD A,R5",           1, 1, Both,    N},  // 6D
    {"ADD A,R6",           1, 1, Both,    N},  // 6E
    {"ADD A,R7",           1, 1, Both,    N},  // 6F
    {"ADDC A,@R0",         1, 1, Both,    N},  // 70
    {"ADDC A,@R1",         1, 1, Both,    N},  // 71
    {"JB3 addr",           2, 2, Both,    P},  // 72
    None,                                       // 73
    {"CALL addr",          2, 2, Both,    J},  // 74
    {"ENT0 CLK",           1, 1, InMcs48, N},  // 75
    {"JF1 addr",           2, 2, Both,    P},  // 76
    {"RR A",               1, 1, Both,    N},  // 77
    {"ADDC A,R0",          1, 1, Both,    N},  // 78
    {"ADDC A,R1",          1, 1, Both,    N},  // 79
    {"ADDC A,R2",          1, 1, Both,    N},  // 7A
    {"ADDC A,R3",          1, 1, Both,    N},  // 7B
    {"ADDC A,R4",          1, 1, Both,    N},  // 7C
    {"ADDC A,R5",          1, 1, Both,    N},  // 7D
    {"ADDC A,R6",          1, 1, Both,    N},  // 7E
    {"ADDC A,R7",          1, 1, Both,    N},  // 7F
    {"MOVX A,@R0",         1, 2, InMcs48, N},  // 80
    {"MOVX A,@R1",         1, 2, InMcs48, N},  // 81
    None,                                       // 82
    {"RET",                1, 2, Both,    N},  // 83
    {"JMP addr",           2, 2, Both,    J},  // 84
    {"CLR F0",             1, 1, Both,    N},  // 85
    {"JNI addr",           2, 2, InMcs48, P},  // 86
    None,                                       // 87
    {"ORL BUS,#data",      2, 2, InMcs48, D},  // 88
    {"ORL P1,#data",       2, 2, Both,    D},  // 89
    {"ORL P2,#data",       2, 2, Both,    D},  // 8A
    None,                                       // 8B
    {"ORLD P4,A",          1, 2, Both,    N},  // 8C
    {"ORLD P5,A",          1, 2, Both,    N},  // 8D
    {"ORLD P6,A",          1, 2, Both,    N},  // 8E
    {"ORLD P7,A",          1, 2, Both,    N},  // 8F
    {"MOVX @R0,A",         1, 2, InMcs48, N},  // 90
    {"MOVX @R1,A",         1, 2, InMcs48, N},  // 91
    {"JB4 addr",           2, 2, Both,    P},  // 92
    {"RETR",               1, 2, Both,    N},  // 93
    {"CALL addr",          2, 2, Both,    J},  // 94
    {"CPL F0",             1, 1, Both,    N},  // 95
    {"JNZ addr",           2, 2, Both,    P},  // 96
    {"CLR C",              1, 1, Both,    N},  // 97
    {"ANL BUS,#data",      2, 2, InMcs48, D},  // 98
    {"ANL P1,#data",       2, 2, Both,    D},  // 99
    {"ANL P2,#data",       2, 2, Both,    D},  // 9A
    None,                                       // 9B
    {"ANLD P4,A",          1, 2, Both,    N},  // 9C
    {"ANLD P5,A",          1, 2, Both,    N},  // 9D
    {"ANLD P6,A",          1, 2, Both,    N},  // 9E
    {"ANLD P7,A",          1, 2, Both,    N},  // 9F
    {"MOV @R0,A",          1, 1, Both,    N},  // A0
    {"MOV @R1,A",          1, 1, Both,    N},  // A1
    None,                                       // A2
    {"MOVP A,@A",          1, 2, Both,    N},  // A3
    {"JMP addr",           2, 2, Both,    J},  // A4
    {"CLR F1",             1, 1, Both,    N},  // A5
    None,                                       // A6
    {"CPL C",              1, 1, Both,    N},  // A7
    {"MOV R0,A",           1, 1, Both,    N},  // A8
    {"MOV R1,A",           1, 1, Both,    N},  // A9
    {"MOV R2,A",           1, 1, Both,    N},  // AA
    {"MOV R3,A",           1, 1, Both,    N},  // AB
    {"MOV R4,A",           1, 1, Both,    N},  // AC
    {"MOV R5,A",           1, 1, Both,    N},  // AD
    {"MOV R6,A",           1, 1, Both,    N},  // AE
    {"MOV R7,A",           1, 1, Both,    N},  // AF
    {"MOV @R0,#data",      2, 2, Both,    D},  // B0
    {"MOV @R1,#data",      2, 2, Both,    D},  // B1
    {"JB5 addr",           2, 2, Both,    P},  // B2
    {"JMPP @A",            1, 2, Both,    N},  // B3
    {"CALL addr",          2, 2, Both,    J},  // B4
    {"CPL F1",             1, 1, Both,    N},  // B5
    {"JF0 addr",           2, 2, Both,    P},  // B6
    None,                                       // B7
    {"MOV R0,#data",       2, 2, Both,    D},  // B8
    {"MOV R1,#data",       2, 2, Both,    D},  // B9
    {"MOV R2,#data",       2, 2, Both,    D},  // BA
    {"MOV R3,#data",       2, 2, Both,    D},  // BB
    {"MOV R4,#data",       2, 2, Both,    D},  // BC
    {"MOV R5,#data",       2, 2, Both,    D},  // BD
    {"MOV R6,#data",       2, 2, Both,    D},  // BE
    {"MOV R7,#data",       2, 2, Both,    D},  // BF
    None,                                       // C0
    None,                                       // C1
    None,                                       // C2
    None,                                       // C3
    {"JMP addr",           2, 2, Both,    J},  // C4
    {"SEL RB0",            1, 1, Both,    N},  // C5
    {"JZ addr",            2, 2, Both,    P},  // C6
    {"MOV A,PSW",          1, 1, Both,    N},  // C7
    {"DEC R0",             1, 1, Both,    N},  // C8
    {"DEC R1",             1, 1, Both,    N},  // C9
    {"DEC R2",             1, 1, Both,    N},  // CA
    {"DEC R3",             1, 1, Both,    N},  // CB
    {"DEC R4",             1, 1, Both,    N},  // CC
    {"DEC R5",             1, 1, Both,    N},  // CD
    {"DEC R6",             1, 1, Both,    N},  // CE
    {"DEC R7",             1, 1, Both,    N},  // CF
    {"XRL A,@R0",          1, 1, Both,    N},  // D0
    {"XRL A,@R1",          1, 1, Both,    N},  // D1
    {"JB6 addr",           2, 2, Both,    P},  // D2
    {"XRL A,#data",        2, 2, Both,    D},  // D3
    {"CALL addr",          2, 2, Both,    J},  // D4
    {"SEL RB1",            1, 1, Both,    N},  // D5
    None,                                       // D6
    {"MOV PSW,A",          1, 1, Both,    N},  // D7
    {"XRL A,R0",           1, 1, Both,    N},  // D8
    {"XRL A,R1",           1, 1, Both,    N},  // D9
    {"XRL A,R2",           1, 1, Both,    N},  // DA
    {"XRL A,R3",           1, 1, Both,    N},  // DB
    {"XRL A,R4",           1, 1, Both,    N},  // DC
    {"XRL A,R5",           1, 1, Both,    N},  // DD
    {"XRL A,R6",           1, 1, Both,    N},  // DE
    {"XRL A,R7",           1, 1, Both,    N},  // DF
    None,                                       // E0
    None,                                       // E1
    None,                                       // E2
    {"MOVP3 A,@A",         1, 2, Both,    N},  // E3
    {"JMP addr",           2, 2, Both,    J},  // E4
    {"SEL MB0",            1, 1, InMcs48, N},  // E5
    {"JNC addr",           2, 2, Both,    P},  // E6
    {"RL A",               1, 1, Both,    N},  // E7
    {"DJNZ R0,addr",       2, 2, Both,    P},  // E8
    {"DJNZ R1,addr",       2, 2, Both,    P},  // E9
    {"DJNZ R2,addr",       2, 2, Both,    P},  // EA
    {"DJNZ R3,addr",       2, 2, Both,    P},  // EB
    {"DJNZ R4,addr",       2, 2, Both,    P},  // EC
    {"DJNZ R5,addr",       2, 2, Both,    P},  // ED
    {"DJNZ R6,addr",       2, 2, Both,    P},  // EE
    {"DJNZ R7,addr",       2, 2, Both,    P},  // EF
    {"MOV A,@R0",          1, 1, Both,    N},  // F0
    {"MOV A,@R1",          1, 1, Both,    N},  // F1
    {"JB7 addr",           2, 2, Both,    P},  // F2
    None,                                       // F3
    {"CALL addr",          2, 2, Both,    J},  // F4
    {"SEL MB1",            1, 1, InMcs48, N},  // F5
    {"JC addr",            2, 2, Both,    P},  // F6
    {"RLC A",              1, 1, Both,    N},  // F7
    {"MOV A,R0",           1, 1, Both,    N},  // F8
    {"MOV A,R1",           1, 1, Both,    N},  // F9
    {"MOV A,R2",           1, 1, Both,    N},  // FA
    {"MOV A,R3",           1, 1, Both,    N},  // FB
    {"MOV A,R4",           1, 1, Both,    N},  // FC
    {"MOV A,R5",           1, 1, Both,    N},  // FD
    {"MOV A,R6",           1, 1, Both,    N},  // FE
    {"MOV A,R7",           1, 1, Both,    N},  // FF
};

// The opcodes whose meaning on the UPI parts is their own.
struct UpiRow {
  // The opcode is stored here because this list is sparse: a row's place in UpiRows means nothing,
  // unlike in Mcs48Rows, where the index is the opcode. If an opcode were listed twice, the later
  // entry would win, since RowsOf copies them in order.
  std::uint8_t opcode;
  // A complete row that replaces the base row as a whole, so length, cycles and operand kind have
  // to be right here too. Opcode 90H shows why: MOVX @R0,A takes 2 cycles on the 8048 family,
  // while MOV STS,A takes 1 on the UPI parts. Its parts must hold InUpi41, because RowsOf copies
  // the row without testing that bit.
  OpcodeRow row;
};
//  opcode  pattern         bytes cycles parts    operand
constexpr UpiRow UpiRows[] = {
    {0x02, {"OUT DBB,A",    1, 1, InUpi41, N}},
    {0x22, {"IN A,DBB",     1, 1, InUpi41, N}},
    {0x86, {"JOBF addr",    2, 2, InUpi41, P}},
    {0x90, {"MOV STS,A",    1, 1, InUpi41, N}},
    {0xD6, {"JNIBF addr",   2, 2, InUpi41, P}},
    {0xE5, {"EN DMA",       1, 1, InUpi41, N}},
    {0xF5, {"EN FLAGS",     1, 1, InUpi41, N}},
};

// The rows of one set: the 8048 family's with the other set's rows blanked
// out, and the UPI parts' own rows put in.
constexpr std::array<OpcodeRow, 256> RowsOf(InstructionSet set) {
  // The one bit a base row must carry to be kept for this set: 1 for the 8048 family, 2 for the
  // UPI parts. A row marked Both has the value 3, so its test against either bit is nonzero.
  const std::uint8_t bit = set == InstructionSet::Mcs48 ? InMcs48 : InUpi41;
  // The braces give every element a value, which a constexpr function needs before C++20. The
  // zeroed rows don't last, as the loop below assigns all 256 of them; a row left zeroed would
  // have a length of 0 bytes.
  std::array<OpcodeRow, 256> rows{};
  // Testing parts rather than pattern is what removes the 8048-only instructions from the UPI
  // table. For opcode 08H, INS A,BUS has parts 1: against bit 1 it is kept, against bit 2 the
  // result is 0 and None goes in. A row that is None in the base has parts 0 and comes out as None
  // for both sets.
  for (int op = 0; op < 256; ++op) rows[op] = (Mcs48Rows[op].parts & bit) ? Mcs48Rows[op] : None;
  // This must come after the filter loop, which writes all 256 rows and would wipe out anything
  // placed earlier. For opcode 02H the loop first turns OUTL BUS,A into None, then this step puts
  // OUT DBB,A there. The 8048 table skips the step, so its opcodes 22H and D6H stay blank.
  if (set == InstructionSet::Upi41)
    for (const UpiRow& upi : UpiRows) rows[upi.opcode] = upi.row;
  // Returned by value, so the two constants below each hold a full array of their own, and the
  // base rows stay as written.
  return rows;
}

// Being constexpr, the table is computed by the compiler and needs no start-up code, so it can be
// used even while other files' static objects are being initialised. Nothing is overlaid here: the
// result equals Mcs48Rows row for row, since a base row is either None or carries the InMcs48 bit.
constexpr std::array<OpcodeRow, 256> Mcs48Table = RowsOf(InstructionSet::Mcs48);
// Of the seven UPI rows, five take the place of an 8048-only instruction (02, 86, 90, E5, F5) and
// two fill opcodes that are blank in the base (22, D6). Seven other 8048-only opcodes have no UPI
// row and end up blank: 08, 75, 80, 81, 88, 91 and 98.
constexpr std::array<OpcodeRow, 256> Upi41Table = RowsOf(InstructionSet::Upi41);

// Counts the rows that have a pattern, which is how real instructions are told from None. It is
// constexpr so that the static_asserts below can call it, and it serves nothing at run time.
constexpr int CountInstructions(const std::array<OpcodeRow, 256>& rows) {
  // Starts at 0 and can reach at most 256, one for each row.
  int n = 0;
  // The comparison gives a bool, which adds 1 for an instruction and 0 for a blank row.
  for (const OpcodeRow& row : rows) n += row.pattern != nullptr;
  // A count of opcodes, not of distinct mnemonics: JMP addr alone contributes eight.
  return n;
}
// 218 rows marked Both and 12 marked InMcs48 make 230, leaving 26 blank. Losing an instruction row
// or blanking one by mistake stops the build here. The count says nothing about which opcode a row
// sits at, so keep each row level with the opcode noted at its end.
static_assert(CountInstructions(Mcs48Table) == 230, "the 8048 family has 230 opcodes");
// The 218 shared rows plus the 7 of UpiRows make 225. Marking an 8048-only row such as 08H as Both
// would raise this to 226 and stop the build. A row that UpiRows overrides does not change the
// sum, because its opcode is counted once, after the overlay.
static_assert(CountInstructions(Upi41Table) == 225, "the UPI parts have 225 opcodes");

}  // namespace

// Gives a pointer into a table with static storage, so it stays valid for the whole run and the
// caller must not free it. That is what lets Reset keep it in Machine::table, where it has to
// match part->set.
const OpcodeRow* OpcodeTable(InstructionSet set) {
  // The pointer carries no length: 256 rows follow it, so an index of 0 to 255 is in range. With
  // two sets, whatever is not Mcs48 gets the UPI table; a third set would need a case of its own
  // here and in RowsOf.
  return set == InstructionSet::Mcs48 ? Mcs48Table.data() : Upi41Table.data();
}

// An 8-bit opcode can't run past the 256 rows, so no range check is needed. The result is a
// reference into the static table and exists even for a blank opcode:
// Opcode(InstructionSet::Upi41, 0x08) yields a row whose pattern is nullptr, which the caller has
// to test.
const OpcodeRow& Opcode(InstructionSet set, std::uint8_t opcode) { return OpcodeTable(set)[opcode]; }

}  // namespace sim

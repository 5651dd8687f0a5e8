// Every opcode of the 8048 and the 8041A sets, run once from a fixed starting
// state: what it changes, its length and its machine cycles, as Intel's
// MCS-48 and UPI-41A manuals define the instructions.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "sim/machine.h"
#include "tests/sim/unit/machine_state.h"

namespace {

using simtest::Apply;
using simtest::Compare;
using simtest::Snapshot;

// Single-set masks that the tests loop over, and B for a row that holds on both. The helpers
// choose with `set == M`, so they must be handed M or U: B would fall through to the 8041A branch.
// M and U may not share a bit, or `row.sets & set` would run a row on a set it was not written
// for. The same bits are tested against `parts` in the simulator's opcode table.
constexpr std::uint8_t M = sim::InMcs48, U = sim::InUpi41, B = M | U;

// One instruction from the starting state (see StartingState: PC 2F0H, A 5CH,
// C set, SP 2, ...). The second byte is #2BH for data, 56H for JMP and CALL
// and 80H for the in-page jumps. `setup` changes the starting state first;
// `expect` lists every field the instruction changes besides PC (which
// otherwise moves on by `bytes`) and the cycle count (which grows by `cycles`).
// STRT T clears the prescaler and its own cycle is the first of the 32 that
// step T, so T steps 32 cycles after STRT T begins.
struct Row {
  // An opcode whose meaning differs between the sets has a row for each. 02H, for example, is OUTL
  // BUS,A with 2 cycles under M and OUT DBB,A with 1 cycle under U.
  std::uint8_t sets;    // the instruction sets the row is run on
  // Compared character for character with the simulator's table, so spacing and commas count. It
  // also labels failures.
  const char* pattern;  // the opcode table's text for the opcode
  // `arg` is written to program memory only when `bytes` is 2. In one-byte rows it is a 00H filler
  // that has no effect.
  std::uint8_t op, arg;
  // `bytes` does double duty: it decides whether `arg` is placed, and it gives the default
  // expected PC. Both numbers are also checked against the opcode table, so a wrong value fails in
  // two tests.
  int bytes, cycles;
  // Space-separated NAME=value assignments in hex, passed to Apply on the machine. An empty string
  // leaves the starting state as it is. A PC given here also moves the place where the instruction
  // is written.
  const char* setup;
  // Same notation, applied to the expected snapshot. Flags appear through the whole PSW byte: C is
  // 80H, AC 40H, F0 20H, the bank 10H, bit 3 reads 1, and SP is the low three bits. The start is
  // therefore 8AH. ADD A,#2BH gives 5CH + 2BH = 87H: the low digits CH + BH carry, which sets AC,
  // and bit 7 does not, which clears C, so PSW becomes 4AH.
  const char* expect;
};

// clang-format off
constexpr Row kRows[] = {
  // sets pattern           op    arg  bytes cycles setup        expect
  {B, "NOP",              0x00, 0x00, 1, 1, "",            ""},
  {M, "OUTL BUS,A",       0x02, 0x00, 1, 2, "",            "BUS=5C"},
  {U, "OUT DBB,A",        0x02, 0x00, 1, 1, "",            "DBBOUT=5C OBF=1"},
  {B, "ADD A,#data",      0x03, 0x2B, 2, 2, "",            "A=87 PSW=4A"},
  {B, "JMP addr",         0x04, 0x56, 2, 2, "",            "PC=056"},
  {B, "EN I",             0x05, 0x00, 1, 1, "",            "IE=1"},
  {B, "DEC A",            0x07, 0x00, 1, 1, "",            "A=5B"},
  {M, "INS A,BUS",        0x08, 0x00, 1, 2, "",            "A=C3"},
  {B, "IN A,P1",          0x09, 0x00, 1, 2, "",            "A=34"},
  {B, "IN A,P2",          0x0A, 0x00, 1, 2, "",            "A=25"},
  {B, "MOVD A,P4",        0x0C, 0x00, 1, 2, "",            "A=05"},
  {B, "MOVD A,P5",        0x0D, 0x00, 1, 2, "",            "A=0A"},
  {B, "MOVD A,P6",        0x0E, 0x00, 1, 2, "",            "A=03"},
  {B, "MOVD A,P7",        0x0F, 0x00, 1, 2, "",            "A=0C"},
  {B, "INC @R0",          0x10, 0x00, 1, 1, "",            "RAM[30]=4E"},
  {B, "INC @R1",          0x11, 0x00, 1, 1, "",            "RAM[3F]=B3"},
  {B, "JB0 addr",         0x12, 0x80, 2, 2, "",            ""},
  {B, "ADDC A,#data",     0x13, 0x2B, 2, 2, "",            "A=88 PSW=4A"},
  {B, "CALL addr",        0x14, 0x56, 2, 2, "",            "PC=056 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "DIS I",            0x15, 0x00, 1, 1, "IE=1",        "IE=0"},
  {B, "JTF addr",         0x16, 0x80, 2, 2, "",            ""},
  {B, "JTF addr",         0x16, 0x80, 2, 2, "TF=1",        "PC=280 TF=0"},
  {B, "INC A",            0x17, 0x00, 1, 1, "",            "A=5D"},
  {B, "INC R0",           0x18, 0x00, 1, 1, "",            "R0=31"},
  {B, "INC R1",           0x19, 0x00, 1, 1, "",            "R1=40"},
  {B, "INC R2",           0x1A, 0x00, 1, 1, "",            "R2=A5"},
  {B, "INC R3",           0x1B, 0x00, 1, 1, "",            "R3=16"},
  {B, "INC R4",           0x1C, 0x00, 1, 1, "",            "R4=87"},
  {B, "INC R5",           0x1D, 0x00, 1, 1, "",            "R5=E8"},
  {B, "INC R6",           0x1E, 0x00, 1, 1, "",            "R6=79"},
  {B, "INC R7",           0x1F, 0x00, 1, 1, "",            "R7=02"},
  {B, "XCH A,@R0",        0x20, 0x00, 1, 1, "",            "A=4D RAM[30]=5C"},
  {B, "XCH A,@R1",        0x21, 0x00, 1, 1, "",            "A=B2 RAM[3F]=5C"},
  {U, "IN A,DBB",         0x22, 0x00, 1, 1, "DBBIN=3D IBF=1", "A=3D IBF=0"},
  {B, "MOV A,#data",      0x23, 0x2B, 2, 2, "",            "A=2B"},
  {B, "JMP addr",         0x24, 0x56, 2, 2, "",            "PC=156"},
  {B, "EN TCNTI",         0x25, 0x00, 1, 1, "",            "TE=1"},
  {B, "JNT0 addr",        0x26, 0x80, 2, 2, "",            ""},
  {B, "JNT0 addr",        0x26, 0x80, 2, 2, "T0=0",        "PC=280"},
  {B, "CLR A",            0x27, 0x00, 1, 1, "",            "A=00"},
  {B, "XCH A,R0",         0x28, 0x00, 1, 1, "",            "A=30 R0=5C"},
  {B, "XCH A,R1",         0x29, 0x00, 1, 1, "",            "A=3F R1=5C"},
  {B, "XCH A,R2",         0x2A, 0x00, 1, 1, "",            "A=A4 R2=5C"},
  {B, "XCH A,R3",         0x2B, 0x00, 1, 1, "",            "A=15 R3=5C"},
  {B, "XCH A,R4",         0x2C, 0x00, 1, 1, "",            "A=86 R4=5C"},
  {B, "XCH A,R5",         0x2D, 0x00, 1, 1, "",            "A=E7 R5=5C"},
  {B, "XCH A,R6",         0x2E, 0x00, 1, 1, "",            "A=78 R6=5C"},
  {B, "XCH A,R7",         0x2F, 0x00, 1, 1, "",            "A=01 R7=5C"},
  {B, "XCHD A,@R0",       0x30, 0x00, 1, 1, "",            "A=5D RAM[30]=4C"},
  {B, "XCHD A,@R1",       0x31, 0x00, 1, 1, "",            "A=52 RAM[3F]=BC"},
  {B, "JB1 addr",         0x32, 0x80, 2, 2, "",            ""},
  {B, "CALL addr",        0x34, 0x56, 2, 2, "",            "PC=156 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "DIS TCNTI",        0x35, 0x00, 1, 1, "TE=1",        "TE=0"},
  {B, "DIS TCNTI",        0x35, 0x00, 1, 1, "TE=1 TPEND=1 INSVC=1", "TE=0 TPEND=0"},
  {B, "JT0 addr",         0x36, 0x80, 2, 2, "",            "PC=280"},
  {B, "JT0 addr",         0x36, 0x80, 2, 2, "T0=0",        ""},
  {B, "CPL A",            0x37, 0x00, 1, 1, "",            "A=A3"},
  {B, "OUTL P1,A",        0x39, 0x00, 1, 2, "",            "P1=5C"},
  {B, "OUTL P2,A",        0x3A, 0x00, 1, 2, "",            "P2=5C"},
  {B, "MOVD P4,A",        0x3C, 0x00, 1, 2, "",            "P4=C"},
  {B, "MOVD P5,A",        0x3D, 0x00, 1, 2, "",            "P5=C"},
  {B, "MOVD P6,A",        0x3E, 0x00, 1, 2, "",            "P6=C"},
  {B, "MOVD P7,A",        0x3F, 0x00, 1, 2, "",            "P7=C"},
  {B, "ORL A,@R0",        0x40, 0x00, 1, 1, "",            "A=5D"},
  {B, "ORL A,@R1",        0x41, 0x00, 1, 1, "",            "A=FE"},
  {B, "MOV A,T",          0x42, 0x00, 1, 1, "",            "A=40"},
  {B, "ORL A,#data",      0x43, 0x2B, 2, 2, "",            "A=7F"},
  {B, "JMP addr",         0x44, 0x56, 2, 2, "",            "PC=256"},
  {B, "STRT CNT",         0x45, 0x00, 1, 1, "",            "TMODE=2"},
  {B, "JNT1 addr",        0x46, 0x80, 2, 2, "",            "PC=280"},
  {B, "JNT1 addr",        0x46, 0x80, 2, 2, "T1=1",        ""},
  {B, "SWAP A",           0x47, 0x00, 1, 1, "",            "A=C5"},
  {B, "ORL A,R0",         0x48, 0x00, 1, 1, "",            "A=7C"},
  {B, "ORL A,R1",         0x49, 0x00, 1, 1, "",            "A=7F"},
  {B, "ORL A,R2",         0x4A, 0x00, 1, 1, "",            "A=FC"},
  {B, "ORL A,R3",         0x4B, 0x00, 1, 1, "",            "A=5D"},
  {B, "ORL A,R4",         0x4C, 0x00, 1, 1, "",            "A=DE"},
  {B, "ORL A,R5",         0x4D, 0x00, 1, 1, "",            "A=FF"},
  {B, "ORL A,R6",         0x4E, 0x00, 1, 1, "",            "A=7C"},
  {B, "ORL A,R7",         0x4F, 0x00, 1, 1, "",            "A=5D"},
  {B, "ANL A,@R0",        0x50, 0x00, 1, 1, "",            "A=4C"},
  {B, "ANL A,@R1",        0x51, 0x00, 1, 1, "",            "A=10"},
  {B, "JB2 addr",         0x52, 0x80, 2, 2, "",            "PC=280"},
  {B, "ANL A,#data",      0x53, 0x2B, 2, 2, "",            "A=08"},
  {B, "CALL addr",        0x54, 0x56, 2, 2, "",            "PC=256 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "STRT T",           0x55, 0x00, 1, 1, "PRE=11",      "TMODE=1 PRE=01"},
  {B, "JT1 addr",         0x56, 0x80, 2, 2, "",            ""},
  {B, "JT1 addr",         0x56, 0x80, 2, 2, "T1=1",        "PC=280"},
  {B, "DA A",             0x57, 0x00, 1, 1, "",            "A=C2"},
  {B, "ANL A,R0",         0x58, 0x00, 1, 1, "",            "A=10"},
  {B, "ANL A,R1",         0x59, 0x00, 1, 1, "",            "A=1C"},
  {B, "ANL A,R2",         0x5A, 0x00, 1, 1, "",            "A=04"},
  {B, "ANL A,R3",         0x5B, 0x00, 1, 1, "",            "A=14"},
  {B, "ANL A,R4",         0x5C, 0x00, 1, 1, "",            "A=04"},
  {B, "ANL A,R5",         0x5D, 0x00, 1, 1, "",            "A=44"},
  {B, "ANL A,R6",         0x5E, 0x00, 1, 1, "",            "A=58"},
  {B, "ANL A,R7",         0x5F, 0x00, 1, 1, "",            "A=00"},
  {B, "ADD A,@R0",        0x60, 0x00, 1, 1, "",            "A=A9 PSW=4A"},
  {B, "ADD A,@R1",        0x61, 0x00, 1, 1, "",            "A=0E PSW=8A"},
  {B, "MOV T,A",          0x62, 0x00, 1, 1, "",            "T=5C"},
  {B, "JMP addr",         0x64, 0x56, 2, 2, "",            "PC=356"},
  {B, "STOP TCNT",        0x65, 0x00, 1, 1, "TMODE=2",     "TMODE=0"},
  {B, "RRC A",            0x67, 0x00, 1, 1, "",            "A=AE PSW=0A"},
  {B, "ADD A,R0",         0x68, 0x00, 1, 1, "",            "A=8C PSW=0A"},
  {B, "ADD A,R1",         0x69, 0x00, 1, 1, "",            "A=9B PSW=4A"},
  {B, "ADD A,R2",         0x6A, 0x00, 1, 1, "",            "A=00 PSW=CA"},
  {B, "ADD A,R3",         0x6B, 0x00, 1, 1, "",            "A=71 PSW=4A"},
  {B, "ADD A,R4",         0x6C, 0x00, 1, 1, "",            "A=E2 PSW=4A"},
  {B, "ADD A,R5",         0x6D, 0x00, 1, 1, "",            "A=43 PSW=CA"},
  {B, "ADD A,R6",         0x6E, 0x00, 1, 1, "",            "A=D4 PSW=4A"},
  {B, "ADD A,R7",         0x6F, 0x00, 1, 1, "",            "A=5D PSW=0A"},
  {B, "ADDC A,@R0",       0x70, 0x00, 1, 1, "",            "A=AA PSW=4A"},
  {B, "ADDC A,@R1",       0x71, 0x00, 1, 1, "",            "A=0F PSW=8A"},
  {B, "JB3 addr",         0x72, 0x80, 2, 2, "",            "PC=280"},
  {B, "CALL addr",        0x74, 0x56, 2, 2, "",            "PC=356 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {M, "ENT0 CLK",         0x75, 0x00, 1, 1, "",            ""},
  {B, "JF1 addr",         0x76, 0x80, 2, 2, "",            ""},
  {B, "JF1 addr",         0x76, 0x80, 2, 2, "F1=1",        "PC=280"},
  {B, "RR A",             0x77, 0x00, 1, 1, "",            "A=2E"},
  {B, "ADDC A,R0",        0x78, 0x00, 1, 1, "",            "A=8D PSW=0A"},
  {B, "ADDC A,R1",        0x79, 0x00, 1, 1, "",            "A=9C PSW=4A"},
  {B, "ADDC A,R2",        0x7A, 0x00, 1, 1, "",            "A=01 PSW=CA"},
  {B, "ADDC A,R3",        0x7B, 0x00, 1, 1, "",            "A=72 PSW=4A"},
  {B, "ADDC A,R4",        0x7C, 0x00, 1, 1, "",            "A=E3 PSW=4A"},
  {B, "ADDC A,R5",        0x7D, 0x00, 1, 1, "",            "A=44 PSW=CA"},
  {B, "ADDC A,R6",        0x7E, 0x00, 1, 1, "",            "A=D5 PSW=4A"},
  {B, "ADDC A,R7",        0x7F, 0x00, 1, 1, "",            "A=5E PSW=0A"},
  {M, "MOVX A,@R0",       0x80, 0x00, 1, 2, "",            "A=6E"},
  {M, "MOVX A,@R1",       0x81, 0x00, 1, 2, "",            "A=91"},
  {B, "RET",              0x83, 0x00, 1, 2, "",            "PC=347 PSW=89"},
  {B, "JMP addr",         0x84, 0x56, 2, 2, "",            "PC=456"},
  {B, "CLR F0",           0x85, 0x00, 1, 1, "PSW=AA",      "PSW=8A"},
  {M, "JNI addr",         0x86, 0x80, 2, 2, "",            ""},
  {M, "JNI addr",         0x86, 0x80, 2, 2, "INT=0",       "PC=280"},
  {U, "JOBF addr",        0x86, 0x80, 2, 2, "",            ""},
  {U, "JOBF addr",        0x86, 0x80, 2, 2, "OBF=1",       "PC=280"},
  {M, "ORL BUS,#data",    0x88, 0x2B, 2, 2, "",            "BUS=7B"},
  {B, "ORL P1,#data",     0x89, 0x2B, 2, 2, "",            "P1=3F"},
  {B, "ORL P2,#data",     0x8A, 0x2B, 2, 2, "",            "P2=AF"},
  {B, "ORLD P4,A",        0x8C, 0x00, 1, 2, "",            "P4=D"},
  {B, "ORLD P5,A",        0x8D, 0x00, 1, 2, "",            "P5=E"},
  {B, "ORLD P6,A",        0x8E, 0x00, 1, 2, "",            "P6=F"},
  {B, "ORLD P7,A",        0x8F, 0x00, 1, 2, "",            "P7=C"},
  {M, "MOVX @R0,A",       0x90, 0x00, 1, 2, "",            "XRAM[30]=5C"},
  {U, "MOV STS,A",        0x90, 0x00, 1, 1, "",            "STS=50"},
  {M, "MOVX @R1,A",       0x91, 0x00, 1, 2, "",            "XRAM[3F]=5C"},
  {B, "JB4 addr",         0x92, 0x80, 2, 2, "",            "PC=280"},
  {B, "RETR",             0x93, 0x00, 1, 2, "INSVC=1",     "PC=347 PSW=69 INSVC=0"},
  {B, "CALL addr",        0x94, 0x56, 2, 2, "",            "PC=456 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "CPL F0",           0x95, 0x00, 1, 1, "",            "PSW=AA"},
  {B, "JNZ addr",         0x96, 0x80, 2, 2, "",            "PC=280"},
  {B, "JNZ addr",         0x96, 0x80, 2, 2, "A=00",        ""},
  {B, "CLR C",            0x97, 0x00, 1, 1, "",            "PSW=0A"},
  {M, "ANL BUS,#data",    0x98, 0x2B, 2, 2, "",            "BUS=0A"},
  {B, "ANL P1,#data",     0x99, 0x2B, 2, 2, "",            "P1=28"},
  {B, "ANL P2,#data",     0x9A, 0x2B, 2, 2, "",            "P2=21"},
  {B, "ANLD P4,A",        0x9C, 0x00, 1, 2, "",            "P4=4"},
  {B, "ANLD P5,A",        0x9D, 0x00, 1, 2, "",            "P5=8"},
  {B, "ANLD P6,A",        0x9E, 0x00, 1, 2, "",            "P6=0"},
  {B, "ANLD P7,A",        0x9F, 0x00, 1, 2, "",            "P7=C"},
  {B, "MOV @R0,A",        0xA0, 0x00, 1, 1, "",            "RAM[30]=5C"},
  {B, "MOV @R1,A",        0xA1, 0x00, 1, 1, "",            "RAM[3F]=5C"},
  {B, "MOVP A,@A",        0xA3, 0x00, 1, 2, "",            "A=2C"},
  {B, "JMP addr",         0xA4, 0x56, 2, 2, "",            "PC=556"},
  {B, "CLR F1",           0xA5, 0x00, 1, 1, "F1=1",        "F1=0"},
  {B, "CPL C",            0xA7, 0x00, 1, 1, "",            "PSW=0A"},
  {B, "MOV R0,A",         0xA8, 0x00, 1, 1, "",            "R0=5C"},
  {B, "MOV R1,A",         0xA9, 0x00, 1, 1, "",            "R1=5C"},
  {B, "MOV R2,A",         0xAA, 0x00, 1, 1, "",            "R2=5C"},
  {B, "MOV R3,A",         0xAB, 0x00, 1, 1, "",            "R3=5C"},
  {B, "MOV R4,A",         0xAC, 0x00, 1, 1, "",            "R4=5C"},
  {B, "MOV R5,A",         0xAD, 0x00, 1, 1, "",            "R5=5C"},
  {B, "MOV R6,A",         0xAE, 0x00, 1, 1, "",            "R6=5C"},
  {B, "MOV R7,A",         0xAF, 0x00, 1, 1, "",            "R7=5C"},
  {B, "MOV @R0,#data",    0xB0, 0x2B, 2, 2, "",            "RAM[30]=2B"},
  {B, "MOV @R1,#data",    0xB1, 0x2B, 2, 2, "",            "RAM[3F]=2B"},
  {B, "JB5 addr",         0xB2, 0x80, 2, 2, "",            ""},
  {B, "JMPP @A",          0xB3, 0x00, 1, 2, "",            "PC=22C"},
  {B, "CALL addr",        0xB4, 0x56, 2, 2, "",            "PC=556 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "CPL F1",           0xB5, 0x00, 1, 1, "",            "F1=1"},
  {B, "JF0 addr",         0xB6, 0x80, 2, 2, "",            ""},
  {B, "JF0 addr",         0xB6, 0x80, 2, 2, "PSW=AA",      "PC=280"},
  {B, "MOV R0,#data",     0xB8, 0x2B, 2, 2, "",            "R0=2B"},
  {B, "MOV R1,#data",     0xB9, 0x2B, 2, 2, "",            "R1=2B"},
  {B, "MOV R2,#data",     0xBA, 0x2B, 2, 2, "",            "R2=2B"},
  {B, "MOV R3,#data",     0xBB, 0x2B, 2, 2, "",            "R3=2B"},
  {B, "MOV R4,#data",     0xBC, 0x2B, 2, 2, "",            "R4=2B"},
  {B, "MOV R5,#data",     0xBD, 0x2B, 2, 2, "",            "R5=2B"},
  {B, "MOV R6,#data",     0xBE, 0x2B, 2, 2, "",            "R6=2B"},
  {B, "MOV R7,#data",     0xBF, 0x2B, 2, 2, "",            "R7=2B"},
  {B, "JMP addr",         0xC4, 0x56, 2, 2, "",            "PC=656"},
  {B, "SEL RB0",          0xC5, 0x00, 1, 1, "PSW=9A",      "PSW=8A"},
  {B, "JZ addr",          0xC6, 0x80, 2, 2, "",            ""},
  {B, "JZ addr",          0xC6, 0x80, 2, 2, "A=00",        "PC=280"},
  {B, "MOV A,PSW",        0xC7, 0x00, 1, 1, "",            "A=8A"},
  {B, "DEC R0",           0xC8, 0x00, 1, 1, "",            "R0=2F"},
  {B, "DEC R1",           0xC9, 0x00, 1, 1, "",            "R1=3E"},
  {B, "DEC R2",           0xCA, 0x00, 1, 1, "",            "R2=A3"},
  {B, "DEC R3",           0xCB, 0x00, 1, 1, "",            "R3=14"},
  {B, "DEC R4",           0xCC, 0x00, 1, 1, "",            "R4=85"},
  {B, "DEC R5",           0xCD, 0x00, 1, 1, "",            "R5=E6"},
  {B, "DEC R6",           0xCE, 0x00, 1, 1, "",            "R6=77"},
  {B, "DEC R7",           0xCF, 0x00, 1, 1, "",            "R7=00"},
  {B, "XRL A,@R0",        0xD0, 0x00, 1, 1, "",            "A=11"},
  {B, "XRL A,@R1",        0xD1, 0x00, 1, 1, "",            "A=EE"},
  {B, "JB6 addr",         0xD2, 0x80, 2, 2, "",            "PC=280"},
  {B, "XRL A,#data",      0xD3, 0x2B, 2, 2, "",            "A=77"},
  {B, "CALL addr",        0xD4, 0x56, 2, 2, "",            "PC=656 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {B, "SEL RB1",          0xD5, 0x00, 1, 1, "",            "PSW=9A"},
  {U, "JNIBF addr",       0xD6, 0x80, 2, 2, "",            "PC=280"},
  {U, "JNIBF addr",       0xD6, 0x80, 2, 2, "IBF=1",       ""},
  {B, "MOV PSW,A",        0xD7, 0x00, 1, 1, "",            "PSW=5C"},
  {B, "XRL A,R0",         0xD8, 0x00, 1, 1, "",            "A=6C"},
  {B, "XRL A,R1",         0xD9, 0x00, 1, 1, "",            "A=63"},
  {B, "XRL A,R2",         0xDA, 0x00, 1, 1, "",            "A=F8"},
  {B, "XRL A,R3",         0xDB, 0x00, 1, 1, "",            "A=49"},
  {B, "XRL A,R4",         0xDC, 0x00, 1, 1, "",            "A=DA"},
  {B, "XRL A,R5",         0xDD, 0x00, 1, 1, "",            "A=BB"},
  {B, "XRL A,R6",         0xDE, 0x00, 1, 1, "",            "A=24"},
  {B, "XRL A,R7",         0xDF, 0x00, 1, 1, "",            "A=5D"},
  {B, "MOVP3 A,@A",       0xE3, 0x00, 1, 2, "",            "A=3C"},
  {B, "JMP addr",         0xE4, 0x56, 2, 2, "",            "PC=756"},
  {M, "SEL MB0",          0xE5, 0x00, 1, 1, "MB=1",        "MB=0"},
  {U, "EN DMA",           0xE5, 0x00, 1, 1, "",            "DMA=1"},
  {B, "JNC addr",         0xE6, 0x80, 2, 2, "",            ""},
  {B, "JNC addr",         0xE6, 0x80, 2, 2, "PSW=0A",      "PC=280"},
  {B, "RL A",             0xE7, 0x00, 1, 1, "",            "A=B8"},
  {B, "DJNZ R0,addr",     0xE8, 0x80, 2, 2, "",            "PC=280 R0=2F"},
  {B, "DJNZ R1,addr",     0xE9, 0x80, 2, 2, "",            "PC=280 R1=3E"},
  {B, "DJNZ R2,addr",     0xEA, 0x80, 2, 2, "",            "PC=280 R2=A3"},
  {B, "DJNZ R3,addr",     0xEB, 0x80, 2, 2, "",            "PC=280 R3=14"},
  {B, "DJNZ R4,addr",     0xEC, 0x80, 2, 2, "",            "PC=280 R4=85"},
  {B, "DJNZ R5,addr",     0xED, 0x80, 2, 2, "",            "PC=280 R5=E6"},
  {B, "DJNZ R6,addr",     0xEE, 0x80, 2, 2, "",            "PC=280 R6=77"},
  {B, "DJNZ R7,addr",     0xEF, 0x80, 2, 2, "",            "R7=00"},
  {B, "MOV A,@R0",        0xF0, 0x00, 1, 1, "",            "A=4D"},
  {B, "MOV A,@R1",        0xF1, 0x00, 1, 1, "",            "A=B2"},
  {B, "JB7 addr",         0xF2, 0x80, 2, 2, "",            ""},
  {B, "CALL addr",        0xF4, 0x56, 2, 2, "",            "PC=756 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {M, "SEL MB1",          0xF5, 0x00, 1, 1, "",            "MB=1"},
  {U, "EN FLAGS",         0xF5, 0x00, 1, 1, "",            "FLAGS=1"},
  {B, "JC addr",          0xF6, 0x80, 2, 2, "",            "PC=280"},
  {B, "JC addr",          0xF6, 0x80, 2, 2, "PSW=0A",      ""},
  {B, "RLC A",            0xF7, 0x00, 1, 1, "",            "A=B9 PSW=0A"},
  {B, "MOV A,R0",         0xF8, 0x00, 1, 1, "",            "A=30"},
  {B, "MOV A,R1",         0xF9, 0x00, 1, 1, "",            "A=3F"},
  {B, "MOV A,R2",         0xFA, 0x00, 1, 1, "",            "A=A4"},
  {B, "MOV A,R3",         0xFB, 0x00, 1, 1, "",            "A=15"},
  {B, "MOV A,R4",         0xFC, 0x00, 1, 1, "",            "A=86"},
  {B, "MOV A,R5",         0xFD, 0x00, 1, 1, "",            "A=E7"},
  {B, "MOV A,R6",         0xFE, 0x00, 1, 1, "",            "A=78"},
  {B, "MOV A,R7",         0xFF, 0x00, 1, 1, "",            "A=01"},
};

// The edge rules, each from the starting state changed by `setup`.
constexpr Row kEdgeRows[] = {
  // sets pattern           op    arg  bytes cycles setup        expect
  // A conditional jump or DJNZ takes the page of its second byte.
  {B, "JZ addr",          0xC6, 0x80, 2, 2, "PC=2FF A=00", "PC=380"},
  {B, "JZ addr",          0xC6, 0x80, 2, 2, "PC=2FF",      "PC=301"},
  {B, "JNZ addr",         0x96, 0x80, 2, 2, "PC=2FE",      "PC=280"},
  {B, "DJNZ R0,addr",     0xE8, 0x80, 2, 2, "PC=2FF",      "PC=380 R0=2F"},
  {B, "DJNZ R7,addr",     0xEF, 0x80, 2, 2, "PC=2FF",      "PC=301 R7=00"},
  // JMPP and MOVP read the page of the next address, MOVP3 page 3.
  {B, "JMPP @A",          0xB3, 0x00, 1, 2, "PC=2FF",      "PC=33C"},
  {B, "MOVP A,@A",        0xA3, 0x00, 1, 2, "PC=2FF",      "PC=300 A=3C"},
  {B, "MOVP A,@A",        0xA3, 0x00, 1, 2, "PC=0F0",      "PC=0F1 A=0C"},
  {B, "MOVP3 A,@A",       0xE3, 0x00, 1, 2, "PC=0F0",      "PC=0F1 A=3C"},
  // Sequential fetch stays in the 2K bank.
  {M, "NOP",              0x00, 0x00, 1, 1, "PC=7FF",      "PC=000"},
  {M, "NOP",              0x00, 0x00, 1, 1, "PC=FFF",      "PC=800"},
  {M, "MOV A,#data",      0x23, 0x2B, 2, 2, "PC=7FF",      "PC=001 A=2B"},
  // JMP and CALL take bit 11 from MB, except in interrupt service.
  {M, "JMP addr",         0x04, 0x56, 2, 2, "MB=1",        "PC=856"},
  {M, "JMP addr",         0x04, 0x56, 2, 2, "MB=1 INSVC=1", "PC=056"},
  {M, "JMP addr",         0xE4, 0x56, 2, 2, "PC=A00",      "PC=756"},
  {M, "CALL addr",        0x14, 0x56, 2, 2, "MB=1",        "PC=856 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {M, "CALL addr",        0x14, 0x56, 2, 2, "MB=1 INSVC=1", "PC=056 RAM[0C]=F2 RAM[0D]=82 PSW=8B"},
  {M, "CALL addr",        0x14, 0x56, 2, 2, "PC=A00",      "PC=056 RAM[0C]=02 RAM[0D]=8A PSW=8B"},
  // The stack: PSW bits 4-7 beside PC bits 8-11; SP wraps in 3 bits.
  {B, "CALL addr",        0x14, 0x56, 2, 2, "PSW=FA",      "PC=056 RAM[0C]=F2 RAM[0D]=F2 PSW=FB"},
  {B, "CALL addr",        0x14, 0x56, 2, 2, "PSW=8F",      "PC=056 RAM[16]=F2 RAM[17]=82 PSW=88"},
  {B, "RET",              0x83, 0x00, 1, 2, "PSW=08 RAM[16]=34 RAM[17]=C3", "PC=334 PSW=0F"},
  {B, "RETR",             0x93, 0x00, 1, 2, "PSW=08 RAM[16]=34 RAM[17]=C3", "PC=334 PSW=CF"},
  {B, "RETR",             0x93, 0x00, 1, 2, "PSW=F9 RAM[08]=12 RAM[09]=01", "PC=112 PSW=08"},
  {B, "MOV PSW,A",        0xD7, 0x00, 1, 1, "A=00",        "PSW=08"},
  // The register banks and @Ri beyond the RAM size.
  {B, "MOV A,R3",         0xFB, 0x00, 1, 1, "PSW=9A",      "A=44"},
  {B, "INC @R0",          0x10, 0x00, 1, 1, "PSW=9A RB1.R0=3F", "RAM[3F]=B3"},
  {B, "MOV @R0,A",        0xA0, 0x00, 1, 1, "R0=45",       "RAM[05]=5C"},
  {B, "MOV A,@R1",        0xF1, 0x00, 1, 1, "R1=7F",       "A=B2"},
  // DA A: six into a digit above 9 or with its carry; AC is left alone.
  {B, "DA A",             0x57, 0x00, 1, 1, "A=9A PSW=0A", "A=00 PSW=8A"},
  {B, "DA A",             0x57, 0x00, 1, 1, "A=3F PSW=0A", "A=45"},
  {B, "DA A",             0x57, 0x00, 1, 1, "A=21 PSW=4A", "A=27"},
  {B, "DA A",             0x57, 0x00, 1, 1, "A=12 PSW=8A", "A=72"},
  {B, "DA A",             0x57, 0x00, 1, 1, "A=99 PSW=0A", ""},
  {B, "DA A",             0x57, 0x00, 1, 1, "A=A0 PSW=4A", "A=06 PSW=CA"},
  // ADD and ADDC: C out of bit 7, AC out of bit 3, both cleared otherwise.
  {B, "ADD A,#data",      0x03, 0x01, 2, 2, "A=0F PSW=0A", "A=10 PSW=4A"},
  {B, "ADD A,#data",      0x03, 0x01, 2, 2, "A=FF PSW=0A", "A=00 PSW=CA"},
  {B, "ADD A,#data",      0x03, 0x01, 2, 2, "A=01 PSW=CA", "A=02 PSW=0A"},
  {B, "ADDC A,#data",     0x13, 0x00, 2, 2, "A=FF",        "A=00 PSW=CA"},
  {B, "ADDC A,#data",     0x13, 0x00, 2, 2, "A=FF PSW=0A", ""},
  // The timer counts every 32nd cycle; FFH to 00H sets TF and, enabled, the request.
  {B, "NOP",              0x00, 0x00, 1, 1, "TMODE=1 PRE=1E", "PRE=1F"},
  {B, "NOP",              0x00, 0x00, 1, 1, "TMODE=1 PRE=1F", "PRE=00 T=41"},
  {B, "MOV A,#data",      0x23, 0x2B, 2, 2, "TMODE=1 PRE=1F", "A=2B PRE=01 T=41"},
  {B, "NOP",              0x00, 0x00, 1, 1, "TMODE=1 PRE=1F T=FF", "PRE=00 T=00 TF=1"},
  {B, "NOP",              0x00, 0x00, 1, 1, "TMODE=1 PRE=1F T=FF TE=1", "PRE=00 T=00 TF=1 TPEND=1"},
};

// The opcodes each set lacks.
constexpr std::uint8_t kNotMcs48[] = {0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66,
                                      0x73, 0x82, 0x87, 0x8B, 0x9B, 0xA2, 0xA6, 0xB7, 0xC0,
                                      0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3};
// Against the 8048 list this one adds 08H, 75H, 80H, 81H, 88H, 91H and 98H, which are bus,
// external memory and clock instructions there, and drops 22H and D6H, which are IN A,DBB and
// JNIBF here. 02H, 86H, 90H, E5H and F5H are in neither list because each set gives them a meaning
// of its own. Moving an opcode between a list and kRows needs both edited, as the coverage test
// checks them against each other.
constexpr std::uint8_t kNotUpi41[] = {0x01, 0x06, 0x08, 0x0B, 0x33, 0x38, 0x3B, 0x63, 0x66, 0x73, 0x75,
                                      0x80, 0x81, 0x82, 0x87, 0x88, 0x8B, 0x91, 0x98, 0x9B, 0xA2, 0xA6,
                                      0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xE0, 0xE1, 0xE2, 0xF3};
// clang-format on

const sim::Part& PartOf(std::uint8_t set) { return *sim::FindPart(set == M ? "8048" : "8041A"); }

// The row's program placed at the PC (the second byte in the same 2K bank).
void Place(sim::Machine& m, const Row& row) {
  // Uses the PC as `setup` left it, so the setup must be applied first. With PC=2FF the opcode
  // goes to 2FFH; placed any earlier it would sit at 2F0H and Step would execute some other byte.
  // The rest of program memory keeps its starting contents, which MOVP, MOVP3 and JMPP read as
  // data.
  m.rom[m.pc] = row.op;
  // Bit 11 is held and only the low 11 bits count up, which matches the fetch. For PC=7FF the
  // second byte lands at 000H, not 800H; for PC=2FF it lands at 300H, which is what puts a
  // conditional jump's target on page 3.
  if (row.bytes == 2) m.rom[(m.pc & 0x800) | ((m.pc + 1) & 0x7FF)] = row.arg;
}

// Runs `row` on `set` and reports every difference from the expected state.
void Check(const Row& row, std::uint8_t set) {
  // Attached to each failure in this function, including those of the calls below. The setup text
  // tells apart rows with one pattern, such as the taken and the untaken JZ. The std::string comes
  // first because two plain C strings cannot be joined with +.
  SCOPED_TRACE(std::string(row.pattern) + " " + row.setup + (set == M ? " on the 8048" : " on the 8041A"));
  // A new machine for each row and set, so no row depends on what an earlier one left behind and
  // rows can be added or reordered freely.
  sim::Machine m;
  // Selects the part as well as the register values, so it has to run before `setup`, whose
  // assignments are changes to this state.
  simtest::StartingState(m, PartOf(set));
  Apply(m, row.setup);
  Place(m, row);
  // The expectation starts as a copy of the machine after `setup`, not as a list of the fields of
  // interest. A field that `expect` does not mention must therefore keep its value, and a row with
  // an empty `expect`, such as NOP, still checks that nothing but the PC moved.
  simtest::State expected = Snapshot(m);
  // The default next PC, again wrapping inside the 2K bank: FFFH plus 1 gives 800H, and 7FFH plus
  // 2 gives 001H. It is computed from the PC before the step, while `m.pc` still points at the
  // opcode.
  expected["PC"] = (m.pc & 0x800) | ((m.pc + row.bytes) & 0x7FF);
  // Comes after the default PC so that a PC in `expect` replaces it, as in the rows of taken
  // jumps, calls and returns.
  Apply(expected, row.expect);
  // Cycles are checked as a difference, apart from the snapshot comparison, so the row states only
  // the instruction's own cost.
  const std::uint64_t before = m.cycles;

  // An ASSERT leaves only this function. A row that fails to execute skips its own comparisons,
  // which would add nothing but noise, and the calling loop goes on to the next row.
  ASSERT_EQ(sim::Step(m), sim::StepStatus::Ok);
  // Compare returns an empty string when the states agree, so on a mismatch the test prints its
  // text, with the differing fields together in one failure.
  EXPECT_EQ(Compare(expected, Snapshot(m)), "");
  // The cast makes both sides unsigned, since `cycles` in the row is an int.
  EXPECT_EQ(m.cycles - before, static_cast<std::uint64_t>(row.cycles));
}

// Runs the main table, where most values follow from A=5CH and PSW=8AH. DA A: the low digit CH is
// above 9, so 5CH + 06H = 62H, and C is set, so 60H more gives C2H with PSW unchanged. RLC A: 5CH
// shifted left is B8H, the old C enters bit 0 for B9H, and the 0 shifted out clears C. CALL: SP 2
// selects RAM 8 + 2*2 = 0CH, which gets F2H, the low byte of return address 2F2H, and 0DH gets
// 82H, the PSW's high digit beside the page.
TEST(OpcodeTable, EveryInstructionChangesTheStateAsTheManualSays) {
  // A row marked B runs twice, on a separate machine for each part, so a difference between the
  // two parts shows up under the name of the part that has it.
  for (const Row& row : kRows)
    for (std::uint8_t set : {M, U})
      if (row.sets & set) Check(row, set);
}

// Same procedure, with the starting state moved to a boundary. CALL with SP 7 writes RAM 8 + 2*7 =
// 16H and 17H and wraps SP to 0, so PSW goes from 8FH to 88H. RET with SP 0 steps back to 7 and
// reads that pair. DA A on A0H with AC set adds 06H for A6H, then 60H for 106H, leaving 06H with C
// set. A two-cycle MOV starting at PRE=1F steps T in its first cycle and leaves PRE at 01 after
// its second.
TEST(OpcodeTable, EdgeRulesOfPagesBanksStackFlagsAndTimer) {
  // These rows stay out of the length and coverage tests below, so an opcode that appeared only
  // here would still be reported there as uncovered.
  for (const Row& row : kEdgeRows)
    for (std::uint8_t set : {M, U})
      if (row.sets & set) Check(row, set);
}

// Checks the simulator's static table without executing anything. Together with the run above it
// ties the two uses of a row: the length and cycles the table declares must equal what the row
// expects Step to do.
TEST(OpcodeTable, RowsGiveThePatternLengthAndCyclesOfEachOpcode) {
  for (const Row& row : kRows)
    for (std::uint8_t set : {M, U}) {
      // Looking up a row in a set it does not belong to would find another instruction, or none:
      // 90H is MOVX @R0,A on one and MOV STS,A on the other.
      if (!(row.sets & set)) continue;
      // The lookup takes the InstructionSet enumerator, not the row's bit mask, so the mask is
      // translated first.
      const sim::OpcodeRow& entry = sim::Opcode(set == M ? sim::InstructionSet::Mcs48 : sim::InstructionSet::Upi41,
                                                row.op);
      SCOPED_TRACE(row.pattern);
      // A null pattern marks an opcode the set does not have. Here the ASSERT sits in the test
      // body itself, so the first such entry ends the whole test, unlike the one in Check.
      ASSERT_NE(entry.pattern, nullptr);
      // STREQ compares the characters; EXPECT_EQ on two `const char*` would compare addresses.
      EXPECT_STREQ(entry.pattern, row.pattern);
      EXPECT_EQ(entry.bytes, row.bytes);
      EXPECT_EQ(entry.cycles, row.cycles);
      // The entry must also claim the set it was looked up in, through the same mask bits as
      // `sets`.
      EXPECT_TRUE(entry.parts & set);
    }
}

// Proves that kRows and the lacking list split the 256 opcodes between them for each part, with no
// gap and no overlap. The 8048 lacks 26, so its rows must supply 230 distinct opcodes; the 8041A
// lacks 31, so its rows must supply 225.
TEST(OpcodeTable, EveryOpcodeOfBothSetsIsCovered) {
  for (std::uint8_t set : {M, U}) {
    // A set, because several rows may share one opcode, as JTF does with TF clear and TF set.
    // Counting rows would give too high a number.
    std::set<unsigned> covered;
    for (const Row& row : kRows)
      if (row.sets & set) covered.insert(row.op);
    // The two arrays differ in length and so in type, and a conditional expression cannot yield
    // one or the other by value. Copying each into a std::set gives both branches one type.
    for (std::uint8_t op : set == M ? std::set<unsigned>(std::begin(kNotMcs48), std::end(kNotMcs48))
                                    : std::set<unsigned>(std::begin(kNotUpi41), std::end(kNotUpi41)))
      EXPECT_TRUE(covered.insert(op).second) << std::hex << unsigned(op) << " is both lacking and listed";
    // Opcodes are 8-bit, so 256 distinct values can only be 00H to FFH complete. A smaller number
    // means an opcode is in neither kRows nor the lacking list.
    EXPECT_EQ(covered.size(), 256u);
  }
}

// An opcode the part lacks stops the run at its address; nothing changes.
TEST(OpcodeTable, OpcodesAPartLacksStopTheRun) {
  for (std::uint8_t set : {M, U}) {
    // The conditional makes a temporary set; binding it to a const reference keeps it alive to the
    // end of this pass of the loop.
    const auto& lacking = set == M ? std::set<unsigned>(std::begin(kNotMcs48), std::end(kNotMcs48))
                                   : std::set<unsigned>(std::begin(kNotUpi41), std::end(kNotUpi41));
    const sim::InstructionSet is = set == M ? sim::InstructionSet::Mcs48 : sim::InstructionSet::Upi41;
    for (unsigned op : lacking) {
      // testing::Message allows streaming, so the opcode is shown in hex in the failure text.
      SCOPED_TRACE(testing::Message() << std::hex << op << (set == M ? " on the 8048" : " on the 8041A"));
      // The table side of the rule: no pattern and no claim on this set, the reverse of what is
      // required of the listed opcodes above.
      EXPECT_EQ(sim::Opcode(is, op).pattern, nullptr);
      EXPECT_FALSE(sim::Opcode(is, op).parts & set);
      sim::Machine m;
      simtest::StartingState(m, PartOf(set));
      // Only the opcode is written. The step has to stop before a second byte could matter.
      m.rom[m.pc] = op;
      // Taken after the opcode is in place and just before the step, so anything Compare finds
      // comes from Step alone.
      const simtest::State before = Snapshot(m);
      EXPECT_EQ(sim::Step(m), sim::StepStatus::UnknownOpcode);
      EXPECT_EQ(Compare(before, Snapshot(m)), "");
      // An absolute zero works here because the machine is new and the refused opcode is the first
      // thing it meets; even the fetch must not be charged.
      EXPECT_EQ(m.cycles, 0u);
      // Continues on the same machine. The refused Step left the PC on the opcode, so Run meets it
      // at once, whatever its default limits are.
      const sim::RunResult run = sim::Run(m, sim::RunLimits{});
      EXPECT_EQ(run.end, sim::RunEnd::UnknownOpcode);
      // The refused opcode does not count as a step, so `steps` gives the number of instructions
      // completed.
      EXPECT_EQ(run.steps, 0u);
      // The PC still holds the starting address, which lets a caller of Run report where the
      // unknown opcode lies.
      EXPECT_EQ(m.pc, 0x2F0);
    }
  }
}

// The UPI parts have no external program memory; the 8048 family fetches from all 4K.
TEST(OpcodeTable, UpiFetchBeyondItsRomStops) {
  sim::Machine m;
  simtest::StartingState(m, PartOf(U));
  // The first address past 3FFH, the end of the 8041A's 1K ROM. The PC is set directly because no
  // instruction is needed to reach it.
  m.pc = 0x400;
  // A valid NOP, so the stop can only be due to the address. With another byte here the test could
  // not tell this from an unknown opcode.
  m.rom[0x400] = 0x00;
  EXPECT_EQ(sim::Step(m), sim::StepStatus::BeyondRom);
  // As with an unknown opcode, the refusal comes before any effect: the PC stays on the address
  // that could not be fetched and no cycle is counted.
  EXPECT_EQ(m.pc, 0x400);
  EXPECT_EQ(m.cycles, 0u);

  // Reuses the machine as an 8048. This must come before the PC is set, since it puts the PC back
  // to 2F0H.
  simtest::StartingState(m, PartOf(M));
  // Beyond the 8041A's limit and in the upper 2K bank, so the fetch must use all 12 address bits.
  // The opcode is again a NOP, leaving the part as the difference that decides the result.
  m.pc = 0xC00;
  m.rom[0xC00] = 0x00;
  EXPECT_EQ(sim::Step(m), sim::StepStatus::Ok);
  // The NOP was executed and the PC moved on by one with bit 11 kept.
  EXPECT_EQ(m.pc, 0xC01);
}

}  // namespace

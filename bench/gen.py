#!/usr/bin/env python3
"""Writes a large, realistic, error-free MCS-48 source for the benchmark.

    gen.py DIR [MODULES] [LINES_PER_MODULE]

DIR receives bench.s03 (MODULES modules of about LINES_PER_MODULE lines,
separated by ENDMOD and ended by END) and the include file defs.inc. The
generator tracks every byte address so that in-page branches stay in their
page and JMP/CALL stay in their 2K bank.
"""
import random
import sys

ONE_BYTE = [
    "NOP", "CLR A", "CPL A", "INC A", "DEC A", "RL A", "RLC A", "RR A", "RRC A",
    "SWAP A", "DA A", "ADD A,R3", "ADDC A,@R0", "ANL A,R5", "ORL A,@R1",
    "XRL A,R7", "MOV A,R2", "MOV R4,A", "XCH A,R1", "XCHD A,@R1", "INC R6",
    "DEC R3", "MOVX A,@R0", "MOVX @R1,A", "IN A,P1", "OUTL P2,A", "MOVD A,P5",
    "ANLD P6,A", "ORLD P7,A", "CLR C", "CPL C", "CLR F0", "CPL F1", "SEL RB1",
    "SEL RB0", "SEL MB0", "EN I", "DIS TCNTI", "STRT T", "STOP TCNT",
    "MOV A,T", "MOV T,A", "MOV A,PSW", "MOVP A,@A", "INC @R0", "MOV @R1,A",
]
TWO_BYTE_IMM = [
    "MOV A,#{v}", "ADD A,#{v}", "ADDC A,#{v}", "ANL A,#{v}", "ORL A,#{v}",
    "XRL A,#{v}", "MOV R3,#{v}", "MOV @R0,#{v}", "ANL P1,#{v}", "ORL P2,#{v}",
    "ANL BUS,#{v}", "ORL BUS,#{v}", "MOV A,#LOW({c})", "MOV R5,#HIGH({c}+{v})",
]
CONDITIONAL = ["JZ", "JNZ", "JC", "JNC", "JT0", "JNT1", "JF0", "JTF", "JB3"]

MACROS = """\
; Delay of the given count, with a local loop label made unique per call.
        MACRO   %DELAY
        MOV     R2,#\\0
D\\@:    DJNZ    R2,D\\<
        ENDMAC
; Store a constant into a register and the accumulator.
        MACRO   %LOAD
        MOV     \\0,#\\1
        MOV     A,\\0
        ENDMAC
"""

DEFS_LINES = 30


def write_defs(path):
    with open(path, "w") as f:
        f.write("; Port and timing constants shared by every module\n")
        for i in range(DEFS_LINES - 1):
            f.write(f"K{i:02d}     EQU     {(i * 37) & 0xFF:03X}H\n")


class Module:
    def __init__(self, rng, number, lines):
        self.rng = rng
        self.number = number
        self.target = lines
        self.out = []
        self.addr = 0
        self.labels = []  # (name, address)
        self.count = 0

    def line(self, text, size=0):
        self.out.append(text)
        self.addr += size

    def fit(self, size):
        """Moves to the next page when size bytes would cross a page end."""
        if (self.addr & 0xFF) + size > 0xFF:
            self.addr = (self.addr | 0xFF) + 1
            self.out.append(f"        ORG     {self.addr:04X}H")

    def label(self):
        name = f"L{self.count}"
        self.count += 1
        self.labels.append((name, self.addr))
        return name

    def in_page_target(self, size):
        """A label in the page of the branch's second byte, or None."""
        page = (self.addr + 1) >> 8
        near = [n for n, a in self.labels[-12:] if a >> 8 == page]
        return self.rng.choice(near) if near else None

    def bank_target(self):
        bank = (self.addr + 1) >> 11
        near = [n for n, a in self.labels[-40:] if a >> 11 == bank]
        return self.rng.choice(near) if near else None

    def instruction_block(self):
        r = self.rng
        self.fit(24)
        name = self.label()
        self.line(f"{name}:  " + r.choice(ONE_BYTE), 1)
        for _ in range(r.randint(3, 8)):
            kind = r.random()
            if kind < 0.5:
                self.line("        " + r.choice(ONE_BYTE) + "      ; one byte", 1)
            elif kind < 0.8:
                text = r.choice(TWO_BYTE_IMM).format(v=r.randint(0, 255), c=f"K{r.randint(0, DEFS_LINES - 2):02d}")
                self.line("        " + text, 2)
            elif kind < 0.9:
                target = self.in_page_target(2)
                if target:
                    self.line(f"        {r.choice(CONDITIONAL)}     {target}", 2)
                else:
                    self.line("        NOP", 1)
            else:
                target = self.bank_target()
                if target:
                    self.line(f"        {r.choice(['JMP', 'CALL'])}    {target}", 2)
                else:
                    self.line("        RET", 1)
        self.line(f"        DJNZ    R{r.randint(0, 7)},{name}", 2)

    def data_block(self):
        r = self.rng
        self.fit(16)
        name = f"T{self.count}"
        self.count += 1
        self.line(f"{name}:  DB      {', '.join(str(r.randint(0, 255)) for _ in range(6))}", 6)
        self.line(f"        DW      {r.randint(0, 65535)}, {name}, 0{r.randint(0, 0xFFF):03X}H", 6)
        self.line("        DB      'text',0", 5)

    def equ_block(self):
        r = self.rng
        for _ in range(4):
            self.line(f"E{self.count}      EQU     K{r.randint(0, DEFS_LINES - 2):02d}+{r.randint(0, 99)}")
            self.count += 1

    def if_block(self):
        r = self.rng
        self.fit(8)
        self.line(f"        IF      {r.randint(0, 1)}")
        self.line("        MOV     A,#1", 2)
        self.line("        ELSE")
        self.line("        MOV     A,#2", 2)
        self.line("        ENDIF")
        self.addr -= 2  # only one branch is assembled

    def macro_call(self):
        r = self.rng
        if r.random() < 0.5:
            self.fit(8)
            self.line(f"        %DELAY  {r.randint(1, 255)}", 4)
        else:
            self.line(f"        %LOAD   R{r.randint(0, 7)},{r.randint(0, 255)}", 3)

    def build(self, first):
        self.line(f"        NAME    M{self.number:03d}")
        self.line("; Generated module: code, tables, constants and conditionals")
        self.line("$defs.inc")
        if first:
            self.out.extend(MACROS.rstrip("\n").split("\n"))
        self.line("        ORG     0")
        blocks = [self.instruction_block] * 6 + [self.data_block, self.equ_block,
                                                 self.if_block, self.macro_call,
                                                 self.macro_call]
        while len(self.out) + DEFS_LINES < self.target - 2:
            self.rng.choice(blocks)()
            if self.rng.random() < 0.1:
                self.line("")
        return self.out


def main():
    out_dir = sys.argv[1]
    modules = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    lines = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    rng = random.Random(4804)
    write_defs(f"{out_dir}/defs.inc")
    with open(f"{out_dir}/bench.s03", "w") as f:
        for m in range(modules):
            body = Module(rng, m, lines).build(m == 0)
            f.write("\n".join(body) + "\n")
            f.write("        ENDMOD\n" if m < modules - 1 else "        END\n")


if __name__ == "__main__":
    main()

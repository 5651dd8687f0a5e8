#!/usr/bin/env python3
"""The disassembler's listing assembles back to the same bytes.

    disasm_roundtrip.py MCS48SIM MCS48ASM MCS48DUMP

For the 8048 and the 8041A set: an image holds every opcode 00..FF, each
followed by an operand byte that is a one-byte instruction of both sets
(10H, 0FEH, 0A9H: one image each), so that every opcode is disassembled as
an instruction; after them a conditional jump at 2FFH, whose target lies in
the next page. mcs48sim --disassemble lists the image, mcs48asm assembles the
listing's text and the code bytes must be the image again. Every opcode of
the set must appear as an instruction, every other one as DB.

A two-byte instruction in the last byte of a 2K bank (7FFH, 0FFFH) takes its
second byte from the start of the bank (000H, 800H), where the assembler
cannot put it: the listing shows it as DB with what runs in a comment, and a
4K image with one at each end assembles back the same.
"""
import os
import subprocess
import sys
import tempfile

UNDEFINED_8048 = {0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66, 0x73, 0x82, 0x87, 0x8B,
                  0x9B, 0xA2, 0xA6, 0xB7, 0xC0, 0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3}
UNDEFINED_UPI = (UNDEFINED_8048 - {0x22, 0xD6}) | {0x08, 0x75, 0x80, 0x81, 0x88, 0x91, 0x98}


def code_bytes(dump_text):
    """The code bytes of a raw object dump, in order."""
    out = []
    for line in dump_text.splitlines():
        tag, _, rest = line.partition(":")
        fields = rest.split()
        if tag == "54":
            out.append(int(fields[0], 16))
        elif tag == "57":
            out.extend(int(b, 16) for b in fields[1:1 + int(fields[0], 16)])
    return out


def image(operand):
    data = []
    for op in range(256):
        data += [op, operand]
    data += [0x00] * (0x2FF - len(data))
    return bytes(data + [0xF6, 0x20])  # JC at 2FFH: to 320H


def assemble(asm, dump, texts, upi, data):
    """Problems with assembling the listing's texts back to `data`, as lines."""
    source = ("\tP8041A\n" if upi else "") + "".join(f"\t{t}\n" for t in texts) + "\tEND\n"
    with open("rt.s03", "w") as f:
        f.write(source)
    result = subprocess.run([asm, "rt"], capture_output=True, text=True)
    got = code_bytes(subprocess.run([dump, "--raw", "rt.r03"], capture_output=True, text=True).stdout)
    if result.returncode != 0 or bytes(got) != data:
        first = next((i for i in range(min(len(got), len(data))) if got[i] != data[i]), min(len(got), len(data)))
        return [f"assembled listing differs from the image at {first:03X}H (mcs48asm status "
                f"{result.returncode}, {len(got)} bytes for {len(data)})"]
    return []


def listing(sim, data, upi):
    """mcs48sim's listing of `data` as (address, bytes, text) lines, or the failure's text."""
    with open("img.bin", "wb") as f:
        f.write(data)
    run = subprocess.run([sim, "--disassemble", "-d", "8041a" if upi else "8048", "img.bin"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return f"mcs48sim failed: {run.stderr.strip()}"
    return [(int(l[0:3], 16), l[4:9].split(), l[11:]) for l in run.stdout.splitlines()]


def check(sim, asm, dump, upi, operand):
    """Problems found with one image, as lines."""
    data = image(operand)
    lines = listing(sim, data, upi)
    if isinstance(lines, str):
        return [lines]
    problems = []
    seen = {}
    for address, code, text in lines:
        if address < 0x200 and address % 2 == 0:
            seen[int(code[0], 16)] = text
    undefined = UNDEFINED_UPI if upi else UNDEFINED_8048
    for op in range(256):
        want_db = op in undefined
        if op not in seen:
            problems.append(f"opcode {op:02X} is not listed at its own address")
        elif seen[op].startswith("DB") != want_db:
            problems.append(f"opcode {op:02X} listed as {seen[op]!r}")
    return problems + assemble(asm, dump, [text for _, _, text in lines], upi, data)


def check_bank_ends(sim, asm, dump):
    """MOV A,#13H at 000H, ADD A,# at 7FFH (its second byte the 23H at 000H),
    MOV R2,A at 800H and MOV R0,# at 0FFFH (its second byte the 0AAH at 800H),
    NOPs between: 4095 lines."""
    data = bytearray(4096)
    data[0:2], data[0x7FF], data[0x800], data[0xFFF] = b"\x23\x13", 0x03, 0xAA, 0xB8
    lines = listing(sim, bytes(data), False)
    if isinstance(lines, str):
        return [lines]
    want = {0x7FF: (["03"], "DB 03H  ; runs as ADD A,#23H, the second byte from 000H"),
            0x800: (["AA"], "MOV R2,A"),
            0xFFF: (["B8"], "DB 0B8H  ; runs as MOV R0,#0AAH, the second byte from 800H")}
    problems = [f"at {a:03X}H: {(code, text)!r}, expected {want[a]!r}" for a, code, text in lines
                if a in want and (code, text) != want[a]]
    if len(lines) != 4095:
        problems.append(f"{len(lines)} listing lines for 4095 instructions")
    return problems + assemble(asm, dump, [text for _, _, text in lines], False, bytes(data))


def main():
    sim, asm, dump = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        for upi in (False, True):
            for operand in (0x10, 0xFE, 0xA9):
                for problem in check(sim, asm, dump, upi, operand):
                    failures += 1
                    print(f"{'8041A' if upi else '8048'}, operand {operand:02X}H: {problem}")
        for problem in check_bank_ends(sim, asm, dump):
            failures += 1
            print(f"8048, bank ends: {problem}")
    print(f"{failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

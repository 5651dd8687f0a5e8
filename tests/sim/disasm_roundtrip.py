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


def check(sim, asm, dump, upi, operand):
    """Problems found with one image, as lines."""
    data = image(operand)
    with open("img.bin", "wb") as f:
        f.write(data)
    listing = subprocess.run([sim, "--disassemble", "-d", "8041a" if upi else "8048", "img.bin"],
                             capture_output=True, text=True)
    if listing.returncode != 0:
        return [f"mcs48sim failed: {listing.stderr.strip()}"]
    problems = []
    seen = {}
    texts = []
    for line in listing.stdout.splitlines():
        address, code, text = int(line[0:3], 16), line[4:9].split(), line[11:]
        texts.append(text)
        if address < 0x200 and address % 2 == 0:
            seen[int(code[0], 16)] = text
    undefined = UNDEFINED_UPI if upi else UNDEFINED_8048
    for op in range(256):
        want_db = op in undefined
        if op not in seen:
            problems.append(f"opcode {op:02X} is not listed at its own address")
        elif seen[op].startswith("DB") != want_db:
            problems.append(f"opcode {op:02X} listed as {seen[op]!r}")
    source = ("\tP8041A\n" if upi else "") + "".join(f"\t{t}\n" for t in texts) + "\tEND\n"
    with open("rt.s03", "w") as f:
        f.write(source)
    result = subprocess.run([asm, "rt"], capture_output=True, text=True)
    got = code_bytes(subprocess.run([dump, "--raw", "rt.r03"], capture_output=True, text=True).stdout)
    if result.returncode != 0 or bytes(got) != data:
        first = next((i for i in range(min(len(got), len(data))) if got[i] != data[i]), min(len(got), len(data)))
        problems.append(f"assembled listing differs from the image at {first:03X}H (mcs48asm status "
                        f"{result.returncode}, {len(got)} bytes for {len(data)})")
    return problems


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
    print(f"{failures} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The disassembler agrees with an independent one (d48, Debian package d52).

    disasm_d48.py MCS48SIM [-1]

For every opcode 00..FF, the image CLR C, opcode, 10H is listed by both
mcs48sim --disassemble and d48; the texts of the opcode's line must be the
same once case, spacing and the way numbers are written are set aside (d48
writes jump targets as X0010 labels with an EQU, small numbers in decimal).
Both must agree that an opcode is not an instruction. With -1 the 8041A set
(mcs48sim -d 8041a, d48 -1). Exits 77 (skipped) when d48 is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def number(token):
    return str(int(token[:-1], 16) if token[-1] in "hH" else int(token))


def normal(text, labels):
    """Lower case, single spaces, labels replaced by their values and every number in decimal."""
    text = re.sub(r"\bX[0-9a-fA-F]{4}\b", lambda m: labels.get(m.group(0), m.group(0)), text)
    text = " ".join(text.lower().replace(",", " , ").split())
    return re.sub(r"\b[0-9][0-9a-f]*h?\b", lambda m: number(m.group(0)), text)


def d48_text(upi):
    """d48's text for the second instruction of img.bin, or None when it is no instruction."""
    subprocess.run(["d48", "-b"] + (["-1"] if upi else []) + ["img.bin"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    lines = [l.strip() for l in open("img.d48") if not l.startswith(";")]
    labels = {}
    for l in lines:
        m = re.fullmatch(r"(X[0-9a-fA-F]{4})\s+equ\s+(\S+)", l)
        if m:
            labels[m.group(1)] = m.group(2)
    if "clr\tc" not in lines:
        return "?"
    text = lines[lines.index("clr\tc") + 1]
    # d48 shows a byte of no instruction as an empty line, a db or a label,
    # and 01H as IDL, an instruction of the later CMOS parts only.
    if not text or text.lower().startswith(("db", "idl")) or re.fullmatch(r"X[0-9a-fA-F]{4}:?", text):
        return None
    return normal(text, labels)


def main():
    if shutil.which("d48") is None:
        print("d48 is not installed (Debian package d52): comparison skipped")
        return 77
    sim = os.path.abspath(sys.argv[1])
    upi = "-1" in sys.argv[2:]
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        for op in range(256):
            with open("img.bin", "wb") as f:
                f.write(bytes([0x97, op, 0x10]))
            listing = subprocess.run([sim, "--disassemble", "-d", "8041a" if upi else "8048", "img.bin"],
                                     capture_output=True, text=True, check=True).stdout.splitlines()
            ours = listing[1][11:]
            mine = None if ours.startswith("DB ") else normal(ours, {})
            theirs = d48_text(upi)
            if mine != theirs:
                failures += 1
                print(f"opcode {op:02X}: mcs48sim {ours!r}, d48 {theirs!r}")
    print(f"256 opcodes compared, {failures} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

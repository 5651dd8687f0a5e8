#!/usr/bin/env python3
"""Checks the tables of docs/instructions.md against the programs.

    instruction_tables.py ASM SIM DOC

Every row's form is written out for each register, pointer or port it
allows. Each processor's set is assembled in one source (its directive
first, each form at its own ORG): on a processor the row marks, the form
must give the bytes of the Bytes column, and the opcodes must be those of
the Opcodes column; on the others it must be refused. On the 8048 and the
8041A each form is also run for one instruction by the simulator, which
must count the Cycles column's machine cycles, and the opcodes of the rows
marked for each of the two must be those the simulator's disassembler knows
there. Forms marked * (the smaller parts alone) are not run."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

PROCESSORS = ("8048", "8041A", "8022", "8021", "8020")
DIRECTIVE = {"8048": None, "8041A": "P8041A", "8022": "P8022", "8021": "P8021", "8020": "P8020"}
SIMULATED = {"8048": "8048", "8041A": "8041a"}
HEADER = "| Form | Bytes | Opcodes | Cycles | 8048 | 8041A | 8022 | 8021 | 8020 |"
DATA = 0x5A           # the immediate byte of #data forms
FAR_TARGET = 0x5A7    # the target of JMP and CALL: bits 10..8 are 5
SPACING = 8           # bytes between the forms; every form's page holds ORG + 4


def read_rows(path):
    rows, in_table = [], False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line == HEADER:
                in_table = True
            elif not line.startswith("|"):
                in_table = False
            elif in_table and line.startswith("| `"):
                cells = [c.strip() for c in line.strip("|").split("|")]
                rows.append({"line": number, "form": cells[0].strip("`"), "bytes": cells[1].strip("`"),
                             "opcodes": cells[2], "cycles": cells[3],
                             "on": {p for p, mark in zip(PROCESSORS, cells[4:9]) if mark == "✓"}})
    return rows


def port_numbers(mnemonic):
    return [4, 5, 6, 7] if mnemonic in ("MOVD", "ANLD", "ORLD") else [1, 2]


def instances(row):
    """(source text, variable value) of each written-out form."""
    mnemonic, _, operands = row["form"].partition(" ")
    written = operands.split(",") if operands else []
    if "Rr" in written:
        values = range(8)
    elif "@Ri" in written:
        values = range(2)
    elif "Pp" in written:
        values = port_numbers(mnemonic)
    else:
        values = [None]
    out = []
    for v in values:
        parts = []
        for w in written:
            parts.append({"Rr": f"R{v}", "@Ri": f"@R{v}", "Pp": f"P{v}", "#data": f"#{DATA:03X}H"}.get(w, w))
        out.append((mnemonic, parts, v))
    return out


def expected_bytes(row, value, address):
    """The bytes the Bytes column gives for one form at address."""
    tokens = row["bytes"].split()
    base, _, term = tokens[0].partition("+")
    opcode = int(base, 16)
    target = FAR_TARGET if term == "20*hi" else address + 4
    if term == "20*hi":
        opcode += 0x20 * (target >> 8 & 7)
    elif term:
        opcode += value
    out = [opcode]
    for t in tokens[1:]:
        out.append(DATA if t == "data" else target & 0xFF)
    return out, target


def listed_opcodes(text):
    """The opcodes of an Opcodes cell: "F8–FF", "85" or "09, 0A"."""
    out = set()
    for part in text.split(","):
        first, _, last = part.strip().partition("–")
        out.update(range(int(first, 16), int(last or first, 16) + 1))
    return out


def assemble(asm, folder, lines):
    """Assembles the lines; the list file's bytes by line number, and the lines with a report."""
    with open(os.path.join(folder, "t.s03"), "w") as f:
        f.write("\n".join(lines + ["        END"]) + "\n")
    subprocess.run([asm, "t,t,t"], cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, SOURCE_DATE_EPOCH="0"))
    listed, reported = {}, set()
    with open(os.path.join(folder, "t.lst"), encoding="latin-1") as f:
        for line in f:
            m = re.match(r"Error in (\d+)", line)
            if m:
                reported.add(int(m.group(1)))
            m = re.match(r" *(\d+)  [0-9A-F]{4} ([0-9A-F]*)", line)
            if m:
                listed[int(m.group(1))] = bytes.fromhex(m.group(2))
    return listed, reported


def simulated_cycles(sim, folder, device, code):
    path = os.path.join(folder, "one.bin")
    with open(path, "wb") as f:
        # A NOP after the form: an image of 3AH alone would read as a HEX record.
        f.write(bytes(code + [0x00]))
    done = subprocess.run([sim, "-d", device, "--steps", "1", "--dump", path], capture_output=True, text=True)
    m = re.search(r"^CYCLES=(\d+)$", done.stdout, re.M)
    return int(m.group(1)) if m else None


def simulated_opcodes(sim, folder, device):
    """The opcodes the simulator's disassembler knows on device: each opcode is
    put at an even address with 00 after it, and listed as DB when unknown."""
    path = os.path.join(folder, "all.bin")
    with open(path, "wb") as f:
        f.write(bytes(b for op in range(256) for b in (op, 0)))
    done = subprocess.run([sim, "-d", device, "--disassemble", path], capture_output=True, text=True)
    known = set()
    for line in done.stdout.splitlines():
        address = int(line[:3], 16)
        if address % 2 == 0 and not line[11:].startswith("DB "):
            known.add(address // 2)
    return known


def main():
    asm, sim, doc = (os.path.abspath(a) for a in sys.argv[1:4])
    rows = read_rows(doc)
    failures = []
    folder = tempfile.mkdtemp(prefix="tables-")
    forms = [(row, inst) for row in rows for inst in instances(row)]
    for processor in PROCESSORS:
        lines = [f"        {DIRECTIVE[processor]}"] if DIRECTIVE[processor] else []
        where = []  # (row, value, source line number, address, expected bytes)
        for n, (row, (mnemonic, parts, value)) in enumerate(forms):
            address = n * SPACING
            want, target = expected_bytes(row, value, address)
            operands = ",".join(f"{target:04X}H" if p == "addr" else p for p in parts)
            lines.append(f"        ORG     {address:04X}H")
            lines.append(f"        {mnemonic:<8}{operands}".rstrip())
            where.append((row, value, len(lines), address, want))
        listed, reported = assemble(asm, folder, lines)
        for row, value, number, address, want in where:
            text = lines[number - 1].strip()
            if processor in row["on"]:
                got = listed.get(number)
                if number in reported or got != bytes(want):
                    failures.append(f"{doc}:{row['line']}: {text} on the {processor}: expected "
                                    f"{bytes(want).hex().upper()}, got {got.hex().upper() if got else 'nothing'}"
                                    f"{' and an error' if number in reported else ''}")
                elif processor in SIMULATED and not row["cycles"].endswith("*"):
                    cycles = simulated_cycles(sim, folder, SIMULATED[processor], want)
                    if str(cycles) != row["cycles"]:
                        failures.append(f"{doc}:{row['line']}: {text} on the {processor}: "
                                        f"{cycles} cycles, the table says {row['cycles']}")
            elif number not in reported:
                failures.append(f"{doc}:{row['line']}: {text} is accepted on the {processor}, "
                                "which the table does not mark")
    for row in rows:
        made = {expected_bytes(row, v, 0)[0][0] for _, _, v in instances(row)}
        if "20*hi" in row["bytes"]:
            made = {(op & 0x1F) + 0x20 * hi for op in made for hi in range(8)}
        if made != listed_opcodes(row["opcodes"]):
            failures.append(f"{doc}:{row['line']}: {row['form']}: the Opcodes column does not match the Bytes column")
    for processor, device in SIMULATED.items():
        tabled = set().union(*(listed_opcodes(row["opcodes"]) for row in rows if processor in row["on"]))
        known = simulated_opcodes(sim, folder, device)
        for what, ops in (("missing from", known - tabled), ("not known to the simulator but in", tabled - known)):
            if ops:
                failures.append(f"{doc}: {processor} opcodes {what} the tables: "
                                + " ".join(f"{op:02X}" for op in sorted(ops)))
    shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print(f)
    print(f"{len(rows)} rows, {len(forms)} forms, {len(failures)} failures")
    return 1 if failures or not rows else 0


if __name__ == "__main__":
    sys.exit(main())

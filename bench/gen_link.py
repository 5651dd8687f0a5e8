#!/usr/bin/env python3
"""Writes a program of many modules that fills a 4K ROM, for timing the linker.

    gen_link.py DIR [MODULES] [FILES]

DIR receives FILES sources (link00.s03, link01.s03, ...) holding MODULES
modules between them. Even modules are program modules (NAME), odd ones
library modules (MODULE), each pulled in by the module before it. The first
half of the modules puts its code in the segment BANK0, the second half in
BANK1; the parts are sized so that each segment fills a 2K bank exactly:

    mcs48link link*.r03 -P BANK1=800H -P VARS=DATA:20H

Each part holds relocated fields of every common kind: a byte of its own
RAM variable (segment VARS), the low and high bytes of another module's
entry, a word of a third one, and the low byte of its own label; and
branches the linker fills in (assembled with --relocatable-branches): a
call of the next module's entry in the same bank and a jump within the
part.
"""
import sys

BANK = 2048
FIXED = """\
{fn:8}MOV     R0,#V{i}
        CALL    FN{c}
        JMP     S{i}
{skip:8}MOV     A,#LOW(FN{j})
        MOV     R1,#HIGH(FN{j})
        ADD     A,#{i_low}
        MOV     @R0,A
        MOV     R2,#LOW(TAB{i})
        RET
{tab:8}DW      FN{k}
"""
FIXED_BYTES = 18


def module(i, count, size):
    j = (i + 1) % count
    k = (i * 7 + 3) % count
    while k in (i, j):
        k = (k + 1) % count
    half = count // 2
    first = 0 if i < half else half
    last = half - 1 if i < half else count - 1
    c = i + 1 if i < last else first
    externals = ",".join(dict.fromkeys(f"FN{n}" for n in (j, k, c)))
    head = "        NAME    " if i % 2 == 0 else "        MODULE  "
    bank = "BANK0" if i < count // 2 else "BANK1"
    pad = [str((i + n) & 0xFF) for n in range(size - FIXED_BYTES)]
    table = "".join(f"        DB      {','.join(pad[n:n + 16])}\n" for n in range(0, len(pad), 16))
    return (f"{head}P{i:03d}\n"
            f"        PUBLIC  FN{i},TAB{i}\n"
            f"        EXTERN  {externals}\n"
            f"        RSEG    VARS\n"
            f"{f'V{i}:':8}DS      1\n"
            f"        RSEG    {bank}\n"
            + FIXED.format(fn=f"FN{i}:", skip=f"S{i}:", tab=f"TAB{i}:", i=i, j=j, k=k, c=c, i_low=i & 0xFF)
            + table)


def sizes(count):
    """Part sizes that fill each half's bank exactly."""
    result = []
    for half in (count // 2, count - count // 2):
        base, extra = divmod(BANK, half)
        result += [base + (1 if n < extra else 0) for n in range(half)]
    return result


def main():
    out_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    part = sizes(count)
    assert min(part) > FIXED_BYTES, "too many modules for 4K"
    per_file = -(-count // files)
    for f in range(files):
        mods = range(f * per_file, min(count, (f + 1) * per_file))
        with open(f"{out_dir}/link{f:02d}.s03", "w") as out:
            for n, i in enumerate(mods):
                out.write(module(i, count, part[i]))
                out.write("        END\n" if n == len(mods) - 1 else "        ENDMOD\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The BCD example's check, as `make example` runs it: 4789 + 5698 = 10487,
# left in RAM 20H-22H low byte first as 87H 04H 01H.
#
# By the cycle table: the set-up before the call, nine two-byte
# instructions and two INCs (MOV R0 2, MOV @R0 2, INC 1, MOV @R0 2, MOV R1 2,
# MOV @R1 2, INC 1, MOV @R1 2, MOV R0 2, MOV R1 2, MOV R2 2), 20, and the
# CALL 2; BCDADD's CLR C 1, two turns of MOV A,@R0, ADDC, DA, MOV @R0,A,
# INC, INC (1 each) and DJNZ 2, 8 a turn; then CLR A, RLC A, MOV @R0,A 1 each
# and RET 2: 22 + 1 + 16 + 5 = 44 machine cycles to DONE.
set -euo pipefail
asm=$1 link=$2 sim=$3 examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/bcdsum.s03" "$work"/
cd "$work"

cycles=$((20 + 2 + 1 + 2 * 8 + 3 + 2))
[ "$cycles" -eq 44 ] || { echo "the arithmetic gives $cycles"; exit 1; }

"$asm" bcdsum bcdsum bcdsum </dev/null >/dev/null || { echo "assembling bcdsum.s03 failed"; cat bcdsum.lst; exit 1; }
"$link" -d 8048 --symbols bcdsum.sym -o bcdsum.hex bcdsum.r03
"$sim" --symbols bcdsum.sym --until DONE \
  --expect 'RAM[20H]=87H' --expect 'RAM[21H]=04H' --expect 'RAM[22H]=01H' --expect CYCLES=$cycles bcdsum.hex
# The whole row, and the addend 5698 left at 30H-31H as it was written.
"$sim" --symbols bcdsum.sym --until DONE --dump bcdsum.hex >dump.out
grep -qx 'RAM 20: 87 04 01 00 00 00 00 00 00 00 00 00 00 00 00 00' dump.out ||
  { echo "RAM 20H-2FH is not the sum:"; grep '^RAM 20' dump.out; exit 1; }
grep -qx 'RAM 30: 98 56 00 00 00 00 00 00 00 00 00 00 00 00 00 00' dump.out ||
  { echo "RAM 30H-3FH is not the addend:"; grep '^RAM 30' dump.out; exit 1; }
# A wrong expectation fails the check.
if "$sim" --symbols bcdsum.sym --until DONE --expect 'RAM[21H]=05H' bcdsum.hex 2>err.out; then
  echo "a wrong expectation held"; exit 1
fi
[ "$(cat err.out)" = "expected RAM[21H]=05H, got 04H" ] || { echo "unexpected message:"; cat err.out; exit 1; }

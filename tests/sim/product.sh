#!/usr/bin/env bash
# The product example's check, as `make example` runs it: the calls into
# the library leave 200 x 3 = 600 (0258H) and 25 x 25 = 625 (0271H) in RAM
# 20H-23H, low byte first; the module DIVIDE, which nobody calls, stays out.
#
# By the cycle table: MUL8 takes 5 to set up, 12 a round for a multiplier
# bit 1 (CLR C, XCH, JB0, XCH, ADD, RRC, XCH, RRC, XCH, DJNZ) and 13 for a
# bit 0 (JMP in place of ADD), 3 to end (MOV R4,A and RET). 3 has two bits
# set: 5 + 2 x 12 + 6 x 13 + 3 = 110; 25 has three: 5 + 3 x 12 + 5 x 13 + 3
# = 109. STORE takes 8 (six one-cycle moves and INCs, RET), SQR8 4 (two
# moves, JMP). The program: MOV R0, MOV R2, MOV R3 (2 each), CALL MUL8 2,
# CALL STORE 2, MOV R2 2, CALL SQR8 2, CALL STORE 2.
set -euo pipefail
asm=$1 link=$2 sim=$3 examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/product.s03" "$examples/arith.s03" "$work"/
cd "$work"

cycles=$((6 + 2 + 110 + 2 + 8 + 2 + 2 + 4 + 109 + 2 + 8))
[ "$cycles" -eq 255 ] || { echo "the arithmetic gives $cycles"; exit 1; }

for f in product arith; do
  "$asm" --relocatable-branches $f,$f,$f </dev/null >/dev/null || { echo "assembling $f.s03 failed"; cat $f.lst; exit 1; }
done
"$link" -d 8048 product.r03 arith.r03 --symbols product.sym -o product.hex -m product.map
"$sim" --symbols product.sym --until DONE --expect 'RAM[20H]=58H' --expect 'RAM[21H]=02H' \
  --expect 'RAM[22H]=71H' --expect 'RAM[23H]=02H' --expect CYCLES=$cycles product.hex
grep -q '^  arith.r03 *DIVIDE *library *not linked ' product.map ||
  { echo "DIVIDE is linked:"; grep DIVIDE product.map; exit 1; }

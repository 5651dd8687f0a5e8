#!/usr/bin/env bash
# The blink example's period, by the cycle table and by the simulator.
#
# P1.0 goes high at the end of ORL P1,#LED (at 002H, so the PC is then 004H)
# and low at the end of the ANL after the delay call (at 006H, PC then 008H).
# Between the two ends run:
#   CALL DELAY                                  2
#   DELAY: MOV R6,#250                          2
#          250 x (MOV R7,#250 2
#                 + 250 x DJNZ R7 2 + DJNZ R6 2) 250 x 504 = 126000
#          RET                                  2
#   ANL P1,#0FEH                                2
# = 126,008 machine cycles; one cycle is 15 periods of the 6 MHz crystal,
# 2.5 us, so 0.315020 s. The ANL and ORL before it take 2 cycles each: the
# LED goes on at cycle 4 and off at cycle 126,012 (TIME 0.315030 s).
set -euo pipefail
asm=$1 link=$2 sim=$3 examples=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/blink.s03" "$work"/
cd "$work"

period=$((2 + 2 + 250 * (2 + 250 * 2 + 2) + 2 + 2))
[ "$period" -eq 126008 ] || { echo "the arithmetic gives $period"; exit 1; }
on=4
off=$((on + period))

"$asm" blink blink blink </dev/null >/dev/null || { echo "assembling blink.s03 failed"; cat blink.lst; exit 1; }
"$link" -d 8048 -o blink.hex blink.r03
# The LED on: the ORL has just ended, P1.0 high.
"$sim" --until 004H --expect P1=0FFH --expect CYCLES=$on blink.hex
# The LED off again: the ANL after the delay has just ended, P1.0 low.
"$sim" --until 008H --expect P1=0FEH --expect CYCLES=$off --dump blink.hex >dump.out
grep -qx 'TIME=0.315030' dump.out || { echo "TIME is not 0.315030 s:"; grep '^TIME=' dump.out; exit 1; }
# At 12 MHz a machine cycle is 1.25 us: half the time.
"$sim" --clock 12000000 --until 008H --dump blink.hex >dump12.out
grep -qx 'TIME=0.157515' dump12.out || { echo "TIME at 12 MHz is not 0.157515 s:"; grep '^TIME=' dump12.out; exit 1; }

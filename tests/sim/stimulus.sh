#!/usr/bin/env bash
# mcs48sim --stimulus: events from files, their merge with the command
# line's, wrong lines; and the files --vcd must not overwrite.
#   stimulus.sh MCS48SIM
set -u
sim=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failures=0

# check STATUS STDERR ARGS...: runs mcs48sim and compares the status and
# standard error; standard output must stay empty.
check() {
  local status=$1 err=$2
  shift 2
  timeout 10 "$sim" "$@" >got.out 2>got.err
  local got=$?
  if [ "$got" != "$status" ] || [ -s got.out ] || [ "$(cat got.err)" != "$err" ]; then
    failures=$((failures + 1))
    echo "FAIL: mcs48sim $*"
    echo "  status $got (want $status)"
    echo "  stdout: $(cat got.out)"
    echo "  stderr: $(cat got.err)"
  fi
}
try="Try 'mcs48sim --help' for more information."
pin="(PIN=LEVEL@CYCLE, PIN one of T0, T1, INT, P1, P2, BUS)"

# Four NOPs (cycles 0-4), IN A,P1 (4-6: it reads the events due by 4),
# JMP 006H. Every run stops at 006H, with A the P1 input of cycle 4.
printf '\x00\x00\x00\x00\x09\x04\x06' >in.bin
echo 'LATE EQU 0004H' >in.sym
run() {  # EXPECTED-A ARGS...
  local want=$1
  shift
  check 0 "" --until 6 --expect "A=$want" "$@" in.bin
}

# Comments, blank lines, spaces, a CRLF line end, lower case, a name.
printf '; the P1 input\n\n   p1=0AAH@LATE   ; late enough\r\nT0=0@0\n' >good.stim
run 0AAH --symbols in.sym --stimulus good.stim
# Events sort by cycle, wherever they come from: 11H at 2 (file), 22H at 3
# (command line), 33H at 5 (file, too late for IN).
printf 'P1=33H@5\nP1=11H@2\n' >order.stim
run 22H --stimulus order.stim --pin P1=22H@3
# One cycle: the files' events first (the files as given, each line by
# line), then the command line's, so the last of these is the one IN reads.
printf 'P1=1@4\nP1=2@4\n' >a.stim
printf 'P1=3@4\n' >b.stim
run 3 --stimulus a.stim --stimulus b.stim
run 2 --stimulus b.stim --stimulus a.stim
run 4 --stimulus a.stim --pin P1=4@4 --stimulus b.stim

# A wrong line: exit 2, with the file and line and the reason --pin or
# --host gives on the command line.
printf 'T0=1@5\n\nP9=1@5\n' >bad.stim
check 2 "mcs48sim: error: bad.stim:3: invalid --pin 'P9=1@5' $pin" --stimulus bad.stim in.bin
printf 'T1=2@5 ; no level 2\n' >level.stim
check 2 "mcs48sim: error: level.stim:1: invalid --pin 'T1=2@5' $pin" --stimulus level.stim in.bin
printf 'T0=1@5 6\n' >extra.stim
check 2 "mcs48sim: error: extra.stim:1: invalid --pin 'T0=1@5 6' $pin" --stimulus extra.stim in.bin
printf '; host\nDATA=41H@200\n' >host.stim
check 2 "mcs48sim: error: host.stim:2: --host needs a UPI part (8041A, 8741A, 8042, 8742), not the 8048" \
  --stimulus host.stim in.bin
printf 'DATA=41H@200\nREAD\n' >read.stim
check 2 "mcs48sim: error: read.stim:2: invalid --host 'READ' (DATA=BYTE@CYCLE, CMD=BYTE@CYCLE or READ@CYCLE)" \
  -d 8041a --stimulus read.stim in.bin
printf 'INT=0@9\n' >int.stim
check 2 "mcs48sim: error: int.stim:1: the 8041A has no INT pin" -d 8041a --stimulus int.stim in.bin
check 2 "mcs48sim: error: none.stim: cannot open: No such file or directory" --stimulus none.stim in.bin
mkdir adir
check 2 "mcs48sim: error: adir: cannot read: Is a directory" --stimulus adir in.bin
# A pipe may wait for its writer for ever and a device may never end:
# only a regular file is read.
mkfifo fifo
check 2 "mcs48sim: error: fifo: cannot read: not a regular file" --stimulus fifo in.bin
check 2 "mcs48sim: error: /dev/zero: cannot read: not a regular file" --stimulus /dev/zero in.bin
# A host event from a file on a UPI part: IBF is set at the boundary of cycle 2.
printf '\x00\x00\xD6\x02\x04\x04' >upi.bin  # NOP, NOP, JNIBF 002H, JMP 004H
printf 'data=41H@1\n' >data.stim
check 0 "" -d 8041a --stimulus data.stim --until 4 --expect IBF=1 --expect DBBIN=41H --expect CYCLES=4 upi.bin

# --vcd must not overwrite an input, nor the trace file.
cp in.bin keep.bin
check 2 "mcs48sim: the VCD file 'in.bin' is the image 'in.bin'; it would be overwritten
$try" --vcd in.bin in.bin
check 2 "mcs48sim: the VCD file 'a.stim' is the stimulus file 'a.stim'; it would be overwritten
$try" --stimulus a.stim --vcd a.stim in.bin
check 2 "mcs48sim: the VCD file 'out' is also the trace file './out'
$try" --vcd out --trace=./out in.bin
check 2 "mcs48sim: error: adir: cannot open: Is a directory" --until 6 --vcd adir in.bin
if ! cmp -s in.bin keep.bin || [ -e out ] || ls .mcs48sim-* >/dev/null 2>&1; then
  failures=$((failures + 1))
  echo "FAIL: a refused VCD file changed an input or left a file"
fi

echo "$failures failures"
[ "$failures" = 0 ]

#!/usr/bin/env bash
# mcs48sim's command line: exit statuses and the exact messages a user
# sees, for small images written here byte by byte.
#   cli.sh MCS48SIM
set -u
sim=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
failures=0

# check STATUS STDOUT STDERR ARGS...: runs mcs48sim and compares all three.
check() {
  local status=$1 out=$2 err=$3
  shift 3
  timeout 20 "$sim" "$@" >got.out 2>got.err  # a hang fails
  local got=$?
  if [ "$got" != "$status" ] || [ "$(cat got.out)" != "$out" ] || [ "$(cat got.err)" != "$err" ]; then
    failures=$((failures + 1))
    echo "FAIL: mcs48sim $*"
    echo "  status $got (want $status)"
    echo "  stdout: $(cat got.out)"
    echo "  stderr: $(cat got.err)"
  fi
}
try="Try 'mcs48sim --help' for more information."

printf '\x00\x01' >bad.bin              # NOP, then 01H: no instruction
printf '\x23\x13\x04\x02' >mov.bin      # MOV A,#13H; JMP 002H
printf '\x27\x04\x01' >clr.bin          # CLR A; JMP 001H
head -c 1024 /dev/zero >nops.bin         # 1K of NOPs
printf '\x05\x00\x00\x00\x00\x00' >int.bin  # EN I, NOPs
echo 'LOOP EQU 0002H' >prog.sym
printf '\xB8\x21\xB0\x5A\x04\x04' >buf.bin  # MOV R0,#21H; MOV @R0,#5AH; JMP 004H
printf 'Buf EQU 0021H\nSPOT EQU 0004H\n' >buf.sym

check 0 "mcs48sim (mcs48asm tool chain) 1.1.0" "" --version
check 2 "" "mcs48sim: device '8021' is not supported (8048, 8049, 8050, 8035, 8039, 8040, 8748, 8749, 8041a, 8741a, 8042, 8742)
$try" -d 8021 mov.bin
check 2 "" "mcs48sim: missing image operand
$try" --dump
check 2 "" "mcs48sim: error: none.hex: cannot open: No such file or directory" none.hex
# An image that starts with 3AH, OUTL P2,A, and is no HEX text, is binary:
# OUTL P2,A with A=00H (2 cycles), then CLR A (1).
printf '\x3A\x27' >outl.bin
check 0 "" "" --steps 2 --expect P2=0 --expect PC=2 --expect CYCLES=3 outl.bin
mkdir adir d.hex
check 2 "" "mcs48sim: error: adir: cannot read: Is a directory" adir
check 2 "" "mcs48sim: error: d.hex: cannot read: Is a directory" d.hex
check 2 "" "mcs48sim: error: adir: cannot read: Is a directory" --symbols adir mov.bin
check 2 "" "mcs48sim: invalid value '12X' for --cycles
$try" --cycles 12X mov.bin
check 2 "" "mcs48sim: --host needs a UPI part (8041A, 8741A, 8042, 8742), not the 8048
$try" --host READ@5 mov.bin
check 2 "" "mcs48sim: the 8041A has no INT pin
$try" -d 8041a --pin INT=0@0 mov.bin
check 2 "" "mcs48sim: unknown name 'Q' in --expect 'Q=1'
$try" --expect Q=1 mov.bin
check 2 "" "mcs48sim: value '100H' is out of range for A (at most 0FFH) in --expect 'A=100H'
$try" --expect A=100H mov.bin
check 2 "" "mcs48sim: value '2' is out of range for C (at most 1H) in --expect 'C=2'
$try" --expect C=2 mov.bin
check 2 "" "mcs48sim: the 8048 has no DBBOUT register
$try" --expect DBBOUT=1 mov.bin
check 2 "" "mcs48sim: the 8041A has no external RAM
$try" -d 8041a --expect 'XRAM[10H]=1' mov.bin
check 1 "" "mcs48sim: opcode 01H at 0001H is not an instruction of the 8048" bad.bin
check 1 "" "mcs48sim: fetch at 0400H beyond the 1K ROM of the 8041A" -d 8041a nops.bin
check 1 "" "mcs48sim: stopped at PC=0002H after 10 cycles without reaching 0005H" --until 5 -c 10 mov.bin
check 0 "" "" --until 0x2 mov.bin
# EN I, then NOPs; INT low from cycle 3: the call at the boundary of cycle 3
# ends at 5, past the limit of 4, so the run stops at the vector 003H.
check 0 "" "" --pin INT=0@3 --cycles 4 --expect PC=3 --expect CYCLES=5 int.bin
check 1 "" "expected A=12H, got 13H
expected CYCLES=3, got 2" --steps 1 --expect A=12H --expect CYCLES=3 --expect a=13h mov.bin
check 1 "" "expected PC=LOOP, got 001H" --symbols prog.sym --steps 2 --expect PC=LOOP clr.bin
check 0 "" "" --symbols prog.sym --until LOOP --expect PC=2 --expect C=0 mov.bin
# A RAM address by name, as the symbol file writes it (names keep their case).
check 1 "" "expected ram[Buf]=5BH, got 5AH
expected XRAM[SPOT]=01H, got 00H" --symbols buf.sym --until SPOT --expect 'ram[Buf]=5AH' --expect 'ram[Buf]=5BH' \
  --expect 'XRAM[SPOT]=1' buf.bin
check 2 "" "mcs48sim: unknown name 'RAM[BUF]' in --expect 'RAM[BUF]=5AH'
$try" --symbols buf.sym --expect 'RAM[BUF]=5AH' buf.bin
check 0 "000 23 13  MOV A,#13H
002 04 02  JMP LOOP" "" --symbols prog.sym --disassemble mov.bin

# The debugger's commands from standard input (-x -), a wrong one there, and
# a command file that cannot be opened.
printf 'step\nexpect A=13H\n' >step.cmd
printf 'step\nfrob\n' >frob.cmd
check 0 "       0 000 23 13  MOV A,#13H         A=13 PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00" \
  "" -x - mov.bin <step.cmd
check 2 "       0 000 23 13  MOV A,#13H         A=13 PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00" \
  "standard input:2: unknown command 'frob' (try help)" -x - mov.bin <frob.cmd
check 2 "" "mcs48sim: error: none.cmd: cannot open: No such file or directory" -x none.cmd mov.bin

# --help ends with the exit statuses as the manual page gives them.
"$sim" --help | tail -n 5 >help.out
if [ "$(cat help.out)" != "Exit status: 0 the run stopped as asked and every expectation held;
1 an expectation failed, the --until address was not reached, or the
program hit an opcode the part does not have (or, on a UPI part, a fetch
beyond its ROM); 2 a wrong command line, or an unreadable or malformed
image or symbol file." ]; then
  failures=$((failures + 1))
  echo "FAIL: --help's exit statuses:"; cat help.out
fi

# MOV A,# at 7FFH takes its second byte from 000H (sequential fetch stays in
# the 2K bank): there JMP 7FFH's opcode E4H.
{ printf '\xE4\xFF'; head -c 2045 /dev/zero; printf '\x23'; } >end.bin
regs="R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00"
check 0 "       0 000 E4 FF  JMP 7FFH           A=00 PSW=08 C=0 F0=0 F1=0 $regs
       2 7FF 23 E4  MOV A,#0E4H        A=E4 PSW=08 C=0 F0=0 F1=0 $regs" "" --steps 2 --trace end.bin

# A trace file that is an input is refused, under any name; both stay as they were.
cp mov.bin keep.bin
cp prog.sym keep.sym
ln mov.bin linked.bin
check 2 "" "mcs48sim: the trace file 'mov.bin' is the image 'mov.bin'; it would be overwritten
$try" --steps 1 --trace=mov.bin mov.bin
check 2 "" "mcs48sim: the trace file 'linked.bin' is the image './mov.bin'; it would be overwritten
$try" --steps 1 --trace=linked.bin ./mov.bin
check 2 "" "mcs48sim: the trace file 'prog.sym' is the symbol file 'prog.sym'; it would be overwritten
$try" --symbols prog.sym --steps 1 -tprog.sym mov.bin
if ! cmp -s mov.bin keep.bin || ! cmp -s prog.sym keep.sym; then
  failures=$((failures + 1))
  echo "FAIL: a refused trace file changed an input"
fi

# A trace to a file and the dump on standard output.
"$sim" --steps 2 --trace=trace.txt --dump mov.bin >dump.txt
if [ "$(cat trace.txt)" != "       0 000 23 13  MOV A,#13H         A=13 PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00
       2 002 04 02  JMP 002H           A=13 PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00" ] ||
   [ "$(sed -n '1,2p;/CYCLES/p' dump.txt)" != "PC=002
A=13
CYCLES=4" ]; then
  failures=$((failures + 1))
  echo "FAIL: trace file or dump"
fi

# Names the part lacks: a RAM address beyond the 8048's 64 bytes, the BUS
# port of a UPI part in --expect as in --pin.
check 2 "" "mcs48sim: RAM[40H] is out of range for the 8048 (RAM[0..3FH])
$try" --expect 'RAM[40H]=0' mov.bin
check 2 "" "mcs48sim: the 8041A has no BUS port
$try" -d 8041a --expect BUS=0 mov.bin

# Only regular files are read, and no more than an image can hold: a
# device, a pipe without a writer and a HEX image beyond 1M are refused at
# once; a binary image beyond 4K by its size.
mkfifo fifo
check 2 "" "mcs48sim: error: /dev/zero: cannot read: not a regular file" /dev/zero
check 2 "" "mcs48sim: error: /dev/zero: cannot read: not a regular file" --symbols /dev/zero mov.bin
check 2 "" "mcs48sim: error: fifo: cannot read: not a regular file" fifo
# So are the debugger's command files (standard input is -x -).
check 2 "" "mcs48sim: error: fifo: cannot read: not a regular file" -x fifo mov.bin
check 2 "" "mcs48sim: error: /dev/zero: cannot read: not a regular file" -x /dev/zero mov.bin
check 2 "" "mcs48sim: error: adir: cannot read: Is a directory" -x adir mov.bin
truncate -s 17M big.cmd
check 2 "" "mcs48sim: error: big.cmd: cannot read: larger than 16 MiB, the most a command file may be" -x big.cmd mov.bin
# A symbol file's name with an ESC is refused before it reaches a listing.
printf 'LOOP EQU 0002H\nX\033[2J EQU 0000H\n' >esc.sym
check 2 "" "mcs48sim: error: esc.sym: line 2: byte 1BH in a name" --symbols esc.sym --disassemble mov.bin
truncate -s 1025K big.hex
check 2 "" "mcs48sim: error: big.hex: larger than 1 MiB, more than any image of the 4K program memory takes" big.hex
truncate -s 5000 big.bin
check 2 "" "mcs48sim: error: big.bin: 5000 bytes, more than the 4K program memory" big.bin

# Output that cannot be written is one message and status 2: the listing
# into a full device or a closed standard output, a trace into a pipe that
# no process reads (at once, not waited for) or into a full device (when it
# happens: the run of 50 million instructions does not go on).
check2() { # like check, with standard output given by the caller
  local status=$1 err=$2 got=0
  shift 2
  timeout 10 "$@" 2>got.err || got=$?
  if [ "$got" != "$status" ] || [ "$(cat got.err)" != "$err" ]; then
    failures=$((failures + 1))
    echo "FAIL: $*: status $got (want $status), stderr: $(cat got.err)"
  fi
}
check2 2 "mcs48sim: error: standard output: cannot write: No space left on device" \
  sh -c '"$0" --disassemble mov.bin >/dev/full' "$sim"
check2 2 "mcs48sim: error: standard output: cannot write: Bad file descriptor" \
  sh -c '"$0" --disassemble mov.bin >&-' "$sim"
check2 2 "mcs48sim: error: fifo: cannot open: no process reads the pipe" "$sim" --trace=fifo mov.bin
for option in --help --version; do
  check2 2 "mcs48sim: error: standard output: cannot write: No space left on device" \
    sh -c '"$0" "$1" >/dev/full' "$sim" "$option"
done
check2 2 "mcs48sim: error: /dev/full: cannot write: No space left on device" "$sim" --trace=/dev/full mov.bin
check2 2 "mcs48sim: error: standard output: cannot write: No space left on device" \
  sh -c '"$0" --trace mov.bin >/dev/full' "$sim"

# A trace file is written through a temporary file: a failed run leaves the
# older trace whole and no temporary file. Beyond the file-size limit (1K,
# less than 20 trace lines of 113 bytes) the write fails and is reported.
echo "older trace" >old.txt
cp old.txt kept.txt
check2 2 "mcs48sim: error: old.txt: cannot write: File too large" \
  bash -c 'ulimit -f 1; "$0" --steps 20 --trace=old.txt mov.bin' "$sim"
cmp -s old.txt kept.txt || { failures=$((failures + 1)); echo "FAIL: the older trace was replaced"; }
ls -a | grep -q '^\.mcs48sim-' && { failures=$((failures + 1)); echo "FAIL: a temporary trace file is left"; }

# A trace is bounded at 1 GiB: JMP 000H for ever with the default limit of
# 100 million cycles would trace 50 million lines of 113 bytes, 5.6 GB.
printf '\x04\x00' >loop.bin
check2 2 "mcs48sim: error: /dev/null: the trace reaches 1 GiB, the most it may take; limit the run with --cycles, --steps or --until" \
  "$sim" --trace=/dev/null loop.bin

# So is a value change dump: OUTL P1,A and CPL A through the 2K bank change
# all of P1 every 3 cycles, some 60 bytes of the dump, 1 GiB within the
# default limit.
for _ in $(seq 1024); do printf '\x39\x37'; done >toggle.bin
check2 2 "mcs48sim: error: /dev/null: the value change dump reaches 1 GiB, the most it may take; limit the run with --cycles, --steps or --until" \
  "$sim" --vcd /dev/null toggle.bin

# SIGQUIT during a traced run (JMP 000H for seconds before the bound)
# removes the temporary trace file; no trace file is left.
set -m  # a background job gets the signals' default handling
ulimit -c 0
"$sim" --trace=quit.txt loop.bin 2>/dev/null &
pid=$!
for _ in $(seq 200); do
  compgen -G '.mcs48sim-*' >/dev/null && break
  sleep 0.02
done
kill -s QUIT "$pid"
status=0
wait "$pid" 2>/dev/null || status=$?
if [ "$status" != $((128 + $(kill -l QUIT))) ] || compgen -G '.mcs48sim-*' >/dev/null || [ -e quit.txt ]; then
  failures=$((failures + 1))
  echo "FAIL: SIGQUIT during a trace: status $status, files: $(ls -A | grep -e mcs48sim -e quit.txt)"
fi

# A debugger session's trace: --trace writes a line for each instruction as
# it runs (step prints no second one); a file of --trace or trace on is
# written as in a batch run, refused as an input or the VCD file, and a
# failed write stops the command at once (100 lines pass the 4K the stream
# holds): the older file stays, and without -i the session ends with
# status 2 naming the command's line. With -i it goes on to the prompt and
# ends with status 2.
line1="       0 000 23 13  MOV A,#13H         A=13 PSW=08 C=0 F0=0 F1=0 $regs"
line2="       2 002 04 02  JMP 002H           A=13 PSW=08 C=0 F0=0 F1=0 $regs"
printf 'step\ncontinue\n' >run.cmd
check 0 "$line1
$line2
Stopped: step limit 2 at 002H
       4 002 04 02  JMP 002H           A=13 PSW=08 C=0 F0=0 F1=0 $regs" "" --steps 2 --trace -x run.cmd mov.bin
printf 'continue\nexpect A=0\n' >run.cmd
check2 2 "run.cmd:1: old.txt: cannot write: File too large" \
  bash -c 'ulimit -f 1; "$0" --steps 100 --trace=old.txt -x run.cmd mov.bin' "$sim"
printf 'trace on old.txt\ncontinue\n' >on.cmd
check2 2 "on.cmd:2: old.txt: cannot write: File too large" \
  bash -c 'ulimit -f 1; "$0" --steps 100 -x on.cmd mov.bin' "$sim"
check2 2 "on.cmd:2: old.txt: cannot write: File too large" \
  bash -c 'ulimit -f 1; "$0" --steps 100 -i -x on.cmd mov.bin </dev/null >/dev/null' "$sim"
cmp -s old.txt kept.txt || { failures=$((failures + 1)); echo "FAIL: a session replaced the older trace"; }
ls -a | grep -q '^\.mcs48sim-' && { failures=$((failures + 1)); echo "FAIL: a session left a temporary trace file"; }
check2 2 "run.cmd:1: /dev/null: the trace reaches 1 GiB, the most it may take; limit the run with --cycles, --steps or --until" \
  "$sim" --trace=/dev/null -x run.cmd loop.bin
printf 'trace on t.txt\nstep 2\ntrace off\n' >on.cmd
"$sim" -x on.cmd mov.bin >/dev/null
[ "$(cat t.txt)" = "$line1
$line2" ] || { failures=$((failures + 1)); echo "FAIL: trace on t.txt: $(cat t.txt)"; }
for refused in "mov.bin:the trace file 'mov.bin' is the image 'mov.bin'; it would be overwritten" \
               "linked.bin:the trace file 'linked.bin' is the image 'mov.bin'; it would be overwritten" \
               "prog.sym:the trace file 'prog.sym' is the symbol file 'prog.sym'; it would be overwritten" \
               "./s.vcd:the VCD file 's.vcd' is also the trace file './s.vcd'" \
               "on.cmd:the trace file 'on.cmd' is the command file 'on.cmd'; it would be overwritten"; do
  echo "trace on ${refused%%:*}" >on.cmd
  check 2 "" "on.cmd:1: ${refused#*:}" --symbols prog.sym --vcd s.vcd -x on.cmd mov.bin
done
if ! cmp -s mov.bin keep.bin || ! cmp -s prog.sym keep.sym; then
  failures=$((failures + 1))
  echo "FAIL: a refused trace on changed an input"
fi

echo "$failures failures"
[ "$failures" = 0 ]

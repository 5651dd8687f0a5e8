#!/usr/bin/env bash
# The debugger's prompt in a real terminal, under tmux: the prompt and the
# first instruction, a breakpoint stop, the Up key bringing back the last
# command, Ctrl-C stopping a run (also one that writes --vcd, whose file a
# deadly signal would remove) and a step that prints, and quit with the
# run's status and the dump written; Ctrl-C in a command file's run
# returning to the prompt.
#   interactive.sh MCS48SIM
set -u
sim=$(realpath "$1")
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed"; exit 77; }
work=$(mktemp -d)
socket="mcs48sim-test-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
printf '\x23\x01\x17\x04\x02' >prog.bin  # MOV A,#1; LOOP: INC A; JMP LOOP
echo 'LOOP EQU 0002H' >prog.sym
if "$sim" -i prog.bin </dev/null 2>&1 | grep -q 'without libedit'; then
  echo "mcs48sim was built without line editing"; exit 77
fi

target=main  # the session the keys go to
tmux -L "$socket" -f /dev/null new-session -d -s main -x 150 -y 40 \
  "'$sim' --symbols prog.sym --cycles 0xFFFFFFFFFFFF --vcd prog.vcd -i prog.bin; echo \$? >status; sleep 10"
screen() { tmux -L "$socket" capture-pane -p -t "$target" | sed -e 's/ *$//' -e '/^$/d'; }
keys() { tmux -L "$socket" send-keys -t "$target" "$@"; }
enter() { keys -l "$1"; keys Enter; }  # literally: "delete" is a key's name
failures=0
# wait_for LINE: until the screen shows the whole line, 5 s at most.
wait_for() {
  for _ in $(seq 50); do
    screen | grep -Fqx -- "$1" && return 0
    sleep 0.1
  done
  echo "FAIL: no line '$1' on the screen:"; screen; failures=$((failures + 1))
  return 1
}
regs="PSW=08 C=0 F0=0 F1=0 R0=00 R1=00 R2=00 R3=00 R4=00 R5=00 R6=00 R7=00"

wait_for "       0 000 23 01  MOV A,#01H         A=00 $regs"
wait_for "(mcs48sim)"
enter 'break LOOP'
wait_for "Breakpoint 1 at 002H LOOP"
enter c
wait_for "       2 002 17     INC A              A=01 $regs"
# Up brings back "c" to the prompt (the last line), Enter runs it: once
# more round the loop.
keys Up
for _ in $(seq 50); do [ "$(screen | tail -n 1)" = "(mcs48sim) c" ] && break; sleep 0.1; done
[ "$(screen | tail -n 1)" = "(mcs48sim) c" ] || {
  echo "FAIL: Up brought back no 'c':"; screen; failures=$((failures + 1)); }
keys Enter
wait_for "       5 002 17     INC A              A=02 $regs"
[ "$(screen | grep -c '^Breakpoint 1, 002H LOOP$')" = 2 ] || {
  echo "FAIL: not two breakpoint stops:"; screen; failures=$((failures + 1)); }
# Without the breakpoint the loop runs until Ctrl-C stops it.
enter delete
enter c
sleep 0.5
keys C-c
for _ in $(seq 50); do screen | grep -q '^Stopped: interrupted at 00[23]H' && break; sleep 0.1; done
screen | grep -q '^Stopped: interrupted at 00[23]H' || {
  echo "FAIL: Ctrl-C did not stop the run:"; screen; failures=$((failures + 1)); }
# Ctrl-C while step prints its lines loses none of the output: the session
# goes on and leaves with status 0.
enter 'step 100000000'
sleep 0.5
keys C-c
stopped() { screen | tail -n 3 | head -n 1 | grep -q '^Stopped: interrupted at 00[23]H'; }
for _ in $(seq 50); do stopped && break; sleep 0.1; done
stopped || {
  echo "FAIL: Ctrl-C did not stop the step:"; screen; failures=$((failures + 1)); }
enter quit
for _ in $(seq 50); do [ -s status ] && break; sleep 0.1; done
[ "$(cat status 2>/dev/null)" = 0 ] || { echo "FAIL: exit status '$(cat status 2>/dev/null)', expected 0"; failures=$((failures + 1)); }
grep -q '^\$enddefinitions' prog.vcd 2>/dev/null || { echo "FAIL: no dump prog.vcd"; failures=$((failures + 1)); }
# Ctrl-C in a command of a -x file returns to the prompt: the rest of the
# file does not run.
printf 'info breakpoints\ncontinue\nbreak 3\n' >session.cmd
target=file
tmux -L "$socket" new-session -d -s file -x 150 -y 40 \
  "'$sim' --cycles 0xFFFFFFFFFFFF -x session.cmd -i prog.bin; sleep 10"
wait_for "No breakpoints or watches."
sleep 0.3
keys C-c
wait_for "(mcs48sim)" && screen | grep -q '^Breakpoint 1 at' && {
  echo "FAIL: the file went on after Ctrl-C:"; screen; failures=$((failures + 1)); }
[ "$failures" = 0 ] && echo "interactive: passed"
exit $((failures > 0))

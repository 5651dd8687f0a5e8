#!/usr/bin/env bash
# Runs one simulator case: assembles every *.s03 of the case folder, links the
# objects (in name order) into prog.hex with the symbol file prog.sym, then runs
# the simulator with the command tail in "args" (which names prog.hex itself).
# The folder may hold:
#   link                 options for the linker (a device, say)
#   args                 the simulator's command tail
#   expected/status      the simulator's exit status (0 when absent)
#   expected/stdout      the whole standard output
#   expected/stdout.lines  lines that standard output holds, in this order,
#                        with the other lines of the same text (a --dump,
#                        say, of which only some fields matter)
#   expected/stderr      the whole standard error (empty when absent)
#   expected/stderr.lines  lines that standard error holds, in this order
set -euo pipefail
asm=$1 link=$2 sim=$3 case=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case"/. "$work"/
rm -rf "$work/expected"
cd "$work"
export SOURCE_DATE_EPOCH=545835600

objects=()
for source in *.s03; do
  [ -e "$source" ] || continue
  name=${source%.s03}
  if ! "$asm" "$name" "$name" "$name" </dev/null >asm.out 2>&1; then
    echo "assembling $source failed:"; cat "$name.lst"; exit 1
  fi
  objects+=("$name.r03")
done
if [ ${#objects[@]} -gt 0 ]; then
  link_args=""
  [ -f link ] && link_args=$(cat link)
  # shellcheck disable=SC2086
  if ! "$link" $link_args --symbols prog.sym -o prog.hex "${objects[@]}" 2>link.err; then
    echo "linking failed:"; cat link.err; exit 1
  fi
fi

set -f  # the arguments hold brackets, as in RAM[20H]=7, that are no file patterns
args=""
[ -f args ] && args=$(cat args)
status=0
# shellcheck disable=SC2086
"$sim" $args </dev/null >stdout.out 2>stderr.out || status=$?

fail=0
want_status=0
[ -f "$case/expected/status" ] && want_status=$(cat "$case/expected/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
compare() {  # expected file, file got
  if ! diff -u "$1" "$2" >diff.out 2>&1; then
    echo "--- $(basename "$1") differs:"; cat diff.out; fail=1
  fi
}
[ -f "$case/expected/stdout" ] && compare "$case/expected/stdout" stdout.out
if [ -f "$case/expected/stdout.lines" ]; then
  grep -Fx -f "$case/expected/stdout.lines" stdout.out >lines.out || true
  compare "$case/expected/stdout.lines" lines.out
fi
if [ -f "$case/expected/stderr.lines" ]; then
  grep -Fx -f "$case/expected/stderr.lines" stderr.out >lines.out || true
  compare "$case/expected/stderr.lines" lines.out
elif [ -f "$case/expected/stderr" ]; then
  compare "$case/expected/stderr" stderr.out
elif [ -s stderr.out ]; then
  echo "--- unexpected standard error:"; cat stderr.out; fail=1
fi
exit $fail

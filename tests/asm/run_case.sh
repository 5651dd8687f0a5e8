#!/usr/bin/env bash
# Runs one end-to-end case: a folder holding the sources, a file "args" with
# the command tail (and optionally "stdin"), optionally a bash script
# "prepare" run in the work folder first (to generate sources too large to
# keep), and a folder "expected" with:
#   console      the text written to standard output
#   stderr       the text written to standard error (when absent, standard
#                error is passed through and not compared)
#   status       the exit status (0 when absent)
# A case that needs more than one run with given answers (pipes, signals,
# full devices, files present beforehand) holds a bash "script" in place of
# "args": it runs in the case's copy with ASM and DUMP naming the programs,
# and its standard output and exit status are compared as the console and
# the status.
#   NAME         any other file: compared with the file NAME the run wrote;
#                NAME.r03.dump is compared with "mcs48dump --raw NAME.r03",
#                NAME.r03.text with "mcs48dump NAME.r03" (the described form).
set -euo pipefail
asm=$1 dump=$2 case=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$case"/. "$work"/
rm -rf "$work/expected"
cd "$work"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-545835600}   # 19 Apr 1987 13:00:00 UTC
[ -f epoch ] && SOURCE_DATE_EPOCH=$(cat epoch)
[ -f prepare ] && bash prepare
args=""
[ -f args ] && args=$(cat args)
status=0
if [ -f script ]; then
  ASM=$asm DUMP=$dump bash ./script >console.out || status=$?
else
  input=/dev/null
  [ -f stdin ] && input=stdin
  "$asm" $args <"$input" >console.out 2>stderr.out || status=$?
  [ -f "$case/expected/stderr" ] || cat stderr.out >&2
fi
fail=0
want_status=0
[ -f "$case/expected/status" ] && want_status=$(cat "$case/expected/status")
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"; fail=1
fi
for exp in "$case"/expected/*; do
  name=$(basename "$exp")
  case $name in
    status) continue ;;
    console) got=console.out ;;
    stderr) got=stderr.out ;;
    *.r03.dump) got=$name.got; "$dump" --raw "${name%.dump}" >"$got" 2>&1 || true ;;
    *.r03.text) got=$name.got; "$dump" "${name%.text}" >"$got" 2>&1 || true ;;
    *) got=$name ;;
  esac
  if ! diff -u "$exp" "$got" >diff.out 2>&1; then
    echo "--- $name differs:"; cat diff.out; fail=1
  fi
done
exit $fail

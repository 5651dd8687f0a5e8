#!/usr/bin/env bash
# Runs one linker case: a folder holding the sources, a file "links" and a
# folder "expected".
#
# Sources: the folder's own, and the files named (one a line, from the top
# of the repository) in the optional file "copy", such as the examples.
#
# Assembling: each line of the optional file "assemble" is "STATUS ARGS", the
# assembler's expected exit status and its command tail; without the file
# every *.s03 is assembled as "NAME,,NAME" (object file, no list file) and
# must assemble cleanly. An optional script "setup" then runs in the work
# folder (to damage an object file, say).
#
# Linking: each line of "links" is "RUN ARGS", a name for the run and the
# linker's command tail; blank lines and lines starting with # are skipped.
# For each run, in order, the folder "expected" may hold:
#   RUN.status   the exit status (0 when absent)
#   RUN.stderr   the text on standard error (empty when absent)
#   RUN.stdout   the text on standard output (not compared when absent)
#   RUN.removed  files (one a line) made as stale images before the run,
#                which the run must remove
#   RUN.absent   files (one a line) that must not exist after the run
# Every other file of "expected" is compared after the last run:
#   NAME.od      with "od -An -tx1 -v NAME" (a binary image)
#   NAME.lines   each line must appear in NAME, in this order, both sides
#                with runs of blanks squeezed to one and trailing blanks cut
#   NAME         with the file NAME itself
set -euo pipefail
asm=$(realpath "$1") link=$(realpath "$2") case=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$(realpath "$(dirname "$0")/../..")
cp -r "$case"/. "$work"/
rm -rf "$work/expected"
if [ -f "$case/copy" ]; then
  while read -r f; do cp "$root/$f" "$work"/; done <"$case/copy"
fi
cd "$work"
export SOURCE_DATE_EPOCH=545835600   # 19 Apr 1987 13:00:00 UTC
exp=$case/expected
fail=0

complain() { echo "$*"; fail=1; }

# The assembler's runs: "STATUS ARGS" lines.
if [ -f assemble ]; then
  assembly=$(cat assemble)
else
  assembly=$(for s in *.s03; do echo "0 ${s%.s03},,${s%.s03}"; done)
fi
while read -r want args; do
  [ -z "$want" ] && continue
  status=0
  "$asm" $args </dev/null >asm.out 2>&1 || status=$?
  [ "$status" = "$want" ] || { complain "mcs48asm $args: exit status $status, expected $want"; cat asm.out; }
done <<<"$assembly"
[ -f setup ] && bash ./setup

squeeze() { tr -s ' ' <"$1" | sed 's/ *$//'; }

# Every line of $1 must appear in $2, in order.
lines_in_order() {
  awk 'BEGIN { n = 0; i = 0 }
       NR == FNR { want[n++] = $0; next }
       i < n && $0 == want[i] { i++ }
       END { if (i < n) { print "missing line: " want[i]; exit 1 } }' \
    <(squeeze "$1") <(squeeze "$2")
}

runs=()
while read -r run args; do
  case $run in ''|'#'*) continue ;; esac
  runs+=("$run")
  if [ -f "$exp/$run.removed" ]; then
    while read -r f; do echo "stale image" >"$f"; done <"$exp/$run.removed"
  fi
  status=0
  "$link" $args </dev/null >"$run.stdout.got" 2>"$run.stderr.got" || status=$?
  want=0
  [ -f "$exp/$run.status" ] && want=$(cat "$exp/$run.status")
  [ "$status" = "$want" ] || complain "$run: exit status $status, expected $want"
  if [ -f "$exp/$run.stderr" ]; then
    diff -u "$exp/$run.stderr" "$run.stderr.got" || complain "$run: standard error differs"
  elif [ -s "$run.stderr.got" ]; then
    complain "$run: unexpected standard error:"; cat "$run.stderr.got"
  fi
  if [ -f "$exp/$run.stdout" ]; then
    diff -u "$exp/$run.stdout" "$run.stdout.got" || complain "$run: standard output differs"
  fi
  for list in removed absent; do
    [ -f "$exp/$run.$list" ] || continue
    while read -r f; do
      [ -e "$f" ] && complain "$run: $f exists after the run"
    done <"$exp/$run.$list"
  done
done <links

is_run_file() {
  local r
  for r in "${runs[@]}"; do
    case $1 in "$r".status|"$r".stderr|"$r".stdout|"$r".removed|"$r".absent) return 0 ;; esac
  done
  return 1
}

for e in "$exp"/*; do
  name=$(basename "$e")
  is_run_file "$name" && continue
  case $name in
    *.od)
      f=${name%.od}
      if [ ! -f "$f" ]; then complain "$f was not written"; continue; fi
      diff -u "$e" <(od -An -tx1 -v "$f") || complain "$f differs" ;;
    *.lines)
      f=${name%.lines}
      if [ ! -f "$f" ]; then complain "$f was not written"; continue; fi
      lines_in_order "$e" "$f" || { complain "$f lacks the expected lines in order:"; squeeze "$f"; } ;;
    *)
      if [ ! -f "$name" ]; then complain "$name was not written"; continue; fi
      diff -u "$e" "$name" || complain "$name differs" ;;
  esac
done
exit $fail

#!/usr/bin/env bash
# Two assemblies at the same time in one folder, both storing and expanding
# macros: each run must keep its macro bodies to itself.
#   concurrent_macros.sh MCS48ASM MCS48DUMP EXPECTED_DIR
# The two sources are the same program with the eight macros defined in
# opposite orders, so their bodies lie at different places of the scratch
# store while the object code and the listing stay the same. Each macro counts
# its calls in a SET symbol of its own and is called a different number of
# times; a body read from the other run's store would change the counts.
set -euo pipefail
asm=$1 dump=$2 expected=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=545835600   # 19 Apr 1987 13:00:00 UTC

definition() {  # macro k: 29 comment lines, then the count of its calls
  local k=$1 j
  echo "        MACRO   %M$k"
  for j in $(seq 1 29); do
    echo "; line $j of the body of macro $k, long enough to fill blocks quickly"
  done
  echo "C\\L$k\\<   SET     C\\L$k\\<+1"
  echo "        ENDMAC"
}

source_text() {  # $@: the order of the definitions
  local k round n
  echo "        NAME    CONC"
  for k in 0 1 2 3 4 5 6 7; do echo "C000$k   SET     0"; done
  echo "        LSTMAC  -"
  for k in "$@"; do definition "$k"; done
  echo "        LSTMAC  +"
  echo "        LSTOUT  -"
  for round in $(seq 1 40); do
    for k in 0 1 2 3 4 5 6 7; do
      for n in $(seq 0 "$k"); do echo "        %M$k"; done
    done
  done
  echo "        LSTOUT  +"
  echo "        DW      C0000,C0001,C0002,C0003,C0004,C0005,C0006,C0007"
  echo "        END"
}

source_text 0 1 2 3 4 5 6 7 >a.s03
source_text 7 6 5 4 3 2 1 0 >b.s03

"$asm" a,a,a </dev/null >a.out & first=$!
"$asm" b,b,b </dev/null >b.out & second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
[ "$status" = 0 ] || { echo "an assembly failed"; cat a.out b.out; exit 1; }

fail=0
for run in a b; do
  "$dump" --raw $run.r03 >$run.dump
  diff -u "$expected/conc.r03.dump" $run.dump || fail=1
  diff -u "$expected/$run.lst" $run.lst || fail=1
done
cmp a.r03 b.r03 || fail=1
exit $fail

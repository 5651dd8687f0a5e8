#!/usr/bin/env bash
# The docs harness on two fixtures: one with every kind of block it accepts,
# one whose blocks it must each refuse, at the block's line.
set -u
run=$(cd "$(dirname "$0")" && pwd)/run_docs.py
cd "$(dirname "$0")/fixtures"
programs=(--asm "$1" --link "$2" --sim "$3" --dump "$4")
if ! "$run" "${programs[@]}" good.md; then
  echo "good.md should pass"; exit 1
fi
status=0
out=$("$run" "${programs[@]}" bad.md) || status=$?
if [ "$status" != 1 ]; then
  echo "bad.md: exit status $status, expected 1"; exit 1
fi
diff -u expected <(grep '^bad\.md:[0-9]' <<<"$out")

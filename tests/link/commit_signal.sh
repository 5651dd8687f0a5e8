#!/usr/bin/env bash
# A signal while the outputs are renamed: each rename is slowed down (by
# strace) so that SIGTERM comes after the image has its new contents and
# before the map has; the run must still leave all three outputs new, the
# signal held off until the last rename, and then end of it.
# Exits 77 (skipped) without strace or where it may not trace.
set -uo pipefail
asm=$(realpath "$1") link=$(realpath "$2")
command -v strace >/dev/null 2>&1 || { echo "strace is not installed"; exit 77; }
strace -o /dev/null true 2>/dev/null || { echo "strace may not trace here"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf ' NAME U\n PUBLIC P\n RSEG PIECE\nP: DB 1,2,3,4\n END\n' >u.s03
"$asm" u,,u >/dev/null || { echo "u.s03 does not assemble"; exit 1; }
for f in a.hex a.sym a.map; do echo old >"$f"; done
strace -f -o /dev/null -e trace=rename,renameat,renameat2 -e inject=rename,renameat,renameat2:delay_exit=1000000 \
  "$link" u.r03 -o a.hex --symbols a.sym -m a.map 2>/dev/null &
tracer=$!
for _ in $(seq 250); do
  [ "$(head -c 3 a.hex)" != old ] && break
  sleep 0.02
done
pid=$(ps -o pid= --ppid "$tracer" | tr -d ' ')
[ -n "$pid" ] && kill -s TERM "$pid"
wait "$tracer"
fail=0
for f in a.hex a.sym a.map; do
  [ "$(head -c 3 "$f")" = old ] && { echo "$f is the older file beside new ones"; fail=1; }
done
ls -a | grep -q '^\.mcs48link-' && { echo "a temporary file is left"; fail=1; }
exit $fail

#!/usr/bin/env bash
# The linker's output files: outputs that cannot be written, outputs that
# name an input or each other, outputs that are no regular files, and a
# signal while the outputs are written.
#
# u.r03 holds the four bytes 01 02 03 04 of segment PIECE, placed at 0; its
# image is ":0400000001020304F2" (04+01+02+03+04 = 0EH, 100H-0EH = F2H).
set -uo pipefail
asm=$(realpath "$1") link=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=545835600
printf ' NAME U\n RSEG PIECE\n DB 1,2,3,4\n END\n' >u.s03
"$asm" u,,u >/dev/null || { echo "u.s03 does not assemble"; exit 1; }
cp u.r03 original.r03
printf ':0400000001020304F2\n:00000001FF\n' >u.want
fail=0
complain() { echo "$*"; fail=1; }

# run NAME STATUS EXPECTED-STDERR ARGS...: one run, its status and messages.
run() {
  local name=$1 want=$2 stderr=$3 status=0
  shift 3
  timeout 10 "$link" "$@" >/dev/null 2>"$name.err" || status=$?  # a hang fails
  [ "$status" = "$want" ] || complain "$name: exit status $status, expected $want"
  diff -u <(printf '%s' "$stderr") "$name.err" || complain "$name: standard error differs"
  ls -a | grep -q '^\.mcs48link-' && complain "$name: a temporary file is left"
  rm -f .mcs48link-*
}
absent() { for f; do [ -e "$f" ] && complain "$f exists"; done; }
stale() { for f; do echo "stale" >"$f"; done; }

# A map that cannot be written: neither image nor symbol file stays.
stale a.hex a.sym
run nomap 2 $'mcs48link: error: nodir/a.map: cannot write: No such file or directory\n' \
  u.r03 -o a.hex -m nodir/a.map --symbols a.sym
absent a.hex a.sym

# An image that cannot be written: no symbol file; the map tells why.
stale a.sym
run noimage 2 $'mcs48link: error: nodir/a.hex: cannot write: No such file or directory\n' \
  u.r03 -o nodir/a.hex --symbols a.sym -m a.map
absent a.sym
grep -qx '  error: nodir/a.hex: cannot write: No such file or directory' a.map || complain "noimage: a.map lacks the error"

# An output that is an input or another output: refused before anything
# is read or written.
hint=$'Try \'mcs48link --help\' for more information.\n'
run input 2 "mcs48link: output 'u.r03' is an input file"$'\n'"$hint" u.r03 -o u.r03
run mapinput 2 "mcs48link: --map 'u.r03' is an input file"$'\n'"$hint" u.r03 -m u.r03
stale u.hex
run default 2 "mcs48link: output 'u.hex' is an input file"$'\n'"$hint" u.hex u.r03
run same 2 "mcs48link: --map 'same.txt' names the same file as --output"$'\n'"$hint" u.r03 -o same.txt -m same.txt
run samesym 2 "mcs48link: --symbols './b.map' names the same file as --map"$'\n'"$hint" \
  u.r03 -o b.hex -m b.map --symbols ./b.map
cmp -s u.r03 original.r03 || complain "u.r03 was changed"
absent same.txt b.hex b.map

# A directory is refused and stays; a symbolic link's target gets the
# image; a pipe is written directly and stays a pipe.
mkdir folder
run folder 2 $'mcs48link: error: folder: cannot write: Is a directory\n' u.r03 -o folder
[ -d folder ] || complain "the folder was removed"
mkdir sub && ln -s sub/real.hex link.hex
run symlink 0 "" u.r03 -o link.hex
[ -L link.hex ] || complain "link.hex is no longer a symbolic link"
cmp -s sub/real.hex u.want || complain "sub/real.hex is not the image"
# The test holds the pipe open for reading (and writing, so the open does
# not wait) and reads the image after the run.
mkfifo pipe
exec 3<>pipe
run pipe 0 "" u.r03 -o pipe
timeout 5 head -c "$(wc -c <u.want)" <&3 >piped
exec 3<&-
[ -p pipe ] || complain "the pipe was replaced"
cmp -s piped u.want || complain "the pipe did not get the image"
# A pipe that no process reads is refused at once, not waited for; a pipe
# or a device as an input is refused before it is opened.
run noreader 2 $'mcs48link: error: pipe: cannot write: no process reads the pipe\n' u.r03 -o pipe
run inpipe 2 $'mcs48link: error: pipe: cannot open: not a regular file\n' pipe -o p.hex
run zero 2 $'mcs48link: error: /dev/zero: cannot open: not a regular file\n' /dev/zero -o p.hex
# /dev/stdout, a link to a pipe that has no name, is written directly.
"$link" u.r03 -o e.hex -m /dev/stdout | cat >stdout.map
status=${PIPESTATUS[0]}
[ "$status" = 0 ] || complain "a map to /dev/stdout, a pipe: exit status $status"
grep -q '^Command line: mcs48link u.r03 -o e.hex -m /dev/stdout$' stdout.map ||
  complain "the map did not go through the pipe"
if [ "$(id -u)" != 0 ]; then
  run null 0 "" u.r03 -o /dev/null
  [ -c /dev/null ] || complain "/dev/null is no longer a device"
fi

# Beyond the file-size limit (1K, less than the map's 1480 bytes): the write
# fails and is reported, no temporary file is left, and the older map
# stays whole, also after a link error.
printf ' NAME V\n EXTRN X\n RSEG PROG\n DW X\n END\n' >v.s03
"$asm" v,,v >/dev/null || complain "v.s03 does not assemble"
stale a.hex
"$link" u.r03 -o old.hex -m a.map
cp a.map a.before
(ulimit -f 1; run limit 2 $'mcs48link: error: a.map: cannot write: File too large\n' u.r03 -o a.hex -m a.map; exit $fail) ||
  fail=1
absent a.hex
# SIGXFSZ is ignored beforehand: the failed write, not the signal, is tested here.
(ulimit -f 1; trap '' XFSZ; run limiterror 2 $'mcs48link: error: undefined symbol X, used by V (v.r03)\nmcs48link: error: a.map: cannot write: File too large\n' \
    v.r03 -o a.hex -m a.map; exit $fail) || fail=1
cmp -s a.map a.before || complain "the older map was replaced"

# The map's date: SOURCE_DATE_EPOCH up to the last second of the year
# 9999; a value beyond it gives no valid date and is ignored, as a value
# that is no number is (the local clock gives a date in the years 1970 to
# 9999 then, never the nonsense of an overflow).
SOURCE_DATE_EPOCH=253402300799 "$link" u.r03 -o d.hex -m last.map
grep -qx 'Date: 31.12.9999 23:59:59' last.map || complain "last.map: wrong date: $(grep Date last.map)"
for value in 253402300800 99999999999999999 99999999999999999999 abc; do
  SOURCE_DATE_EPOCH=$value "$link" u.r03 -o d.hex -m clock.map
  grep -Eqx 'Date: [0-3][0-9]\.[01][0-9]\.(19[7-9][0-9]|[2-9][0-9]{3}) [0-2][0-9]:[0-5][0-9]:[0-6][0-9]' clock.map ||
    complain "SOURCE_DATE_EPOCH=$value: not the clock's date: $(grep Date clock.map)"
done

# A signal while the map waits for its pipe's reader, the image staged: the
# temporary file goes, no image is left, the signal ends the run. The map
# of 1000 publics is larger than a pipe holds, and the test never reads it.
{
  echo ' NAME MANY'
  for i in $(seq 1000); do echo " PUBLIC S$i"; echo "S$i EQU $i"; done
  echo ' END'
} >many.s03
"$asm" many,,many >/dev/null || complain "many.s03 does not assemble"
set -m  # background jobs get the signals' default handling
ulimit -c 0  # SIGQUIT leaves no core
signal=0
for name in INT TERM HUP QUIT; do
  mkfifo "map$name"
  exec 3<>"map$name"
  "$link" u.r03 many.r03 -o "s$name.hex" -m "map$name" 2>/dev/null &
  pid=$!
  for _ in $(seq 300); do
    compgen -G '.mcs48link-*' >/dev/null && break
    sleep 0.05
  done
  compgen -G '.mcs48link-*' >/dev/null || complain "SIG$name: no temporary file while writing"
  kill -s "$name" "$pid"
  status=0
  wait "$pid" || status=$?
  signal=$(kill -l "$name")
  [ "$status" = $((128 + signal)) ] || complain "SIG$name: exit status $status, expected $((128 + signal))"
  exec 3<&-
  compgen -G '.mcs48link-*' >/dev/null && complain "SIG$name: a temporary file is left"
  absent "s$name.hex"
done
exit $fail

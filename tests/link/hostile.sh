#!/usr/bin/env bash
# The linker and mcs48dump on input no assembler writes: special files, a
# file larger than any object file, a name with a control character, and
# mcs48dump's output into a full device or a closed standard output.
#
# u.r03: header 0..8, segment definition 9..17, two locations 18..31, a
# location 32..37, four absolute bytes 38..45, a location 46..51, the module
# end 52..54 and FF at 55.
set -uo pipefail
asm=$(realpath "$1") link=$(realpath "$2") dump=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf ' NAME U\n RSEG PIECE\n DB 1,2,3,4\n END\n' >u.s03
"$asm" u,,u >/dev/null || { echo "u.s03 does not assemble"; exit 1; }
fail=0
complain() { echo "$*"; fail=1; }

# check NAME STATUS EXPECTED-STDERR COMMAND...: stdout goes to NAME.out.
check() {
  local name=$1 want=$2 stderr=$3 status=0
  shift 3
  timeout 10 "$@" >"$name.out" 2>"$name.err" || status=$?
  [ "$status" = "$want" ] || complain "$name: exit status $status, expected $want"
  diff -u <(printf '%s' "$stderr") "$name.err" || complain "$name: standard error differs"
}

# Only regular files are read: a directory, a device and a file the kernel
# cannot read from its start are refused with their cause, none read whole.
mkdir d
check dir 1 $'mcs48dump: cannot read d: Is a directory\n' "$dump" d
check mem 1 $'mcs48dump: cannot read /proc/self/mem: Input/output error\n' "$dump" /proc/self/mem
check zero 1 $'mcs48dump: cannot read /dev/zero: not a regular file\n' "$dump" /dev/zero
check missing 1 $'mcs48dump: cannot open none.r03: No such file or directory\n' "$dump" none.r03
check linkdir 2 $'mcs48link: error: d: cannot open: Is a directory\n' "$link" d -o d.hex
# A sparse file of 20M is refused by its size, before a byte is read.
truncate -s 20M big.r03
check big 1 $'mcs48dump: cannot read big.r03: larger than 16 MiB, the most an object file may be\n' "$dump" big.r03
check linkbig 2 $'mcs48link: error: big.r03: cannot open: larger than 16 MiB, the most an object file may be\n' \
  "$link" big.r03 -o big.hex

# A header (NAME M, offsets 0..8), then an external at 9 whose name "X",
# ESC, "Y" has the ESC at 13: damage, found before the check sum is.
printf '\001\003\002\007\023\004\127\001M\005\000\003X\033Y\000' >esc.r03
check escdump 1 $'mcs48dump: byte 1BH in a name at offset 13\n' "$dump" esc.r03
grep -qx "1: 03 02 07 13 04 57 01 'M'  ; module header (NAME), value 7, date 19.04.87" escdump.out ||
  complain "escdump: the header line is missing"
check esclink 2 $'mcs48link: error: esc.r03: offset 13: byte 1BH in a name (tag 5)\n' "$link" esc.r03 -o esc.hex

# The header, then an external at 9 whose name has no characters: its
# length byte at 11 is the damage.
printf '\001\003\002\007\023\004\127\001M\005\000\000\000' >empty.r03
check emptydump 1 $'mcs48dump: a name of no characters at offset 11\n' "$dump" empty.r03
check emptylink 2 $'mcs48link: error: empty.r03: offset 11: a name of no characters (tag 5)\n' "$link" empty.r03 -o empty.hex

# One byte after the closing FF at 55.
cp u.r03 tail.r03 && printf '\000' >>tail.r03
check tail 1 $'mcs48dump: 1 byte after the end-of-file byte at offset 55\n' "$dump" --raw tail.r03

# A failed write of the records is one message and status 1.
check full 1 $'mcs48dump: standard output: cannot write: No space left on device\n' sh -c '"$0" u.r03 >/dev/full' "$dump"
check closed 1 $'mcs48dump: standard output: cannot write: Bad file descriptor\n' sh -c '"$0" u.r03 >&-' "$dump"
# So is a failed write of the help or the version, in the linker too.
for option in --help --version; do
  check "dump$option" 1 $'mcs48dump: standard output: cannot write: No space left on device\n' \
    sh -c '"$0" "$1" >/dev/full' "$dump" "$option"
  check "link$option" 2 $'mcs48link: error: standard output: cannot write: No space left on device\n' \
    sh -c '"$0" "$1" >/dev/full' "$link" "$option"
done
exit $fail

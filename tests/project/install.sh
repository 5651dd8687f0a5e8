#!/usr/bin/env bash
# "make install" into a temporary DESTDIR with PREFIX=/usr, then "make
# uninstall" with that DESTDIR: the programs, their manual pages, the README and
# the documentation of docs/ land where
# GNUInstallDirs puts them and nowhere else, the installed assembler and dump
# tool work, and the uninstall removes everything again.
#   install.sh SOURCE_DIR BUILD_DIR PROGRAM...
# The install manifest of the build folder is put back afterwards, so that a
# later "make uninstall" still removes the user's own install.
set -euo pipefail
src=$1 build=$2
shift 2
programs=("$@")
work=$(mktemp -d)
dest=$work/dest
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/manifest.saved"
restore() {
  if [ -e "$work/manifest.saved" ]; then cp -p "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap restore EXIT
# Run as a make of its own, not as part of the "make test" that started ctest.
unset MAKEFLAGS MFLAGS MAKELEVEL
quiet() {  # runs a command, showing its output only when it fails
  "$@" >"$work/out" 2>&1 || { cat "$work/out"; echo "failed: $*"; exit 1; }
}

quiet make -C "$src" BUILD="$build" install DESTDIR="$dest" PREFIX=/usr

expected=()
for p in "${programs[@]}"; do
  expected+=("usr/bin/$p" "usr/share/man/man1/$p.1")
done
expected+=(usr/share/doc/mcs48asm/README.md)
docs=()
for page in "$src"/docs/*.md; do docs+=("docs/${page##*/}"); done
[ ${#docs[@]} -gt 0 ] || { echo "no documentation in $src/docs"; exit 1; }
expected+=("${docs[@]/#/usr/share/doc/mcs48asm/}")
fail=0
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$dest" && find . ! -type d | sed 's|^\./||' | sort); then
  echo "--- the installed files differ from the expected ones (above)"; fail=1
fi
for p in "${programs[@]}"; do
  [ -x "$dest/usr/bin/$p" ] || { echo "usr/bin/$p is not executable"; fail=1; }
  cmp -s "$src/man/$p.1" "$dest/usr/share/man/man1/$p.1" || { echo "man page of $p differs"; fail=1; }
done
for doc in README.md "${docs[@]}"; do
  cmp -s "$src/$doc" "$dest/usr/share/doc/mcs48asm/$doc" || { echo "$doc differs"; fail=1; }
done
if command -v man >/dev/null 2>&1; then
  for p in "${programs[@]}"; do
    found=$(man -M "$dest/usr/share/man" -w "$p" 2>&1) || true
    [ "$found" = "$dest/usr/share/man/man1/$p.1" ] || { echo "man does not find $p in the installed tree: $found"; fail=1; }
  done
fi

# The installed programs, run from outside the build: MOV A,#55H is 23 55.
mkdir "$work/run"
cd "$work/run"
printf '        ORG     0\n        MOV     A,#55H\n        END\n' >tiny.s03
status=0
"$dest/usr/bin/mcs48asm" tiny,tiny,tiny </dev/null >console.out 2>&1 || status=$?
if [ "$status" != 0 ]; then
  echo "installed mcs48asm exited with $status:"; cat console.out; fail=1
fi
[ -s tiny.lst ] || { echo "installed mcs48asm wrote no list file"; fail=1; }
if [ -x "$dest/usr/bin/mcs48dump" ]; then
  code=$("$dest/usr/bin/mcs48dump" --raw tiny.r03 | grep '^54:' | tr '\n' ' ') || true
  [ "$code" = "54: 23 54: 55 " ] || { echo "object code from the installed programs: '$code', expected '54: 23 54: 55 '"; fail=1; }
fi
cd "$work"

quiet make -C "$src" BUILD="$build" uninstall DESTDIR="$dest"
left=$(cd "$dest" && find . ! -type d)
[ -z "$left" ] || { echo "left after uninstall:"; echo "$left"; fail=1; }
[ ! -e "$dest/usr/share/doc/mcs48asm" ] || { echo "the documentation folder is left after uninstall"; fail=1; }
exit $fail

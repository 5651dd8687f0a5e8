#!/usr/bin/env bash
# Renders every manual page of a folder with groff's man macros and every
# warning turned on; any warning or error fails the test.
#   man_pages.sh MAN_DIR
# Exits 77 (skipped) when groff is not installed.
set -uo pipefail
dir=$1
if ! command -v groff >/dev/null 2>&1; then
  echo "groff is not installed: the manual pages are not checked"
  exit 77
fi
shopt -s nullglob
pages=("$dir"/*.1)
if [ ${#pages[@]} = 0 ]; then
  echo "no manual pages in $dir"; exit 1
fi
fail=0
for page in "${pages[@]}"; do
  # -z: format but write nothing; warnings go to standard error.
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || { echo "$page: groff failed"; fail=1; }
  if [ -n "$warnings" ]; then
    echo "$page:"; echo "$warnings"; fail=1
  fi
done
exit $fail

#!/usr/bin/env bash
# A machine without GoogleTest: the project configures with the package
# hidden, keeps its end-to-end tests, puts a failing test that names the
# package in place of the unit tests, and builds an assembler that assembles
# the example as "make example" does. The object file's last ten bytes are
# the module end record with the check sum E772 shown in the README's tour
# and the end byte FF.
#   build_without_gtest.sh SOURCE_DIR GENERATOR CXX_COMPILER
set -euo pipefail
src=$1 generator=$2 cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset MAKEFLAGS MFLAGS MAKELEVEL
quiet() {  # runs a command, showing its output only when it fails
  "$@" >"$work/out" 2>&1 || { cat "$work/out"; echo "failed: $*"; exit 1; }
}
fail=0

quiet cmake -S "$src" -B "$work/build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
tests=$(cd "$work/build" && ctest -N)
grep -q ' e2e\.' <<<"$tests" || { echo "no end-to-end tests configured without GoogleTest"; fail=1; }
grep -q ' unit_tests\.googletest_missing$' <<<"$tests" || { echo "no test says that GoogleTest is missing"; fail=1; }
if (cd "$work/build" && ctest -R '^unit_tests\.googletest_missing$' --output-on-failure) >"$work/hint" 2>&1; then
  echo "the test in place of the unit tests passes"; fail=1
fi
grep -q 'libgtest-dev' "$work/hint" && grep -q 'GTest_DIR' "$work/hint" \
  || { echo "the failing test does not say how to get GoogleTest:"; cat "$work/hint"; fail=1; }

jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
quiet cmake --build "$work/build" --target mcs48asm -j "$jobs"
mkdir "$work/example"
cp "$src/examples/blink.s03" "$work/example/"
cd "$work/example"
export SOURCE_DATE_EPOCH=545835600   # 19 Apr 1987 13:00:00 UTC
status=0
"$work/build/mcs48asm" blink,blink,blink x </dev/null >console.out 2>&1 || status=$?
[ "$status" = 0 ] || { echo "mcs48asm exited with $status:"; cat console.out; fail=1; }
[ -s blink.lst ] || { echo "no list file for the example"; fail=1; }
end=$(tail -c 10 blink.r03 | od -An -tx1 | tr -d ' \n')
[ "$end" = 3d000000000000e772ff ] || { echo "the example's object file ends in '$end', expected 3d000000000000e772ff"; fail=1; }
exit $fail

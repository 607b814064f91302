#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and
# runs every test against it: the unit tests, and the end-to-end suite on the sanitized
# game. Any sanitizer report fails the run. Arguments go to ctest (e.g. -L unit).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
# The end-to-end suite under openbox alone, to keep the run's time; the test command's default
# build runs it under every window manager.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_WERROR=ON \
  -DTOLVAR_SANITIZE=ON -DTOLVAR_E2E_WMS=openbox -DTOLVAR_E2E_COMPOSITORS= -DTOLVAR_E2E_TILING= >/dev/null
cmake --build build-asan --parallel 2

reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# A report ends the process with a status no test expects, and is kept in a file, so it
# fails the run even where a test does not look at the status (a process it kills).
export ASAN_OPTIONS="exitcode=86:log_path=$reports/asan"
# The soak case reads it: ASan's quarantine makes resident memory no measure of a leak.
export TOLVAR_SANITIZED=1
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1:log_path=$reports/ubsan"
# Leak check at exit. use_stacks=0: the dead frame of main still holds pointers to what the
# game never released, which would pass for live. The suppressions name only the graphics
# stack's own blocks (see the file).
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitize/lsan.supp:use_stacks=0:print_suppressions=0"

status=0
# A failed end-to-end case runs once more (tests/e2e/run.py); a sanitizer
# report fails the run anyway.
scripts/ctest-runs.sh build-asan "$@" || status=$?
found=("$reports"/*)
if [ -e "${found[0]}" ]; then
  for f in "${found[@]}"; do
    echo "== $f"
    head -n 60 "$f"
  done
  echo "check-sanitized: FAILED: ${#found[@]} sanitizer report(s)" >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "check-sanitized: FAILED: tests failed on the sanitized build" >&2
  exit "$status"
fi
echo "check-sanitized: no sanitizer report"

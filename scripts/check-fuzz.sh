#!/usr/bin/env bash
# Fuzzes the configuration path (tests/fuzz/ConfigFuzzer.cpp) for a bounded time, from the
# seed corpus in tests/fuzz/corpus. Fails on any crash, hang, leak or sanitizer report; the
# input that caused it is left in build-fuzz/artifacts/.
# Usage: scripts/check-fuzz.sh [seconds]   (default 60, or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-60}}"
scripts/deps.sh fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAR_WERROR=ON -DTOLVAR_FUZZ=ON -DTOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel 2 --target tolvar_config_fuzzer

fuzzer=build-fuzz/tests/fuzz/tolvar_config_fuzzer
# New inputs go to a corpus of the build directory (it grows across local runs); the
# seeds in the repository stay as written.
mkdir -p build-fuzz/corpus build-fuzz/artifacts
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1"
echo "fuzzing the configuration path for ${seconds} s"
status=0
"$fuzzer" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096 \
  -dict=tests/fuzz/config.dict -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
  build-fuzz/corpus tests/fuzz/corpus >build-fuzz/fuzz.log 2>&1 || status=$?
grep -E '^(INFO: seed corpus|#[0-9]+[[:space:]]+(INITED|DONE))|^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
  build-fuzz/fuzz.log || true
if [ "$status" -ne 0 ]; then
  tail -n 60 build-fuzz/fuzz.log
  echo "check-fuzz: FAILED (libFuzzer status $status); reproduce with: $fuzzer <artifact>" >&2
  exit 1
fi
echo "check-fuzz: no finding in ${seconds} s"

#!/usr/bin/env bash
# Fuzzes, for a bounded time, the configuration path (tests/fuzz/ConfigFuzzer.cpp, from the
# seed corpus in tests/fuzz/corpus), the mapping of display points to logical pixels
# (tests/fuzz/LayoutFuzzer.cpp, for a third of that time) and the icon's file (tests/fuzz/
# IconFuzzer.cpp, from tests/fuzz/corpus-icon, for half of it). Fails on any crash, hang, leak
# or sanitizer report; the input that caused it is left in build-fuzz/artifacts/.
# Usage: scripts/check-fuzz.sh [seconds]   (default 60, or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-60}}"
scripts/deps.sh fuzz

CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVAR_WERROR=ON -DTOLVAR_FUZZ=ON -DTOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel 2 --target tolvar_config_fuzzer tolvar_layout_fuzzer \
  tolvar_icon_fuzzer

# New inputs go to corpora of the build directory (they grow across local runs); the
# seeds in the repository stay as written.
mkdir -p build-fuzz/corpus build-fuzz/corpus-layout build-fuzz/corpus-icon build-fuzz/artifacts
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:abort_on_error=0:detect_leaks=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1"

# fuzz NAME SECONDS LOG [libFuzzer options and corpus directories]
fuzz() {
  local name="$1" time="$2" log="$3"
  shift 3
  local fuzzer="build-fuzz/tests/fuzz/tolvar_${name}_fuzzer"
  echo "fuzzing the ${name} for ${time} s"
  local status=0
  "$fuzzer" -max_total_time="$time" -timeout=5 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 "$@" >"$log" 2>&1 || status=$?
  grep -E '^(INFO: seed corpus|#[0-9]+[[:space:]]+(INITED|DONE))|^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' \
    "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "check-fuzz: FAILED (libFuzzer status $status); reproduce with: $fuzzer <artifact>" >&2
    exit 1
  fi
}

fuzz config "$seconds" build-fuzz/fuzz.log -max_len=4096 -dict=tests/fuzz/config.dict \
  build-fuzz/corpus tests/fuzz/corpus
layout_seconds=$(((seconds + 2) / 3))
fuzz layout "$layout_seconds" build-fuzz/fuzz-layout.log -max_len=64 build-fuzz/corpus-layout
# Inputs up to 64 KiB: room for a 256 x 256 image stored with little compression.
icon_seconds=$(((seconds + 1) / 2))
fuzz icon "$icon_seconds" build-fuzz/fuzz-icon.log -max_len=65536 build-fuzz/corpus-icon \
  tests/fuzz/corpus-icon
echo "check-fuzz: no finding in ${seconds} s of the configuration, ${layout_seconds} s of the" \
  "layout, ${icon_seconds} s of the icon"

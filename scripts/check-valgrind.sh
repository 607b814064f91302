#!/usr/bin/env bash
# Runs the game under valgrind memcheck on a private two-monitor X server (the end-to-end
# suite's): start, Alt+Enter twice, Alt+3, Alt+1, Escape; then start, Space. Fails on any
# invalid access or uninitialised use that tests/memcheck/valgrind.supp does not suppress.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh valgrind
# Unoptimised, so every value is where the source says and stacks name each line.
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=Debug -DTOLVAR_WERROR=ON \
  -DTOLVAR_BUILD_TESTS=OFF >/dev/null
cmake --build build-valgrind --parallel 2 --target tolvar
python3 tests/memcheck/memcheck.py --exe build-valgrind/tolvar --keep build-valgrind/memcheck
echo "check-valgrind: clean"

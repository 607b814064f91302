#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: unit tests need no display, end-to-end tests start their own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_WERROR=ON >/dev/null
cmake --build build --parallel 2
ctest --test-dir build --output-on-failure "$@"

# Hardening: static analysis, the tests on a sanitized build, a bounded fuzzing run of the
# configuration path and a memcheck run. Each installs what it needs and fails on a finding.
scripts/check-static.sh
scripts/check-sanitized.sh "$@"
scripts/check-fuzz.sh
scripts/check-valgrind.sh

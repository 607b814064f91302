#!/usr/bin/env bash
# Installs what is missing, builds the benchmark (Release, as players build the game),
# runs it on the end-to-end suite's private X server and writes docs/bench.md and
# docs/bench.png. Extra arguments go to bench/run.py (for example --rounds 61).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON -DTOLVAR_BENCH_SDL=ON \
  >/dev/null
cmake --build build-bench --parallel 2 --target tolvar_bench tolvar_bench_sdl
exec python3 bench/run.py --bench build-bench/bench/tolvar_bench --require-sdl --out docs "$@"

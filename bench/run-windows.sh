#!/usr/bin/env bash
# The paced comparison on the Windows build: installs what is missing, builds the MinGW-w64
# build of the benchmark with raylib and SDL2 and the host's swap shim (build-bench-windows,
# Release), runs them under Wine on the end-to-end suite's private X server and writes the
# Windows section of docs/bench.md and docs/bench-paced-windows.png. raylib's and SDL2's source
# archives come from TOLVAR_PEERS_DIR (their rows are left out without it).
# Extra arguments go to bench/paced_windows.py (for example --rounds 4).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
scripts/deps.sh windows
cmake -S . -B build-bench-windows --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON -DTOLVAR_BENCH_PEERS=ON -DTOLVAR_BUILD_TESTS=OFF \
  -DTOLVAR_BUILD_EXAMPLES=OFF -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" >/dev/null
targets=(tolvar_bench)
[ -z "${TOLVAR_PEERS_DIR:-}" ] || targets+=(tolvar_bench_raylib tolvar_bench_sdl)
cmake --build build-bench-windows --parallel 2 --target "${targets[@]}"
# Debian's Python, which has the plotting package scripts/deps.sh installs.
exec /usr/bin/python3 bench/paced_windows.py --bench-dir build-bench-windows/bench --out docs "$@"

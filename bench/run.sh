#!/usr/bin/env bash
# Installs what is missing, builds the benchmark (Release, as players build the game) with the
# SDL2, SFML and raylib programs and skiff, runs it on the end-to-end suite's private X server and
# writes docs/bench.md, docs/bench.png and docs/bench-paced.png. Extra arguments go to
# bench/run.py (for example --rounds 61, --paced-only, --sound-only: skiff with music against
# silent). raylib's source archive comes from TOLVAR_PEERS_DIR (its row is left out without it);
# further cmake options in TOLVAR_BENCH_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
# shellcheck disable=SC2086 # the extra options are words
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON -DTOLVAR_BENCH_SDL=ON \
  -DTOLVAR_BENCH_PEERS=ON -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" \
  ${TOLVAR_BENCH_CMAKE_ARGS:-} >/dev/null
targets=(tolvar_bench tolvar_bench_sdl tolvar_bench_sfml skiff)
[ -z "${TOLVAR_PEERS_DIR:-}" ] || targets+=(tolvar_bench_raylib)
cmake --build build-bench --parallel 2 --target "${targets[@]}"
# Debian's Python, which has the plotting package scripts/deps.sh installs.
exec /usr/bin/python3 bench/run.py --bench build-bench/bench/tolvar_bench --require-sdl --out docs "$@"

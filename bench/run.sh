#!/usr/bin/env bash
# Installs what is missing, builds the benchmark (Release, as players build the game),
# runs it on the end-to-end suite's private X server and writes docs/bench.md and
# docs/bench.png. Extra arguments go to bench/run.py (for example --rounds 61).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
if ! command -v gnuplot >/dev/null; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends gnuplot-nox
fi
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON >/dev/null
cmake --build build-bench --parallel 2 --target tolvar_bench
exec python3 bench/run.py --bench build-bench/bench/tolvar_bench --out docs "$@"

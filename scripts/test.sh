#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: unit tests need no display, end-to-end tests start their own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every end-to-end case that passed only on its second run is named at the end, pass or fail.
TOLVAR_RETRIED_FILE="$(mktemp)"
export TOLVAR_RETRIED_FILE
retried() {
  if [ -s "$TOLVAR_RETRIED_FILE" ]; then
    echo "Passed only on their second run:"
    sed 's/^/  /' "$TOLVAR_RETRIED_FILE"
  fi
  rm -f "$TOLVAR_RETRIED_FILE"
}
trap retried EXIT
# The test packages and the Windows build's (MinGW-w64, Wine, zip): the release test makes
# both archives.
scripts/deps.sh windows
# The Windows build first, cross-compiled with MinGW-w64 (CMakePresets.json): the native
# build's end-to-end suite and release test run its tolvar.exe under Wine. Of the
# configuration's output, only which Allegro a build uses (and builds, the first time).
cmake --preset windows -DTOLVAR_WINEPREFIX="$PWD/build/wineprefix" | sed -n '/^-- Allegro: /p'
cmake --build --preset windows
# The browser build (CMakePresets.json), whose pages the native build's web test opens in
# headless Chromium with the npm packages of tests/web/package-lock.json.
scripts/deps.sh web
cmake --preset web -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" | sed -n '/^-- Allegro: /p'
cmake --build --preset web
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_WERROR=ON -DTOLVAR_BUILD_TESTS=ON \
  -DTOLVAR_BENCH_SDL=ON -DTOLVAR_BENCH_PEERS=ON -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" \
  -DTOLVAR_WINDOWS_EXE="$PWD/build-windows/tolvar.exe" \
  -DTOLVAR_WEB_BUILD="$PWD/build-web" | sed -n '/^-- Allegro: /p'
cmake --build build --parallel 2
# The static checks first: minutes, where the tests take most of an hour.
scripts/check-static.sh
# The end-to-end cases press keys and read pixels on a real X server, with deadlines; on a
# loaded machine a key press can fall between two slow frames of the polled keyboard. A case
# that fails is run once more on its own, and fails the run if it fails again.
scripts/ctest-runs.sh build "$@"
# The Windows build's own tests under Wine, in the prefix the native tests made: its unit
# tests, the imports of its programs and the package a Windows game builds on.
scripts/ctest-runs.sh build-windows "$@"

# The end-to-end suite again on the system's Allegro, whatever its version (Debian 12: 5.2.8,
# which the default build replaces), so every workaround of a library fault is tried on a
# version that has the fault; under openbox alone, to keep the run's time (the default build
# runs the suite under every window manager).
cmake -S . -B build-system -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_WERROR=ON \
  -DTOLVAR_ALLEGRO=system -DTOLVAR_E2E_WMS=openbox -DTOLVAR_E2E_COMPOSITORS= -DTOLVAR_E2E_TILING= |
  sed -n '/^-- Allegro: /p'
cmake --build build-system --parallel 2 --target tolvar tolvar_init_twice \
  tolvar_strict_x_errors tolvar_x11_tests tolvar_input_log skiff
scripts/ctest-runs.sh build-system -L e2e

# Hardening: the tests on a sanitized build, a bounded fuzzing run of the configuration path
# and a memcheck run. Each installs what it needs and fails on a finding.
scripts/check-sanitized.sh "$@"
scripts/check-fuzz.sh
scripts/check-valgrind.sh
# The browser build's Asyncify remove list, on a build that traps where it is wrong.
scripts/check-asyncify.sh

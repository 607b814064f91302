#!/usr/bin/env bash
# Builds what a player downloads into dist/ (or the folder given), each the target
# tolvar_release of one build (tolvar_game in CMakeLists.txt, cmake/TolvarGame.cmake):
#   tolvar-<version>-windows-x86_64.zip     tolvar.exe, cross-built with MinGW-w64, static
#   tolvar-<version>-linux-x86_64.tar.gz    tolvar on the bundled static Allegro
#   tolvar-<version>-web.zip                the browser build, index.html at its root
# The first two hold one folder of the same name with the program, config.ini, the font, the
# icon and licenses/ (the licences of what the program holds and README.txt naming them); the
# Linux one also a desktop entry and its icon. The web zip holds the page as a game site takes
# an upload (index.html served from the zip's root), config.ini, the font and the icon packed
# in tolvar-files.data. <version> is the CMake project version.
#
#   scripts/release.sh [DIST]
# TOLVAR_ALLEGRO_CACHE_DIR, when set, is where the bundled libraries are built and kept;
# TOLVAR_RELEASE_BUILDS, the folder of the build trees (default: the source root).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$(realpath -m "${1:-dist}")
scripts/deps.sh windows
scripts/deps.sh web
builds=$(realpath -m "${TOLVAR_RELEASE_BUILDS:-.}")
cache=()
[ -z "${TOLVAR_ALLEGRO_CACHE_DIR:-}" ] || cache=("-DTOLVAR_ALLEGRO_CACHE_DIR=$TOLVAR_ALLEGRO_CACHE_DIR")
# The program only, built as a player gets it.
only_game=(-DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON -DTOLVAR_BUILD_TESTS=OFF
  -DTOLVAR_BUILD_EXAMPLES=OFF -DTOLVAR_INSTALL=OFF "${cache[@]}")

release() {
  local build=$builds/build-release-$1
  shift
  cmake -S . -B "$build" "${only_game[@]}" "-DTOLVAR_DIST_DIR=$dist" "$@" | sed -n '/^-- Allegro: /p'
  cmake --build "$build" --parallel 2 --target tolvar_release
}
release linux -DTOLVAR_ALLEGRO=bundled
release windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake"
# The web preset's toolchain and environment (CMakePresets.json).
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
release web -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

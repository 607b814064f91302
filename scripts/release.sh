#!/usr/bin/env bash
# Builds what a player downloads into dist/ (or the folder given):
#   tolvar-<version>-windows-x86_64.zip     tolvar.exe, cross-built with MinGW-w64, static
#   tolvar-<version>-linux-x86_64.tar.gz    tolvar on the bundled static Allegro
#   tolvar-<version>-web.zip                the browser build, index.html at its root
# The first two hold one folder of the same name with the program, config.ini, the font, the
# icon and the licences of what the program holds; the Linux one also a desktop entry. The web
# zip holds the page as a game site takes an upload (index.html served from the zip's root),
# config.ini and the font packed in tolvar-files.data. <version> is the CMake project version.
#
#   scripts/release.sh [DIST]
# TOLVAR_ALLEGRO_CACHE_DIR, when set, is where the bundled libraries are built and kept;
# TOLVAR_RELEASE_BUILDS, the folder of the two build trees (default: the source root).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dist=$(realpath -m "${1:-dist}")
scripts/deps.sh windows
scripts/deps.sh web
version=$(sed -n 's/^project(tolvar VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no project version in CMakeLists.txt" >&2; exit 1; }
builds=$(realpath -m "${TOLVAR_RELEASE_BUILDS:-.}")
cache=()
[ -z "${TOLVAR_ALLEGRO_CACHE_DIR:-}" ] || cache=("-DTOLVAR_ALLEGRO_CACHE_DIR=$TOLVAR_ALLEGRO_CACHE_DIR")
# The program only, built as a player gets it.
only_game=(-DCMAKE_BUILD_TYPE=Release -DTOLVAR_WERROR=ON -DTOLVAR_BUILD_TESTS=OFF
  -DTOLVAR_BUILD_EXAMPLES=OFF -DTOLVAR_INSTALL=OFF "${cache[@]}")

cmake -S . -B "$builds/build-release-linux" "${only_game[@]}" -DTOLVAR_ALLEGRO=bundled |
  sed -n '/^-- Allegro: /p'
cmake --build "$builds/build-release-linux" --parallel 2 --target tolvar
cmake -S . -B "$builds/build-release-windows" "${only_game[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" | sed -n '/^-- Allegro: /p'
cmake --build "$builds/build-release-windows" --parallel 2 --target tolvar
# The web preset's toolchain and environment (CMakePresets.json).
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
cmake -S . -B "$builds/build-release-web" "${only_game[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake |
  sed -n '/^-- Allegro: /p'
cmake --build "$builds/build-release-web" --parallel 2 --target tolvar

mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# stage NAME PROGRAM STRIP FREETYPE_NOTE: the archive's folder.
stage() {
  local dir="$stage/$1"
  mkdir -p "$dir/assets/fonts" "$dir/assets/icon" "$dir/licenses"
  cp "$2" "$dir/"
  "$3" --strip-unneeded "$dir/$(basename "$2")"
  cp config.ini "$dir/"
  cp assets/fonts/DejaVuSans.ttf assets/fonts/LICENSE-DejaVu.txt "$dir/assets/fonts/"
  cp assets/icon/tolvar.png assets/icon/LICENSE-icon.txt "$dir/assets/icon/"
  cp third_party/allegro/LICENSE.txt "$dir/licenses/Allegro-LICENSE.txt"
  cp third_party/freetype/docs/FTL.TXT "$dir/licenses/FreeType-FTL.txt"
  cat >"$dir/licenses/README.txt" <<TEXT
tolvar $version

The program contains the Allegro game library 5.2.11.3 (https://liballeg.org), under the
zlib licence: Allegro-LICENSE.txt.

$4

The font, DejaVu Sans (https://dejavu-fonts.github.io), is under the Bitstream Vera and
DejaVu licence: ../assets/fonts/LICENSE-DejaVu.txt.

The icon is tolvar's own, dedicated to the public domain (CC0 1.0):
../assets/icon/LICENSE-icon.txt.
TEXT
}

win=tolvar-$version-windows-x86_64
stage "$win" "$builds/build-release-windows/tolvar.exe" x86_64-w64-mingw32-strip \
"It also contains the FreeType font engine 2.14.3, under the FreeType Licence:
FreeType-FTL.txt.

    Portions of this software are copyright © 2026 The FreeType Project
    (https://freetype.org).  All rights reserved."
rm -f "$dist/$win.zip"
(cd "$stage" && zip -qrX "$dist/$win.zip" "$win")

linux=tolvar-$version-linux-x86_64
stage "$linux" "$builds/build-release-linux/tolvar" strip \
"It uses the system's FreeType font engine (https://freetype.org), under the FreeType
Licence: FreeType-FTL.txt.

    Portions of this software are copyright © 2026 The FreeType Project
    (https://freetype.org).  All rights reserved."
cp assets/linux/tolvar.desktop "$stage/$linux/"
tar -C "$stage" --owner=0 --group=0 --sort=name -czf "$dist/$linux.tar.gz" "$linux"

web=tolvar-$version-web
mkdir -p "$stage/$web/licenses"
for f in index.html icon.png tolvar.js tolvar.wasm tolvar-files.js tolvar-files.data; do
  cp "$builds/build-release-web/$f" "$stage/$web/"
done
cp assets/fonts/LICENSE-DejaVu.txt "$stage/$web/licenses/DejaVu-LICENSE.txt"
cp assets/icon/LICENSE-icon.txt "$stage/$web/licenses/icon-LICENSE.txt"
cp third_party/allegro/LICENSE.txt "$stage/$web/licenses/Allegro-LICENSE.txt"
cp third_party/sdl2/LICENSE.txt "$stage/$web/licenses/SDL2-LICENSE.txt"
cp third_party/freetype/docs/FTL.TXT "$stage/$web/licenses/FreeType-FTL.txt"
cat >"$stage/$web/licenses/README.txt" <<TEXT
tolvar $version, for the browser

The program (tolvar.wasm, tolvar.js) contains the Allegro game library 5.2.11.3
(https://liballeg.org) and SDL 2.32.10 (https://libsdl.org), both under the zlib licence:
Allegro-LICENSE.txt, SDL2-LICENSE.txt.

It also contains the FreeType font engine 2.14.3, under the FreeType Licence: FreeType-FTL.txt.

    Portions of this software are copyright © 2026 The FreeType Project
    (https://freetype.org).  All rights reserved.

The font packed in tolvar-files.data, DejaVu Sans (https://dejavu-fonts.github.io), is under
the Bitstream Vera and DejaVu licence: DejaVu-LICENSE.txt. The icon: icon-LICENSE.txt.
TEXT
rm -f "$dist/$web.zip"
(cd "$stage/$web" && zip -qrX "$dist/$web.zip" .)

echo "release.sh: $dist/$win.zip"
echo "release.sh: $dist/$linux.tar.gz"
echo "release.sh: $dist/$web.zip"

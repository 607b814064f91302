#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game from the repository root,
# where config.ini and the font it names are found.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
# Only the game: the tests' packages are the test command's to install.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTOLVAR_BUILD_TESTS=OFF |
  sed -n '/^-- Allegro: /p'
cmake --build build --parallel 2 --target tolvar
exec build/tolvar

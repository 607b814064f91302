#!/usr/bin/env bash
# The browser build's Asyncify remove list (cmake/game/asyncify-remove.txt) checked: the web
# test on a build whose Asyncify pass traps wherever a function it left as compiled is on the
# stack when the game yields. Binaryen has the check (asyncify-asserts); Emscripten adds it only
# with its full ASSERTIONS, whose exit-time checks refuse the shutdown that yields (app/Exit.cpp),
# and Debian's emcc runs wasm-opt from PATH, so a wrapper first on PATH adds the one argument.
set -euo pipefail
cd "$(dirname "$0")/.."
# As the web preset's environment (CMakePresets.json), for the build as well as the configuration.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
seen="$(mktemp)"
rm -f "$seen"
export TOLVAR_ASYNCIFY_ASSERTS_SEEN="$seen"
export PATH="$PWD/scripts/asyncify-asserts:$PATH"
cmake --preset web -B build-web-asserts | sed -n '/^-- Allegro: /p'
# A fresh link every time: the wrapper must see the Asyncify pass.
find build-web-asserts -name '*.wasm' -delete
find build-web-asserts \( -name tolvar.js -o -name drift.js -o -name skiff.js \) -delete
cmake --build build-web-asserts
if [ ! -e "$seen" ]; then
  echo "check-asyncify: the link ran no Asyncify pass through scripts/asyncify-asserts" >&2
  exit 1
fi
rm -f "$seen"
node tests/web/run.mjs --build "$PWD/build-web-asserts"

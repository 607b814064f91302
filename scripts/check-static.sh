#!/usr/bin/env bash
# Static checks of the project's C++: clang-format against .clang-format on every tracked .cpp
# and .h outside third_party/, clang-tidy with .clang-tidy and cppcheck on the sources of every
# configured Linux target, and on those of the MinGW-w64 and WebAssembly targets that only
# those build (the Windows and browser edges, window/windows/ and window/web/). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh static
scripts/deps.sh web

mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:third_party/')
failed=()

echo "clang-format: ${#files[@]} files"
clang-format-14 --dry-run -Werror "${files[@]}" || failed+=(clang-format)

# A compile database of every Linux target, the tests, the fuzz targets and the benchmark's
# SDL2, SFML and raylib programs included; configuring is enough (it unpacks raylib's source for
# its header). Required packages missing fail here, by name.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVAR_BUILD_TESTS=ON -DTOLVAR_FUZZ=ON -DTOLVAR_BENCH_SDL=ON -DTOLVAR_BENCH_PEERS=ON \
  -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" >/dev/null
# The same for the Windows target, cross-built as the windows preset does. Its configuring
# builds the bundled Allegro and FreeType for Windows once, into the cache build-windows shares
# (cmake/Allegro.cmake); afterwards it takes seconds.
cmake -S . -B build-tidy-windows --toolchain "$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DTOLVAR_BUILD_TESTS=ON >/dev/null
# And for the browser, as the web preset builds (its bundled libraries from the same cache).
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
emscripten_toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
cmake -S . -B build-tidy-web --toolchain "$emscripten_toolchain" -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVAR_BUILD_TESTS=OFF -DTOLVAR_INSTALL=OFF -DTOLVAR_PEERS_DIR="${TOLVAR_PEERS_DIR:-}" >/dev/null

# Exactly the project's sources that a configured target compiles, from the databases named: a
# file no target builds has no compile command to check it with.
db_sources() {
  python3 - "$PWD" "$@" <<'PY'
import json, os, sys
root = sys.argv[1]
seen = set()
for db in sys.argv[2:]:
    for entry in json.load(open(os.path.join(root, db, "compile_commands.json"))):
        path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
        if not path.startswith(("third_party" + os.sep, "build", os.pardir + os.sep)) \
                and path.endswith(".cpp"):
            seen.add(path)
print("\n".join(sorted(seen)))
PY
}
mapfile -t sources < <(db_sources build-tidy)
# Those only Windows builds; the ones both build are checked as Linux compiles them.
mapfile -t win_sources < <(comm -13 <(printf '%s\n' "${sources[@]}") \
  <(db_sources build-tidy-windows))
# Those only the browser builds.
mapfile -t web_sources < <(comm -13 <(printf '%s\n' "${sources[@]}" | sort) \
  <(db_sources build-tidy-web | sort))
# Every tracked source outside third_party/ belongs to a configured target.
# raylib's program needs raylib's source (TOLVAR_PEERS_DIR), which a clone may lack.
left_out=()
if [ -z "${TOLVAR_PEERS_DIR:-}" ]; then
  left_out=(':!:bench/raylib_frame.cpp' ':!:bench/web/raylib_web.cpp')
  echo "check-static: bench/raylib_frame.cpp and bench/web/raylib_web.cpp not checked" \
    "(TOLVAR_PEERS_DIR not given)"
fi
mapfile -t unbuilt < <(comm -23 <(git ls-files '*.cpp' ':!:third_party/' "${left_out[@]}" | sort) \
  <(printf '%s\n' "${sources[@]}" "${win_sources[@]}" "${web_sources[@]}" | sort))
if [ ${#unbuilt[@]} -ne 0 ]; then
  echo "check-static: tracked sources that no configured target builds: ${unbuilt[*]}" >&2
  failed+=(unbuilt-sources)
fi

echo "clang-tidy: ${#sources[@]} files"
# Headers are checked through the files that include them (HeaderFilterRegex).
printf '%s\n' "${sources[@]}" |
  xargs -P 2 -n 1 clang-tidy-14 -p build-tidy --quiet >build-tidy/clang-tidy.log 2>&1 ||
  failed+=(clang-tidy)
if grep -E '(warning|error):' build-tidy/clang-tidy.log; then failed+=(clang-tidy); fi

# clang for the MinGW target, on the commands of its GCC. clang 14 does not find Debian's
# libstdc++ for it (under gcc/x86_64-w64-mingw32/12-posix, a folder name it takes for no
# version) and searches the build machine's /usr/include: it gets that GCC's own search list
# instead, less GCC's compiler headers (clang has its own), and a GCC-only warning flag in a
# command is not a finding in the code.
win_cxx=$(python3 -c 'import json, shlex, sys
print(shlex.split(json.load(open(sys.argv[1]))[0]["command"])[0])' \
  build-tidy-windows/compile_commands.json)
gcc_include=$("$win_cxx" -print-file-name=include)
win_args=(--extra-arg=--target="$("$win_cxx" -dumpmachine)" --extra-arg=-nostdlibinc
  --extra-arg=-Wno-unknown-warning-option)
where=-isystem
while read -r dir; do
  case "$dir" in
    "$gcc_include" | "$gcc_include-fixed") where=-idirafter ;;
    *) win_args+=(--extra-arg="$where$dir") ;;
  esac
done < <("$win_cxx" -x c++ -E -v /dev/null -o /dev/null 2>&1 |
  sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/s/^ //p')
echo "clang-tidy, Windows: ${#win_sources[@]} files"
printf '%s\n' "${win_sources[@]}" |
  xargs -P 2 -n 1 clang-tidy-14 -p build-tidy-windows --quiet "${win_args[@]}" \
    >build-tidy-windows/clang-tidy.log 2>&1 || failed+=(clang-tidy-windows)
if grep -E '(warning|error):' build-tidy-windows/clang-tidy.log; then
  failed+=(clang-tidy-windows)
fi

# clang for WebAssembly, with the target, sysroot and definitions emcc adds to every command.
read -ra em_flags < <(em++ --cflags)
web_args=()
for f in "${em_flags[@]}"; do web_args+=(--extra-arg="$f"); done
echo "clang-tidy, web: ${#web_sources[@]} files"
printf '%s\n' "${web_sources[@]}" |
  xargs -P 2 -n 1 clang-tidy-14 -p build-tidy-web --quiet "${web_args[@]}" \
    >build-tidy-web/clang-tidy.log 2>&1 || failed+=(clang-tidy-web)
if grep -E '(warning|error):' build-tidy-web/clang-tidy.log; then failed+=(clang-tidy-web); fi

echo "cppcheck: ${#sources[@]} files"
mkdir -p build-tidy/cppcheck
cppcheck --std=c++17 --language=c++ -I include -I . --library=googletest \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 --quiet -j 2 \
  --cppcheck-build-dir=build-tidy/cppcheck "${sources[@]}" || failed+=(cppcheck)
# The Windows-only sources as Windows compiles them: only that configuration is checked.
echo "cppcheck, Windows: ${#win_sources[@]} files"
mkdir -p build-tidy-windows/cppcheck
cppcheck --std=c++17 --language=c++ -I include -I . --library=windows --library=googletest --platform=win64 \
  -D_WIN32 -D_WIN64 -DWIN32 --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 --quiet -j 2 \
  --cppcheck-build-dir=build-tidy-windows/cppcheck "${win_sources[@]}" ||
  failed+=(cppcheck-windows)

# The browser-only sources, with Emscripten's JavaScript macros declared.
echo "cppcheck, web: ${#web_sources[@]} files"
mkdir -p build-tidy-web/cppcheck
cppcheck --std=c++17 --language=c++ -I include -I . -D__EMSCRIPTEN__ \
  --library=cmake/web/cppcheck-emscripten.cfg --enable=warning,style,performance,portability \
  --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet -j 2 \
  --cppcheck-build-dir=build-tidy-web/cppcheck "${web_sources[@]}" || failed+=(cppcheck-web)

if [ ${#failed[@]} -ne 0 ]; then
  for log in build-tidy/clang-tidy.log build-tidy-windows/clang-tidy.log \
    build-tidy-web/clang-tidy.log; do
    if [ -s "$log" ]; then sed '/warnings generated/d' "$log" | sed -n 1,80p; fi
  done
  echo "check-static: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "check-static: clean"

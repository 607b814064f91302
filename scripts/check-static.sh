#!/usr/bin/env bash
# Static checks of the project's C++: clang-format against .clang-format on every tracked .cpp
# and .h outside third_party/, clang-tidy with .clang-tidy and cppcheck on the sources of every
# configured Linux target. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh static

mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:third_party/')
failed=()

echo "clang-format: ${#files[@]} files"
clang-format-14 --dry-run -Werror "${files[@]}" || failed+=(clang-format)

# A compile database of every Linux target, the tests, the fuzz targets and the benchmark's
# SDL2 program included; configuring is enough. Required packages missing fail here, by name.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVAR_BUILD_TESTS=ON -DTOLVAR_FUZZ=ON -DTOLVAR_BENCH_SDL=ON >/dev/null
# Exactly the project's sources that a configured target compiles: a file no target builds has
# no compile command to check it with. The Windows edge is checked by the MinGW build (warnings
# as errors); this database is the Linux one.
mapfile -t sources < <(python3 - "$PWD" <<'PY'
import json, os, sys
root = sys.argv[1]
seen = set()
for entry in json.load(open(os.path.join(root, "build-tidy", "compile_commands.json"))):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if not path.startswith(("third_party" + os.sep, "build")) and path.endswith(".cpp"):
        seen.add(path)
print("\n".join(sorted(seen)))
PY
)
# Every tracked source outside third_party/ and the Windows edge belongs to a configured target.
mapfile -t unbuilt < <(comm -23 <(git ls-files '*.cpp' ':!:third_party/' ':!:window/windows/' |
  sort) <(printf '%s\n' "${sources[@]}"))
if [ ${#unbuilt[@]} -ne 0 ]; then
  echo "check-static: tracked sources that no configured target builds: ${unbuilt[*]}" >&2
  failed+=(unbuilt-sources)
fi
echo "clang-tidy: ${#sources[@]} files"
# Headers are checked through the files that include them (HeaderFilterRegex).
printf '%s\n' "${sources[@]}" |
  xargs -P 2 -n 1 clang-tidy-14 -p build-tidy --quiet >build-tidy/clang-tidy.log 2>&1 ||
  failed+=(clang-tidy)
grep -E '(warning|error):' build-tidy/clang-tidy.log && failed+=(clang-tidy) || true

echo "cppcheck: ${#sources[@]} files"
mkdir -p build-tidy/cppcheck
cppcheck --std=c++17 --language=c++ -I include -I . --library=googletest \
  --enable=warning,style,performance,portability --inline-suppr \
  --suppress=missingIncludeSystem --error-exitcode=1 --quiet -j 2 \
  --cppcheck-build-dir=build-tidy/cppcheck "${sources[@]}" || failed+=(cppcheck)

if [ ${#failed[@]} -ne 0 ]; then
  [ -s build-tidy/clang-tidy.log ] && grep -v 'warnings generated' build-tidy/clang-tidy.log | head -n 80
  echo "check-static: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "check-static: clean"

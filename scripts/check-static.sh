#!/usr/bin/env bash
# Static checks of the project's C++ (every tracked .cpp and .h outside third_party/):
# clang-format against .clang-format, clang-tidy with .clang-tidy, and cppcheck. Any finding
# fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh static

# The Windows edge is checked by the MinGW build (warnings as errors); this compile database is
# the Linux one, which has no Windows headers.
mapfile -t sources < <(git ls-files '*.cpp' ':!:third_party/' ':!:window/windows/')
mapfile -t files < <(git ls-files '*.cpp' '*.h' ':!:third_party/')
failed=()

echo "clang-format: ${#files[@]} files"
clang-format-14 --dry-run -Werror "${files[@]}" || failed+=(clang-format)

# A compile database of every target, the fuzz target included; configuring is enough.
CC=clang-14 CXX=clang++-14 cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=Debug \
  -DTOLVAR_FUZZ=ON >/dev/null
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

#!/usr/bin/env bash
# Runs a build tree's tests: unit tests once (they need no display and no timing, so a second
# run could only hide a fault), every other test once more when it fails, since an end-to-end
# key press can fall between two slow frames on a loaded machine. Those run two at a time, each
# on a display server of its own (the Wine ones one after another: they share a prefix). Fails
# when a test fails on both runs. The names of the tests that passed only on their second run
# are appended to the file $TOLVAR_RETRIED_FILE, or printed at the end when it is unset. Tests
# labelled wine-fault run last and are reported, but do not fail the run.
#
#     scripts/ctest-runs.sh BUILD_DIR [ctest arguments, e.g. -L e2e or -R name]
set -uo pipefail
build="$1"
shift
status=0
ctest --test-dir "$build" --output-on-failure -L unit "$@" || status=1

log="$(mktemp)"
ctest --test-dir "$build" --output-on-failure --parallel 2 --repeat until-pass:2 \
  -LE '^(unit|wine-fault)$' "$@" |
  tee "$log" || status=1
# Cases a known Wine fault fails in most runs (tests/e2e/CMakeLists.txt): run and shown, not
# gating.
if ctest --test-dir "$build" -N -L '^wine-fault$' "$@" | grep -q 'Test *#'; then
  ctest --test-dir "$build" --output-on-failure --repeat until-pass:2 -L '^wine-fault$' "$@" ||
    echo "Failed under the known Wine fault (not gating): see above."
fi
# A result line is "[i/n ]Test #k: NAME ...... Passed" or "...***Failed" (Timeout, ...); a
# test that failed and then passed has one of each.
retried="$(awk '
  match($0, /^ *([0-9]+\/[0-9]+ +)?Test +#[0-9]+: [^ ]+ /) {
    name = $0; sub(/^.*Test +#[0-9]+: /, "", name); sub(/ .*$/, "", name)
    if ($0 ~ /\*\*\*/) failed[name] = 1; else if ($0 ~ / Passed /) passed[name] = 1
  }
  END { for (n in failed) if (n in passed) print n }' "$log" | sort)"
rm -f "$log"
if [ -n "$retried" ]; then
  if [ -n "${TOLVAR_RETRIED_FILE:-}" ]; then
    sed "s|^|$build: |" <<<"$retried" >>"$TOLVAR_RETRIED_FILE"
  else
    echo "Passed only on their second run ($build):"
    sed 's/^/  /' <<<"$retried"
  fi
fi
exit "$status"

#!/usr/bin/env bash
# Runs a build tree's tests: the unit tests, then every other test two at a time, each
# end-to-end group on a display server of its own (the Wine ones alone: they share a prefix).
# Nothing is retried here: the end-to-end suite runs a failed case once more on its own
# (tests/e2e/run.py), and names every case that needed it in the file $TOLVAR_RETRIED_FILE,
# printed at the end when this script made it. A selection that matches no test fails.
#
#     scripts/ctest-runs.sh BUILD_DIR [ctest arguments, e.g. -L e2e or -R name]
set -uo pipefail
build="$1"
shift
own_retried=
if [ -z "${TOLVAR_RETRIED_FILE:-}" ]; then
  TOLVAR_RETRIED_FILE="$(mktemp)"
  export TOLVAR_RETRIED_FILE
  own_retried=1
fi

# How many tests a selection holds ("Total Tests: N" from a listing).
count() {
  local listing
  listing="$(ctest --test-dir "$build" -N "$@")" || return 1
  sed -n 's/^Total Tests: \([0-9]*\)$/\1/p' <<<"$listing"
}
all="$(count "$@")"
if [ "${all:-0}" -eq 0 ]; then
  echo "ctest-runs: no test in $build matches: $*" >&2
  exit 1
fi
units="$(count -L '^unit$' "$@")"
others="$(count -LE '^unit$' "$@")"

status=0
# Unit tests need no display and no timing: run once, since a second run could only hide a
# fault.
if [ "${units:-0}" -gt 0 ]; then
  ctest --test-dir "$build" --output-on-failure --no-tests=error -L '^unit$' "$@" || status=1
fi
if [ "${others:-0}" -gt 0 ]; then
  ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel 2 -LE '^unit$' \
    "$@" || status=1
fi

if [ -n "$own_retried" ]; then
  if [ -s "$TOLVAR_RETRIED_FILE" ]; then
    echo "Passed only on their second run ($build):"
    sed 's/^/  /' "$TOLVAR_RETRIED_FILE"
  fi
  rm -f "$TOLVAR_RETRIED_FILE"
fi
exit "$status"

#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, made on first use and then reused
# (making one takes about 25 s and 700 MB). The program's exit status is this script's.
#
#   tests/windows/wine.sh PREFIX PROGRAM.exe [ARGUMENT...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM.exe [ARGUMENT...]" >&2
  exit 2
fi
prefix=$(realpath -m "$1")
shift
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko download prompt: the programs need neither .NET nor HTML.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Debian keeps the 64-bit loader out of PATH.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
  echo "$0: Wine is not installed (scripts/deps.sh windows)" >&2
  exit 1
fi
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver=wineserver

if [ ! -e "$prefix/.tolvar-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Tests started at once make the prefix once.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$prefix/.tolvar-ready" ]; then
    rm -rf "$prefix"
    echo "wine.sh: making the Wine prefix $prefix" >&2
    if ! "$wine" wineboot -u >"$prefix.log" 2>&1 </dev/null; then
      echo "$0: wineboot failed in $prefix; its output: $prefix.log" >&2
      exit 1
    fi
    "$wineserver" -w
    touch "$prefix/.tolvar-ready"
  fi
  exec 9>&-
fi
exec "$wine" "$@"

#!/usr/bin/env bash
# Runs every Wine end-to-end group of the test command (tests/e2e/CMakeLists.txt) ROUNDS times
# in a row, with BURNERS busy loops beside them (default 0), in a Wine prefix and results folder
# of its own under WORK, so that it can run beside a build's own tests. Pin it to the cores to
# measure on (taskset -c 6-7 ...): the burners share the suite's cores. Prints each group's
# report line, and one line per round; exits non-zero if any group failed in any round.
#
#     tests/e2e/wine-rounds.sh TOLVAR_EXE ROUNDS WORK [BURNERS]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1" rounds="$2" work="$3" burners="${4:-0}"
mkdir -p "$work"
# The groups and drivers as ctest runs them.
groups=(startup:d3d window:d3d keys:d3d overlay:d3d fullscreen:d3d fullscreen:opengl
  monitors:d3d pacing:d3d pacing:opengl)

pids=()
stop_burners() { [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null; }
trap stop_burners EXIT
for _ in $(seq "$burners"); do
  sh -c 'while :; do :; done' &
  pids+=($!)
done

status=0
for r in $(seq "$rounds"); do
  failed=0 retried=0 start=$SECONDS
  for g in "${groups[@]}"; do
    group="${g%%:*}" driver="${g##*:}"
    log="$work/round$r-$group-$driver.log"
    python3 "$here/run.py" --exe "$exe" --wine --driver "$driver" --group "$group" \
      --wine-prefix "$work/prefix" --results "$work/results/round$r/$driver" >"$log" 2>&1
    rc=$?
    line="$(grep '^e2e: [0-9]* of [0-9]* cases' "$log" | tail -1)"
    echo "round $r $group/$driver rc=$rc ${line:-no report}"
    grep -E '^e2e: (FAILED|PASSED ON ITS SECOND RUN) ' "$log" | sed 's/^/    /'
    [ "$rc" -eq 0 ] || { failed=$((failed + 1)); status=1; }
    retried=$((retried + $(grep -c '^e2e: PASSED ON ITS SECOND RUN ' "$log")))
  done
  echo "ROUND $r: $failed groups failed, $retried cases on their second run, $((SECONDS - start)) s"
done
exit "$status"

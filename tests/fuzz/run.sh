#!/bin/sh
# make fuzz: runs the fuzz targets of a fuzz tree, FUZZ_SECONDS each (60 by
# default), as many at once as the machine takes: one core is left free, and
# each running target is given 2 GiB. New inputs go to BUILD/corpus/NAME,
# crashes to BUILD/artifacts/NAME/; the source tree is only read. Extra
# libFuzzer options come from FUZZ_ARGS; the targets to run from the command
# line after the tree (all of them by default).
#   sh tests/fuzz/run.sh build-fuzz [NAME...]
set -eu
build=$(cd "${1:?usage: run.sh BUILD [NAME...]}" && pwd)
shift
src=$(cd "$(dirname "$0")" && pwd)
seconds=${FUZZ_SECONDS:-60}
targets=${*:-$(ls "$build/fuzz")}

cores=$(nproc 2>/dev/null || echo 2)
avail_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
by_cores=$((cores - 1))
by_memory=$((avail_kb / (2 * 1024 * 1024)))
jobs=$by_cores
[ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
[ "$jobs" -lt 1 ] && jobs=1
echo "fuzzing $(echo $targets | wc -w) targets for ${seconds}s each, $jobs at once"

run_one() {
  name=$1
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  # The command words and the protocol help the two targets that read them;
  # the rigctld requests help the one that answers them.
  case $name in
    Dispatcher|RigStream) dict="-dict=$src/talvor.dict" ;;
    RigctlRequest) dict="-dict=$src/rigctl.dict" ;;
    *) dict="" ;;
  esac
  # Each line of the log gets the seconds since the start, so that the summary
  # can tell when coverage last grew.
  # shellcheck disable=SC2086
  { "$build/fuzz/$name" "$corpus" "$src/corpus/$name" -artifact_prefix="$artifacts" \
      -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 $dict ${FUZZ_ARGS:-} 2>&1
    echo "exit status $?"
  } | perl -ne 'BEGIN { $| = 1; $t = time } printf "[%5d] %s", time - $t, $_' >"$build/logs/$name.log"
  status=$(sed -n 's/^\[ *[0-9]*\] exit status //p' "$build/logs/$name.log")
  summary=$(perl -ne '
    if (/^\[ *(\d+)\] #(\d+)\s+\S+\s+cov: (\d+) ft: (\d+) corp: (\S+)/) {
      ($t, $n, $c, $f, $k) = ($1, $2, $3, $4, $5);
      $grew = $t if $c > $cov;
      $cov = $c if $c > $cov;
    }
    $eps = $1 if /exec\/s: (\d+)/;
    END { printf "%s executions, cov %s, ft %s, corpus %s, %s exec/s, coverage last grew at %ss of %ss", $n, $cov, $f, $k, $eps, $grew, $t }
  ' "$build/logs/$name.log")
  if [ "$status" = 0 ]; then
    echo "$name: $summary"
  else
    echo "$name: FAILED (exit $status) after $summary; see $build/logs/$name.log and $artifacts"
  fi
  [ "$status" = 0 ]
}

failed=0
running=0
pids=""
for name in $targets; do
  run_one "$name" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    # The oldest first: every target runs equally long.
    oldest=$(echo $pids | cut -d' ' -f1)
    wait "$oldest" || failed=1
    pids=$(echo $pids | cut -s -d' ' -f2-)
    running=$((running - 1))
  fi
done
for pid in $pids; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { echo "a fuzz target found something: copy the input into tests/fuzz/regressions/NAME/ with its fix"; exit 1; }

#!/bin/sh
# Starts the simulator on a pseudo-terminal, runs TALVOR on it, stops the
# simulator when TALVOR ends.
build=${1:-build}
dir=$(mktemp -d "${TMPDIR:-/tmp}/talvor-demo.XXXXXX")
"$build/rigsim" --link "$dir/port" --log "$dir/rig.log" >"$dir/rigsim.out" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
i=0
while [ ! -e "$dir/port" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
TALVOR_COM1="$dir/port" "$build/talvor" 1
status=$?
exit $status

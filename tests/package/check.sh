#!/bin/sh
# The Debian package as a user gets it: unpacked with dpkg-deb -x into a
# directory of its own, its programs run from there. talvor --version names
# the package's share/talvor and finds the three data files in it;
# talvor-rigsim serves a simulated rig; talvor started on that rig takes its
# description file from the package (no "doesn't exist"), and, where tmux is
# installed, comes up with the model's prompt, the panel that the shipped
# start-up script switches on and the help topics, and ends with status 0.
# Usage: check.sh talvor_VERSION-1_ARCH.deb
set -u
deb=${1:?usage: check.sh PACKAGE.deb}
here=$(cd "$(dirname "$0")/../.." && pwd)
version=$(cat "$here/VERSION")
passed=0
failed=0
sim=
work=$(mktemp -d /tmp/talvor-deb.XXXXXX) || exit 1
socket="talvor-deb-$$"
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }
# check NAME COMMAND...: passes when the command succeeds.
check() {
  name=$1; shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}

root="$work/root"
mkdir -p "$root" "$work/home" "$work/elsewhere"
check "dpkg-deb -x unpacks the package" dpkg-deb -x "$deb" "$root"
share="$root/usr/share/talvor/"
# A home of the test's own: nobody's ~/.config/talvor takes part.
run() { env -u TALVOR -u XDG_CONFIG_HOME HOME="$work/home" "$@"; }

out=$(cd "$work/elsewhere" && run "$root/usr/bin/talvor" --version); status=$?
check "talvor --version ends with 0" [ "$status" = 0 ]
check "talvor --version names talvor $version" [ "$(printf '%s\n' "$out" | head -n 1)" = "talvor $version" ]
expected="Data files, looked for in this order:
  $work/home/.config/talvor/
  $share
TALVOR.RUN  ${share}TALVOR.RUN
TALVOR.ID   ${share}TALVOR.ID
TALVOR.HLP  ${share}TALVOR.HLP"
check "talvor --version finds the data files in the package's share/talvor" \
  [ "$(printf '%s\n' "$out" | tail -n +2)" = "$expected" ]
[ "$failed" = 0 ] || printf '%s\n' "$out"

out=$(run "$root/usr/bin/talvor" --help); status=$?
check "talvor --help ends with 0 and points to talvor(1)" \
  sh -c '[ "$1" = 0 ] && printf "%s\n" "$2" | grep -q "See talvor(1)"' - "$status" "$out"

out=$(run "$root/usr/bin/talvor-rigsim" --version); status=$?
check "talvor-rigsim --version ends with 0" [ "$status" = 0 ]
check "talvor-rigsim --version names the version" [ "$out" = "rigsim (TALVOR) $version" ]

run "$root/usr/bin/talvor-rigsim" --link "$work/port" --log "$work/rig.log" >"$work/sim.out" 2>&1 &
sim=$!
tries=0
while [ ! -e "$work/port" ] && [ "$tries" -lt 50 ]; do sleep 0.1; tries=$((tries + 1)); done
check "talvor-rigsim serves a rig on a pseudo-terminal" [ -e "$work/port" ]

# Without a terminal TALVOR stops at the screen (status 25), after it has read
# its description file.
out=$(cd "$work/elsewhere" && run TALVOR_COM1="$work/port" TERM=dumb "$root/usr/bin/talvor" 1 </dev/null 2>&1)
status=$?
check "talvor 1 on the simulator gets as far as the screen" [ "$status" = 25 ]
check "talvor 1 finds its description file" sh -c '! printf "%s\n" "$1" | grep -q "doesn.t exist"' - "$out"
check "the rig heard the connection test, ID and AI0" \
  [ "$(cut -d ' ' -f 2- "$work/rig.log" | tr '\n' ' ')" = " ID AI0 " ]
[ "$failed" = 0 ] || printf '%s\n' "$out"

# wait_for TEXT: waits up to ten seconds for TEXT on the screen.
wait_for() {
  n=0
  while [ "$n" -lt 100 ]; do
    tmux -L "$socket" capture-pane -p 2>/dev/null | grep -qF "$1" && return 0
    sleep 0.1; n=$((n + 1))
  done
  tmux -L "$socket" capture-pane -p 2>/dev/null
  return 1
}
if command -v tmux >/dev/null 2>&1; then
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    env -u TALVOR -u XDG_CONFIG_HOME HOME="$work/home" TERM=tmux-256color TALVOR_COM1="$work/port" \
    sh -c "cd '$work/elsewhere' && '$root/usr/bin/talvor' 1; echo status=\$?; sleep 60"
  check "the unpacked talvor comes up with the model's prompt" wait_for "TS-440 CI >"
  check "the shipped start-up script switched the panel on" wait_for "TS-440 INFORMATION:"
  tmux -L "$socket" send-keys -l HELP
  tmux -L "$socket" send-keys Enter
  check "HELP shows the shipped help topics" wait_for "TALVOR.HLP   ENVIRONMENT"
  tmux -L "$socket" send-keys Escape
  sleep 1
  tmux -L "$socket" send-keys -l EXIT
  tmux -L "$socket" send-keys Enter
  check "EXIT ends it with status 0" wait_for "status=0"
  check "it left nothing where it was started" [ -z "$(ls -A "$work/elsewhere")" ]
else
  echo "skipped: the start on a terminal (tmux is not installed)"
fi

echo "package: $passed passed, $failed failed"
[ "$failed" = 0 ]

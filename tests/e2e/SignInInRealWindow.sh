#!/usr/bin/env bash
# The whole program in a real window on a private virtual display: a learner types the user name and
# password, presses Enter, and the sign-in completes against the local server.
#   SignInInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
set -u
client_bin=$1 server_bin=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; echo "--- client log"; cat "$work/client.err" 2>/dev/null | tail -40; exit 1; }
wait_for() { # seconds, command...
  local limit=$1; shift
  for _ in $(seq 1 $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}

for n in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
export DISPLAY=":$n"
wait_for 10 test -e "/tmp/.X11-unix/X$n" || fail "no virtual display"

"$server_bin" --port 0 --data "$work/server" >"$work/server.out" 2>"$work/server.err" & pids+=($!)
wait_for 30 grep -q '^listening on ' "$work/server.out" || fail "the local server did not start"
address=$(sed -n 's/^listening on //p' "$work/server.out" | head -n 1)

# No secret service here (a bus address that leads nowhere): the program keeps the token in memory
# for the run.
env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work" ZUV_SERVER_URL="$address" ZUV_PROBE_HOST=localhost ZUV_DATA_DIR="$work/client" \
  "$client_bin" >"$work/client.out" 2>"$work/client.err" & client=$!; pids+=($client)

window=""
find_window() { window=$(xdotool search --onlyvisible --pid "$client" 2>/dev/null | head -n 1); [ -n "$window" ]; }
wait_for 60 find_window || fail "no window appeared"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
# The start screen hands over to the sign-in screen, whose user name field then has the focus.
sleep 2
xdotool type --delay 30 "learner.af7"
xdotool key Return
xdotool type --delay 30 "demo-pass-1"
xdotool key Return

signed_in() { grep -q 'LoginData: Created and set new DayTracker for user 2' "$work/client/logs/zuv1.log" 2>/dev/null; }
wait_for 60 signed_in || fail "the sign-in did not complete"
grep -q 'demo-pass-1' "$work/client/logs/zuv1.log" && fail "the password reached the log"
kill -0 "$client" 2>/dev/null || fail "the program exited"
if grep -E 'qrc:/.*(Error|Unable|Cannot|TypeError|ReferenceError)' "$work/client.err"; then fail "QML warnings"; fi
echo "1 passed, 0 failed"

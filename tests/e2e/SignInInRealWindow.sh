#!/usr/bin/env bash
# The whole program in a real window on a private virtual display, with a private D-Bus session and
# an unlocked secret store of its own: a learner types the user name and password, presses Enter,
# the dashboard shows, and the window is closed as a user closes it. Both programs must exit cleanly,
# with no sanitizer report. Before signing in, a screen reader on the accessibility bus finds the window
# and the sign-in screen's fields and button by their names, and the password field gives it only dots.
#   SignInInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# The bounds add up to at most 471 s, below the ctest time-out of 480 s: display 10, bus 10, secret
# store 20 + one last try of 5, accessibility bus 10 + one last try of 5, server 20, the program's
# three log lines 60 + 30 + 30, six xdotool calls and a screenshot 70, the accessible tree 25 + 6, the
# greeting 40 + one last try of 40, closing 10, both exits 30 + 20, the clean-up of six processes 30.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/one-program.sh" # cleanup, fail, logged, await_line, shot

# The virtual display picks a free display number itself and writes it once it accepts clients.
start_virtual_display

# A private session bus, and a secret store in it unlocked with a fixed password, so the program
# keeps its token in the real store and nothing asks for a keyring password.
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"

# The accessibility bus a screen reader listens on, in the private session. Its name is awaited, not
# called, which would have the session bus start a second one.
XDG_RUNTIME_DIR="$work/runtime" /usr/libexec/at-spi-bus-launcher >/dev/null 2>"$work/a11y.err" &
a11y=$!
a11y_ready() {
  timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for 10 a11y_ready || fail "no accessibility bus; its launcher wrote: $(cat "$work/a11y.err")"

start_local_server

# Mesa unloads its software driver before the leak check runs at exit; what the driver's globals held
# would then show as leaks from an unknown module. Kept loaded, the leak check sees the program as it ran.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
# Qt serves the accessibility bus as it does when a screen reader runs.
env -u QT_QPA_PLATFORM ${driver:+LD_PRELOAD="$driver"} QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  XDG_RUNTIME_DIR="$work/runtime" ZUV_SERVER_URL="$address" ZUV_PROBE_HOST=localhost ZUV_DATA_DIR="$work/client" \
  "$client_bin" >"$work/client.out" 2>"$work/client.err" &
client=$!

# The program says when its window has drawn its first frame and when a screen has been drawn.
await_line 60 "zuv1: window ready" "the window did not show"
await_line 30 "zuv1: showing login/LoginScreen.qml" "the sign-in screen did not show"
window=$(x search --onlyvisible --pid "$client" | head -n 1)
[ -n "$window" ] || fail "no window of the program found"
x windowfocus --sync "$window" || fail "the window did not take the focus"
shot sign-in

# The user name field has the focus; Enter moves to the password, Enter there signs in.
x type --delay 30 "learner.af7" || fail "typing the user name"
x key Return || fail "pressing Enter"
x type --delay 30 "demo-pass-1" || fail "typing the password"
# What a screen reader finds: the window under the application, and in it the fields by their names,
# the user name as typed, the password as its 11 dots, and the button that signs in. Read again until
# it holds, since the last typed keys may still be on their way; the password in plain fails at once.
tree="" problem=""
a11y_deadline=$((SECONDS + 25))
has() { grep -qE "$1" <<<"$tree"; }
dots=$(printf '●%.0s' {1..11})
screen_reader_finds() {
  local left=$((a11y_deadline - SECONDS)) rc
  [ "$left" -gt 1 ] || left=1
  tree=$(timeout $((left + 5)) "$here/accessible-tree.py" zuv1 "$left" 2>"$work/a11y-tree.err"); rc=$?
  ! has 'demo-pass-1' || fail "a screen reader is told the password: $tree"
  case $rc in
    0) ;;
    1) problem="the program is not on the accessibility bus"; return 1 ;;
    124) problem="the accessible tree was not read in $((left + 5)) s"; return 1 ;;
    *) problem="the accessible tree was not read whole"; return 1 ;;
  esac
  problem="a screen reader finds no window"; has '^  frame ' || return 1
  problem="a screen reader finds no user name field"; has '^ +text "Gebruikersnaam": learner\.af7$' || return 1
  problem="a screen reader finds no password field with 11 dots"
  has "^ +password text \"Wagwoord\": $dots\$" || return 1
  problem="a screen reader finds no sign-in button"; has '^ +push button "Teken in"$' || return 1
}
wait_for 25 screen_reader_finds || fail "$problem; the last tree read:
$tree
$(cat "$work/a11y-tree.err")"
x key Return || fail "pressing Enter"
await_line 30 "zuv1: showing dashboard/DashboardPage.qml" "the dashboard did not show"
# The window itself shows the learner's dashboard, greeting her by her first name under "Welkom,"
# (read again while a transition may still be running; one try, a screenshot and its reading, takes
# at most 40 s).
text=""
greets() { shot dashboard && text=$(read_text dashboard) && [[ "$text" == *"Welkom,"*"Anna"* ]]; }
wait_for 40 greets || fail "the window does not show the dashboard's greeting; it reads: $text"

# A user closes the window; the program ends by itself, with its exit code and its leak check.
timeout 10 "$here/close-window.py" "$window" || fail "the window could not be asked to close"
wait_for 30 exited "$client" || fail "the program did not end after its window was closed"
wait "$client"; client_rc=$?; client=""
kill "$server" 2>/dev/null
wait_for 20 exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""

! sanitizer_report "$work/client.err" || fail "a sanitizer report from the program"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
[ "$client_rc" = 0 ] || fail "the program ended with exit code $client_rc"
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
grep -q 'LoginData: Created and set new DayTracker for user 2' "$work/client/logs/zuv1.log" ||
  fail "the sign-in did not complete"
! grep -q 'SecureStorage: No secret store answered' "$work/client.err" || fail "the secret store was not used"
! grep -rq 'demo-pass-1' "$work/client/logs" || fail "the password reached the log"
! grep -E 'qrc:/.*(Error|Unable|Cannot|TypeError|ReferenceError)' "$work/client.err" || fail "QML warnings"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# The administrator at work in a real window on a private virtual display, by keyboard only: she signs
# in, opens Manage Profiles, finds learner.en10 by typing part of her surname, opens her profile and
# locks it. The server then holds "um_closed" for her, and the learner, signing in on another device
# (a second program with its own data folder, session bus and secret store), is told "Profiel Gesluit".
# Back in the administrator's window the profile is unlocked again (the server holds "um_user"), she
# goes back to her home screen and signs out to an empty sign-in screen. Both programs end cleanly,
# with no sanitizer report.
#   LockProfileInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# Every wait is cut to what is left of 420 s counted from the top (`budget`), below the ctest time-out
# of 450 s; a run takes about 70 s on a loaded two-core machine.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, drive, sign_in, close_client
# What the server holds: the role of learner.en10 (id 4), read with the administrator's own token.
server_token=""
role_on_server() {
  [ -n "$server_token" ] || server_token=$(timeout 10 curl -sf -H 'Content-Type: application/json' \
    -d '{"username":"admin","password":"demo-pass-1"}' "$address/wp-json/jwt-auth/v1/token" |
    grep -o '"token": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/') || return 1
  timeout 10 curl -sf -H "Authorization: Bearer $server_token" "$address/wp-json/quelto/v1/users/4" |
    grep -o '"role": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/'
}
role=""
holds() { role=$(role_on_server) && [ "$role" = "$1" ]; }

start_virtual_display

# Two devices: each program has a session bus and a secret store of its own.
mkdir -m 700 "$work/runtime" "$work/runtime2"
start_private_session "$work/runtime2" "$work/keyring2" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store for the learner"
bus2=$bus keyring2=$keyring bus="" keyring=""
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store for the administrator"

start_local_server

# 1. The administrator signs in to her home screen.
start_client admin "$work/runtime" "$work/admin-data"
sign_in admin
await_line 30 "zuv1: showing admin/AdminDashboardPage.qml" "the administrator's home did not show"
shows home "Manage Profiles" || fail "admin: the home screen does not show its cards; it reads: $text"

# 2. Manage Profiles: Tab passes the theme switch to the first card, the right arrow moves to the
# second, Enter opens it. The loaded list gives the search field the keyboard.
key Tab Tab Right Return
await_line 20 "zuv1: showing admin/UsersListPage.qml" "Manage Profiles did not open"
await_line 20 "UserManagerApi: Successfully fetched 12 users" "the users list did not load"
shows users "learner.en10" "Pieter Proef" || fail "admin: the users list does not show; it reads: $text"

# 3. Part of her surname finds her alone; Tab passes the search's clear button to her card, Enter opens it.
type_text "ampl"
shows found "learner.en10" "Thandi Sample" "!Pieter" ||
  fail "admin: the search did not narrow the list to learner.en10; it reads: $text"
key Tab Tab Return
await_line 20 "zuv1: showing admin/ManageUserProfilePage.qml" "her profile did not open"
shows profile "learner.en10" "Thandi" || fail "admin: her profile does not show; it reads: $text"

# 4. The lock: the profile screen starts with nothing focused, so Tab reaches the back button, then
# Lock Profile (scrolled into view). Its question opens with Cancel focused; Tab moves to Confirm,
# Enter presses it. The closed question gives the focus back to the button.
lock_or_unlock() { # keys to the lock button, the question's title, how many writes by then
  key $1 Return
  shows question "$2" || fail "admin: the question '$2' did not show; it reads: $text"
  key Tab Return
  await_line 20 "UserManagerApi: Successfully updated user 4" "the profile write did not succeed" "$3"
}
lock_or_unlock "Tab Tab" "Lock Profile?" 1
threshold=85 shows locked "Unlock Profile" || fail "admin: the profile does not show it is locked; it reads: $text"
wait_for "$(budget 10)" holds um_closed || fail "the server holds '$role' after the lock, not um_closed"

# 5. The learner signs in on another device and is told her profile is closed.
start_client learner "$work/runtime2" "$work/learner-data"
sign_in learner.en10
shows closed "Profiel Gesluit" || fail "learner: the closed-profile dialog did not show; it reads: $text"
key Return
close_client
! grep -qF "zuv1: showing dashboard/" "$work/learner.err" || fail "learner: a dashboard was shown"

# 6. Back in the administrator's window: unlock, then back to the list and on to her home screen.
drive admin
lock_or_unlock "shift+Tab Tab" "Unlock Profile?" 2
threshold=85 shows unlocked "Lock Profile" "!Unlock" || fail "admin: the profile does not show it is unlocked; it reads: $text"
wait_for "$(budget 10)" holds um_user || fail "the server holds '$role' after the unlock, not um_user"
# The back button comes before the lock button; the list's comes before its refresh button and the
# search field, which has the keyboard once the list has loaded again.
key shift+Tab Return
await_line 20 "zuv1: showing admin/UsersListPage.qml" "the back button did not lead to the list" 2
await_line 20 "UserManagerApi: Successfully fetched 12 users" "the users list did not load again" 2
shows users-again "learner.en10" || fail "admin: the users list does not show again; it reads: $text"
key shift+Tab shift+Tab Return
await_line 20 "zuv1: showing admin/AdminDashboardPage.qml" "the list's back button did not lead home" 2

# 7. The sign-out: the Log Out card is the last in the tab order; its question opens with No focused.
key Tab Tab Right Right Right Return
shows logout "Log Out?" || fail "admin: the sign-out question did not show; it reads: $text"
key Tab Return
await_line 20 "zuv1: showing login/LoginScreen.qml" "the sign-out did not lead to the sign-in screen" 2
shows signed-out "Wagwoord" "Teken in" "!admin" ||
  fail "admin: the sign-in screen is not shown empty; it reads: $text"
close_client

kill "$server" 2>/dev/null
wait_for 20 exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! grep -rq 'demo-pass-1' "$work/admin-data/logs" "$work/learner-data/logs" || fail "the password reached the log"
echo "1 passed, 0 failed"

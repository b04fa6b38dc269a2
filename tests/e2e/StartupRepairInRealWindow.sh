#!/usr/bin/env bash
# A start with the server gone, in a real window on a private virtual display with a private D-Bus
# session and secret store. A learner signs in once (server running) and closes the window. Then the
# server stops, and her data folder is left as an interrupted download leaves it: the recovery marker
# "lessons_sync_page" and lessons newer than the saved cursor. The next start repairs that without
# asking and goes straight to her dashboard: the newer lessons are gone, the older stay, the marker
# reads "re_sync". A marker the program does not know blocks the start with the recovery-failed
# dialog, whose OK (Enter) leads to the sign-in screen. Both programs end cleanly every time, with no
# sanitizer report.
#   StartupRepairInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# The bounds add up to at most 420 s, below the ctest time-out of 450 s: display 10, bus 10, secret
# store 20 + 5, server 20 + its stop 20; three runs of the program, each: window 40, screens 20 + 20,
# four xdotool calls 40, a screen read 30 + the reading under way when it ends, closing 10, exit 20;
# the database reads 10; the clean-up 25.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/one-program.sh" # cleanup, fail, logged, await_line, shot
run=0
sql() { timeout 10 sqlite3 -batch "$work/client/your_app_database.db" "$@"; }

# Mesa unloads its software driver before the leak check runs at exit; kept loaded, the leak check
# sees the program as it ran.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
start_client() { # the program against the server address, a new log per run
  run=$((run + 1))
  env -u QT_QPA_PLATFORM ${driver:+LD_PRELOAD="$driver"} ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    XDG_RUNTIME_DIR="$work/runtime" ZUV_SERVER_URL="$address" ZUV_PROBE_HOST=localhost ZUV_DATA_DIR="$work/client" \
    "$client_bin" >"$work/client$run.out" 2>"$work/client$run.err" &
  client=$!
  await_line 40 "zuv1: window ready" "run $run: the window did not show"
  window=$(x search --onlyvisible --pid "$client" | head -n 1)
  [ -n "$window" ] || fail "run $run: no window of the program found"
  x windowfocus --sync "$window" || fail "run $run: the window did not take the focus"
}
close_client() { # as a user closes the window; the program ends by itself, cleanly
  timeout 10 "$here/close-window.py" "$window" || fail "run $run: the window could not be asked to close"
  wait_for 20 exited "$client" || fail "run $run: the program did not end after its window was closed"
  wait "$client"; local rc=$?; client=""
  ! sanitizer_report "$work/client$run.err" || fail "run $run: a sanitizer report from the program"
  [ "$rc" = 0 ] || fail "run $run: the program ended with exit code $rc"
  ! grep -E 'qrc:/.*(Error|Unable|Cannot|TypeError|ReferenceError)' "$work/client$run.err" || fail "run $run: QML warnings"
}

start_virtual_display

mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"

start_local_server

# 1. The learner signs in once; nobody is cached yet, so the start goes to the sign-in screen.
start_client
await_line 20 "StartupLoadingPage: Navigating to login - no previous user." "run 1: the start did not go to sign-in"
await_line 20 "zuv1: showing login/LoginScreen.qml" "run 1: the sign-in screen did not show"
x type --delay 30 "learner.af7" || fail "typing the user name"
x key Return || fail "pressing Enter"
x type --delay 30 "demo-pass-1" || fail "typing the password"
x key Return || fail "pressing Enter"
await_line 20 "zuv1: showing dashboard/DashboardPage.qml" "run 1: the dashboard did not show after signing in"
close_client

# The server goes away; the data folder is left as a download interrupted after its checkpoint at
# 1000 leaves it: two lessons saved up to the cursor, three written after it.
kill "$server" 2>/dev/null
wait_for 20 exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
user_id=$(sql "SELECT user_id FROM zuvuser LIMIT 1") && [ -n "$user_id" ] || fail "no cached user after signing in"
sql "INSERT OR REPLACE INTO sync_tracking (sync_name, last_sync_date) VALUES ('lessons_sync', '1000');
     INSERT INTO lessonslocal (idonserver, userid, daynr, lessonsubject, studentgrade, syncfilterdate, pagetype) VALUES
       (9001, $user_id, 1, 'Wiskunde', '7', 900, 'lesson'), (9002, $user_id, 1, 'Wiskunde', '7', 1000, 'lesson'),
       (9003, $user_id, 2, 'Wiskunde', '7', 1001, 'lesson'), (9004, $user_id, 2, 'Wiskunde', '7', 1500, 'lesson'),
       (9005, $user_id, 3, 'Wiskunde', '7', 2000, 'lesson');
     DELETE FROM sync_recovery;
     INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, 'lessons_sync_page');" ||
  fail "could not prepare the interrupted download"

# 2. The start repairs it silently and goes straight to her dashboard, the server still gone.
start_client
await_line 20 "StartupLoadingPage: Token found in secure storage." "run 2: the stored token was not found"
await_line 20 "zuv1: showing dashboard/DashboardPage.qml" "run 2: the dashboard did not show"
# The greeting's two lines: "Welkom," over her first name.
{ shows dashboard "Welkom," "Anna" && [[ "$text" == *"Welkom,"*"Anna"* ]]; } || fail "run 2: the window does not show the dashboard's greeting; it reads: $text"
close_client
for line in "StartupLoadingPage: Recovery needed for page: lessons_sync_page, lessonsToDownload: true" \
  "StartupLoadingPage: Lessons rolled back. 3 records deleted." \
  "StartupLoadingPage: Silent recovery completed successfully" \
  "StartupLoadingPage: Standard user detected. Navigating to DashboardPage."; do
  grep -qxF "$line" "$work/client2.err" || fail "run 2: the log lacks: $line"
done
kept=$(sql "SELECT group_concat(idonserver) FROM (SELECT idonserver FROM lessonslocal WHERE idonserver > 9000 ORDER BY idonserver)")
[ "$kept" = "9001,9002" ] || fail "run 2: the lessons after the cursor were not all deleted, or more were; left: $kept"
marker=$(sql "SELECT page_name FROM sync_recovery")
[ "$marker" = "re_sync" ] || fail "run 2: the marker reads '$marker', not re_sync"

# 3. A marker the program does not know blocks the start with the recovery-failed dialog; Enter
# presses its OK, which leads to the sign-in screen.
sql "UPDATE sync_recovery SET page_name = 'half_written_page'" || fail "could not set an unknown marker"
start_client
await_line 20 "StartupLoadingPage: Silent recovery failed" "run 3: the recovery did not fail"
shows dialog "Recovery failed" "ZUV om die" ||
  fail "run 3: the window does not show the recovery-failed dialog with both its paragraphs; it reads: $text"
x key Return || fail "pressing Enter"
await_line 20 "zuv1: showing login/LoginScreen.qml" "run 3: OK did not lead to the sign-in screen"
logged "StartupLoadingPage: Silent recovery failed - blocking app startup" || fail "run 3: the start was not blocked"
! grep -qF "zuv1: showing dashboard/" "$work/client3.err" || fail "run 3: a dashboard was shown"
close_client

! grep -rq 'demo-pass-1' "$work/client/logs" || fail "the password reached the log"
echo "1 passed, 0 failed"

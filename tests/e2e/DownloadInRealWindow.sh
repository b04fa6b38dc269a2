#!/usr/bin/env bash
# A learner downloads her lessons in a real window on a private virtual display, by keyboard only
# (her dashboard opens with the Download card focused; Enter opens it and presses a dialog's OK).
# After every complete download her database holds exactly the local server's lessons of her
# subjects, none twice, and the cursor "lessons_sync" is the largest "updated" of her grade and
# language. Then, by the scenario:
#   fault: a download whose fifth page fails shows "Sync Failed" after the recovery removed what was
#          written after the checkpoint of page 3; the next download restores the exact set.
#   kill:  the program is killed (SIGKILL) while its fifth page is in flight; the next start repairs
#          that silently on the way to her dashboard, and a new download restores the exact set.
# Each scenario starts from a learner with nothing downloaded. Both programs end cleanly where they
# are not killed, with no sanitizer report.
#   DownloadInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY fault|kill
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# The bounds add up to at most 420 s, below the ctest time-out of 450 s: display 10, bus 10, secret
# store 20 + 5, server 20; two runs of the program, each: window 40, focus 10, screens 20 + 20 + 20,
# typing and keys 60 (first run only), two dialogs read 2 x (30 + 40), closing 10 + 20; feed and
# database reads 30; the clean-up 25.
set -u
client_bin=$1 server_bin=$2 scenario=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/one-program.sh" # cleanup, fail, logged, await_line, shot
run=0
learner=learner.en12 password=demo-pass-1 # English texts; her subjects have lessons on pages 4 to 6
lessons_path=/wp-json/zuvlessons/v1/zuvlessons

sql() { timeout 10 sqlite3 -batch "$work/client/your_app_database.db" "$@"; }
feed() { timeout 30 python3 "$here/lesson-feed.py" "$address" "$learner" "$password" "$@"; }
control() { # method, path[, body]: the local server's control route
  local body=(); [ "$1" = GET ] || body=(--data "${3:-}")
  timeout 10 curl -sf -X "$1" -H "X-Zuv-Control-Token: $(cat "$work/server/control-token")" \
    -H 'Content-Type: application/json' "${body[@]}" "$address$2"
}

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
check_clean_end() { # exit code: the program ended by itself, cleanly
  ! sanitizer_report "$work/client$run.err" || fail "run $run: a sanitizer report from the program"
  [ "$1" = 0 ] || fail "run $run: the program ended with exit code $1"
  ! grep -E 'qrc:/.*(Error|Unable|Cannot|TypeError|ReferenceError)' "$work/client$run.err" || fail "run $run: QML warnings"
}
close_client() { # as a user closes the window
  timeout 10 "$here/close-window.py" "$window" || fail "run $run: the window could not be asked to close"
  wait_for 20 exited "$client" || fail "run $run: the program did not end after its window was closed"
  wait "$client"; local rc=$?; client=""
  check_clean_end "$rc"
}
dashboards=0
await_dashboard() { # what failed: the next showing of the dashboard in this run
  dashboards=$((dashboards + 1))
  await_line 20 "zuv1: showing dashboard/DashboardPage.qml" "$1" "$dashboards"
}
# Enter on the focused Download card; the download runs; its last dialog is read and its OK pressed.
download() { # dialog title, what: the title the download must end with
  local opened; opened=$(times_logged "zuv1: showing sync/LessonsSyncPage.qml")
  x key Return || fail "pressing Enter on the Download card"
  await_line 20 "zuv1: showing sync/LessonsSyncPage.qml" "$2: Enter on the dashboard did not open the download" \
    $((opened + 1))
  shows "dialog$run-$dashboards" "$1" || fail "$2: the window does not show \"$1\"; it reads: $text"
  x key Return || fail "pressing Enter on the dialog"
  await_dashboard "$2: OK did not lead to the dashboard"
}
stored_ids() { sql "SELECT idonserver FROM lessonslocal ORDER BY idonserver"; }
cursor() { sql "SELECT last_sync_date FROM sync_tracking WHERE sync_name = 'lessons_sync'"; }
expect_exact_set() { # what: her lessons equal the server's, none twice, and the cursor is the last change
  feed ids >"$work/expected" || fail "$1: the server's lessons could not be read"
  stored_ids >"$work/stored" || fail "$1: the database could not be read"
  [ -s "$work/expected" ] || fail "$1: the server holds no lessons of her subjects"
  cmp -s "$work/expected" "$work/stored" ||
    fail "$1: $(wc -l <"$work/stored") lessons stored, not the server's $(wc -l <"$work/expected") of her subjects"
  [ "$(sql "SELECT COUNT(*) - COUNT(DISTINCT idonserver) FROM lessonslocal")" = 0 ] || fail "$1: a lesson stored twice"
  local last; last=$(feed cursor) || fail "$1: the server's last change could not be read"
  [ "$(cursor)" = "$last" ] || fail "$1: the cursor is '$(cursor)', not the last change $last"
}
expect_checkpoint_set() { # what: only what came up to the checkpoint of page 3 is left, and that cursor
  local checkpoint; checkpoint=$(feed page-max 3) || fail "$1: the server's pages could not be read"
  feed ids-upto "$checkpoint" >"$work/expected" || fail "$1: the server's lessons could not be read"
  stored_ids >"$work/stored" || fail "$1: the database could not be read"
  cmp -s "$work/expected" "$work/stored" ||
    fail "$1: $(wc -l <"$work/stored") lessons left, not the $(wc -l <"$work/expected") up to the checkpoint $checkpoint"
  [ "$(cursor)" = "$checkpoint" ] || fail "$1: the cursor is '$(cursor)', not the checkpoint $checkpoint"
}
page_requests() { # lesson requests the server received since the last reset (the total count first)
  control GET /__control/requests | python3 -c "import json, sys
print(sum(1 for r in json.load(sys.stdin) if r['path'] == '$lessons_path'))"
}

start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"
start_local_server
[ "$(feed ids | wc -l)" -gt 0 ] && [ "$(feed page-max 5)" != "$(feed cursor)" ] ||
  fail "the learner has fewer than six pages of lessons on the server"

# The learner signs in by keyboard on a fresh device; her dashboard shows.
start_client
await_line 20 "zuv1: showing login/LoginScreen.qml" "the sign-in screen did not show"
x type --delay 30 "$learner" || fail "typing the user name"
x key Return || fail "pressing Enter"
x type --delay 30 "$password" || fail "typing the password"
x key Return || fail "pressing Enter"
await_dashboard "the dashboard did not show after signing in"

# The requests of one download: the total count, then pages 1, 2, ...; the fifth page is the sixth.
fifth_page='{"method":"GET","path":"'$lessons_path'","skip":5,"times":1'
case "$scenario" in
fault)
  download "Sync Complete" "the first download"
  expect_exact_set "after the first download"
  # The learner starts over with nothing downloaded (the program closed, so nothing holds the cursor).
  close_client
  sql "DELETE FROM lessonslocal; DELETE FROM sync_tracking WHERE sync_name = 'lessons_sync'; DELETE FROM sync_recovery;" ||
    fail "could not empty the downloaded lessons"
  start_client
  dashboards=0
  await_dashboard "run $run: the start did not reach the dashboard"
  control POST /__control/reset >/dev/null || fail "could not reset the server's log"
  control POST /__control/faults "$fifth_page"',"status":500,"body":"{\"code\":\"boom\",\"message\":\"page five\",\"data\":{\"status\":500}}"}' \
    >/dev/null || fail "could not add the fault"
  download "Sync Failed" "the failing download"
  logged "zuv1: showing sync/SyncRollbackPage.qml" || fail "the failed download did not go to the recovery screen"
  expect_checkpoint_set "after the failed download"
  download "Sync Complete" "the download after the failure"
  expect_exact_set "after the download that followed the failure"
  close_client
  ;;
kill)
  control POST /__control/reset >/dev/null || fail "could not reset the server's log"
  control POST /__control/faults "$fifth_page"',"action":"delay","delayMs":30000}' >/dev/null ||
    fail "could not add the delay"
  x key Return || fail "pressing Enter on the Download card"
  await_line 20 "zuv1: showing sync/LessonsSyncPage.qml" "Enter on the dashboard did not open the download"
  fifth_asked() { [ "$(page_requests)" -ge 6 ]; }
  wait_for 20 fifth_asked || fail "the fifth page was not requested"
  kill -KILL "$client"; wait "$client" 2>/dev/null; client=""
  [ "$(sql "SELECT page_name FROM sync_recovery")" = lessons_sync_page ] || fail "no recovery marker after the kill"
  checkpoint=$(feed page-max 3) || fail "the server's pages could not be read"
  [ "$(cursor)" = "$checkpoint" ] || fail "the cursor at the kill is '$(cursor)', not the checkpoint $checkpoint"
  [ "$(sql "SELECT COUNT(*) FROM lessonslocal WHERE syncfilterdate > $checkpoint")" -gt 0 ] ||
    fail "page 4 was not stored before the kill"
  # The next start repairs silently and reaches her dashboard, with no dialog in the way.
  start_client
  dashboards=0
  await_dashboard "after the kill: the start did not reach the dashboard"
  for line in "StartupLoadingPage: Recovery needed for page: lessons_sync_page, lessonsToDownload: true" \
    "StartupLoadingPage: Silent recovery completed successfully"; do
    logged "$line" || fail "after the kill: the log lacks: $line"
  done
  expect_checkpoint_set "after the repair"
  download "Sync Complete" "the download after the repair"
  expect_exact_set "after the download that followed the repair"
  close_client
  ;;
*) fail "unknown scenario $scenario" ;;
esac

kill "$server" 2>/dev/null
wait_for 20 exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
! grep -rq "$password" "$work/client/logs" || fail "the password reached the log"
echo "1 passed, 0 failed"

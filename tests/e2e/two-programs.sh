# The run of a window test that drives two programs, each with its own session bus, secret store and
# data folder, one window at a time: its clean-up, its time budget, and the helpers that wait for
# log lines, press keys, read the window and start, drive and close a program. Sourced after
# window-test.sh.
xvfb="" bus="" keyring="" bus2="" keyring2="" server="" admin="" learner=""
# The whole run stops here, whatever is still to come, so the ctest time-out never has to.
deadline=$((SECONDS + 420))

cleanup() {
  stop "$learner"; stop "$admin"; stop "$server"; stop "$keyring2"; stop "$bus2"; stop "$keyring"; stop "$bus"
  stop "$capture"; stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
show_logs() {
  for f in admin.err learner.err server.err keyring.err keyring2.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -40 "$work/$f"; }
  done
}
fail() { echo "FAILED: $*"; show_logs; exit 1; }
budget() { # seconds: the bound of the next wait, cut to what is left of the whole run
  local left=$((deadline - SECONDS))
  [ "$left" -gt 0 ] || fail "the run took longer than its 420 s"
  echo $(($1 < left ? $1 : left))
}
# The program whose window the next steps drive: its name (admin or learner), its process, its window.
who="" pid="" window=""
logged() { grep -qxF "$1" "$work/$who.err" 2>/dev/null; }
times_logged() { grep -cxF "$1" "$work/$who.err" 2>/dev/null; }
logged_times() { [ "$(times_logged "$2")" -ge "$1" ] || exited "$pid"; }
await_line() { # seconds, line, what failed [, how many times]: a line of the program's log, while it runs
  wait_for "$(budget "$1")" logged_times "${4:-1}" "$2" && [ "$(times_logged "$2")" -ge "${4:-1}" ] ||
    fail "$who: $3"
}
key() { x key --delay 80 "$@" || fail "$who: pressing $*"; }
type_text() { x type --delay "${type_delay:-30}" "$1" || fail "$who: typing $1"; }
shot() { # name: the window as the user sees it
  timeout 10 import -window "$window" "$work/$1.png" || fail "$who: no screenshot $1"
  [ -z "$shots" ] || cp "$work/$1.png" "$shots/"
}

# Mesa unloads its software driver before the leak check runs at exit; kept loaded, the leak check
# sees the program as it ran.
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
start_client() { # name, runtime folder (its session bus), data folder: a program whose window the next steps drive
  who=$1
  env -u QT_QPA_PLATFORM ${driver:+LD_PRELOAD="$driver"} ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$2/bus" XDG_RUNTIME_DIR="$2" ZUV_SERVER_URL="$address" \
    ZUV_PROBE_HOST=localhost ZUV_CONNECTION_KINDS=ethernet ZUV_DATA_DIR="$3" \
    "$client_bin" >"$work/$who.out" 2>"$work/$who.err" &
  pid=$!
  eval "$who=$pid"
  await_line 40 "zuv1: window ready" "the window did not show"
  await_line 20 "zuv1: showing login/LoginScreen.qml" "the sign-in screen did not show"
  window=$(x search --onlyvisible --pid "$pid" | head -n 1)
  [ -n "$window" ] || fail "$who: no window of the program found"
  x windowfocus --sync "$window" || fail "$who: the window did not take the focus"
}
drive() { # name: the next steps drive that program's window again
  who=$1
  pid=${!who}
  window=$(x search --onlyvisible --pid "$pid" | head -n 1)
  [ -n "$window" ] || fail "$who: no window of the program found"
  x windowactivate --sync "$window" 2>/dev/null || x windowfocus --sync "$window" ||
    fail "$who: the window did not take the focus"
}
sign_in() { # user name: typed into the focused user name field, Enter, the password, Enter
  type_text "$1"
  key Return
  type_text "demo-pass-1"
  key Return
}
close_client() { # as a user closes the window; the program ends by itself, cleanly
  timeout 10 "$here/close-window.py" "$window" || fail "$who: the window could not be asked to close"
  wait_for "$(budget 20)" exited "$pid" || fail "$who: the program did not end after its window was closed"
  wait "$pid"; local rc=$?
  eval "$who=''"
  ! sanitizer_report "$work/$who.err" || fail "$who: a sanitizer report from the program"
  [ "$rc" = 0 ] || fail "$who: the program ended with exit code $rc"
  ! grep -E 'qrc:/.*(Error|Unable|Cannot|TypeError|ReferenceError)' "$work/$who.err" || fail "$who: QML warnings"
}

# A learner's steps in her program, for the tests that drive one learner whose data folder is $data:
# her database, her dashboard, the download and the keeping of questions in MCQ Review.
sql() { timeout 10 sqlite3 -batch "$data/your_app_database.db" "$@"; }
quoted() { printf "'%s'" "${1//\'/\'\'}"; } # a text as an SQL literal
dashboards=0
await_dashboard() { # what failed: the next showing of her dashboard
  dashboards=$((dashboards + 1))
  await_line 30 "zuv1: showing dashboard/DashboardPage.qml" "$1" "$dashboards"
}
download_lessons() { # from her dashboard, whose Download card has the focus: Enter, and OK once it is done
  key Return
  await_line 20 "zuv1: showing sync/LessonsSyncPage.qml" "Enter on the Download card did not open the download"
  shows synced "Sinkronisering Voltooi" || fail "the download did not complete; the window reads: $text"
  key Return
  await_dashboard "OK after the download did not lead to her dashboard"
}
reviews=0
open_review() { # from her dashboard, whose Download card has the focus: the third card
  reviews=$((reviews + 1))
  key Right Right Return
  await_line 20 "zuv1: showing mcq/McqReviewPage.qml" "MCQ Review did not open" "$reviews"
}
exam_rows() { sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam'"; }
kept_at_least() { [ "$(exam_rows)" -ge "$1" ]; }
keep_questions() { # how many: Enter keeps the question on screen, one after the other
  local n
  for n in $(seq 1 "$1"); do
    # A press that came while the next question was still loading does nothing; it is pressed again.
    key Return
    wait_for "$(budget 10)" kept_at_least "$n" || { key Return; wait_for "$(budget 10)" kept_at_least "$n"; } ||
      fail "Enter did not keep question $n"
  done
}
control() { # path: what the local server's control route answers
  timeout 10 curl -sf -H "X-Zuv-Control-Token: $(cat "$work/server/control-token")" "$address$1"
}

#!/usr/bin/env bash
# Kill test: the real program, in a real window on a private virtual display, is killed with SIGKILL at
# chosen random moments of its work, started again, and checked after every kill.
#
#   reliability/kill-test.sh [--kills N] [--seed N] [--copies N] [--out DIR]
#   reliability/kill-test.sh --ci ZUV1_BINARY DEVSERVER_BINARY       (the CI version: three kills)
#
# Without --ci the script builds the program and the local server in a Release tree of its own
# (build-kill/, through scripts/setup.sh) and runs N kills (default 100). With --ci it runs three kills
# (one in a download's batch write, one in a rebuild stage of the repair at start-up, one in the exam
# upload) with the binaries given, over a smaller lesson set.
#
# The learner (learner.en12) downloads thousands of lessons from the local server: its grade 12 English
# lessons with COPIES more copies of each (default 8: 7 020 lessons, 3 780 of her subjects; the CI
# version keeps the seeded 780, 420 of hers). She keeps 25 questions (written into her database as the
# review keeps them). Then each kill, in this order, over and over:
#   page            a download, somewhere in the k-th page: reading it, writing it, the next request
#   rollback        the silent repair at start-up rolling back what the killed download wrote
#   batch           a download, inside the commit of a page's batch (at the w-th write to the -wal file
#                   after the k-th page came)
#   daytasks        the rebuild at start-up, recreating the day tasks
#   wal-checkpoint  a download, inside a WAL checkpoint (at the w-th write to the database file itself,
#                   which only a checkpoint writes)
#   rollback        as above
#   books-index     the rebuild at start-up, rebuilding the books index
#   page            as above
#   daytracker      the rebuild at start-up, recalculating the day tracker
#   upload          the exam upload, after the k-th question reached the server
# The rebuild stages are reached only from the "daytask_creation_page" marker, which nothing in the
# program writes: the script writes it (and empties the day tasks, so the stage has all of them to
# make again) while the program is stopped. Stages at start-up are aimed at by their log line and a
# random delay within the stage's length measured in a first run, or, every other time (always in the
# CI version), at 0-1 ms after the first write to the -wal file after the line (inside the stage's
# first commit). The killer (killer.py) reads the log as it is written and runs at a real-time
# priority where it may, so a busy machine does not make it late; the program may be niced. Before a download kill the server is given enough changed lessons (a random
# set gets a new change time, as a correction gives it) for the page aimed at.
#
# After every kill: the files as the kill left them (database and -wal, copied) pass
# PRAGMA integrity_check and the search index's own check, every lesson page has its text and no text
# is left without its page, every local lesson is one of the server's, and the kept questions are all
# still kept. The next start must reach her dashboard (the silent repair done), with the same checks
# on the live file, and no marker left that still asks for a repair; after a rebuild, one day task per
# day and subject and the books index complete, none twice. At the end (and every 25 kills) a download
# runs to "Sync Complete" and her lessons then equal the server's lessons of her subjects (by id, none
# lost, none twice) with the cursor at the server's last change. The table of kills (the stage aimed at,
# the last line of the program's log before the kill) and a count per stage are printed at the end.
#
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# The whole script is one block, read in full before it runs, so editing the file cannot disturb a run.
{
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/tests/e2e"
kills=100 seed=$((RANDOM * 32768 + RANDOM)) copies=8 ci=0 out="" client_bin="" server_bin=""
while [ $# -gt 0 ]; do
  case "$1" in
    --kills) kills=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --ci) ci=1 client_bin=$2 server_bin=$3; shift 3 ;;
    *) echo "usage: $0 [--kills N] [--seed N] [--copies N] [--out DIR] | --ci ZUV1 DEVSERVER" >&2; exit 2 ;;
  esac
done
if [ $ci = 1 ]; then
  # A fixed seed: the same three moments each time (a failure can be run again as it was).
  kills=3 copies=0 seed=${ZUV_KILL_TEST_SEED:-15} fewest_pending=300 touched=400
  order=(batch books-index upload)
  total_budget=220
else
  order=(page rollback batch daytasks wal-checkpoint rollback books-index page daytracker upload)
  fewest_pending=800 touched=1200
  total_budget=$((600 + kills * 90))
  build="$root/build-kill"
  "$root/scripts/setup.sh" --build-dir "$build" --type Release --target zuv1 --target zuv1-devserver >&2 ||
    { echo "kill-test: the build failed" >&2; exit 1; }
  client_bin="$build/src/zuv1" server_bin="$build/tools/devserver/zuv1-devserver"
fi
RANDOM=$seed

work=$(mktemp -d)
mkdir -m 700 "$work/home" "$work/runs" "$work/snap" "$work/helpers"
# The helpers as they are now: a long run keeps them however the files change meanwhile.
cp "$root/reliability/killer.py" "$root/reliability/server-lessons.py" "$work/helpers/"
reliability="$work/helpers"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
shots=""
. "$root/scripts/private-session.sh" # stop, wait_for, start_private_session
. "$here/window-test.sh"             # start_virtual_display, start_local_server
. "$here/two-programs.sh"            # budget, x, key, type_text, shows, start_client, sign_in, close_client, sql,
# await_line, logged, control
deadline=$((SECONDS + total_budget))
name=learner.en12 user_id=12 grade=12 language=English
data="$work/learner-data"
server_file="$work/server/devserver.sqlite"
kept_file="$work/kept"
table="$work/table"
: >"$table"
passed=0

cleanup() {
  stop "$learner"; stop "$server"; stop "$keyring"; stop "$bus"; stop "$xvfb"
  if [ -n "$out" ]; then
    mkdir -p "$out" && cp -r "$work/runs" "$work/table" "$out/" 2>/dev/null
    [ -f "$work/learner.err" ] && cp "$work/learner.err" "$out/runs/last.err"
    [ -f "$work/server.err" ] && cp "$work/server.err" "$out/"
  fi
  rm -rf "$work"
}
show_logs() {
  for f in learner.err server.err keyring.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -30 "$work/$f"; }
  done
}
fail() { echo "FAILED (kill $kill of $kills, seed $seed): $*"; print_table; show_logs; exit 1; }

# ---------------------------------------------------------------------------------------------------
# The program

driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)
run=0
start_program() { # her program again, its log in learner.err (the one before kept in runs/)
  [ -f "$work/learner.err" ] && mv "$work/learner.err" "$work/runs/$run.err"
  run=$((run + 1))
  who=learner dashboards=0 window=""
  env -u QT_QPA_PLATFORM ${driver:+LD_PRELOAD="$driver"} ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" XDG_RUNTIME_DIR="$work/runtime" ZUV_SERVER_URL="$address" \
    ZUV_PROBE_HOST=localhost ZUV_CONNECTION_KINDS=ethernet ZUV_DATA_DIR="$data" \
    "$client_bin" >"$work/learner.out" 2>"$work/learner.err" &
  pid=$!
  learner=$pid
}
focus_window() {
  await_line 40 "zuv1: window ready" "the window did not show"
  window=$(x search --onlyvisible --pid "$pid" | head -n 1)
  [ -n "$window" ] || fail "no window of the program found"
  x windowfocus --sync "$window" || fail "the window did not take the focus"
}
reach_dashboard() { # what: this start reaches her dashboard, the silent repair done
  await_dashboard "$1: the start did not reach her dashboard"
  focus_window
}
close_program() { # as she closes the window: it ends by itself, cleanly
  close_client
  learner=""
}

# ---------------------------------------------------------------------------------------------------
# Her database and the server's lessons

db="$data/your_app_database.db"
cursor() { sql "SELECT last_sync_date FROM sync_tracking WHERE sync_name = 'lessons_sync'"; }
marker() { sql "SELECT page_name FROM sync_recovery"; }
lessons() { timeout 30 python3 "$reliability/server-lessons.py" "$server_file" "$grade" "$language" "$@"; }
feed() { timeout 60 python3 "$here/lesson-feed.py" "$address" "$name" demo-pass-1 "$@"; }
on() { timeout 60 sqlite3 -batch "$1" "${@:2}"; } # file, statements

check_file() { # file, what: a database file as the program would find it
  local f=$1 what=$2 v
  v=$(on "$f" "PRAGMA integrity_check" 2>&1)
  [ "$v" = ok ] || fail "$what: integrity_check says: $(echo "$v" | head -5)"
  v=$(on "$f" "INSERT INTO lesson_search(lesson_search) VALUES('integrity-check')" 2>&1) ||
    fail "$what: the search index does not match its text: $v"
  v=$(on "$f" "SELECT (SELECT COUNT(*) FROM lesson_text WHERE idonserver NOT IN
      (SELECT idonserver FROM lessonslocal WHERE pagetype = 'lesson')) || ' ' || (SELECT COUNT(*) FROM lessonslocal
      WHERE pagetype = 'lesson' AND idonserver NOT IN (SELECT idonserver FROM lesson_text))")
  [ "$v" = "0 0" ] || fail "$what: texts without their page, pages without their text: $v"
  v=$(on "$f" "SELECT COUNT(*) - COUNT(DISTINCT idonserver) FROM lessonslocal")
  [ "$v" = 0 ] || fail "$what: $v lessons stored twice"
  v=$(on "$f" "ATTACH '$server_file' AS server; SELECT COUNT(*) FROM lessonslocal WHERE idonserver NOT IN
      (SELECT id FROM server.lessons WHERE studentgrade = '$grade' AND preferredlanguage = '$language')")
  [ "$v" = 0 ] || fail "$what: $v local lessons the server does not hold for her"
  if [ -s "$kept_file" ]; then
    on "$f" "SELECT idonserver FROM lessonslocal WHERE pagetype = 'exam' ORDER BY idonserver" >"$work/kept-now"
    cmp -s "$kept_file" "$work/kept-now" ||
      fail "$what: the kept questions changed: $(wc -l <"$work/kept-now") kept, not $(wc -l <"$kept_file")"
  fi
}
check_after_kill() { # the files exactly as the kill left them, opened by a fresh connection
  rm -f "$work/snap/"*
  cp "$db" "$work/snap/db" && { [ ! -f "$db-wal" ] || cp "$db-wal" "$work/snap/db-wal"; } ||
    fail "could not copy the database after the kill"
  check_file "$work/snap/db" "right after the kill"
}
check_live() { # what: the running program's file, through a consistent copy
  rm -f "$work/live.db"
  on "$db" ".backup '$work/live.db'" || fail "$1: could not copy the live database"
  check_file "$work/live.db" "$1"
}
check_started() { # what: a start that reached her dashboard left a sound file and no repair undone
  check_live "$1"
  local m; m=$(marker)
  case "$m" in
    "" | re_sync) ;;
    *) fail "$1: the marker '$m' is left after the start reached her dashboard" ;;
  esac
  if logged "StartupLoadingPage: sync_recovery table cleared - recovery complete"; then check_rebuild "$1"; fi
}
check_rebuild() { # what: the day tasks and the books index, as a whole rebuild makes them
  local v
  v=$(sql "SELECT COUNT(*) FROM (SELECT 1 FROM useractivities WHERE userid = $user_id
      GROUP BY activitiesday, lessonssubject, studentgrade HAVING COUNT(*) > 1)")
  [ "$v" = 0 ] || fail "$1: $v day tasks twice after the rebuild"
  v=$(sql "SELECT COUNT(*) FROM (SELECT DISTINCT daynr, lessonsubject FROM lessonslocal WHERE userid = $user_id
      AND studentgrade = '$grade' AND daynr IS NOT NULL AND lessonsubject IS NOT NULL AND enddate IS NOT NULL
      AND amountoflessonparts IS NOT NULL) l WHERE NOT EXISTS (SELECT 1 FROM useractivities u WHERE u.userid = $user_id
      AND u.activitiesday = CAST(l.daynr AS TEXT) AND u.lessonssubject = l.lessonsubject)")
  [ "$v" = 0 ] || fail "$1: $v days of her lessons without their day task after the rebuild"
  local expected actual
  expected=$(sql "SELECT COUNT(*) FROM (SELECT DISTINCT lessonsubject, studentgrade, chapter_number, chapter_name,
      sub_chapter_number, sub_chapter_name, section_number, section_name, subsection_number, subsection_name,
      lessonpartnr, lessonpartid FROM lessonslocal WHERE lessonsubject <> '' AND studentgrade <> ''
      AND chapter_number IS NOT NULL AND lessonpartnr IS NOT NULL AND lessonpartid <> '' AND chapter_name <> '')")
  actual=$(sql "SELECT COUNT(*) FROM books_index")
  [ "$expected" = "$actual" ] || fail "$1: the books index holds $actual entries, not $expected"
  v=$(sql "SELECT COUNT(*) FROM (SELECT 1 FROM books_index GROUP BY lessonsubject, student_grade, lessonpartid
      HAVING COUNT(*) > 1)")
  [ "$v" = 0 ] || fail "$1: $v books index entries twice"
  v=$(sql "SELECT COUNT(*) FROM DayTracker WHERE UserID = $user_id")
  [ "$v" = 1 ] || fail "$1: $v day trackers for her after the rebuild"
}
check_exact_set() { # what: her lessons equal the server's of her subjects, none twice, cursor at the end
  feed ids >"$work/expected" || fail "$1: the server's lessons could not be read"
  sql "SELECT idonserver FROM lessonslocal ORDER BY idonserver" >"$work/stored" || fail "$1: her lessons could not be read"
  [ -s "$work/expected" ] || fail "$1: the server holds no lessons of her subjects"
  cmp -s "$work/expected" "$work/stored" ||
    fail "$1: $(wc -l <"$work/stored") lessons stored, not the server's $(wc -l <"$work/expected") of her subjects ($(comm -23 "$work/expected" "$work/stored" | wc -l) lost, $(comm -13 "$work/expected" "$work/stored" | wc -l) not the server's)"
  local last; last=$(feed cursor) || fail "$1: the server's last change could not be read"
  [ "$(cursor)" = "$last" ] || fail "$1: the cursor is '$(cursor)', not the server's last change $last"
}

# ---------------------------------------------------------------------------------------------------
# Killing

# The killer runs at a real-time priority where it may, so a busy machine cannot make it late.
realtime=(); chrt -f 10 true 2>/dev/null && realtime=(chrt -f 10)
killer() { timeout $(($2 + 10)) "${realtime[@]}" python3 "$reliability/killer.py" kill "$1" "$work/learner.err" --timeout "$2" "${@:3}"; }
random_ms() { # lo, hi: a whole number of milliseconds between them
  local lo=$1 hi=$2
  echo $((lo + RANDOM % (hi - lo + 1)))
}
last_line() { grep -v '^$' "$work/learner.err" | tail -n 1; }
record_kill() { # target, how it was aimed, the killer's report
  local line; line=$(last_line)
  printf '%s\t%s\t%s\t%s\t%s\n' "$kill" "$1" "$2" "${3#killed }" "$line" >>"$table"
  printf '[%4d s] kill %3d %-15s %-38s last line: %s\n' "$SECONDS" "$kill" "$1" "$2" "${line:0:100}"
}
after_kill() { # target, how it was aimed, the killer's report
  wait "$pid" 2>/dev/null
  learner=""
  unchecked=1
  record_kill "$@"
  check_after_kill
}
armed() { grep -qs '^ready' "$1"; }
await_armed() { wait_for 30 armed "$work/report" || fail "the killer did not start"; }
killed_by() { # the killer's exit status and report: the kill happened, or the moment never came
  case "$1" in
    0) return 0 ;;
    3) fail "the moment aimed at did not come ($2)" ;;
    *) fail "the program ended before the kill ($2); its exit: $(wait "$pid"; echo $?)" ;;
  esac
}

# The length of each stage at start-up and of a page, measured in the first run (ms).
stage_ms_daytasks=50 stage_ms_books=50 stage_ms_tracker=5 stage_ms_page=100
# The server holds enough changed lessons for a download to reach page k; pages is set to their pages.
pages=0
count_pages_pending() {
  local n; n=$(lessons pending "$(cursor)") || fail "the server's lessons could not be counted"
  if [ "$n" -lt "$fewest_pending" ]; then
    lessons touch $((touched + RANDOM % touched)) "$RANDOM$RANDOM" || fail "could not change lessons on the server"
    n=$(lessons pending "$(cursor)") || fail "the server's lessons could not be counted"
  fi
  pages=$((n / 100))
}
# Set by a kill until a start has reached her dashboard after it.
unchecked=0
ensure_dashboard() { # a program on her dashboard: the one running, or a new start
  if [ -z "$learner" ]; then
    start_program
    reach_dashboard "start $run"
    check_started "start $run"
    unchecked=0
  fi
}
ensure_stopped_and_repaired() { # the program stopped, after a start that reached her dashboard since the last kill
  if [ -z "$learner" ] && [ $unchecked = 0 ]; then
    case "$(marker)" in "" | re_sync) return ;; esac
  fi
  ensure_dashboard
  close_program
}

kill_download() { # target
  local k how report status
  ensure_dashboard
  count_pages_pending
  k=$((1 + RANDOM % (pages > 2 ? pages - 2 : 1)))
  case "$1" in
    page)
      local d; d=$(random_ms 0 "$stage_ms_page")
      how="page $k of $pages, +$d ms"
      killer "$pid" 60 --line "LessonsSyncPage: Fetched " --count "$k" --delay-ms "$d" >"$work/report" &
      ;;
    batch)
      local w=$((1 + RANDOM % (ci ? 20 : 60)))
      how="page $k of $pages, -wal write $w"
      killer "$pid" 60 --line "LessonsSyncPage: Fetched " --count "$k" --write "$db-wal" --writes "$w" >"$work/report" &
      ;;
    wal-checkpoint)
      local w=$((1 + RANDOM % 150))
      k=$((1 + RANDOM % 3))
      how="after page $k, database write $w"
      killer "$pid" 90 --line "LessonsSyncPage: Fetched " --count "$k" --write "$db" --writes "$w" >"$work/report" &
      ;;
  esac
  local watcher=$!
  await_armed
  key Return
  wait "$watcher" 2>/dev/null; status=$?
  report=$(tail -n 1 "$work/report")
  killed_by "$status" "$1, $how"
  after_kill "$1" "$how" "$report"
}

kill_startup() { # target: a stage of the repair at start-up
  local line stage_ms write=() d how report status
  case "$1" in
    rollback)
      line="StartupLoadingPage: Rolling back lessons" stage_ms=10 ;;
    daytasks) line="StartupLoadingPage: Recreating daytasks" stage_ms=$stage_ms_daytasks ;;
    books-index) line="StartupLoadingPage: Recreating books index" stage_ms=$stage_ms_books ;;
    daytracker) line="StartupLoadingPage: Recalculating daytracker" stage_ms=$stage_ms_tracker ;;
  esac
  if [ "$1" = rollback ]; then
    [ -z "$learner" ] || close_program
  else
    ensure_stopped_and_repaired
    seed_rebuild
  fi
  # Aimed at a commit every other time; always in the CI version, where it cannot miss the stage.
  if [ $ci = 1 ] || [ $((RANDOM % 2)) = 0 ]; then
    local tenths=$((RANDOM % 11))
    d="$((tenths / 10)).$((tenths % 10))"
    write=(--write "$db-wal") how="first -wal write +$d ms"
  else
    d=$(random_ms 0 "$stage_ms") how="line +$d ms"
  fi
  start_program
  killer "$pid" 60 --from-start --line "$line" "${write[@]}" --delay-ms "$d" >"$work/report"; status=$?
  report=$(tail -n 1 "$work/report")
  killed_by "$status" "$1, $how"
  after_kill "$1" "$how" "$report"
}
seed_rebuild() { # the marker nothing in the program writes, over all her day tasks gone
  on "$db" "BEGIN; DELETE FROM useractivities; DELETE FROM sync_recovery;
    INSERT INTO sync_recovery (lessons_to_download, page_name) VALUES (1, 'daytask_creation_page'); COMMIT;" ||
    fail "could not write the rebuild marker"
}

kill_upload() {
  local k d how report status
  ensure_dashboard
  k=$((1 + RANDOM % 25)) d=$(random_ms 0 5)
  how="question $k of 25 received +$d ms"
  key Right Return
  shows upload-sign-in "Sign In" "Password" || fail "the upload sign-in does not show; the window reads: $text"
  type_delay=90 type_text "$name"
  key Tab
  type_delay=90 type_text demo-pass-1
  timeout 70 "${realtime[@]}" python3 "$reliability/killer.py" kill "$pid" "$work/server.err" --timeout 60 \
    --line "PUT /wp-json/zuvlessons/v1/zuvlessons/" --count "$k" --delay-ms "$d" >"$work/report" &
  local watcher=$!
  await_armed
  key Return
  wait "$watcher" 2>/dev/null; status=$?
  report=$(tail -n 1 "$work/report")
  killed_by "$status" "upload, $how"
  after_kill upload "$how" "$report"
}

complete_download() { # what: a download from her dashboard to "Sync Complete", OK back to her dashboard
  ensure_dashboard
  key Return
  await_line 60 "LessonsSyncPage: No more lessons to fetch" "$1: the download did not reach its end"
  # OK once "Sync Complete" shows: a press before it would reach the next dashboard's Download card.
  shows synced "Sync Complete" || fail "$1: the download did not end with \"Sync Complete\"; the window reads: $text"
  key Return
  await_dashboard "$1: OK on \"Sync Complete\" did not lead to her dashboard"
  check_live "$1"
  check_exact_set "$1"
}

print_table() {
  [ -s "$table" ] || return 0
  echo
  echo "Kills (aimed at; how; killer: ms from the line or first write to the kill, writes seen, ms since the last, ms from the line to the first write; last log line):"
  awk -F'\t' '{ printf "%4s  %-15s %-38s %-22s %s\n", $1, $2, $3, $4, substr($5, 1, 100) }' "$table"
  echo
  echo "Stage running at the kill (by the last log line), per stage aimed at:"
  awk -F'\t' '
    function stage(l, target, report) {
      # A kill aimed at a file that was still being written (its last write under a millisecond before).
      split(report, r, " ")
      if (target == "batch" && r[3] != "-" && r[3] + 0 <= 1) return "download: batch commit (writing the -wal)"
      if (target == "wal-checkpoint" && r[3] != "-" && r[3] + 0 <= 1) return "download: WAL checkpoint (writing the database)"
      if (l ~ /Rolling back lessons|rollbackLessons|Lessons rolled back/) return "repair: rolling back lessons"
      if (l ~ /Recreating daytasks|DayTasks staging|DayTasks recreated|Fetched .* lessons from local DB/) return "rebuild: day tasks"
      if (l ~ /books index|book index|book indexing|Books index|Batch insert completed/) return "rebuild: books index"
      if (l ~ /daytracker|DayTracker|Calculated |isTermOver/) return "rebuild: day tracker"
      if (l ~ /updated to books_indexes_page/) return "rebuild: day tasks (done, marker moved on)"
      if (l ~ /recovery complete/) return "rebuild: day tracker (done, marker cleared)"
      if (l ~ /LessonsSyncPage: Fetched/) return "download: reading/writing a page"
      if (l ~ /Batch upsert completed|LessonsSyncPage: Saved/) return "download: after a batch (next page asked)"
      if (l ~ /Checkpoint saved|last sync timestamp|Upserted sync track|Sync track .* upserted/) return "download: cursor checkpoint"
      if (l ~ /Total lessons|Starting sync|recovery record|showing sync\/LessonsSyncPage/) return "download: first page asked"
      if (l ~ /Requesting Zuv Lessons|Cursor \(updated_after\)|API Response/) return "download: a page asked (in flight)"
      if (l ~ /ExamUploadPage|Updating Zuv Lesson|Failed to upload/) return "upload: a question being sent"
      if (l ~ /zuv1: showing dashboard/) return "start-up: done (dashboard shown)"
      if (l ~ /StartupLoadingPage|SyncInfoProvider|EventManager|Event Manager/) return "start-up: other"
      return "other: " substr(l, 1, 50)
    }
    { n[$2 " -> " stage($5, $2, $4)]++ } END { for (k in n) printf "  %3d  %s\n", n[k], k }' "$table" | sort -k2
}

# ---------------------------------------------------------------------------------------------------
# The run

echo "kill-test: $kills kills, seed $seed, $copies copies of her lessons; program $client_bin"
start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" kill-keyring 2>&1 || fail "no private session bus with a secret store"
"$server_bin" --seed-only --data "$work/server" >/dev/null 2>"$work/seed.err" || fail "the local server could not seed"
lessons fill "$copies" || fail "could not add lessons to the server"
start_local_server
echo "[$SECONDS s] kill-test: the server holds $(lessons pending 0) lessons of grade $grade $language; $(feed ids | wc -l) of her subjects"

# She signs in and downloads everything; the run is timed to aim the later kills.
kill=0
start_client learner "$work/runtime" "$data"
pid=$learner run=1
sign_in "$name"
await_dashboard "her dashboard did not show after signing in"
echo "[$SECONDS s] kill-test: signed in"
timeout 120 python3 "$reliability/killer.py" record "$pid" "$work/learner.err" --timeout 110 \
  --until "LessonsSyncPage: No more lessons to fetch" >"$work/first-download" &
recorder=$!
wait_for 30 armed "$work/first-download" || fail "the recorder did not start"
complete_download "the first download"
wait "$recorder"
stage_ms_page=$(awk '/LessonsSyncPage: Fetched/ { if (p) { d = $1 - p; if (d > m) m = d } p = $1 } END { print int(m + 1) }' \
  "$work/first-download")
echo "[$SECONDS s] kill-test: signed in and downloaded"
# 25 of her questions kept, as the review keeps them (a write the dashboard does not notice).
on "$db" "UPDATE lessonslocal SET pagetype = 'exam' WHERE id IN (SELECT id FROM lessonslocal WHERE pagetype = 'mcq'
  ORDER BY idonserver LIMIT 25 OFFSET 7)" || fail "could not keep questions"
on "$db" "SELECT idonserver FROM lessonslocal WHERE pagetype = 'exam' ORDER BY idonserver" >"$kept_file"
[ "$(wc -l <"$kept_file")" = 25 ] || fail "$(wc -l <"$kept_file") questions kept, not 25"

# One whole rebuild, timed (the CI version aims at commits only, and needs no lengths).
if [ $ci = 0 ]; then
close_program
seed_rebuild
start_program
timeout 120 python3 "$reliability/killer.py" record "$pid" "$work/learner.err" --timeout 110 --from-start \
  --until "zuv1: showing dashboard/DashboardPage.qml" >"$work/first-rebuild" || fail "the first rebuild did not end"
reach_dashboard "the first rebuild"
check_started "the first rebuild"
at() { awk -v l="$1" 'index($0, l) { print int($1); exit }' "$work/first-rebuild"; }
stage_ms_daytasks=$(($(at "StartupLoadingPage: Recreating books index") - $(at "StartupLoadingPage: Recreating daytasks")))
stage_ms_books=$(($(at "StartupLoadingPage: Recalculating daytracker") - $(at "StartupLoadingPage: Recreating books index")))
stage_ms_tracker=$(($(at "StartupLoadingPage: sync_recovery table cleared") - $(at "StartupLoadingPage: Recalculating daytracker") + 1))
echo "kill-test: stage lengths (ms): page $stage_ms_page, day tasks $stage_ms_daytasks, books index $stage_ms_books, day tracker $stage_ms_tracker"
fi

for kill in $(seq 1 "$kills"); do
  target=${order[$(((kill - 1) % ${#order[@]}))]}
  case "$target" in
    page | batch | wal-checkpoint) kill_download "$target" ;;
    rollback | daytasks | books-index | daytracker) kill_startup "$target" ;;
    upload) kill_upload ;;
  esac
  passed=$kill
  if [ $ci = 0 ] && [ $((kill % 25)) = 0 ] && [ "$kill" != "$kills" ]; then
    start_program
    reach_dashboard "start after kill $kill"
    check_started "start after kill $kill"
    complete_download "the download after kill $kill"
    echo "kill-test: after kill $kill her lessons equal the server's ($(wc -l <"$work/stored"))"
  fi
done

# The last start reaches her dashboard, a download completes, and she has exactly the server's lessons.
ensure_dashboard
complete_download "the last download"
close_program
kill=$kills
print_table
echo
echo "kill-test: $passed of $kills kills survived in $SECONDS s (seed $seed): every file integral, every start reached her" \
  "dashboard, $(wc -l <"$kept_file") kept questions kept, and after the last download her $(wc -l <"$work/stored")" \
  "lessons equal the server's"
exit 0
}

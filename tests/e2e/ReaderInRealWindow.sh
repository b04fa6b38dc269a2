#!/usr/bin/env bash
# A learner reads her downloaded lessons in a real window on a private virtual display, by keyboard
# only. She signs in and downloads; on her dashboard "Lees verder" (Tab past the four cards, Enter)
# opens the reader on the first part of her first subject; Right moves to the next part, which
# "Stoor bladsy" keeps among her saved pages; Esc leads back to the contents, whose search field
# finds a word that only one lesson page of another of her subjects holds, and Enter opens it: her
# reading position is then that page. With the server stopped and the program started again, her
# dashboard's "Lees verder" opens that same page, her saved page is still kept, and the search finds
# and opens another such word offline. Each run of the program ends cleanly, with no sanitizer
# report, and neither her token nor her password reaches its log.
#   ReaderInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# Every wait is cut to what is left of 420 s counted from the top (`budget`), below the ctest time-out
# of 450 s.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, sign_in, close_client,
# sql, quoted, await_dashboard, download_lessons
name=learner.af10 user_id=3 # Afrikaans texts; seven subjects, Afrikaans HT first
data="$work/learner-data"

readers=0
await_reader() { # what failed: the next showing of the reader
  readers=$((readers + 1))
  await_line 20 "zuv1: showing reader/ReaderPage.qml" "$1" "$readers"
}
reading_position() { sql "SELECT idonserver FROM reading_position WHERE user_id = $user_id"; }
reading_at() { [ "$(reading_position)" = "$1" ]; }
await_reading() { # lesson id, what failed: her reading position becomes that lesson page
  wait_for "$(budget 10)" reading_at "$1" || fail "$2 (her reading position is $(reading_position))"
}
# Her lesson pages, in the reader's order.
of_her_pages="pagetype = 'lesson' AND studentgrade = '10'"
lesson_id() { # subject, day, part
  sql "SELECT idonserver FROM lessonslocal WHERE $of_her_pages AND lessonsubject = $(quoted "$1")
    AND daynr = $2 AND lessonpartnr = $3"
}
# A search that finds one lesson page alone, of that subject: the subject's name (a word only its own
# pages hold, in their heading) and one of its key words that no other of its pages holds. Prints the
# typed words and the page's id, separated by a bar.
unique_search() { # subject
  local subject=$1 keyword ids
  for keyword in $(sql "SELECT DISTINCT substr(html, instr(html, ':</strong> ') + 11,
      instr(substr(html, instr(html, ':</strong> ') + 11), '</p>') - 1) FROM lessonslocal
      WHERE $of_her_pages AND lessonsubject = $(quoted "$subject")"); do
    ids=$(sql "SELECT idonserver FROM lessonslocal WHERE $of_her_pages AND lessonsubject = $(quoted "$subject")
      AND html LIKE $(quoted "%:</strong> $keyword</p>%")")
    if [ "$(echo "$ids" | wc -l)" = 1 ] && [ -n "$ids" ]; then
      echo "$subject $keyword|$ids"
      return 0
    fi
  done
  return 1
}
# The pages the full-text index finds for the two words as the reader asks it (the last word also
# as a prefix): the one page, and no other.
pages_found() { # word, word
  sql "SELECT group_concat(rowid) FROM lesson_search WHERE lesson_search MATCH $(quoted "\"$1\" \"$2\"*")"
}
search_and_open() { # words, lesson id, what: from the contents, the search field, the words, Enter
  # Focus starts at the part last read, and Tab moves part by part in the contents: Home goes to the
  # first part, from where Shift+Tab passes the subject picker to the search field.
  key Home shift+Tab shift+Tab
  type_delay=60 type_text "$1"
  shows "search-$3" "${1##* }" || fail "the search for \"$1\" shows no hit; the window reads: $text"
  key Return
  await_reading "$2" "Enter on the search \"$1\" did not open lesson $2 ($3)"
}
start_again() { # the program once more on her data, a cached learner: straight to her dashboard
  cp "$work/learner.err" "$work/learner-run$1.err"
  dashboards=0 readers=0
  env -u QT_QPA_PLATFORM ${driver:+LD_PRELOAD="$driver"} ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" XDG_RUNTIME_DIR="$work/runtime" ZUV_SERVER_URL="$address" \
    ZUV_PROBE_HOST=localhost ZUV_CONNECTION_KINDS=ethernet ZUV_DATA_DIR="$data" \
    "$client_bin" >"$work/learner.out" 2>"$work/learner.err" &
  learner=$! pid=$! who=learner
  await_line 40 "zuv1: window ready" "the window did not show again"
  await_dashboard "her dashboard did not show at the start without the server"
  window=$(x search --onlyvisible --pid "$pid" | head -n 1)
  [ -n "$window" ] || fail "no window of the program found after the restart"
  x windowfocus --sync "$window" || fail "the window did not take the focus after the restart"
}
continue_reading() { # from her dashboard, whose Download card has the focus: past the four cards, Enter
  key Tab Tab Tab Tab Return
  await_reader "Enter on \"Lees verder\" did not open the reader"
}

start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"
start_local_server

# 1. She signs in and downloads; her dashboard then offers to go on with her first subject.
start_client learner "$work/runtime" "$data"
sign_in "$name"
await_dashboard "her dashboard did not show after signing in"
shows empty-card "Lees verder" "Nog geen lesse afgelaai nie" ||
  fail "the continue card does not say that nothing is downloaded; it reads: $text"
download_lessons
first_subject=$(sql "SELECT subject1 FROM zuvuser") && [ "$first_subject" = "Afrikaans HT" ] ||
  fail "her first subject is \"$first_subject\", not Afrikaans HT"
first=$(lesson_id "$first_subject" 1 1) && [ -n "$first" ] || fail "no first part of $first_subject"
second=$(lesson_id "$first_subject" 1 2) && [ -n "$second" ] || fail "no second part of $first_subject"
shows card "Lees verder" "Dag 1" "Deel 1" || fail "the continue card does not show day 1, part 1; it reads: $text"

# 2. "Lees verder" opens the first part; Right the next one, which becomes her reading position.
continue_reading
await_reading "$first" "the reader did not open on the first part of $first_subject"
shows first-part "dag 1 werk ons aan deel 1" || fail "the reader does not show day 1, part 1; it reads: $text"
key Right
await_reading "$second" "Right did not move to the next part"
shows second-part "deel 2 van" || fail "the reader does not show part 2; it reads: $text"

# 3. "Stoor bladsy": Tab passes back and the two text size buttons to it, Enter keeps the page.
key Tab Tab Tab Tab Return
saved_rows() { sql "SELECT COUNT(*) FROM saved_pages WHERE user_id = $user_id AND page_number = $second"; }
saved_once() { [ "$(saved_rows)" = 1 ]; }
wait_for "$(budget 10)" saved_once || fail "Stoor bladsy did not keep lesson $second ($(saved_rows) rows)"

# 4. Esc leads back to the contents; a word of another subject's page finds that page, Enter opens it.
key Escape
IFS='|' read -r words target < <(unique_search Geografie) && [ -n "${target:-}" ] ||
  fail "no key word that only one of her Geografie pages holds"
[ "$(pages_found ${words% *} ${words#* })" = "$target" ] ||
  fail "the index finds \"$words\" in $(pages_found ${words% *} ${words#* }), not in $target alone"
search_and_open "$words" "$target" online
[ "$(sql "SELECT lessonsubject FROM lessonslocal WHERE idonserver = $(reading_position)")" = Geografie ] ||
  fail "her reading position is not in Geografie"

# 5. The server stops; the program starts again, offline.
close_client
kill "$server" 2>/dev/null
wait_for "$(budget 20)" exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
start_again 1
shows offline-card "Lees verder" "Geografie" || fail "the continue card does not show Geografie; it reads: $text"
continue_reading
await_line 10 "ReaderPage: Opened lesson part $target" "\"Lees verder\" did not open the part last read"
await_reading "$target" "\"Lees verder\" did not keep the part last read"
shows last-read "Geografie" || fail "the reader does not show the Geografie page; it reads: $text"
[ "$(saved_rows)" = 1 ] || fail "her saved page is gone after the restart"

# 6. Offline, the contents still list her saved page and the search still finds and opens a page.
key Escape
shows saved-list "Afrikaans HT" || fail "the contents do not list her saved page; they read: $text"
IFS='|' read -r words2 target2 < <(unique_search Ekonomie) && [ -n "${target2:-}" ] ||
  fail "no key word that only one of her Ekonomie pages holds"
[ "$(pages_found ${words2% *} ${words2#* })" = "$target2" ] ||
  fail "the index finds \"$words2\" in $(pages_found ${words2% *} ${words2#* }), not in $target2 alone"
search_and_open "$words2" "$target2" offline

close_client
for log in "$work/learner-run1.err" "$work/learner.err" "$data/logs"; do
  ! grep -rqF demo-pass-1 "$log" || fail "the password reached the log ($log)"
  # A JSON Web Token starts with the encoded {"  of its header.
  ! grep -rqE 'eyJ[A-Za-z0-9_-]{8,}\.' "$log" || fail "a token reached the log ($log)"
done
echo "1 passed, 0 failed"

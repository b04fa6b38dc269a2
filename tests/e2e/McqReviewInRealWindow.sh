#!/usr/bin/env bash
# A learner reviews her questions in a real window on a private virtual display, by keyboard only:
# she signs in, downloads, opens MCQ Review (the third card: Right, Right, Enter) and keeps questions
# of her first subject with Enter until the window shows "Eksamen Voltooi!"; her database then holds
# exactly 25 "exam" rows, all of that subject, and OK leads to her dashboard. Back in the review, its
# advanced mode takes an administrator's token in "Admin Token" (with its tick) and a corrected
# question in the question text, and "Update MCQ" sends it: the server then gives learners the new
# text, while her own row keeps the old one. The program ends cleanly, with no sanitizer report, and
# neither token reaches its log.
#   McqReviewInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# Every wait is cut to what is left of 420 s counted from the top (`budget`), below the ctest time-out
# of 450 s.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, flashes, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, sign_in, close_client,
# sql, quoted, await_dashboard, download_lessons, open_review, exam_rows, keep_questions
name=learner.af10 # Afrikaans texts
data="$work/learner-data"
sign_in_token() { # user name: a token of the server's sign-in, as any client of it gets one
  timeout 10 curl -sf -H 'Content-Type: application/json' -d '{"username":"'"$1"'","password":"demo-pass-1"}' \
    "$address/wp-json/jwt-auth/v1/token" | python3 -c 'import json, sys; print(json.load(sys.stdin)["data"]["token"])'
}
server_question() { # lesson id: its question as the learner's download reads it from the server now
  timeout 30 python3 - "$address" "$name" "$1" <<'EOF'
import json, sys, urllib.parse, urllib.request
base, username, wanted = sys.argv[1], sys.argv[2], int(sys.argv[3])
def call(url, token=None, body=None):
    headers = {"Content-Type": "application/json; charset=UTF-8"}
    if token:
        headers["Authorization"] = "Bearer " + token
    data = json.dumps(body).encode() if body is not None else None
    with urllib.request.urlopen(urllib.request.Request(url, data=data, headers=headers), timeout=10) as answer:
        return json.load(answer)
api = base + "/wp-json"
signed_in = call(api + "/jwt-auth/v1/token", body={"username": username, "password": "demo-pass-1"})["data"]
user = call(api + "/quelto/v1/users/%d" % signed_in["id"], signed_in["token"])
cursor, found = 0, None
while True:
    query = urllib.parse.urlencode({"per_page": 100, "studentgrade": user["studentgrade"], "updated_after": cursor,
                                    "preferredlanguage": user["preferredlanguage"]})
    page = call(api + "/zuvlessons/v1/zuvlessons?" + query, signed_in["token"])["data"]
    if not page:
        break
    for lesson in page:
        if int(lesson["id"]) == wanted:
            found = lesson["lessonquestion"]  # the last one seen is the newest
    cursor = max([cursor] + [int(lesson["updated"]) for lesson in page])
if found is None:
    sys.exit("no lesson %d in the feed" % wanted)
print(found)
EOF
}

start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"
start_local_server 60 # seeding under the sanitizers on a loaded machine

# 1. She signs in and downloads; OK on "Sinkronisering Voltooi" leads to a fresh dashboard.
start_client learner "$work/runtime" "$data"
sign_in "$name"
await_dashboard "her dashboard did not show after signing in"
download_lessons
subject=$(sql "SELECT subject1 FROM zuvuser") && [ -n "$subject" ] || fail "her first subject could not be read"
grade=$(sql "SELECT studentgrade FROM zuvuser")
of_subject="lessonsubject = $(quoted "$subject") AND studentgrade = $(quoted "$grade")"
questions=$(sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'mcq' AND $of_subject")
[ "${questions:-0}" -ge 30 ] || fail "her first subject $subject has ${questions:-no} questions, not 30 or more"

# 2. MCQ Review on her first subject: Enter keeps the question on screen, 25 times.
open_review
await_line 20 "[LOAD_MCQ] Fetched $questions MCQ record IDs for subject: $subject" "the review did not load its questions"
shows review "van 25 gehou" || fail "the review does not show its counter; it reads: $text"
keep_questions 25
shows complete "Eksamen Voltooi!" || fail "the exam-complete dialog does not show; the window reads: $text"
[ "$(exam_rows)" = 25 ] || fail "$(exam_rows) exam rows, not 25"
[ "$(sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam' AND $of_subject")" = 25 ] ||
  fail "not all 25 exam rows are of $subject"
key Return
await_dashboard "OK on the exam-complete dialog did not lead to her dashboard"

# 3. The review again, now complete: Tab passes the back button to the mode switch, Enter opens the
# advanced mode, Tab reaches "Admin Token".
IFS='|' read -r server_id old_question < <(sql "SELECT idonserver, lessonquestion FROM lessonslocal
  WHERE pagetype = 'mcq' AND $of_subject ORDER BY id LIMIT 1")
[ -n "${server_id:-}" ] || fail "no question left to correct"
open_review
shows complete-review "van 25 gehou" || fail "the completed review does not show its counter; it reads: $text"
key Tab Tab Return
shows advanced "MCQ Content" "Update MCQ" || fail "the advanced mode does not show; the window reads: $text"
admin_token=$(sign_in_token admin) && [ -n "$admin_token" ] || fail "no administrator's token from the server"
key Tab
type_text "$admin_token"
key Tab Return # the tick takes the token
flashes token "Token saved" || fail "the token was not taken; the window reads: $text"
# Past the subject picker to the question text: all of it replaced by the corrected question.
corrected="Corrected by the window test $RANDOM"
key Tab Tab ctrl+a
for line in "QUESTION: $corrected" "A: one" "B: two" "C: three" "D: four"; do
  type_text "$line"
  key Return
done
# Tab leaves the text for "Update MCQ" (Keep is gone once the subject is complete). The reading of the
# window cannot tell whether the correction was sent, so a failure says what the server holds too.
key Tab Return
if ! flashes saved "MCQ updated successfully!"; then
  now_on_server=$(server_question "$server_id") || now_on_server="(not readable)"
  fail "the window did not show the correction sent; the server holds \"$now_on_server\"; the window reads: $text"
fi
now_on_server=$(server_question "$server_id") || fail "the server's lesson $server_id could not be read"
[ "$now_on_server" = "$corrected" ] || fail "the server holds \"$now_on_server\", not the corrected text"
[ "$(sql "SELECT lessonquestion FROM lessonslocal WHERE idonserver = $server_id")" = "$old_question" ] ||
  fail "her own row changed with the correction"

close_client
kill "$server" 2>/dev/null
wait_for "$(budget 20)" exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
for secret in "$admin_token" demo-pass-1; do
  ! grep -rqF "$secret" "$data/logs" "$work/learner.err" || fail "a token or the password reached the log"
done
echo "1 passed, 0 failed"

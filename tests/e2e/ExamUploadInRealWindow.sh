#!/usr/bin/env bash
# A learner uploads her exam in a real window on a private virtual display, by keyboard only: she signs
# in, downloads, keeps 25 questions of her first subject in MCQ Review until "Eksamen Voltooi!", opens
# Upload (the second card) and signs in again in its dialog (Tab between the fields, Enter). The server
# then has received exactly one PUT per kept question, in the order she kept them, each with the
# ten-key body in its order, and holds her 25 selections; the window reads "25 vrae suksesvol
# opgelaai." and OK leads to her dashboard. She signs out ("Teken uit", "Ja") to an empty sign-in
# screen and signs in again: her dashboard shows, and her 25 kept questions and all her lessons are
# still there. The program ends cleanly, with no sanitizer report, and neither a token nor the
# password reaches a log.
#   ExamUploadInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded; whatever the script started is stopped by process id on every exit.
# Every wait is cut to what is left of 420 s counted from the top (`budget`), below the ctest time-out
# of 450 s; a run takes about 45 to 65 s on a loaded two-core machine.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, sign_in, close_client,
# sql, await_dashboard, download_lessons, open_review, exam_rows, keep_questions, control
name=learner.af7 user_id=2 # Afrikaans texts; her first subject has 30 questions
data="$work/learner-data"
kept_ids() { sql "SELECT idonserver FROM lessonslocal WHERE pagetype = 'exam' ORDER BY id"; }

start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"
start_local_server

# 1. She signs in and downloads.
start_client learner "$work/runtime" "$data"
sign_in "$name"
await_dashboard "her dashboard did not show after signing in"
download_lessons
subject=$(sql "SELECT subject1 FROM zuvuser") && [ -n "$subject" ] || fail "her first subject could not be read"
questions=$(sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'mcq' AND lessonsubject = $(quoted "$subject")")
[ "${questions:-0}" -ge 30 ] || fail "her first subject $subject has ${questions:-no} questions, not 30 or more"

# 2. MCQ Review: 25 questions kept, OK on the exam-complete dialog leads to her dashboard.
open_review
await_line 20 "[LOAD_MCQ] Fetched $questions MCQ record IDs for subject: $subject" "the review did not load its questions"
keep_questions 25
shows complete "Eksamen Voltooi!" || fail "the exam-complete dialog does not show; the window reads: $text"
[ "$(exam_rows)" = 25 ] || fail "$(exam_rows) exam rows, not 25"
key Return
await_dashboard "OK on the exam-complete dialog did not lead to her dashboard"
kept=$(kept_ids)
lessons=$(sql "SELECT COUNT(*) FROM lessonslocal")

# 3. Upload, the second card: its own sign-in, typed slowly (a lost key would refuse it).
key Right Return
shows upload-sign-in "Teken In" "Kanselleer" ||
  fail "the upload sign-in dialog does not show; the window reads: $text"
type_delay=90 type_text "$name"
key Tab
type_delay=90 type_text demo-pass-1
key Return
await_line 20 "zuv1: showing sync/ExamUploadPage.qml" "the upload sign-in did not open the upload"
# The dialog's small grey text loses its first digit unless enlarged.
scale=200 shows uploaded "25 vrae suksesvol opgelaai." ||
  fail "the upload did not end with its closing text; the window reads: $text"

# What the server received: exactly her 25 kept questions, one PUT each in the order she kept them,
# with her token and the ten keys in their order; and her 25 selections.
requests=$(control /__control/requests) || fail "the server's request log could not be read"
selections=$(control "/__control/examSelections?userId=$user_id") || fail "her selections could not be read"
report=$(python3 - "$requests" "$selections" "$user_id" "$subject" "$kept" <<'EOF'
import json, sys
requests, selections = json.loads(sys.argv[1]), json.loads(sys.argv[2])
user_id, subject, kept = int(sys.argv[3]), sys.argv[4], [int(i) for i in sys.argv[5].split()]
keys = ["pagetype", "lessonquestion", "optiontexta", "optiontextb", "optiontextc", "optiontextd",
        "correctanswer", "lessonsubject", "studentgrade", "preferredlanguage"]
puts = [r for r in requests if r["method"] == "PUT"]
prefix = "/wp-json/zuvlessons/v1/zuvlessons/"
problems = []
if len(kept) != 25:
    problems.append("%d kept questions in her database, not 25" % len(kept))
if [r["path"] for r in puts] != [prefix + str(i) for i in kept]:
    problems.append("PUTs %s, not one per kept question %s in order" % ([r["path"] for r in puts], kept))
for r in puts:
    if r["bodyKeys"] != keys:
        problems.append("%s sent the keys %s" % (r["path"], r["bodyKeys"]))
    if r["status"] != 200 or r["headers"].get("authorization") != "Bearer ***":
        problems.append("%s: status %s, authorization %s" % (r["path"], r["status"], r["headers"].get("authorization")))
    body = json.loads(r["body"])
    if body.get("pagetype") != "exam" or body.get("lessonsubject") != subject:
        problems.append("%s: pagetype %s, subject %s" % (r["path"], body.get("pagetype"), body.get("lessonsubject")))
if sorted(s["lessonId"] for s in selections) != sorted(kept):
    problems.append("her selections are %s, not %s" % (sorted(s["lessonId"] for s in selections), sorted(kept)))
for s in selections:
    if s["userId"] != user_id or s["uploads"] != 1 or s["fields"].get("pagetype") != "exam":
        problems.append("selection %s" % json.dumps(s))
print("\n".join(problems))
EOF
) || fail "what the server received could not be checked"
[ -z "$report" ] || fail "the server did not receive her exam as sent: $report"
key Return
await_dashboard "OK on the closing dialog did not lead to her dashboard"

# 4. Log Out, the fourth card; its question opens with "Nee" focused, Tab reaches "Ja".
key Right Right Right Return
shows logout "Teken uit?" || fail "the sign-out question did not show; the window reads: $text"
key Tab Return
await_line 20 "zuv1: showing login/LoginScreen.qml" "the sign-out did not lead to the sign-in screen" 2
shows signed-out "Wagwoord" "Teken in" "!learner" ||
  fail "the sign-in screen is not shown empty; the window reads: $text"

# 5. The same learner signs in again and finds everything still there.
sign_in "$name"
await_dashboard "her dashboard did not show after signing in again"
[ "$(kept_ids)" = "$kept" ] || fail "her kept questions changed over the sign-out: $(kept_ids | tr '\n' ' ')"
[ "$(sql "SELECT COUNT(*) FROM lessonslocal")" = "$lessons" ] ||
  fail "$(sql "SELECT COUNT(*) FROM lessonslocal") lessons after signing in again, not $lessons"

close_client
kill "$server" 2>/dev/null
wait_for "$(budget 20)" exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
# A token is three base64url parts, the first two JSON objects ("eyJ"); none may reach a log.
! grep -rqE 'eyJ[A-Za-z0-9_-]+\.eyJ|demo-pass-1' "$data/logs" "$work/learner.err" "$work/server.err" ||
  fail "a token or the password reached a log"
echo "1 passed, 0 failed"

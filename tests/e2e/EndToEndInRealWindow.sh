#!/usr/bin/env bash
# One device's day, end to end, in a real window on a private virtual display against the local
# server, by key presses only. A learner signs in, downloads her lessons to "Sync Complete", keeps 25
# questions of her first subject in MCQ Review, uploads them after the Upload card's own sign-in, and
# signs out. An administrator then signs in on the same device (which asks first whether the
# learner's data may go), creates a grade R learner through Create Profile, finds her in Manage
# Profiles and locks her profile.
# Every step is checked where its outcome lands: the program's own log lines, her database, and what
# the server received and holds. After each step the window is saved as NN-step.png in the artefact
# folder, with the program's and the server's logs beside them; the folder is emptied at the start,
# kept after the run whatever its outcome (a failing step adds NN-step-failed.png) and printed at the
# end.
#   EndToEndInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY ARTEFACT_FOLDER
# Every wait is bounded and cut to what is left of 420 s (`budget`), below the ctest time-out of
# 450 s; whatever the script started is stopped by process id on every exit.
set -u
client_bin=$1 server_bin=$2 artefacts=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$artefacts" && mkdir -p "$artefacts" || { echo "FAILED: no artefact folder $artefacts"; exit 1; }
shots=$artefacts # every screenshot is copied there under its own name; the last of a name stays
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, sign_in, close_client,
# sql, quoted, await_dashboard, open_review, exam_rows, keep_questions, control

# One program, one window: the device both people use. Its log is $work/device.err.
device=""
step="00-start"
keep_logs() { # the logs beside the screenshots (neither holds a token or a password: checked at the end)
  [ -s "$work/device.err" ] && cp "$work/device.err" "$artefacts/zuv1.log"
  [ -s "$work/server.err" ] && cp "$work/server.err" "$artefacts/devserver.log"
  return 0
}
finish() {
  stop "$device"
  keep_logs
  cleanup
  echo "artefacts (screenshots and logs): $artefacts"
}
trap finish EXIT
fail() {
  echo "FAILED at $step: $*"
  [ -n "$window" ] && timeout 10 import -window "$window" "$artefacts/$step-failed.png" 2>/dev/null
  for f in device.err server.err keyring.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -40 "$work/$f"; }
  done
  exit 1
}
at() { # the step the next checks belong to, and the name of its screenshot
  step=$1
  echo "$(date +%T) ($SECONDS s) $step"
}

learner_name=learner.en10 # English texts; her first subject, "Afrikaans EAT", has 30 questions
data="$work/device-data"
requests() { control /__control/requests; }
# What the server holds, read from its own data file (a short read; the server waits for it).
server_sql() { timeout 10 sqlite3 -batch -readonly -cmd ".timeout 5000" "$work/server/devserver.sqlite" "$@"; }
of_her() { # user name: the server's lessons of her grade and language, as an SQL condition on l and u
  echo "l.studentgrade = u.studentgrade AND l.preferredlanguage = u.preferredlanguage AND u.username = $(quoted "$1")"
}

start_virtual_display
mkdir -m 700 "$work/runtime"
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store"
start_local_server 60

# 01. The program starts on an empty sign-in screen.
at 01-sign-in-screen
start_client device "$work/runtime" "$data"
shows "$step" "Wagwoord" "Teken in" || fail "the sign-in screen does not show; it reads: $text"

# 02. The learner signs in (user name, Enter, password, Enter): the token goes to the secret store,
# her profile to the database, and her dashboard shows with the Download card focused.
at 02-learner-signed-in
sign_in "$learner_name"
await_dashboard "her dashboard did not show after signing in"
await_line 10 "LoginData: Token stored in secure storage." "the token was not stored"
[ "$(sql "SELECT username FROM zuvuser")" = "$learner_name" ] || fail "the database holds no profile of $learner_name"
shot "$step"

# 03. Download (Enter on the focused card) to "Sync Complete": her database then holds exactly the
# server's lessons of her subjects, and the cursor is the server's last change of her grade and language.
at 03-sync-complete
key Return
await_line 20 "zuv1: showing sync/LessonsSyncPage.qml" "Enter on the Download card did not open the download"
shows "$step" "Sync Complete" || fail "the download did not complete; the window reads: $text"
await_line 10 "LessonsSyncPage: No more lessons to fetch" "the download did not reach the end of the feed"
subjects=$(for n in $(seq 1 14); do printf 'u.subject%d, ' "$n"; done)
expected=$(server_sql "SELECT l.id FROM lessons l, users u WHERE $(of_her "$learner_name")
  AND l.lessonsubject IN (${subjects%, }) ORDER BY l.id") && [ -n "$expected" ] ||
  fail "the server's lessons of her subjects could not be read"
[ "$(sql "SELECT idonserver FROM lessonslocal ORDER BY idonserver")" = "$expected" ] ||
  fail "her database holds $(sql "SELECT COUNT(*) FROM lessonslocal") lessons, not the server's $(echo "$expected" | wc -l)"
cursor=$(server_sql "SELECT MAX(l.updated) FROM lessons l, users u WHERE $(of_her "$learner_name")") ||
  fail "the server's last change could not be read"
[ "$(sql "SELECT last_sync_date FROM sync_tracking WHERE sync_name = 'lessons_sync'")" = "$cursor" ] ||
  fail "her cursor is not the server's last change $cursor"
key Return
await_dashboard "OK after the download did not lead to her dashboard"
# The server's request log starts afresh here, so the upload's sign-in is the only one in it.
timeout 10 curl -sf -d "" -H "X-Zuv-Control-Token: $(cat "$work/server/control-token")" \
  "$address/__control/reset" >/dev/null || fail "the server's request log could not be reset"

# 04. MCQ Review (the third card) opens on her first subject with all its questions.
at 04-review
subject=$(sql "SELECT subject1 FROM zuvuser") && [ -n "$subject" ] || fail "her first subject could not be read"
grade=$(sql "SELECT studentgrade FROM zuvuser")
of_subject="lessonsubject = $(quoted "$subject") AND studentgrade = $(quoted "$grade")"
questions=$(sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'mcq' AND $of_subject")
[ "${questions:-0}" -ge 30 ] || fail "her first subject $subject has ${questions:-no} questions, not 30 or more"
open_review
await_line 20 "[LOAD_MCQ] Fetched $questions MCQ record IDs for subject: $subject" "the review did not load its questions"
shot "$step"

# 05. Enter keeps the question on screen, 25 times, until "Exam Complete!": 25 exam rows of that subject.
at 05-exam-complete
keep_questions 25
shows "$step" "Exam Complete!" || fail "the exam-complete dialog does not show; the window reads: $text"
[ "$(exam_rows)" = 25 ] || fail "$(exam_rows) exam rows, not 25"
[ "$(sql "SELECT COUNT(*) FROM lessonslocal WHERE pagetype = 'exam' AND $of_subject")" = 25 ] ||
  fail "not all 25 exam rows are of $subject"
kept=$(sql "SELECT idonserver FROM lessonslocal WHERE pagetype = 'exam' ORDER BY id")
key Return
await_dashboard "OK on the exam-complete dialog did not lead to her dashboard"

# 06. Upload (the second card) asks her to sign in again: user name, Tab, password (typed slowly, as a
# lost key would refuse it).
at 06-upload-sign-in
key Right Return
# Its small labels read whole only with a lower threshold.
threshold=30 shows "$step-empty" "Sign In" "Username" "Password" "Cancel" ||
  fail "the upload sign-in dialog does not show; the window reads: $text"
type_delay=90 type_text "$learner_name"
key Tab
type_delay=90 type_text demo-pass-1
shot "$step"

# 07. Enter: a fresh sign-in, then one PUT per kept question in the order she kept them, each with her
# token and the ten keys in their order; the server holds her 25 choices; the window says so.
at 07-uploaded
key Return
await_line 20 "zuv1: showing sync/ExamUploadPage.qml" "the upload sign-in did not open the upload"
shows "$step" "Upload Complete" ||
  fail "the upload did not end with its closing text; the window reads: $text"
log=$(requests) || fail "the server's request log could not be read"
user_id=$(sql "SELECT user_id FROM zuvuser")
selections=$(control "/__control/examSelections?userId=$user_id") || fail "her selections could not be read"
report=$(python3 - "$log" "$selections" "$user_id" "$subject" "$kept" <<'EOF'
import json, sys
requests, selections = json.loads(sys.argv[1]), json.loads(sys.argv[2])
user_id, subject, kept = int(sys.argv[3]), sys.argv[4], [int(i) for i in sys.argv[5].split()]
keys = ["pagetype", "lessonquestion", "optiontexta", "optiontextb", "optiontextc", "optiontextd",
        "correctanswer", "lessonsubject", "studentgrade", "preferredlanguage"]
prefix = "/wp-json/zuvlessons/v1/zuvlessons/"
problems = []
sign_ins = [i for i, r in enumerate(requests) if r["method"] == "POST" and r["path"] == "/wp-json/jwt-auth/v1/token"]
puts = [(i, r) for i, r in enumerate(requests) if r["method"] == "PUT"]
if len(sign_ins) != 1 or any(requests[i]["status"] != 200 for i in sign_ins):
    problems.append("%d sign-ins, not the upload's own" % len(sign_ins))
elif puts and puts[0][0] < sign_ins[0]:
    problems.append("a question was sent before the upload's sign-in")
if [r["path"] for _, r in puts] != [prefix + str(i) for i in kept]:
    problems.append("PUTs %s, not one per kept question %s in order" % ([r["path"] for _, r in puts], kept))
for _, r in puts:
    if r["bodyKeys"] != keys:
        problems.append("%s sent the keys %s" % (r["path"], r["bodyKeys"]))
    if r["status"] != 200 or r["headers"].get("authorization") != "Bearer ***":
        problems.append("%s: status %s, authorization %s" % (r["path"], r["status"], r["headers"].get("authorization")))
    body = json.loads(r["body"])
    if body.get("pagetype") != "exam" or body.get("lessonsubject") != subject:
        problems.append("%s: pagetype %s, subject %s" % (r["path"], body.get("pagetype"), body.get("lessonsubject")))
if len(kept) != 25 or sorted(s["lessonId"] for s in selections) != sorted(kept):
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

# 08. Log Out (the fourth card); its question opens with "No" focused, Tab reaches "Yes". The sign-in
# screen shows empty; her lessons and questions stay on the device for her next sign-in.
at 08-signed-out
key Right Right Right Return
shows "$step-question" "Log Out?" || fail "the sign-out question did not show; the window reads: $text"
key Tab Return
await_line 20 "zuv1: showing login/LoginScreen.qml" "the sign-out did not lead to the sign-in screen" 2
await_line 10 "UserProvider: User cleared." "the session was not cleared"
shows "$step" "Wagwoord" "Teken in" "!learner" || fail "the sign-in screen is not shown empty; it reads: $text"
[ "$(exam_rows)" = 25 ] || fail "her kept questions did not stay on the device"

# 09. The administrator signs in on the same device: asked first whether her data may go ("Kanselleer"
# focused; Tab reaches "Ja, gaan voort"). Nothing of hers waits to be uploaded, or the sign-in would be
# refused here.
at 09-new-user
sign_in admin
shows "$step" "Nuwe gebruiker opgespoor" || fail "the new-user question did not show; it reads: $text"

# 10. Yes: the learner's data is wiped and the administrator's home shows.
at 10-admin-home
key Tab Return
await_line 30 "zuv1: showing admin/AdminDashboardPage.qml" "the administrator's home did not show"
shot "$step"
[ "$(sql "SELECT COUNT(*) FROM lessonslocal")" = 0 ] || fail "the learner's lessons were not wiped"
[ "$(sql "SELECT username FROM zuvuser")" = admin ] || fail "the database holds no profile of the administrator"

# 11. Create Profile (Tab passes the theme switch to the first card): ZUV ID, password, past its eye
# button and Middle Name to First Name, past Nickname (left empty: the first name stands in) to
# Surname; Teaching Language English (Down twice), Grade R (Down once), whose five subjects are
# assigned by themselves.
at 11-create-form
key Tab Tab Return
await_line 20 "zuv1: showing admin/CreateNewProfilePage.qml" "Create Profile did not open"
type_text "learner-new"
key Tab
type_text "new-pass-11"
key Tab Tab
type_text "Naledi"
key Tab Tab
type_text "Mokoena"
key Tab Tab Down Down Tab Down
shows "$step" "Auto-assigned" "Coding" || fail "grade R shows no assigned subjects; it reads: $text"

# 12. Create Profile (the next Tab), "Create" on its confirmation, and the server holds the new
# learner: grade R ("13"), English, the catalogue's five subjects.
at 12-profile-created
key Tab Return
shows "$step-confirm" "Verify Details" "learner-new" "Mokoena" || fail "no confirmation; it reads: $text"
key Return
shows "$step" "Profile Created" "Subjects: 5" || fail "the learner was not created; it reads: $text"
server_user() { # user name: "id|role|grade|language|subjects…" as the server holds it
  local slots
  slots=$(for n in $(seq 1 14); do printf " || '|' || ifnull(subject%d, '')" "$n"; done)
  server_sql "SELECT id || '|' || role || '|' || studentgrade || '|' || preferredlanguage $slots
    FROM users WHERE username = $(quoted "$1")" | sed 's/|*$//'
}
held=$(server_user learner-new) && [ -n "$held" ] || fail "the server holds no learner-new"
learner_id=${held%%|*}
[ "${held#*|}" = "um_user|13|English|Afrikaans EAT|English HL|Mathematics|Life Skills|Coding & Robotics" ] ||
  fail "the server holds '$held' for learner-new, not an English grade R learner with five subjects"
key Return
shows "$step-cleared" "!Profile Created" "!Mokoena" || fail "the form was not cleared after OK; it reads: $text"

# 13. Back home (the header's back button comes first), Manage Profiles (the second card); her
# surname finds her alone, Tab passes the search's clear button to her card, Enter opens her profile.
at 13-profile
key Tab Return
await_line 20 "zuv1: showing admin/AdminDashboardPage.qml" "the back button did not lead home" 2
key Tab Tab Right Return
await_line 20 "zuv1: showing admin/UsersListPage.qml" "Manage Profiles did not open"
await_line 20 "UserManagerApi: Successfully fetched 13 users" "the users list did not load"
type_text "Mokoena"
shows "$step-found" "learner-new" "!learner.en10" || fail "the search did not find her alone; it reads: $text"
key Tab Tab Return
await_line 20 "zuv1: showing admin/ManageUserProfilePage.qml" "her profile did not open"
shows "$step" "learner-new" "Naledi" "Mokoena" || fail "her profile does not show; it reads: $text"

# 14. Lock Profile (Tab past the back button); its question opens with Cancel focused, Tab reaches
# Confirm. The server then holds her as closed, and the button offers the unlock.
at 14-profile-locked
key Tab Tab Return
shows "$step-question" "Lock Profile?" || fail "the lock question did not show; it reads: $text"
key Tab Return
await_line 20 "UserManagerApi: Successfully updated user $learner_id" "the lock was not written"
threshold=85 shows "$step" "Unlock Profile" || fail "the profile does not show it is locked; it reads: $text"
held=$(server_user learner-new) && [ "$(echo "$held" | cut -d'|' -f2)" = um_closed ] ||
  fail "the server holds '$held' for learner-new after the lock, not um_closed"

# 15. The window closed as a user closes it: the program and the server end cleanly, and neither a
# token nor a password reached a log.
at 15-closed
close_client
kill "$server" 2>/dev/null
wait_for "$(budget 20)" exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
# A token is three base64url parts, the first two JSON objects ("eyJ").
! grep -rqE 'eyJ[A-Za-z0-9_-]+\.eyJ|demo-pass-1|new-pass-11' "$data/logs" "$work/device.err" "$work/server.err" ||
  fail "a token or a password reached a log"
echo "1 passed, 0 failed ($SECONDS s)"

#!/usr/bin/env bash
# The administrator creates and updates a learner in a real window on a private virtual display, by
# keyboard only. She creates a grade R learner through Create Profile (the server then holds "13" and
# the catalogue's five subjects), finds her by search in Manage Profiles, opens her profile and its
# update form, and makes her grade 11 with full mathematics, three electives and K53. The server holds
# exactly those subjects; the form opened again restores them, so saving it unchanged writes the same
# again. The learner, signing in on another device (a second program with its own data folder, session
# bus and secret store), reaches her dashboard. Both programs end cleanly, with no sanitizer report.
#   UpdateProfileInRealWindow.sh ZUV1_BINARY DEVSERVER_BINARY
# Every wait is bounded and cut to what is left of 420 s (`budget`), below the ctest time-out of 450 s;
# whatever the script started is stopped by process id on every exit.
set -u
client_bin=$1 server_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/window-test.sh" # work, shots, stop, wait_for, exited, x, start_private_session,
# start_virtual_display, start_local_server, shows, read_text, sanitizer_report
. "$here/two-programs.sh" # cleanup, budget, key, type_text, shows, start_client, drive, sign_in, close_client

# The server, read and written with the administrator's own token.
server_token=""
api() { # method, path [, JSON body]
  [ -n "$server_token" ] || server_token=$(timeout 10 curl -sf -H 'Content-Type: application/json' \
    -d '{"username":"admin","password":"demo-pass-1"}' "$address/wp-json/jwt-auth/v1/token" |
    grep -o '"token": *"[^"]*"' | sed 's/.*"\([^"]*\)"$/\1/') || return 1
  timeout 10 curl -sf -X "$1" -H "Authorization: Bearer $server_token" -H 'Content-Type: application/json' \
    ${3:+-d "$3"} "$address/wp-json$2"
}
# The learner's stored grade and subjects on one line: "grade|subject1|subject2|…" up to the last
# non-empty slot.
learner_id=""
stored() {
  api GET "/quelto/v1/users/$learner_id" | python3 -c '
import json, sys
r = json.load(sys.stdin)
s = [r.get("subject%d" % n) or "" for n in range(1, 15)]
while s and not s[-1]: s.pop()
print("|".join([r.get("studentgrade") or ""] + s))'
}
held=""
holds() { held=$(stored) && [ "$held" = "$1" ]; }
# The subject lists of the profile writes the server received, as "grade|subjects…" lines.
written() {
  timeout 10 curl -sf -H "X-Zuv-Control-Token: $(cat "$work/server/control-token")" "$address/__control/requests" |
    python3 -c '
import json, sys
for r in json.load(sys.stdin):
    if r["method"] == "POST" and r["path"] == "/wp-json/quelto/v1/users/'"$learner_id"'" and r["status"] == 200:
        b = json.loads(r["body"])
        s = [b.get("subject%d" % n) or "" for n in range(1, 15)]
        while s and not s[-1]: s.pop()
        print("|".join([b.get("studentgrade") or ""] + s))'
}
writes_seen=""
writes_are() { writes_seen=$(written) && [ "$(echo "$writes_seen" | grep -c .)" -ge "$1" ]; }

start_virtual_display

mkdir -m 700 "$work/runtime" "$work/runtime2"
start_private_session "$work/runtime2" "$work/keyring2" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store for the learner"
bus2=$bus keyring2=$keyring bus="" keyring=""
start_private_session "$work/runtime" "$work/keyring" e2e-keyring 2>&1 ||
  fail "no private session bus with a secret store for the administrator"

start_local_server

grade_r="13|Afrikaans EAT|English HL|Mathematics|Life Skills|Coding & Robotics"
grade_11="11|Afrikaans EAT|English HL|Mathematics|Computer Applications Technology – CAT|Economics|Business Studies|K53"

# 1. The administrator signs in and creates a grade R learner, English, through Create Profile: Tab
# passes the theme switch to the first card, Enter opens it. The form opens in ZUV ID; Tab passes the
# password's eye button and Middle Name, and Nickname stays empty (the first name stands in). Down
# twice picks English, once grade R; the five subjects are assigned, so the next Tab reaches Create
# Profile. Enter presses it, Enter takes "Create" (the confirmation's default), Enter takes "OK".
start_client admin "$work/runtime" "$work/admin-data"
sign_in admin
await_line 30 "zuv1: showing admin/AdminDashboardPage.qml" "the administrator's home did not show"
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
shows create-r "Auto-assigned" "Coding" || fail "admin: grade R shows no assigned subjects; it reads: $text"
key Tab Return
shows verify "Verify Details" "learner-new" "Mokoena" || fail "admin: no confirmation; it reads: $text"
key Return
shows created "Profile Created" "Subjects: 5" || fail "admin: the learner was not created; it reads: $text"
key Return
shows cleared "!Profile Created" "!Mokoena" || fail "admin: the form was not cleared after OK; it reads: $text"
learner_id=$(api GET /quelto/v1/users | python3 -c '
import json, sys
ids = [str(r.get("user_id") or r.get("id")) for r in json.load(sys.stdin) if r.get("username") == "learner-new"]
print(ids[0] if len(ids) == 1 else "")') && [ -n "$learner_id" ] || fail "the server holds no single account learner-new"
holds "$grade_r" || fail "the server holds '$held' for the new learner, not grade R's five subjects"

# 2. Back (Tab reaches the header's back button first) to the home, and on to Manage Profiles (the
# second card).
key Tab Return
await_line 20 "zuv1: showing admin/AdminDashboardPage.qml" "the administrator's home did not show again" 2
key Tab Tab Right Return
await_line 20 "zuv1: showing admin/UsersListPage.qml" "Manage Profiles did not open"
await_line 20 "UserManagerApi: Successfully fetched 13 users" "the users list did not load"

# 3. Her surname finds her alone; Tab passes the search's clear button to her card, Enter opens it.
open_her_form() { # how many times the profile and the form have been shown by then
  key ctrl+a
  type_text "Mokoena"
  shows "found-$1" "learner-new" "!learner.en10" || fail "admin: the search did not find her alone; it reads: $text"
  key Tab Tab Return
  await_line 20 "zuv1: showing admin/ManageUserProfilePage.qml" "her profile did not open" "$1"
  # The profile starts with nothing focused: the back button, Lock Profile, Update Profile.
  key Tab Tab Tab Return
  await_line 20 "zuv1: showing admin/AdminUpdateUserProfile.qml" "the update form did not open" "$1"
}
open_her_form 1
shows form "Naledi" "Mokoena" "Auto-assigned" || fail "admin: the update form does not show; it reads: $text"

# 4. The form opens in First Name: Tab to Grade (past Middle Name, Surname, Nickname and Teaching
# Language), Down eleven times from R to 11. Then Mathematics, the three electives (each the first it
# offers) and K53, and on to Update Profile.
key Tab Tab Tab Tab Tab
key Down Down Down Down Down Down Down Down Down Down Down
shows grade-11 "Compulsory Subjects" "Mathematics" || fail "admin: grade 11 shows no subject choices; it reads: $text"
key Tab Down Tab Down Tab Down Tab Down Tab space Tab Return
shows confirm "Confirm Changes" "Username" "Business Studies" || fail "admin: no confirmation; it reads: $text"
key Return
await_line 20 "UserManagerApi: Successfully updated user $learner_id" "the update did not succeed"
wait_for "$(budget 10)" holds "$grade_11" || fail "the server holds '$held', not grade 11 with its choices"
# The message shows, and after 4 s both screens close: the users list loads again.
await_line 20 "UserManagerApi: Successfully fetched 13 users" "the users list did not come back" 2

# 5. The form opened again restores exactly those choices: saving it unchanged writes them again.
open_her_form 2
shows form-again "Computer Applications" "Compulsory Subjects" ||
  fail "admin: the form does not show her choices; it reads: $text"
# From First Name, eleven Tabs reach Update Profile.
key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return
shows confirm-again "Confirm Changes" || fail "admin: no confirmation the second time; it reads: $text"
key Return
await_line 20 "UserManagerApi: Successfully updated user $learner_id" "the second update did not succeed" 2
wait_for "$(budget 10)" writes_are 2 || fail "the server saw these writes: $writes_seen"
[ "$(echo "$writes_seen" | tail -n 1)" = "$grade_11" ] ||
  fail "the unchanged form wrote '$(echo "$writes_seen" | tail -n 1)', not what it was opened with"
holds "$grade_11" || fail "the server holds '$held' after the second save"
await_line 20 "UserManagerApi: Successfully fetched 13 users" "the users list did not come back again" 3

# 6. The learner signs in on another device and reaches her dashboard.
start_client learner "$work/runtime2" "$work/learner-data"
type_text "learner-new"
key Return
type_text "new-pass-11"
key Return
await_line 60 "zuv1: showing dashboard/DashboardPage.qml" "the learner did not reach her dashboard"
close_client

drive admin
close_client

kill "$server" 2>/dev/null
wait_for 20 exited "$server" || fail "the local server did not stop"
wait "$server"; server_rc=$?; server=""
! sanitizer_report "$work/server.err" || fail "a sanitizer report from the local server"
[ "$server_rc" = 0 ] || fail "the local server ended with exit code $server_rc"
! grep -rq 'new-pass-11\|demo-pass-1' "$work/admin-data/logs" "$work/learner-data/logs" || fail "a password reached the log"
echo "1 passed, 0 failed"

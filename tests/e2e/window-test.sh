# What the window tests share, sourced after scripts/private-session.sh (for wait_for) and after
# each test defines fail(), work and server_bin.

# A virtual display of the test's own, exported as DISPLAY; its process id in xvfb.
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.err" 2>&1 &
  xvfb=$!
  wait_for 10 grep -qE '^[0-9]+$' "$work/display" || fail "no virtual display"
  export DISPLAY=":$(cat "$work/display")"
}

# The local learning server on a free loopback port over the data in $work/server; its process id in
# server, its address in address. It seeds its data first, which under the sanitizers on a loaded
# machine can take longer than the 20 s it is given unless told otherwise ([seconds]).
start_local_server() {
  "$server_bin" --port 0 --data "$work/server" >"$work/server.out" 2>"$work/server.err" &
  server=$!
  wait_for "${1:-20}" grep -qs '^listening on ' "$work/server.out" || fail "the local server did not start"
  address=$(sed -n 's/^listening on //p' "$work/server.out" | head -n 1)
}

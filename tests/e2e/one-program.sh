# The run of a window test that drives one program at a time: its clean-up, and the helpers that wait
# for its log lines, press keys and take screenshots. Its process is $client, its window $window, its
# log $work/client$run.err, where a test that starts the program more than once counts the starts in
# run. A test that runs in several ways names the way in scenario, which prefixes failures and the
# kept screenshots. Sourced after window-test.sh.
xvfb="" bus="" keyring="" a11y="" server="" client="" run="" window="" scenario=${scenario:-}

cleanup() {
  # The window's program first, then what it talks to, the display last.
  stop "$client"; stop "$server"; stop "$a11y"; stop "$keyring"; stop "$bus"; stop "$capture"; stop "$xvfb"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
show_logs() {
  for f in "client$run.err" server.err keyring.err; do
    [ -s "$work/$f" ] && { echo "--- $f"; tail -40 "$work/$f"; }
  done
}
fail() { echo "FAILED${scenario:+ ($scenario)}: $*"; show_logs; exit 1; }
times_logged() { grep -cxF "$1" "$work/client$run.err" 2>/dev/null; }
logged() { [ "$(times_logged "$1")" -ge "${2:-1}" ]; } # line [, how many times]
logged_or_gone() { logged "$1" "${2:-1}" || exited "$client"; }
await_line() { # seconds, line, what failed [, how many times]: a line of the program's log, while it runs
  wait_for "$1" logged_or_gone "$2" "${4:-1}" && logged "$2" "${4:-1}" || fail "$3"
}
shot() { # name: the program's window as the user sees it
  timeout 10 import -window "$window" "$work/$1.png" || fail "no screenshot $1"
  [ -z "$shots" ] || cp "$work/$1.png" "$shots/${scenario:+$scenario-}$1.png"
}

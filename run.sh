#!/usr/bin/env bash
# Runs zuv1 against the local learning server with its demo data (accounts in README.md).
#   ./run.sh           keeps both sides' data in ./demo between runs (a learner stays signed in)
#   ./run.sh --fresh   starts both from empty
# On a fresh Debian 12 machine, as root, this also installs everything and builds the program and
# the server (./test.sh builds the tests).
# With no session bus (no desktop session, e.g. under xvfb-run), the demo runs in a private D-Bus
# session with a secret store of its own in demo/keyring, unlocked with the password "zuv1-demo",
# so the sign-in token is kept in a real secret store and nothing asks for a keyring password.
# Everything this starts, it stops when the window closes or the script is interrupted.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
keyring_password=zuv1-demo
fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1;;
    *) echo "run.sh: unknown option $arg (only --fresh)" >&2; exit 2;;
  esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display found (DISPLAY is not set); run it under a virtual display: xvfb-run -a ./run.sh" >&2
  exit 1
fi

"$root/scripts/setup.sh" --build-dir "$root/build" --target zuv1 --target zuv1-devserver

demo="$root/demo"
[ $fresh = 1 ] && rm -rf "$demo"
mkdir -p "$demo/server" "$demo/client" "$demo/config"

. "$root/scripts/private-session.sh" # stop, wait_for, start_private_session
bus="" keyring="" server="" client="" session=""
cleanup() {
  stop "$client"; stop "$server"; stop "$keyring"; stop "$bus"
  [ -z "$session" ] || rm -rf "$session"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
  # Without a session bus, the D-Bus library would start one by itself, whose keyring then asks for a
  # new password on a display nobody may see. A private bus with an unlocked store of its own instead.
  session=$(mktemp -d)
  start_private_session "$session" "$demo/keyring" "$keyring_password" || { echo "run.sh: no private session for the demo" >&2; exit 1; }
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$session}"
  echo "run.sh: no desktop session; using a private one with the secret store in demo/keyring (password $keyring_password)"
fi

server_log="$demo/server.log"
"$root/build/tools/devserver/zuv1-devserver" --host 127.0.0.1 --port 0 --data "$demo/server" >"$server_log" 2>"$demo/server.err" &
server=$!
address=""
for _ in $(seq 1 100); do
  address=$(head -n 1 "$server_log" 2>/dev/null | sed -n 's/^listening on //p')
  [ -n "$address" ] && break
  kill -0 $server 2>/dev/null || { echo "run.sh: the local server did not start:" >&2; cat "$demo/server.err" >&2; exit 1; }
  sleep 0.1
done
[ -n "$address" ] || { echo "run.sh: the local server did not answer" >&2; exit 1; }
echo "run.sh: local learning server at $address"

ZUV_SERVER_URL="$address" ZUV_PROBE_HOST=localhost ZUV_DATA_DIR="$demo/client" XDG_CONFIG_HOME="$demo/config" \
  "$root/build/src/zuv1" &
client=$!
status=0
wait $client || status=$?
client=""
exit $status

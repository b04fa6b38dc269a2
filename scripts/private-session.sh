# Sourced by run.sh and tests/e2e/window-test.sh: stopping what they started, bounded waits,
# and a private D-Bus session with an unlocked secret store of its own.

stop() { # pid: asks it to end, then forces it after 5 s
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

wait_for() { # seconds, command...: polls the command until it succeeds or the time is up
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

store_ready() { # the secret store has its name on the session bus
  timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

# start_private_session folder keyring password: a session bus at folder/bus, exported as
# DBUS_SESSION_BUS_ADDRESS, and in it a gnome-keyring secret store that keeps its data in the folder
# keyring, unlocked with password, with folder as its runtime folder. Sets bus and keyring to their
# process ids (stop them with stop). Their messages go to folder/bus.err and keyring.err beside the
# keyring folder. Waits up to 10 s for the bus and 20 s for the store (whose last try may take 5 s more);
# on failure says which did not start, with its messages, on stderr and returns 1.
start_private_session() {
  local folder=$1 data=$2 password=$3
  dbus-daemon --session --nofork --address="unix:path=$folder/bus" >/dev/null 2>"$folder/bus.err" &
  bus=$!
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/bus"
  if ! wait_for 10 test -S "$folder/bus"; then
    { echo "the private D-Bus session did not start:"; cat "$folder/bus.err"; } >&2
    return 1
  fi
  mkdir -p "$data"
  printf '%s' "$password" | XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$folder" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>"$data.err" &
  keyring=$!
  if ! wait_for 20 store_ready; then
    { echo "the private secret store did not start:"; cat "$data.err"; } >&2
    return 1
  fi
}

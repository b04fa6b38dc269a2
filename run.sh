#!/usr/bin/env bash
# Runs zuv1 against the local learning server with its demo data (accounts in README.md).
#   ./run.sh           keeps both sides' data in ./demo between runs (a learner stays signed in)
#   ./run.sh --fresh   starts both from empty
# On a fresh Debian 12 machine, as root, this also installs everything and builds.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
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

"$root/scripts/setup.sh" --build-dir "$root/build"

demo="$root/demo"
[ $fresh = 1 ] && rm -rf "$demo"
mkdir -p "$demo/server" "$demo/client" "$demo/config"

server_log="$demo/server.log"
"$root/build/tools/devserver/zuv1-devserver" --host 127.0.0.1 --port 0 --data "$demo/server" >"$server_log" 2>"$demo/server.err" &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  address=$(head -n 1 "$server_log" 2>/dev/null | sed -n 's/^listening on //p')
  [ -n "$address" ] && break
  kill -0 $server 2>/dev/null || { echo "run.sh: the local server did not start:" >&2; cat "$demo/server.err" >&2; exit 1; }
  sleep 0.1
done
[ -n "$address" ] || { echo "run.sh: the local server did not answer" >&2; exit 1; }
echo "run.sh: local learning server at $address"

export ZUV_SERVER_URL="$address" ZUV_PROBE_HOST=localhost ZUV_DATA_DIR="$demo/client" XDG_CONFIG_HOME="$demo/config"
"$root/build/src/zuv1"

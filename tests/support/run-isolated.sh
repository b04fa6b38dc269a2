#!/bin/sh
# Runs one test process with the test environment and folders of its own.
#   run-isolated.sh ENV_FILE [NAME=VALUE...] -- PROGRAM [ARGUMENT...]
# ENV_FILE holds NAME=VALUE lines (written by CMake), exported as they stand, then the NAME=VALUE
# arguments (one test executable's own). HOME, the XDG folders and TMPDIR point into a fresh folder
# under the caller's TMPDIR (or /tmp), because ctest runs the cases of one executable in parallel;
# nothing reaches the real home. The folder sits in the temporary folder, not the build tree, so that
# socket paths under it stay short. The session bus address leads nowhere, so no test talks to the
# desktop's bus or secret store, and none starts a bus of its own by accident. The folder goes when
# the program ends.
set -eu
env_file=$1
shift
while IFS= read -r line; do
  [ -n "$line" ] && export "$line"
done <"$env_file"
while [ "$1" != "--" ]; do
  export "$1"
  shift
done
shift

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zuv-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_HOME="$scratch/data" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
  TMPDIR="$scratch/tmp" DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/no-bus"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

status=0
"$@" || status=$?
# Said only on failure, so the leak canary can tell that its leak report also failed the process.
[ "$status" = 0 ] || echo "run-isolated: exited with status $status" >&2
exit "$status"

#!/usr/bin/env bash
# Builds one tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test in it; the
# arguments go to ctest (for example -R ui_ or -L unit). On a fresh Debian 12 machine, as root, this
# also installs everything the build needs. Each test process gets its own home and XDG folders from
# the build (tests/support/run-isolated.sh), so tests never touch the real home.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-test"
"$root/scripts/setup.sh" --build-dir "$build" --type Debug --sanitize

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

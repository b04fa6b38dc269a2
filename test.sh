#!/usr/bin/env bash
# Builds one tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test in it.
# On a fresh Debian 12 machine, as root, this also installs everything the build needs.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
build="$root/build-test"
"$root/scripts/setup.sh" --build-dir "$build" --type Debug --sanitize

# Tests keep caches and settings out of the real home folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" "$@"

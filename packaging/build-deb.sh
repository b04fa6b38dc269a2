#!/usr/bin/env bash
# Builds the Debian package of zuv1 from a Release tree of its own (build-release/, no tests) and
# prints the package's path on the last line of its output.
#   packaging/build-deb.sh [--build-dir DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2;;
    *) echo "build-deb.sh: unknown option $1" >&2; exit 2;;
  esac
done
"$root/scripts/setup.sh" --no-build
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUV_SANITIZE=OFF -DZUV_BUILD_TESTS=OFF -DZUV_BUILD_DEVSERVER=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zuv1 >&2
rm -f "$build"/zuv1_*.deb
(cd "$build" && cpack -G DEB >&2)
deb=$(ls "$build"/zuv1_*.deb)
echo "$deb"

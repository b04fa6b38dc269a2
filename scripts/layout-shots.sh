#!/usr/bin/env bash
# Screenshots of every screen, offscreen, at 1024×600 and 1920×1080 in the light and the dark theme,
# in English and Afrikaans where the screen speaks the user's language, over realistic data (long
# names and lesson titles, a full set of subjects). The layout test takes them (tests/ui/LayoutTest.cpp)
# while it checks each one, so the pictures are exactly what it checked.
#   scripts/layout-shots.sh [--build-dir DIR] [OUT_DIR]
# DIR: the build tree (default build-test, the sanitizer tree ./test.sh uses; configured and built
# as needed). OUT_DIR: where the pictures go (default DIR/layout-shots); its old pictures are removed.
# Names: <screen>-<language>-<width>x<height>-<theme>.png. Exits with the test's status, so a layout
# fault shows here too, with the pictures kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-test"
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2;;
    -h|--help) sed -n '2,10p' "$0"; exit 0;;
    -*) echo "layout-shots.sh: unknown option $1" >&2; exit 2;;
    *) out=$1; shift;;
  esac
done
build=$(realpath -m "$build")
out=$(realpath -m "${out:-$build/layout-shots}")

if [ -f "$build/CMakeCache.txt" ]; then
  cmake --build "$build" --parallel 2 --target ui_LayoutTest zuv1-devserver
else
  "$root/scripts/setup.sh" --build-dir "$build" --type Debug --sanitize --target ui_LayoutTest --target zuv1-devserver
fi

mkdir -p "$out"
rm -f "$out"/*.png
status=0
ZUV_LAYOUT_SHOTS="$out" ctest --test-dir "$build" --output-on-failure --parallel 2 -R '^ui_LayoutTest\.' || status=$?
echo "layout-shots: $(find "$out" -name '*.png' | wc -l) pictures in $out"
exit "$status"

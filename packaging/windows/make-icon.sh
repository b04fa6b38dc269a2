#!/usr/bin/env bash
# Draws packaging/windows/zuv1.ico (the installer's and the executable's icon) from the menu icon
# packaging/linux/zuv1.svg, in the sizes Windows asks for. Run after changing the SVG; the .ico is
# committed, because the Windows build has no SVG tools. Needs rsvg-convert and ImageMagick
# (scripts/setup.sh --packaging).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(16 24 32 48 64 128 256)
files=()
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" "$here/../linux/zuv1.svg" -o "$work/$size.png"
  files+=("$work/$size.png")
done
convert "${files[@]}" "$here/zuv1.ico"
identify "$here/zuv1.ico"

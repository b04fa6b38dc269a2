#!/usr/bin/env bash
# Checks the installer definition with makensis from Debian (scripts/setup.sh --packaging): compiles
# zuv1.nsi against a stand-in payload (empty files named as windeployqt names them) into a temporary
# folder. A syntax error, a missing include or a missing icon fails it; the installer made is thrown away.
#   packaging/windows/check-nsis.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
command -v makensis >/dev/null || { echo "check-nsis: makensis is missing (scripts/setup.sh --packaging)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
payload="$work/payload"
mkdir -p "$payload/platforms" "$payload/qml/QtQuick/Controls/Material" "$payload/imageformats"
touch "$payload/zuv1.exe" "$payload/Qt6Core.dll" "$payload/Qt6Gui.dll" "$payload/Qt6Qml.dll" "$payload/Qt6Quick.dll" \
  "$payload/qt6keychain.dll" "$payload/platforms/qwindows.dll" "$payload/imageformats/qjpeg.dll" \
  "$payload/qml/QtQuick/Controls/Material/qmldir"
version=$(sed -n 's/^project(zuv1 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
makensis -V2 -WX -DVERSION="$version" -DSOURCE_DIR="$payload" -DOUTFILE="$work/zuv1-$version-setup.exe" \
  "$here/zuv1.nsi"
[ -s "$work/zuv1-$version-setup.exe" ] || { echo "check-nsis: no installer made" >&2; exit 1; }
echo "check-nsis: zuv1.nsi compiles (version $version; $(du -k "$work/zuv1-$version-setup.exe" | cut -f1) KB with a stand-in payload)"

#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks what it holds, without installing it: its
# fields, exactly the files it should ship, a valid menu entry whose command and icon are in the
# package, an executable that needs nothing from the build tree and answers --version with the
# package's version. Quick (gzip instead of xz); ctest runs it as packaging_DebContents.
#   packaging/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zuv-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/zuv1_*.deb 2>/dev/null) || fail "no zuv1_*.deb made"
echo "check-package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"

field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ "$(field Package)" = zuv1 ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is '$version'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# From dpkg-shlibdeps (the libraries the executable links) and from the list (what the views load).
for needed in libqt6quick6 libqt6keychain1 libsqlite3-0 qml6-module-qtquick-controls qml6-module-qtquick-layouts \
  qt6-qpa-plugins fonts-lato qt6-declarative-abi; do
  [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
done

# Exactly these files, nothing of the tests or the local server.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort >"$work/files"
printf '%s\n' ./usr/bin/zuv1 ./usr/share/applications/zuv1.desktop \
  ./usr/share/icons/hicolor/scalable/apps/zuv1.svg | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >&2 || fail "the package's files differ from the expected ones (above)"

dpkg-deb -x "$deb" "$work/root"
desktop="$work/root/usr/share/applications/zuv1.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
exec_command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$work/root/usr/bin/$exec_command" ] || fail "Exec names '$exec_command', which is not in usr/bin"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon '$icon' has no scalable icon"
grep -q '<svg' "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" || fail "the icon is not an SVG"

binary="$work/root/usr/bin/zuv1"
if readelf -d "$binary" | grep -E 'R(UN)?PATH' | grep -q "$build"; then fail "the executable looks for libraries in the build tree"; fi
answer=$("$binary" --version) || fail "usr/bin/zuv1 --version failed"
[ "$answer" = "zuv1 $version" ] || fail "usr/bin/zuv1 --version says '$answer'"
echo "check-package: fields, files, desktop entry, icon and executable are as expected"

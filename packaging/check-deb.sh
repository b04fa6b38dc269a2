#!/usr/bin/env bash
# Proves the Debian package installs on a fresh Debian 12 and starts from the desktop menu: debootstrap
# makes a minimal bookworm root in a temporary folder, apt installs the package into it from Debian's
# mirror (Depends only, no Recommends: what the package names must be enough), then the menu entry is
# launched as a desktop's menu launches it (gio launch, GLib's desktop-entry launcher, on the
# installed .desktop file) on a virtual display, and the window it opens is photographed.
# Run as root (debootstrap, chroot, mounts); the tools come from scripts/setup.sh --packaging.
#   packaging/check-deb.sh [--deb FILE] [--out DIR] [--base-cache FILE] [--mirror URL]
# --deb       the package to check (default: packaging/build-deb.sh makes one)
# --out       where the screenshot and the logs go (default: build-release/check-deb)
# --base-cache a tarball of the bare debootstrapped root: made on the first run, unpacked on later
#             ones (each run still starts from the bare system and installs the package afresh)
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
deb="" out="$root_dir/build-release/check-deb" cache="" mirror=http://deb.debian.org/debian
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb=$(realpath "$2"); shift 2;;
    --out) out=$2; shift 2;;
    --base-cache) cache=$(realpath -m "$2"); shift 2;;
    --mirror) mirror=$2; shift 2;;
    *) echo "check-deb.sh: unknown option $1" >&2; exit 2;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "check-deb.sh: run as root" >&2; exit 1; }
"$root_dir/scripts/setup.sh" --no-build --packaging
[ -n "$deb" ] || deb=$(TMPDIR= "$root_dir/packaging/build-deb.sh" | tail -n 1)
mkdir -p "$out"
out=$(cd "$out" && pwd)
say() { echo "check-deb: $*"; }

chroot_dir=$(mktemp -d /var/tmp/zuv-debian12.XXXXXX)
xvfb="" app_pid="" mounted=()
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
  rm -rf --one-file-system "$chroot_dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# 1. A fresh Debian 12.
if [ -n "$cache" ] && [ -s "$cache" ]; then
  say "unpacking the bare Debian 12 root from $cache"
  tar -C "$chroot_dir" -xzf "$cache"
else
  say "debootstrap bookworm (minbase) from $mirror"
  debootstrap --variant=minbase bookworm "$chroot_dir" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -n 20 "$out/debootstrap.log" >&2; exit 1; }
  [ -z "$cache" ] || tar -C "$chroot_dir" -czf "$cache" .
fi
say "$(cat "$chroot_dir/etc/debian_version") in $chroot_dir"
mount -t proc proc "$chroot_dir/proc" && mounted+=("$chroot_dir/proc")
mkdir -p "$chroot_dir/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$chroot_dir/tmp/.X11-unix" && mounted+=("$chroot_dir/tmp/.X11-unix")
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
in_root() { chroot "$chroot_dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# 2. The package, installed by apt with what it depends on; gio (libglib2.0-bin) is the menu's launcher.
cp "$deb" "$chroot_dir/tmp/"
say "apt install ./$(basename "$deb")"
{
  in_root apt-get update
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "/tmp/$(basename "$deb")" libglib2.0-bin
} >"$out/apt.log" 2>&1 || { tail -n 30 "$out/apt.log" >&2; exit 1; }
say "installed: $(in_root dpkg-query -W -f='${Package} ${Version} (${Installed-Size} KB)' zuv1), with $(grep -c '^Setting up' "$out/apt.log") packages set up"
in_root dpkg -L zuv1 | grep -E 'bin/|applications/|icons/' | sed 's/^/check-deb:   /'

# 3. Started from the menu entry on a virtual display, as a user's menu starts it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$out/display" ] && break; sleep 0.1; done
display=":$(cat "$out/display")"
say "gio launch /usr/share/applications/zuv1.desktop on $display"
in_root env DISPLAY="$display" XDG_RUNTIME_DIR=/tmp/runtime-root \
  gio launch /usr/share/applications/zuv1.desktop >"$out/launch.log" 2>&1
window=$(DISPLAY="$display" timeout 30 xdotool search --sync --name '^zuv1$' | head -n 1) ||
  { say "no zuv1 window appeared"; cat "$out/launch.log" >&2; exit 1; }
app_pid=$(DISPLAY="$display" xdotool getwindowpid "$window")
say "window $window of process $app_pid (command '$(tr '\0' ' ' <"/proc/$app_pid/cmdline")', root $(readlink "/proc/$app_pid/root"))"
sleep 1
DISPLAY="$display" import -window root "$out/deb-startup.png"
# The start-up screen holds its logo for 1.5 s, then a first start moves on to the sign-in screen; the
# program's log says when that screen has been drawn.
log="$chroot_dir/root/.local/share/zuv1/zuv1/logs/zuv1.log"
for _ in $(seq 1 600); do
  grep -q 'zuv1: showing login/LoginScreen.qml' "$log" 2>/dev/null && break
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
cp "$log" "$out/zuv1.log" 2>/dev/null || true
kill -0 "$app_pid" 2>/dev/null || { say "the program ended by itself"; cat "$out/launch.log" >&2; exit 1; }
grep -q 'zuv1: showing login/LoginScreen.qml' "$out/zuv1.log" ||
  { say "the sign-in screen did not show within 60 s (log: $out/zuv1.log)"; exit 1; }
sleep 1
DISPLAY="$display" import -window root "$out/deb-signin.png"
colours=$(identify -format '%k' "$out/deb-signin.png")
[ "$colours" -gt 50 ] || { say "the screen is nearly blank ($colours colours)"; exit 1; }
rsvg-convert -w 128 -h 128 "$chroot_dir/usr/share/icons/hicolor/scalable/apps/zuv1.svg" -o "$out/installed-icon.png"
say "screenshots: $out/deb-startup.png (1 s after the window appeared), $out/deb-signin.png (the sign-in screen, $colours colours); the installed icon drawn to $out/installed-icon.png; the program's log in $out/zuv1.log"
kill "$app_pid"
for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
app_pid=""
say "the package installs on a fresh Debian 12 and starts from its menu entry"

#!/usr/bin/env bash
# Idempotent set-up for a fresh Debian 12 machine (run as root): installs every Debian package the
# build, the tests and the program need, then configures and builds one tree.
#   scripts/setup.sh [--no-build] [--build-dir DIR] [--type TYPE] [--sanitize] [--target NAME]...
#                    [--fuzz] [--packaging]
# --target builds only the named targets (and what they need) instead of everything, tests included.
# --fuzz also installs clang 14 with libFuzzer's runtime, which only reliability/fuzz.sh needs (CI
# never installs them); the fuzz tree itself is configured and built by that script.
# --packaging also installs the tools that only the packaging scripts need (packaging/README.md): a
# Debian root to install the package into, and the Windows installer's compiler to check its script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build"
build_type=RelWithDebInfo
sanitize=OFF
do_build=1
fuzz=0
packaging=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0; shift;;
    --build-dir) build_dir=$2; shift 2;;
    --type) build_type=$2; shift 2;;
    --sanitize) sanitize=ON; shift;;
    --target) targets+=(--target "$2"); shift 2;;
    --fuzz) fuzz=1; shift;;
    --packaging) packaging=1; shift;;
    *) echo "setup.sh: unknown option $1" >&2; exit 2;;
  esac
done

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format git ccache
  # Qt 6 (core, network, quick, controls with the Material style)
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-qpa-plugins
  # Qt Quick's accessible item, which the password fields' masked interface builds on
  qt6-declarative-private-dev
  libgl-dev libegl-dev libopengl-dev libxkbcommon-dev
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-templates qml6-module-qtquick-window
  # libraries
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlitecpp-dev libsqlite3-dev libcpp-httplib-dev libssl-dev libsimdjson-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # running and testing the program: fonts, virtual display, D-Bus session, secret store
  fonts-lato fonts-roboto-unhinted fonts-dejavu-core
  xvfb xauth xdotool imagemagick dbus dbus-x11 gnome-keyring libsecret-1-0
  # the window test closes the window as a user does and reads the screen it shows
  python3 tesseract-ocr tesseract-ocr-eng
  # the start-up window test prepares and checks the program's database file, and the reader store's
  # test writes rows with the tool as a user might (it skips where the tool is missing, so CI needs it)
  sqlite3
  # the lock window test asks the local server what it holds
  curl
  # the sign-in window test reads the window as a screen reader does, over the accessibility bus
  at-spi2-core libglib2.0-bin
  # the package's check validates its desktop entry (dpkg-shlibdeps, which computes the package's
  # dependencies, comes with build-essential's dpkg-dev)
  desktop-file-utils
)
if [ $fuzz = 1 ]; then
  # clang with libFuzzer and the sanitizers' runtimes (libclang_rt.fuzzer*.a), and llvm-symbolizer
  # for the reports' stack traces
  packages+=(clang-14 libclang-rt-14-dev llvm-14)
fi
if [ $packaging = 1 ]; then
  # packaging/check-deb.sh: a fresh Debian 12 root, and the icon drawn from its SVG to check it;
  # packaging/windows/check-nsis.sh: makensis
  packages+=(debootstrap nsis librsvg2-bin)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup.sh: installing ${missing[*]}"
  if [ "$(id -u)" != 0 ]; then echo "setup.sh: run as root to install packages" >&2; exit 1; fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

[ $do_build = 1 ] || exit 0
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DZUV_SANITIZE="$sanitize" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" "${targets[@]}"

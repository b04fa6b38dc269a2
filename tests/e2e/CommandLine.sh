#!/bin/sh
# The program's command line, with no display: the help and version options answer and exit 0
# without opening a window; a start with neither ends at once with a message that says how to run
# without a screen, and a failing exit.
# Usage: CommandLine.sh ZUV1 VERSION
set -u
zuv1=$1
version=$2
failed=0

# expect EXIT PATTERN ARGUMENTS…: the program's exit status and a line of its output.
expect() {
    status=$1 pattern=$2
    shift 2
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$zuv1" "$@" 2>&1)
    got=$?
    # A sanitizer's report exits 1 too, like the start with no display: its text fails the case.
    if [ "$got" -eq "$status" ] && printf '%s\n' "$output" | grep -Eq -- "$pattern" &&
        ! printf '%s\n' "$output" | grep -Eq "Sanitizer|runtime error"; then
        echo "ok   zuv1 $*"
    else
        echo "FAIL zuv1 $*: exit $got (wanted $status), wanted a line matching '$pattern' and no sanitizer report in:"
        printf '%s\n' "$output" | sed 's/^/    /'
        failed=1
    fi
}

for option in --help -h --help-all; do
    expect 0 "^Usage: .*zuv1 \[options\]$" "$option"
    expect 0 "^Environment: ZUV_SETTINGS, ZUV_DATA_DIR, ZUV_SERVER_URL" "$option"
done
for option in --version -v; do
    expect 0 "^zuv1 $(printf '%s' "$version" | sed 's/\./\\./g')$" "$option"
done
expect 1 "no display found .*xvfb-run"
exit $failed

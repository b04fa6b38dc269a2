# What the window tests share, sourced first, with $here set: the work folder every test keeps its files
# in (its own home and XDG folders included, so nothing it starts touches the real home), the private
# session (stop, wait_for, start_private_session), the display, the local server and the reading of the
# window. The functions that fail need the test's fail(); start_local_server needs server_bin.
# A run that made its work folder itself (the kill test) keeps it.
[ -n "${work:-}" ] || work=$(mktemp -d)
mkdir -p -m 700 "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
shots=${shots:-${ZUV_E2E_SHOTS:-}} # a folder to keep the screenshots in, for a look by eye
. "$here/../../scripts/private-session.sh"

exited() { ! kill -0 "$1" 2>/dev/null; }
x() { timeout 10 xdotool "$@"; }

# A virtual display of the test's own, exported as DISPLAY; its process id in xvfb.
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.err" 2>&1 &
  xvfb=$!
  wait_for 10 grep -qE '^[0-9]+$' "$work/display" || fail "no virtual display"
  export DISPLAY=":$(cat "$work/display")"
}

# The local learning server on a free loopback port over the data in $work/server; its process id in
# server, its address in address. It seeds its data first, which under the sanitizers on a loaded
# machine can take longer than the 20 s it is given unless told otherwise ([seconds]).
start_local_server() {
  "$server_bin" --port 0 --data "$work/server" >"$work/server.out" 2>"$work/server.err" &
  server=$!
  wait_for "${1:-20}" grep -qs '^listening on ' "$work/server.out" || fail "the local server did not start"
  address=$(sed -n 's/^listening on //p' "$work/server.out" | head -n 1)
}

# The bound of the next wait; a run with an overall deadline (two-programs.sh) cuts it to what is left.
budget() { echo "$1"; }

read_text() { # name: the words in a screenshot, light text on the dark theme turned black on white first;
  # white text on a light button needs a higher threshold, set by threshold=85 before the call, and
  # small grey text reads whole only enlarged, by scale=200
  timeout 10 convert "$work/$1.png" -colorspace Gray -resize "${scale:-100}%" -threshold "${threshold:-50}%" \
    -negate "$work/$1-ocr.png" &&
    timeout 20 tesseract "$work/$1-ocr.png" - --psm 11 2>/dev/null | tr '\n' ' '
}

# shows name word...: the window shows all the words in one reading, and none of those written !word.
# It reads again while a transition or the handling of typed keys may still run, since a dialog
# fading in reads its title before its smaller text. The last reading is left in $text.
text=""
has_words() { # word...: $text holds all the words, and none of those written !word
  local word
  for word in "$@"; do
    if [[ "$word" == !* ]]; then
      [[ "$text" != *"${word#!}"* ]] || return 1
    else
      [[ "$text" == *"$word"* ]] || return 1
    fi
  done
}
shows() {
  local name=$1; shift
  reads() { shot "$name" && text=$(read_text "$name") && has_words "$@"; }
  wait_for "$(budget 30)" reads "$@"
}

# flashes name word...: as shows, for what the window shows for a few seconds only, as a notification.
# One reading can take longer than that on a loaded machine, and the next screenshot would come too
# late: screenshots are taken one after the other in the background (capture is that loop's process)
# while they are read in turn. A frame with the same pixels as the one read before it is not read
# again. The loop ends by itself at its time limit, or when the test has gone.
capture=""
flashes() {
  local name=$1; shift
  text=""
  local frames="$work/$name-frames" until=$((SECONDS + $(budget 60))) test_shell=$$
  mkdir -p "$frames"
  (
    i=0
    while [ $SECONDS -lt "$until" ] && [ ! -e "$frames/stop" ] && kill -0 "$test_shell" 2>/dev/null; do
      if timeout 10 import -window "$window" "$frames/next.png" 2>/dev/null; then
        i=$((i + 1))
        mv "$frames/next.png" "$frames/$i.png" || break
      else
        sleep 0.1
      fi
    done
    touch "$frames/done"
  ) &
  capture=$!
  local n=0 pixels last="" found=1
  while [ $SECONDS -lt "$until" ]; do
    if [ -e "$frames/$((n + 1)).png" ]; then
      n=$((n + 1))
      pixels=$(timeout 10 identify -format '%#' "$frames/$n.png") || continue
      [ "$pixels" != "$last" ] || continue
      last=$pixels
      cp "$frames/$n.png" "$work/$name.png"
      [ -z "$shots" ] || cp "$work/$name.png" "$shots/"
      text=$(read_text "$name") && has_words "$@" && { found=0; break; }
    elif [ -e "$frames/done" ]; then
      break
    else
      sleep 0.1
    fi
  done
  touch "$frames/stop"
  wait "$capture" # the screenshot it takes still, at most 10 s
  capture=""
  return $found
}

sanitizer_report() { grep -E 'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:' "$1"; }

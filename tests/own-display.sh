#!/bin/sh
# Runs one test binary on an X server and in a home folder of its own. Window tests need the keyboard focus,
# which a shared display gives to one window at a time, and they write the user's settings: apart, entries of
# window tests run side by side. KV2_SCREEN sets the screen (1280x1024x24 by default). KV2_WINDOW_MANAGER=openbox
# runs openbox on it, so windows get frames, placement and stacking as on a desktop. Without Xvfb the binary runs
# on the current display.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kv2-display.XXXXXX")
mkdir -p "$dir/home"
server=
manager=

# Ends what this started and the run, with the message given.
fail() {
  echo "own-display.sh: $1" >&2
  kill $manager $server 2>/dev/null
  rm -rf "$dir"
  exit 1
}

# Waits until FILE is there and not empty (a test -s) or there (-e), while process PID runs; LOG says why not.
wait_for() {
  tries=0
  while [ ! "$1" "$2" ]; do
    if ! kill -0 "$3" 2>/dev/null || [ "$tries" -ge 200 ]; then
      fail "$4 did not start: $(cat "$5")"
    fi
    tries=$((tries + 1))
    sleep 0.05
  done
}

# The server picks a free display itself and writes its number once it takes connections. Without -noreset it
# resets whenever its last client leaves, and a binary that opens its next application during that reset fails.
Xvfb -displayfd 3 -noreset -screen 0 "${KV2_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
wait_for -s "$dir/display" "$server" Xvfb "$dir/xvfb.log"
export DISPLAY=":$(head -n 1 "$dir/display")"
if [ -n "${KV2_WINDOW_MANAGER:-}" ]; then
  if [ "$KV2_WINDOW_MANAGER" != openbox ] || ! command -v openbox >/dev/null 2>&1; then
    fail "no window manager $KV2_WINDOW_MANAGER (openbox is the one run here; tools/install-deps.sh installs it)"
  fi
  # openbox runs the start-up command once it manages the screen.
  HOME="$dir/home" openbox --sm-disable --startup "touch $dir/managed" >"$dir/wm.log" 2>&1 &
  manager=$!
  wait_for -e "$dir/managed" "$manager" openbox "$dir/wm.log"
fi
HOME="$dir/home" "$@"
status=$?
[ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"

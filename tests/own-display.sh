#!/bin/sh
# Runs one test binary on an X server and in a home folder of its own. Window tests need the keyboard focus,
# which a shared display gives to one window at a time, and they write the user's settings: apart, entries of
# window tests run side by side. KV2_SCREEN sets the screen (1280x1024x24 by default). Without Xvfb the binary
# runs on the current display.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/kv2-display.XXXXXX")
mkdir -p "$dir/home"
# The server picks a free display itself and writes its number once it takes connections. Without -noreset it
# resets whenever its last client leaves, and a binary that opens its next application during that reset fails.
Xvfb -displayfd 3 -noreset -screen 0 "${KV2_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
tries=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "own-display.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")" HOME="$dir/home" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"

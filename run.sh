#!/usr/bin/env bash
# Installs what is missing, builds the editor optimised (no sanitizers), refreshes the sample data root and
# starts the editor in it.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV2_BUILD_TESTS=OFF -DKV2_BUILD_BENCH=OFF -DKV2_SANITIZE=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target korvath2-editor kv2-sample-data
# The sample data root the editor starts on (no game data ships): written once, again when the generator changes.
ROOT="$(pwd)/build/release/sample-data"
build/release/tools/sample-data/kv2-sample-data "$ROOT"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start ./run.sh from a desktop session," >&2
  echo "or without one under a virtual X server: xvfb-run -a ./run.sh" >&2
  exit 1
fi
EDITOR_BIN="$(pwd)/build/release/editor/korvath2-editor"
# The engine reads "base/…" and "addon1/…" relative to the working directory.
cd "$ROOT"
exec "$EDITOR_BIN" "$@"

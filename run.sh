#!/usr/bin/env bash
# Installs what is missing, builds and starts the editor.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV2_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
# The sample data root the editor starts on (no game data ships): written once, again when the generator changes.
build/release/tools/sample-data/kv2-sample-data build/release/sample-data
if [ -x build/release/editor/korvath2-editor ]; then
  exec build/release/editor/korvath2-editor "$@"
fi
echo "The editor's main window is not built yet: this build has the engine libraries only (see README.md)."

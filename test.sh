#!/usr/bin/env bash
# Installs what is missing, builds everything (tests with AddressSanitizer and UBSan) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
tools/install-deps.sh

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kv2-ccache}"
BUILD="${KV2_TEST_BUILD:-$ROOT/build/test}"
JOBS="${KV2_JOBS:-$(nproc)}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV2_SANITIZE=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
# Tests write the user's folder (log, config, crash reports): keep them out of the real home.
export HOME="$BUILD/test-home"
rm -rf "$HOME" && mkdir -p "$HOME"
unset XDG_DOCUMENTS_DIR
cd "$BUILD"
# The display must not reset when its last client leaves: a test binary that makes and ends one application
# after another connects again during a slow reset and fails with "could not connect to display".
run_ctest() {
  if command -v xvfb-run >/dev/null 2>&1 && [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}
# Window tests on a virtual display depend on its timing: a failed entry runs once more, alone, and a fault that
# is in the code fails again. A second-run pass is still reported, by name, at the end.
if ! run_ctest --output-on-failure -j "$JOBS"; then
  failed=$(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log 2>/dev/null | tr '\n' ' ')
  echo "== Failed on the first run: ${failed}- running them once more =="
  run_ctest --rerun-failed --output-on-failure -j 1
  echo "== FLAKY (failed once, passed on the second run): ${failed}=="
fi

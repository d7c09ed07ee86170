#!/usr/bin/env bash
# Builds the fuzz programs with clang (libFuzzer, ASan, UBSan) and fuzzes each reader family for real:
#   tools/fuzz.sh [target|all] [seconds per target, default 60]
# Targets are the folders of tests/fuzz/corpus. New inputs collect in build/fuzz/corpus/<target>; a finding
# is written to build/fuzz/findings/ and ends the run with its report. Add every input that found a fault to
# tests/fuzz/corpus/<target>/ with the fix, so the replay test in ./test.sh keeps it fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
WANTED="${1:-all}"
SECONDS_EACH="${2:-60}"

tools/install-deps.sh
missing=()
for p in clang libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kv2-ccache}"
BUILD="${KV2_FUZZ_BUILD:-$ROOT/build/fuzz}"
JOBS="${KV2_JOBS:-$(nproc)}"
if [ "$WANTED" = all ]; then
  TARGETS=$(ls tests/fuzz/corpus)
else
  [ -d "tests/fuzz/corpus/$WANTED" ] || { echo "unknown target: $WANTED (one of: $(ls tests/fuzz/corpus | tr '\n' ' '))"; exit 2; }
  TARGETS="$WANTED"
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV2_FUZZ=ON \
  -DKV2_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target $(for t in $TARGETS; do printf 'kv2_fuzz_%s ' "$t"; done)

mkdir -p "$BUILD/findings"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/tools/lsan-suppressions.txt}"
unset DISPLAY
# Seconds one input may take before libFuzzer calls it a hang: 10, but the editor's Open (map_open) builds a
# whole visualisation on the software GL device, and its seed map alone takes about 30 s on a loaded machine,
# and a map script may spend its budget on the interpreter's own slow roads (texts sharing a hash chain: up to
# 8 s on a loaded machine). An input below that is no finding: libFuzzer writes slower ones only when they pass it.
timeout_of() {
  case "$1" in
    map_open) echo 120 ;;
    map_script) echo 30 ;;
    *) echo 10 ;;
  esac
}
for t in $TARGETS; do
  mkdir -p "$BUILD/corpus/$t"
  # A target's dictionary (tests/fuzz/<target>.dict: the names its input may use) guides the mutations.
  dictionary=()
  [ -f "tests/fuzz/$t.dict" ] && dictionary=(-dict="$ROOT/tests/fuzz/$t.dict")
  echo "== $t: ${SECONDS_EACH} s (an input may take $(timeout_of "$t") s)${dictionary:+, with tests/fuzz/$t.dict}"
  # The program works in a temporary home of its own (absolute paths: it changes its working folder); the
  # seeds are read, never written.
  "$BUILD/tests/fuzz/kv2_fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout="$(timeout_of "$t")" \
    -report_slow_units="$(timeout_of "$t")" -rss_limit_mb=2048 "${dictionary[@]}" \
    -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" "$BUILD/corpus/$t" "$ROOT/tests/fuzz/corpus/$t" \
    2>&1 | tee "$BUILD/findings/$t.log" | grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
  if grep -qE "==[0-9]+==ERROR|SUMMARY: |Test unit written" "$BUILD/findings/$t.log"; then
    echo "finding in $t: see $BUILD/findings/$t.log"
    exit 1
  fi
done

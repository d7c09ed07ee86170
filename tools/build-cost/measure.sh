#!/usr/bin/env bash
# Measures the cost of a cold build: clones REV (default HEAD) of this checkout into build/cost/, builds it with
# no compiler cache as ./test.sh does (sanitizer test build, everything) or, with --release, as ./run.sh does
# (the editor and the sample-data tool), on N cores (taskset and -j N; default: all; --cpus picks which, e.g.
# 2-7 when cores 0-1 are busy), and prints the wall time, the CPU seconds of the whole build, the CPU seconds by
# folder and the 15 costliest steps.
#
#   tools/build-cost/measure.sh [--cores N [--cpus LIST]] [--release] [REV]
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
CORES=$(nproc)
MODE=test
REV=HEAD
CPUS=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) CORES=$2; shift 2 ;;
    --cpus) CPUS=$2; shift 2 ;;
    --release) MODE=release; shift ;;
    *) REV=$1; shift ;;
  esac
done
SHA=$(git rev-parse --short "$REV")
WORK="$ROOT/build/cost/$SHA-$MODE-$CORES"
rm -rf "$WORK" && mkdir -p "$WORK"
git clone -q --no-local "$ROOT" "$WORK/src" && git -C "$WORK/src" checkout -q "$SHA"
LOG="$WORK/steps.log"
: >"$LOG"
export KV2_COST_LOG="$LOG" CCACHE_DISABLE=1
CPUS="${CPUS:-0-$((CORES - 1))}"
cd "$WORK/src"
if [ $MODE = test ]; then
  cmake -S . -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV2_SANITIZE=ON \
    -DKV2_MEASURE_LAUNCHER="$ROOT/tools/build-cost/launch.sh" >/dev/null
  TARGETS=()
else
  cmake -S . -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV2_BUILD_TESTS=OFF -DKV2_BUILD_BENCH=OFF \
    -DKV2_SANITIZE=OFF -DKV2_MEASURE_LAUNCHER="$ROOT/tools/build-cost/launch.sh" >/dev/null
  TARGETS=(--target korvath2-editor kv2-sample-data)
fi
start=$(date +%s)
taskset -c "$CPUS" cmake --build "$WORK/build" -j "$CORES" "${TARGETS[@]}" >"$WORK/build.log"
end=$(date +%s)
times >"$WORK/times.txt"
cd "$WORK/build"
{
  echo "tree $SHA, $MODE build, $CORES cores: wall $(( (end - start) / 60 )):$(printf %02d $(( (end - start) % 60 )))"
  tail -1 "$WORK/times.txt" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/);
    printf "CPU s in all (user + sys of the whole build): %.0f\n", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
  echo "CPU s by folder (compiles and links; links are their own line):"
  awk '{ p = $2; sub("^" ENVIRON["PWD"] "/", "", p);
         if (p ~ /\/CMakeFiles\//) { sub(/\/CMakeFiles\/.*/, "", p) } else { p = "(links)" }
         sum[p] += $1; all += $1 }
       END { for (k in sum) printf "%10.0f  %s\n", sum[k], k; printf "%10.0f  (all steps)\n", all }' "$LOG" | sort -rn
  echo "The 15 costliest steps:"
  sort -rn "$LOG" | head -15 | awk '{ p = $2; sub("^" ENVIRON["PWD"] "/", "", p); printf "%8.1f  %s\n", $1, p }'
} | tee "$WORK/summary.txt"

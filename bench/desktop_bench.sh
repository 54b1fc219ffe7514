#!/usr/bin/env bash
# The desktop figures: start-up to the first presented frame in a window under Xvfb, the
# window's peak memory on the title, and the frame and memory benchmarks of bench/sdl_bench.cpp,
# each in a fresh process (so a peak is that of one game). Figures are printed, not judged.
#   bench/desktop_bench.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
zoki="$build/src/zoki"
bench="$build/bench/zoki_bench"
runs="${ZOKI_BENCH_RUNS:-10}"
work="$(mktemp -d)"
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

command -v Xvfb >/dev/null || { echo "Xvfb not found (Debian package xvfb)"; exit 1; }
# A free display number: the first without a lock file.
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

echo "== start-up to the first presented frame (window 1280x720 under Xvfb, $runs runs)"
: > "$work/outside" ; : > "$work/inside"
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  line=$(ZOKI_REPORT_TIMING=1 "$zoki" --quit-after 0.001 --data-dir "$work/data" 2>&1 | grep 'first-present-ms=')
  presented=$(sed 's/.*first-present-unix-ns=\([0-9]*\).*/\1/' <<<"$line")
  awk -v a="$presented" -v b="$start" 'BEGIN { printf "%.1f\n", (a - b) / 1e6 }' >> "$work/outside"
  sed 's/.*first-present-ms=\([0-9.]*\).*/\1/' <<<"$line" >> "$work/inside"
done
echo "median from exec: $(median < "$work/outside") ms; from main(): $(median < "$work/inside") ms (goal 150 ms)"

echo "== the window on the title for 3 s"
ZOKI_REPORT_TIMING=1 "$zoki" --quit-after 3 --data-dir "$work/data" 2>&1 | grep 'timing:' | sed 's/^zoki: timing: //'

echo "== a run drawn by the software renderer, no window (fresh process)"
"$bench" --benchmark_filter='BM_SoftwareRunFrame' 2>&1 | grep -E '^BM_'
echo "== a run in the window, presented (fresh process)"
"$bench" --benchmark_filter='BM_WindowRunFrame' 2>&1 | grep -E '^BM_'
echo "(median_ns: one whole frame; peak_rss_kb: the process at the end; goal 64 MB)"

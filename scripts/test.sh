#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and scenario tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a short while, the
# benchmarks once (their figures are printed, not judged), the tests of the optimised build, and
# the browser build with its tests in Chromium last.
# The server's tests start their own throw-away PostgreSQL cluster (tests/server/pg_cluster.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${ZOKI_FUZZ_SECONDS:-30}"

"$here/scripts/install-deps.sh"

echo "== sanitizer build and tests"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOKI_SANITIZE=ON -DZOKI_BENCH=OFF >/dev/null
ninja -C "$here/build-asan"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure

echo "== fuzz targets (${fuzz_seconds} s each)"
CXX=clang++ CC=clang cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZOKI_FUZZ=ON -DZOKI_SANITIZE=ON -DZOKI_TESTS=OFF -DZOKI_BENCH=OFF >/dev/null
ninja -C "$here/build-fuzz" $(cd "$here/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
for src in "$here"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="$here/build-fuzz/corpus-$name"
  mkdir -p "$corpus"
  seeds="$here/fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  "$here/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 2
done

echo "== optimised build"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build"

echo "== benchmarks"
"$here/build/bench/zoki_bench" --benchmark_min_time=0.05 2>&1 | grep -v '^\*\*\*WARNING' || true
echo "== the shipped sound bank, cue by cue"
"$here/build/tools/bank/zoki-bank" --list "$here/build/assets/CueSheet_0.acb" || true

echo "== server benchmarks (short; ZOKI_BENCH_FULL=1 for the full length, see docs/server.md)"
"$here/build/bench/server/zoki_server_bench" 2>&1 | grep -v '^\*\*\*WARNING' || true
"$here/bench/server/load_bench.sh" "$here/build" || true

echo "== tests"
ctest --test-dir "$here/build" -j "$jobs" --output-on-failure

echo "== browser build and tests (Chromium)"
"$here/scripts/web.sh" --build-only
(cd "$here/tests/browser" && npm ci --no-audit --no-fund >/dev/null)
ZOKI_NATIVE="$here/build/src/zoki" ZOKI_SERVER="$here/build/server/zoki-server" node --test "$here"/tests/browser/*.test.js

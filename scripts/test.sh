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

# Debug information as line tables only (-g1): enough for the sanitizers' and debuggers' stack
# traces with files and lines, and about a third less compile time and memory than full -g.
echo "== sanitizer build and tests"
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZOKI_SANITIZE=ON -DZOKI_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 >/dev/null
ninja -C "$here/build-asan"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$here/build-asan" -j "$jobs" --output-on-failure

echo "== fuzz targets (${fuzz_seconds} s each)"
CXX=clang++ CC=clang cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DZOKI_FUZZ=ON -DZOKI_SANITIZE=ON -DZOKI_TESTS=OFF -DZOKI_BENCH=OFF >/dev/null
ninja -C "$here/build-fuzz" $(cd "$here/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
# One target a core at a time; each still fuzzes for its full time. A target that finds a crash
# fails the run after all have finished, with its output shown.
fuzz_one() {
  local name="$1" corpus="$here/build-fuzz/corpus-$1" seeds="$here/fuzz/seeds/$1" status=0
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  "$here/build-fuzz/fuzz/$name" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$corpus" $seeds \
    >"$here/build-fuzz/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$name: $(tail -n 1 "$here/build-fuzz/$name.log")"
  else
    echo "$name FAILED (status $status):"; tail -n 40 "$here/build-fuzz/$name.log"
  fi
  return "$status"
}
export -f fuzz_one
export here fuzz_seconds
(cd "$here/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//') | xargs -P "$jobs" -I{} bash -c 'fuzz_one {}'

echo "== optimised build"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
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

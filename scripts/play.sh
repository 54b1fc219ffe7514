#!/usr/bin/env bash
# Quick start: installs what is missing, builds the game and starts it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOKI_TESTS=OFF -DZOKI_BENCH=OFF >/dev/null
ninja -C "$here/build" zoki
exec "$here/build/src/zoki" "$@"

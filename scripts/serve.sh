#!/usr/bin/env bash
# Quick start of the game's backend: installs what is missing, builds zoki-server and starts it
# on an embedded database (sqlite:zoki-server.db in the current folder, unless --db says other).
# Arguments go to zoki-server: --listen HOST:PORT, --db URL, --config FILE, --trust-proxy.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$here/build" zoki-server
exec "$here/build/server/zoki-server" "$@"

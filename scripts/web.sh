#!/usr/bin/env bash
# The game in the browser: installs what is missing, builds the page into build-web/ with
# Debian's emscripten, and serves it with the game's API on http://127.0.0.1:8080/ through
# zoki-server --static (Ctrl-C stops).
#
#   scripts/web.sh                 build and serve
#   scripts/web.sh --build-only    stop after building
#   scripts/web.sh --host 0.0.0.0  serve to the local network too (a phone on the same Wi-Fi)
#   scripts/web.sh --port N
#
# build-web/ then holds the page (index.html) and everything it loads; the native asset tools
# and the browser build's own tree live in build-web/.build, which the server never shows.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$here/build-web"
trees="$out/.build"
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
build_only=0
host=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --host) host="$2"; shift ;;
    --port) port="$2"; shift ;;
    *) echo "usage: scripts/web.sh [--build-only] [--host ADDR] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

"$here/scripts/install-deps.sh" --web

echo "== native asset tools (sound bank, pictures)"
cmake -S "$here" -B "$trees/host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOKI_TESTS=OFF -DZOKI_BENCH=OFF >/dev/null
ninja -C "$trees/host" -j "$jobs" zoki_assets

echo "== browser build (emscripten)"
emcmake cmake -S "$here" -B "$trees/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOKI_PAGE_DIR="$out" >/dev/null
ninja -C "$trees/wasm" -j "$jobs"

rm -rf "$out/assets"
mkdir -p "$out/assets/sprites" "$out/assets/font"
cp "$trees/host/assets/CueSheet_0.acb" "$out/assets/"
cp "$trees/host/assets/sprites/"*.png "$trees/host/assets/sprites/sprites.tsv" "$out/assets/sprites/"
cp "$trees/host/assets/font/zoki-font.png" "$trees/host/assets/font/zoki-font.tsv" "$out/assets/font/"
# Compressed copies beside the files that gain from it; the server sends them to browsers that
# take gzip.
find "$out" -path "$out/.build" -prune -o -type f \( -name '*.html' -o -name '*.js' -o -name '*.wasm' \
  -o -name '*.acb' -o -name '*.tsv' \) -print | while read -r f; do gzip -9 -n -k -f "$f"; done
echo "the page: $out/index.html"

[ "$build_only" = 1 ] && exit 0
# The page and the API on one origin: zoki-server serves both (a scratch SQLite store unless
# ZOKI_SERVER_DB names one).
echo "== zoki-server"
ninja -C "$trees/host" -j "$jobs" zoki-server
db="${ZOKI_SERVER_DB:-sqlite:$trees/zoki-server.db}"
exec "$trees/host/server/zoki-server" --listen "$host:$port" --db "$db" --static "$out"

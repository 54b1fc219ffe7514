#!/usr/bin/env bash
# Installs the Debian packages zoki needs to build, test and play, skipping those already
# there. Runs apt-get through sudo when not run as root. With --web, also what the browser build
# and its tests need (emscripten, Debian's Chromium, Node.js and npm).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  librsvg2-bin espeak-ng
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfontconfig-dev fonts-vlgothic
  libcurl4-openssl-dev libpugixml-dev libturbojpeg0-dev
  xvfb xauth
  libboost1.81-dev libsodium-dev libsqlite3-dev libpq-dev libutf8proc-dev john-data postgresql-15 wrk curl sqlite3
)
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten chromium chromium-driver)
  # Node.js and npm may come from elsewhere than Debian; take Debian's only when there are none.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

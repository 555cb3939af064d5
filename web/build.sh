#!/usr/bin/env bash
# Builds the web page into OUT (default build/web/site): index.html, its
# script and style, lanterns.js and lanterns.wasm, and the bundled sample
# data. Serve OUT from any static web server.
#
# Installs the Debian packages it needs (as the test command does), builds
# what the page takes from the native build (the sample data, the embedded
# console font and tune) in LANTERNS_NATIVE_BUILD (default build/release),
# and the module library for the page once, in build/web/libopenmpt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/web/site}")
cd "$root"
jobs=${LANTERNS_JOBS:-$(nproc)}
native=$(realpath -m "${LANTERNS_NATIVE_BUILD:-build/release}")

scripts/install_debian_packages.sh
. web/emscripten_env.sh

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNS_WERROR=ON >/dev/null
fi
cmake --build "$native" -j "$jobs" --target sample_data lanterns_bundled_tune lanterns_present

LANTERNS_JOBS=$jobs web/build_openmpt.sh build/web/libopenmpt

emcmake cmake -S web -B build/web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANTERNS_WERROR=ON -DLANTERNS_NATIVE_BUILD="$native" \
  -DLANTERNS_OPENMPT_PREFIX="$root/build/web/libopenmpt/install" >/dev/null
cmake --build build/web/cmake -j "$jobs"

# The page's packages from npm (web/package.json): the muxer that saving a
# video loads, and the browser tests' driver.
if [ ! -f web/node_modules/mediabunny/package.json ] || [ ! -d web/node_modules/puppeteer-core ]; then
  if ! command -v npm >/dev/null; then
    # Debian's npm; a node from elsewhere brings its own.
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq npm
  fi
  (cd web && npm ci --no-audit --no-fund)
fi

mkdir -p "$out/data"
cp web/site/index.html web/site/*.css web/site/*.js "$out/"
cp web/node_modules/mediabunny/dist/bundles/mediabunny.min.mjs "$out/mediabunny.js"
cp build/web/cmake/lanterns.js build/web/cmake/lanterns.wasm "$out/"
cp "$native/bin/data/LANTERNS.05H" "$native/bin/data/LANTERNS.04H" "$out/data/"
echo "web/build.sh: the page is in $out"

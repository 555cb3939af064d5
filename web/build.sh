#!/usr/bin/env bash
# Builds the web page into OUT (default build/web/site): index.html, its
# scripts, style, manifest and service worker, lanterns.js / lanterns.wasm
# (the show) and lanterns-makers.js / .wasm (which make the bundled tune and
# the sample data in the browser), the icons and the link-preview picture,
# build.json (the build's name and its files' sizes), and beside each file
# its .br and .gz for a server that sends them precompressed. Serve OUT from
# any static web server.
#
# Installs the Debian packages it needs (as the test command does), builds
# what the page takes from the native build (the embedded console font; the
# runner and the icon maker for the pictures) in LANTERNS_NATIVE_BUILD
# (default build/release), and the module library and the image libraries
# for the page once, in build/web/libopenmpt and build/web/imagelibs.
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
cmake --build "$native" -j "$jobs" --target lanterns make_icons sample_data lanterns_present

LANTERNS_JOBS=$jobs web/build_openmpt.sh build/web/libopenmpt
LANTERNS_JOBS=$jobs web/build_image_libs.sh build/web/imagelibs

emcmake cmake -S web -B build/web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANTERNS_WERROR=ON -DLANTERNS_NATIVE_BUILD="$native" \
  -DLANTERNS_OPENMPT_PREFIX="$root/build/web/libopenmpt/install" \
  -DLANTERNS_IMAGE_LIBS_PREFIX="$root/build/web/imagelibs/install" >/dev/null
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

rm -rf "$out"
mkdir -p "$out"
cp web/site/index.html web/site/*.css web/site/*.js web/site/*.webmanifest "$out/"
cp web/node_modules/mediabunny/dist/bundles/mediabunny.min.mjs "$out/mediabunny.js"
cp build/web/cmake/lanterns.js build/web/cmake/lanterns.wasm build/web/cmake/lanterns-makers.js \
  build/web/cmake/lanterns-makers.wasm "$out/"
web/make_pictures.sh "$native" "$out"
# Link previews want the picture's whole address: the site's own, where the
# build is told it (LANTERNS_SITE_URL, e.g. https://example.org/lanterns/).
if [ -n "${LANTERNS_SITE_URL:-}" ]; then
  site_url="${LANTERNS_SITE_URL%/}/"
  if ! [[ "$site_url" =~ ^https?://[A-Za-z0-9._~:/%@+-]+/$ ]]; then
    echo "web/build.sh: LANTERNS_SITE_URL is no plain http(s) address: $LANTERNS_SITE_URL" >&2
    exit 2
  fi
  sed -i "s|content=\"preview.png\"|content=\"${site_url}preview.png\"|" "$out/index.html"
fi

# The build's name: the digest of everything it serves. The service worker
# carries it, so that a new build is a new worker, which takes the new files.
build=$(cd "$out" && find . -type f ! -name sw.js -print0 | sort -z | xargs -0 sha1sum | sha1sum | cut -c1-16)
sed -i "s/@BUILD@/$build/" "$out/sw.js"
(cd "$out" && find . -type f ! -name build.json -printf '%P %s\n' | sort) |
  awk -v build="$build" 'BEGIN { printf "{\"build\": \"%s\", \"files\": {", build }
    { printf "%s\"%s\": %s", (NR > 1 ? ", " : ""), $1, $2 }
    END { print "}}" }' >"$out/build.json"

# Precompressed beside each file, for a server that sends them as they are.
find "$out" -type f ! -name '*.png' -print0 | while IFS= read -r -d '' file; do
  brotli -q 11 -f -o "$file.br" "$file"
  gzip -9 -n -k -f "$file"
done
echo "web/build.sh: the page is in $out"

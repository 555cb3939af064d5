#!/usr/bin/env bash
# Builds the page and runs its browser tests: headless Chromium against the
# site on a local server, compared with the native runner in
# LANTERNS_NATIVE_BUILD (default build/release), which must be built.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh
if ! command -v npm >/dev/null; then
  # Debian's npm; a node from elsewhere brings its own.
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq npm
fi
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
native=$(cd .. && realpath -m "${LANTERNS_NATIVE_BUILD:-build/release}")
export LANTERNS_RUNNER=$native/bin/lanterns
node --test --test-concurrency=1 test/*.test.mjs

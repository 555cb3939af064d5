#!/usr/bin/env bash
# Builds the page and runs its browser tests: headless Chromium against the
# site on a local server, compared with the native runner in
# LANTERNS_NATIVE_BUILD (default build/release), which must be built.
set -euo pipefail
cd "$(dirname "$0")"
# The build installs the npm packages too.
./build.sh
native=$(cd .. && realpath -m "${LANTERNS_NATIVE_BUILD:-build/release}")
export LANTERNS_RUNNER=$native/bin/lanterns
node --test --test-concurrency=1 test/*.test.mjs

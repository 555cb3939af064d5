#!/usr/bin/env bash
# The page's tests: the unit tests of its pure logic (node's test runner,
# no browser: the sniffer, the words, the sound queue, the layout, the run's
# words) and its browser tests (headless Chromium, Firefox ESR and WebKitGTK
# against the site on a local server, compared with the native runner in
# LANTERNS_NATIVE_BUILD, default build/release, which must be built).
#
#   web/test.sh            builds the page (web/build.sh), then runs them all
#   web/test.sh unit       the unit tests alone: no build, no browser
#   web/test.sh FILE...    those test files against the page as last built,
#                          each a path (web/test/live.test.mjs) or a name
#                          (live, unit/sound-queue)
set -euo pipefail
called_from=$PWD
cd "$(dirname "$0")"
web=$PWD
native=$(cd .. && realpath -m "${LANTERNS_NATIVE_BUILD:-build/release}")
export LANTERNS_RUNNER=$native/bin/lanterns
site=$(cd .. && realpath -m "${LANTERNS_SITE:-build/web/site}")
unit=(test/unit/*.test.mjs)

if [ $# -eq 0 ]; then
  # The build installs the npm packages too.
  ./build.sh
  node --test "${unit[@]}"
  node --test --test-concurrency=1 test/*.test.mjs
  exit 0
fi
if [ $# -eq 1 ] && [ "$1" = unit ]; then
  exec node --test "${unit[@]}"
fi

# Each FILE as a path from where the command was called, or a test's name.
files=()
browser=false
for name in "$@"; do
  if [ -f "$called_from/$name" ]; then
    file=$(realpath "$called_from/$name")
  elif [ -f "test/$name.test.mjs" ]; then
    file=$web/test/$name.test.mjs
  else
    echo "web/test.sh: $name: no such test file (a path, or a name such as live or unit/sound-queue)" >&2
    exit 2
  fi
  case $file in
    "$web"/test/unit/*) ;;
    *) browser=true ;;
  esac
  files+=("$file")
done
if $browser; then
  if [ ! -f "$site/index.html" ] || [ ! -d node_modules/puppeteer-core ]; then
    echo "web/test.sh: no page built in $site (web/build.sh builds it)" >&2
    exit 2
  fi
  if [ ! -x "$LANTERNS_RUNNER" ]; then
    echo "web/test.sh: no native runner at $LANTERNS_RUNNER (cmake --build build/release builds it)" >&2
    exit 2
  fi
fi
exec node --test --test-concurrency=1 "${files[@]}"

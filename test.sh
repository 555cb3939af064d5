#!/usr/bin/env bash
# Builds everything and runs every test, twice: a release build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; the web page once. Installs the Debian
# packages listed in .ci/debian-packages when they are missing.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_debian_packages.sh

jobs=$(nproc)
scripts/check_includes.sh
scripts/check_format.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNS_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"
# The web page, built with emscripten and tested in headless Chromium
# against the release build.
web/test.sh

# The Debian package, built from these sources in a build of its own, then
# unpacked and checked against the release build.
deb=$(JOBS="$jobs" packaging/make_deb.sh build)
packaging/check_package.sh "$deb" build/release

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANTERNS_WERROR=ON \
  -DLANTERNS_SANITIZE=ON -DLANTERNS_BENCH=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ -x scripts/run_fuzzers.sh ]; then scripts/run_fuzzers.sh; fi
echo "test.sh: all tests passed"

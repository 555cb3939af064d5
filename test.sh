#!/usr/bin/env bash
# The test command, in parts:
#
#   ./test.sh [PART...]   PART: checks native web package sanitize fuzz
#
# With no part, every part in that order (as CI runs it). Installs the Debian
# packages listed in .ci/debian-packages when they are missing.
#
#   checks    the include check, the format check and the README's layout
#             table against scripts/layout.txt (seconds; builds nothing)
#   native    the release build (build/release) and every test in it
#   web       the web page, built with emscripten and tested in browsers
#             against the release build (which it builds as far as it needs)
#   package   the Debian package, built from these sources in a build of its
#             own, unpacked and checked against the release build
#   sanitize  an AddressSanitizer + UndefinedBehaviorSanitizer build
#             (build/sanitize) and every test in it
#   fuzz      the fuzz targets, built with clang, each run for 30 seconds
set -euo pipefail
cd "$(dirname "$0")"

jobs=$(nproc)
parts=(checks native web package sanitize fuzz)

release_build() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNS_WERROR=ON
  cmake --build build/release -j "$jobs"
}

part_checks() {
  scripts/check_includes.sh
  scripts/check_format.sh
  scripts/layout_table.sh --check
}

part_native() {
  release_build
  ctest --test-dir build/release --output-on-failure -j "$jobs"
}

part_web() {
  web/test.sh
}

part_package() {
  release_build
  local deb
  deb=$(JOBS="$jobs" packaging/make_deb.sh build)
  packaging/check_package.sh "$deb" build/release
}

part_sanitize() {
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLANTERNS_WERROR=ON \
    -DLANTERNS_SANITIZE=ON -DLANTERNS_BENCH=OFF
  cmake --build build/sanitize -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
}

part_fuzz() {
  scripts/run_fuzzers.sh
}

chosen=("$@")
[ "${#chosen[@]}" -gt 0 ] || chosen=("${parts[@]}")
for part in "${chosen[@]}"; do
  case " ${parts[*]} " in
    *" $part "*) ;;
    *)
      echo "usage: ./test.sh [PART...]; PART: ${parts[*]} (none: all of them)" >&2
      exit 2
      ;;
  esac
done

scripts/install_debian_packages.sh
for part in "${chosen[@]}"; do
  echo "test.sh: $part"
  "part_$part"
done
if [ "$#" -eq 0 ]; then
  echo "test.sh: all tests passed"
else
  echo "test.sh: ${chosen[*]}: all tests passed"
fi

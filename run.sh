#!/usr/bin/env bash
# Plays the show in a window: installs the Debian packages it needs when they
# are missing, builds the runner, and plays `lanterns show` with the data
# files of the current folder. Arguments go to `lanterns show` (see
# `lanterns show --help`).
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"
(
  cd "$repo"
  tools/install_debian_packages.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release --target lanterns
) >&2
lanterns="$repo/build/release/bin/lanterns"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display to open a window on; $lanterns show --headless plays without one" >&2
  exit 1
fi
exec "$lanterns" show "$@"

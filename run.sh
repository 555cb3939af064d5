#!/usr/bin/env bash
# Plays the show on a fresh Debian 12 machine: installs the Debian packages
# the build needs when they are missing, builds a release and plays the show.
# With a display it plays in a window; with none it records the whole show
# to lanterns.mp4 in the current folder, with a progress bar, unless the
# arguments say otherwise. Arguments are passed on to `lanterns show`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

"$here/scripts/install_debian_packages.sh" >&2

build="$here/build/release"
echo "run.sh: building in $build" >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lanterns
lanterns="$build/bin/lanterns"

if [ "${1:-}" = --version ]; then
  exec "$lanterns" --version
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$lanterns" show "$@"
fi

# Where the arguments already say what to do without a window (help, a
# recording of their own, headless, frames), they are followed as given, and
# the runner says itself what became of the run.
for argument in "$@"; do
  case "$argument" in
    -h|--help|--record|--record=*|--headless|--frames|--frames=*)
      exec "$lanterns" show "$@" ;;
  esac
done

video="$PWD/lanterns.mp4"
echo "run.sh: no display here, so the show is recorded to $video" >&2
status=0
"$lanterns" show --record "$video" "$@" || status=$?
# Otherwise the runner has said what became of the recording: made whole, or
# finished where the run was stopped, or not made.
if [ "$status" -eq 0 ]; then
  echo "run.sh: the show is in $video" >&2
elif [ "$status" -eq 2 ]; then
  echo "run.sh: nothing was recorded" >&2
fi
exit "$status"

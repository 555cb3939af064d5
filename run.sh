#!/usr/bin/env bash
# Plays the show on a fresh Debian 12 machine: installs the Debian packages
# the build needs when they are missing, builds a release and plays the show.
# With a display it plays in a window; with none it records the whole show
# to lanterns.mp4 in the current folder, with a progress bar. Arguments are
# passed on to `lanterns show`.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

missing=()
while read -r package; do
  [ -z "$package" ] && continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done < "$here/.ci/debian-packages"
if [ ${#missing[@]} -gt 0 ]; then
  echo "run.sh: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

build="$here/build/release"
echo "run.sh: building in $build" >&2
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lanterns
lanterns="$build/bin/lanterns"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$lanterns" show "$@"
fi

video="$PWD/lanterns.mp4"
echo "run.sh: no display here, so the show is recorded to $video" >&2
"$lanterns" show --record "$video" "$@"
echo "run.sh: the show is in $video" >&2

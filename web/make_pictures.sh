#!/usr/bin/env bash
# Makes the page's pictures into OUT with the native runner and icon maker
# of NATIVE (a build folder): the icon at 32 (the favicon), 192 and 512
# pixels, cut from a screenshot of the show as the desktop icon is, the
# 512-pixel one again as a maskable icon (the shape within the safe circle
# on black, for launchers that cut icons to their own shape), and
# preview.png, the picture a link to the page shows (1200x630).
#   web/make_pictures.sh NATIVE OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DLANTERNS="$native/bin/lanterns" -DMAKE_ICONS="$native/packaging/icons/make_icons" \
  -DWORK="$work/icon" -DOUT="$out" "-DSIZES=32;192;512;512-maskable" -P "$root/packaging/make_icons.cmake"
mkdir -p "$work/preview"
# The lens part at six seconds, the lanterns on the moor in both globes.
(cd "$work/preview" && "$native/bin/lanterns" run lenses --headless --no-player --screenshot-at 6 \
  --key-at 6.1 --size 1200x630 2>/dev/null)
mv "$work"/preview/lanterns-*.png "$out/preview.png"

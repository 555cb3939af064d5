#!/usr/bin/env bash
# SDL, libpng, FFmpeg and the audio library belong to the front ends, the
# player and the data tools only; the programs and the machine use the
# standard library alone. Fails on an include of them anywhere else.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|png\.h|pngconf\.h|libav|libsw|libopenmpt)'
offenders=$(grep -rEn "$pattern" --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' . \
  | grep -vE '^\./(frontend|player|tools|build[^/]*)/' || true)
if [ -n "$offenders" ]; then
  echo "check_includes: platform headers outside frontend/, player/ and tools/:"
  echo "$offenders"
  exit 1
fi
echo "check_includes: ok"

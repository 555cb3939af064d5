#!/usr/bin/env bash
# Runs a command under an X server of its own. Xvfb chooses a free display
# number itself (-displayfd) and says which, so that test runs started at the
# same moment on one machine never race for one number, as `xvfb-run -a`
# can (one of them then finds no display).
set -euo pipefail
number_file="$(mktemp)"
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
for _ in $(seq 1 200); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || { echo "with_private_x_server: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$number_file" ] || { echo "with_private_x_server: Xvfb gave no display number" >&2; exit 1; }
DISPLAY=":$(head -n1 "$number_file")" "$@"

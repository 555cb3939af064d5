#!/usr/bin/env bash
# Checks the manual page: man formats it without a warning, lexgrog finds
# its NAME line, and it names every option that the runner's --help texts
# name (the runner's own, show's and run's, picture's and script's), so that
# the two cannot drift apart.
# usage: check_manual_page.sh LANTERNS MANPAGE
set -euo pipefail
lanterns=$1
page=$2

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "check_manual_page: man warns about $page:"
  echo "$warnings"
  exit 1
fi
if ! lexgrog "$page" >/dev/null; then
  echo "check_manual_page: lexgrog finds no NAME line in $page"
  exit 1
fi

# roff writes a hyphen that must stay one as \-.
text=$(zcat -f "$page" | sed 's/\\-/-/g')
missing=()
for help in "--help" "show --help" "run lenses --help" "picture --help" "script --help"; do
  # shellcheck disable=SC2086
  for option in $("$lanterns" $help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || missing+=("$option (from lanterns $help)")
  done
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "check_manual_page: $page lacks options that --help names:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "check_manual_page: ok"

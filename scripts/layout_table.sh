#!/usr/bin/env bash
# The README's layout table, made from the rows of scripts/layout.txt (the
# same rows scripts/check_includes.sh enforces), so that the two cannot
# disagree. With no argument, prints the table; --write puts it into
# README.md between its two markers; --check fails when README.md's table
# is not the one the rows make (the test command's check).
set -euo pipefail
cd "$(dirname "$0")/.."

begin='<!-- layout table: made by scripts/layout_table.sh --write from scripts/layout.txt -->'
end='<!-- end of the layout table -->'

table() {
  echo '| folder | namespace | what it holds | what it may use |'
  echo '|---|---|---|---|'
  grep -v '^[[:space:]]*\(#\|$\)' scripts/layout.txt | awk -F'|' '
    function trim(text) { gsub(/^[ \t]+|[ \t]+$/, "", text); return text }
    BEGIN {
      name["posix"] = "POSIX"; name["sdl"] = "SDL"; name["x11"] = "X11"; name["png"] = "libpng"
      name["jpeg"] = "libjpeg"; name["zlib"] = "zlib"; name["ffmpeg"] = "FFmpeg"
      name["lcms"] = "lcms2"; name["openmpt"] = "libopenmpt"; name["gtest"] = "GoogleTest"
      name["benchmark"] = "Google Benchmark"; name["emscripten"] = "emscripten"
    }
    {
      folder = trim($1); ours = trim($2); libraries = trim($3); space = trim($4); holds = trim($5)
      uses = ""
      if (ours == "ALL") {
        uses = "everything"
      } else {
        count = split(ours, words, " ")
        for (i = 1; i <= count; ++i) uses = uses (uses == "" ? "" : ", ") "`" words[i] "/`"
      }
      count = split(libraries, words, " ")
      for (i = 1; i <= count; ++i) {
        if (words[i] == "std") continue
        uses = uses (uses == "" ? "" : ", ") name[words[i]]
      }
      if (uses == "" && libraries == "std") uses = "the standard library"
      if (space != "" && space !~ /^\(/ && space !~ /^the /) space = "`" space "`"
      printf "| `%s/` | %s | %s | %s |\n", folder, space, holds, uses
    }'
}

# README.md with its table put back as the rows make it.
readme_with_table() {
  local made
  made=$(table)
  awk -v begin="$begin" -v end="$end" -v made="$made" '
    $0 == begin { print; print made; skipping = 1; found = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
    END { if (!found) exit 3 }' README.md
}

case "${1:-}" in
  "") table ;;
  --write)
    made=$(readme_with_table) || { echo "layout_table: README.md lacks the line $begin"; exit 1; }
    printf '%s\n' "$made" >README.md
    ;;
  --check)
    made=$(readme_with_table) || { echo "layout_table: README.md lacks the line $begin"; exit 1; }
    if ! diff -u README.md <(printf '%s\n' "$made") >/dev/null; then
      echo "layout_table: README.md's layout table is not the one scripts/layout.txt makes;"
      echo "  scripts/layout_table.sh --write mends it. The difference:"
      diff -u README.md <(printf '%s\n' "$made") | sed -n '3,$p' | grep '^[-+]' | sed 's/^/  /'
      exit 1
    fi
    echo "layout_table: ok"
    ;;
  *) echo "usage: scripts/layout_table.sh [--write|--check]" >&2; exit 2 ;;
esac

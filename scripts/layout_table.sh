#!/usr/bin/env bash
# The README's layout table against the rows of scripts/layout.txt (the same
# rows scripts/check_includes.sh enforces), so that the two cannot disagree.
# The rows give each folder's namespace and what it may use; the README gives
# what each folder holds, in its own words. --check fails when the README's
# table has other folders, in another order, or another namespace or "what it
# may use" than the rows make, or a folder without words; --write puts the
# rows' columns into README.md, keeping each folder's words (a new folder's
# are to be written).
set -euo pipefail
cd "$(dirname "$0")/.."

begin='<!-- layout table: its folders, namespaces and uses from scripts/layout.txt (scripts/layout_table.sh --write) -->'
end='<!-- end of the layout table -->'

# README.md with its table made again from the rows and its own words.
readme_with_table() {
  grep -v '^[[:space:]]*\(#\|$\)' scripts/layout.txt | awk -F'|' -v begin="$begin" -v end="$end" '
    function trim(text) { gsub(/^[ \t]+|[ \t]+$/, "", text); return text }
    BEGIN {
      name["posix"] = "POSIX"; name["sdl"] = "SDL"; name["x11"] = "X11"; name["png"] = "libpng"
      name["jpeg"] = "libjpeg"; name["zlib"] = "zlib"; name["ffmpeg"] = "FFmpeg"
      name["lcms"] = "lcms2"; name["openmpt"] = "libopenmpt"; name["gtest"] = "GoogleTest"
      name["benchmark"] = "Google Benchmark"; name["emscripten"] = "emscripten"
    }
    # First the rows (standard input), then README.md.
    FILENAME == "-" {
      folder = trim($1); ours = trim($2); libraries = trim($3); space = trim($4)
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
      rows[++row_count] = folder; spaces[folder] = space; used[folder] = uses
      next
    }
    $0 == begin { inside = 1; found = 1; print; next }
    inside && $0 == end {
      print "| folder | namespace | what it holds | what it may use |"
      print "|---|---|---|---|"
      for (i = 1; i <= row_count; ++i) {
        folder = rows[i]
        printf "| `%s/` | %s | %s | %s |\n", folder, spaces[folder], holds[folder], used[folder]
        if (holds[folder] == "") missing = missing " " folder "/"
      }
      inside = 0; print; next
    }
    inside {
      # A row of the table: "| `folder/` | namespace | what it holds | uses |".
      line = $0
      if (line !~ /^\| `[^`]*\/` \| /) next
      sub(/^\| `/, "", line); folder = substr(line, 1, index(line, "/` | ") - 1)
      line = substr(line, length(folder) + 6)
      line = substr(line, index(line, " | ") + 3)  # past the namespace
      sub(/ \| [^|]* \|$/, "", line)  # the uses
      holds[folder] = line
      next
    }
    { print }
    END {
      if (!found) { print "layout_table: README.md lacks the line " begin > "/dev/stderr"; exit 3 }
      if (missing != "") {
        print "layout_table: README.md does not say what these folders hold:" missing > "/dev/stderr"
        exit 4
      }
    }' - README.md
}

case "${1:-}" in
  --write)
    made=$(readme_with_table 2>/dev/null) || true
    [ -n "$made" ] || exit 1
    printf '%s\n' "$made" >README.md
    readme_with_table >/dev/null
    ;;
  --check)
    made=$(readme_with_table) || exit 1
    if ! diff -q README.md <(printf '%s\n' "$made") >/dev/null; then
      echo "layout_table: README.md's layout table is not as scripts/layout.txt's rows make it"
      echo "  (scripts/layout_table.sh --write mends it, keeping what each folder holds):"
      diff -u README.md <(printf '%s\n' "$made") | sed -n '3,$p' | grep '^[-+]' | sed 's/^/  /'
      exit 1
    fi
    echo "layout_table: ok"
    ;;
  *) echo "usage: scripts/layout_table.sh --write|--check" >&2; exit 2 ;;
esac

#!/usr/bin/env bash
# Each folder's allowed includes, stated once in scripts/layout.txt (the
# rows the README's layout table is made from too) and enforced. A file
# belongs to the row whose folder is the longest prefix of its path
# (tools/sample/x.cpp to tools/sample, tools/colour.cpp to tools); an
# included file of ours ("folder/file.h") belongs to a row the same way, and
# that row must be the including row itself or one it names. Outside
# libraries (<...>) must be named in the row. A quoted include that names a
# file beside the including row's folder ("fixture.h", or "window/fixture.h"
# inside tests/) is always allowed. Fails on any other include, and on a C++
# file that no row holds. Every row may include base/, the vocabulary of
# results, exit codes and invariants, which itself includes none of ours.
set -euo pipefail
cd "$(dirname "$0")/.."

# Sets `library` to the outside library an angle-bracket include belongs to.
library_of() {
  case "$1" in
    SDL.h | SDL_*.h | SDL2/*) library=sdl ;;
    png.h | pngconf.h) library=png ;;
    zlib.h) library=zlib ;;
    jpeglib.h | jerror.h) library=jpeg ;;
    libav*/* | libsw*/*) library=ffmpeg ;;
    libopenmpt/*) library=openmpt ;;
    lcms2.h) library=lcms ;;
    gtest/* | gmock/*) library=gtest ;;
    benchmark/*) library=benchmark ;;
    X11/*) library=x11 ;;
    emscripten.h | emscripten/*) library=emscripten ;;
    unistd.h | fcntl.h | signal.h | dlfcn.h | sys/*) library=posix ;;
    */* | *.*) library=unknown ;;
    *) library=std ;;  # the C++ standard headers: <vector>, <cstdint>, ...
  esac
}

declare -A allowed_ours allowed_libraries
# The rows: folder | our folders | outside libraries | namespace | what it holds.
rows=$(grep -v '^[[:space:]]*\(#\|$\)' scripts/layout.txt)
all_rows=$(awk -F'|' '{ gsub(/ /, "", $1); printf "%s ", $1 }' <<<"$rows")
while IFS='|' read -r folder ours libraries _; do
  folder=${folder// /}
  ours=" $(echo $ours) "
  [ "$ours" = " ALL " ] && ours=" $all_rows"
  [ "$folder" = base ] || ours=" base$ours"
  allowed_ours[$folder]=" $folder${ours% } "
  allowed_libraries[$folder]=" $(echo $libraries) "
done <<<"$rows"
# A row names only rows and known libraries, so that a slip in the table
# cannot quietly allow nothing or everything.
for folder in "${!allowed_ours[@]}"; do
  for word in ${allowed_ours[$folder]}; do
    [ -n "${allowed_ours[$word]+set}" ] ||
      { echo "check_includes: scripts/layout.txt: $folder names $word, which is no row"; exit 1; }
  done
  for word in ${allowed_libraries[$folder]}; do
    case " std posix sdl png zlib jpeg ffmpeg openmpt lcms gtest benchmark x11 emscripten " in
      *" $word "*) ;;
      *) echo "check_includes: scripts/layout.txt: $folder names $word, which is no library"; exit 1 ;;
    esac
  done
done

# The C++ files: those git knows and does not ignore, or outside a checkout
# every one but the build folders'.
list_sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.hpp' '*.cpp' '*.cc'
  else
    find . -path './build*' -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
      -o -name '*.cc' \) -print | sed 's|^\./||'
  fi
}

# Sets `row` to the row holding `path` (a file's path): the longest row
# folder that is a prefix of it, or "" when none is.
row_of() {
  local prefix=${1%/*}
  row=""
  while [ -n "$prefix" ]; do
    if [ -n "${allowed_ours[$prefix]+set}" ]; then row=$prefix; return; fi
    [[ $prefix == */* ]] || return 0
    prefix=${prefix%/*}
  done
}

failures=()
while IFS= read -r file; do
  [[ $file == */* ]] || continue  # no top-level C++ files
  row_of "$file"
  folder=$row
  if [ -z "$folder" ]; then
    failures+=("$file: no row of scripts/check_includes.sh holds its folder")
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    include=${line#*:}
    if [[ $include =~ \"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      [[ $target == */* && ! -e $folder/$target ]] || continue
      row_of "$target"
      [[ -n $row && ${allowed_ours[$folder]} == *" $row "* ]] && continue
      failures+=("$file:$number: includes \"$target\" (${row:-no row}); $folder/ may include${allowed_ours[$folder]% }")
    elif [[ $include =~ \<([^\>]+)\> ]]; then
      target=${BASH_REMATCH[1]}
      library_of "$target"
      [[ ${allowed_libraries[$folder]} == *" $library "* ]] && continue
      failures+=("$file:$number: includes <$target> ($library); $folder/ may use ${allowed_libraries[$folder]# }")
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(list_sources | sort -u)

if [ "${#failures[@]}" -gt 0 ]; then
  echo "check_includes: includes outside a folder's row of the table:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "check_includes: ok"

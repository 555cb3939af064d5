#!/usr/bin/env bash
# Each folder's allowed includes, stated once in the table below and
# enforced. A file belongs to the row whose folder is the longest prefix of
# its path (tools/sample/x.cpp to tools/sample, tools/colour.cpp to tools);
# an included file of ours ("folder/file.h") belongs to a row the same way,
# and that row must be the including row itself or one it names. Outside
# libraries (<...>) must be named in the row. A quoted include that names a
# file beside the including row's folder ("fixture.h", or "window/fixture.h"
# inside tests/) is always allowed. Fails on any other include, and on a C++
# file that no row holds. Every row may include base/, the vocabulary of
# results, exit codes and invariants, which itself includes none of ours.
set -euo pipefail
cd "$(dirname "$0")/.."

programs="lenses vectors strokes textscreens"

# folder             our folders it may include (besides its own)                outside libraries
table=$(cat <<EOF
base                                                                               std
machine                                                                            std
protocol                                                                           std
common               machine                                                       std
files                machine                                                       std posix
lenses               common machine                                                std
vectors              common machine                                                std
strokes              common machine                                                std
textscreens          common machine protocol                                       std
player               player/tune machine protocol files                            std openmpt
player/tune          player machine protocol files                                 std posix openmpt
present              machine                                                       std
present/font         present                                                       std zlib
images               present tools av machine files                                std png jpeg ffmpeg lcms
tools                strokes common machine                                        std
tools/sample         tools strokes common machine files                            std
av                                                                                 std ffmpeg
clips                tools strokes common machine files av                         std posix ffmpeg
run                  machine common $programs player protocol present              std
frontend             present images machine files                                  std posix
frontend/sound       machine player                                                std posix sdl
frontend/window      frontend frontend/sound present machine player                std posix sdl x11
frontend/recorder    frontend present machine player files av                      std posix ffmpeg
packaging/icons      images tools machine files                                    std png
web                  run present images machine common player player/tune tools tools/sample strokes std emscripten
apps                 ALL                                                           std posix
tests                ALL                                                           std posix gtest x11 sdl png zlib jpeg ffmpeg openmpt lcms
bench                ALL                                                           std posix benchmark ffmpeg
fuzz                 ALL                                                           std
EOF
)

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
all_rows=$(awk 'NF { printf "%s ", $1 }' <<<"$table")
while read -r folder rest; do
  [ -n "$folder" ] || continue
  words=($rest)
  ours="" libraries=""
  for word in "${words[@]}"; do
    case " std posix sdl png zlib jpeg ffmpeg openmpt lcms gtest benchmark x11 emscripten " in
      *" $word "*) libraries+=" $word" ;;
      *) [ "$word" = ALL ] && ours+=" $all_rows" || ours+=" $word" ;;
    esac
  done
  [ "$folder" = base ] || ours=" base$ours"
  allowed_ours[$folder]=" $folder$ours "
  allowed_libraries[$folder]="$libraries "
done <<<"$table"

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

#!/usr/bin/env bash
# Each top-level folder's allowed includes, stated once in the table below and
# enforced (a row for a folder inside one holds for that folder instead): which of our folders a file there may include ("folder/file.h"),
# and which outside libraries (<...>). A quoted include that names a file of
# the including folder itself ("fixture.h", or "window/fixture.h" inside
# tests/) is always allowed. Fails on any other include, and on a folder with
# C++ files and no row.
set -euo pipefail
cd "$(dirname "$0")/.."

programs="lenses vectors strokes textscreens"
ours_all="machine protocol common files $programs player present images tools clips run frontend web apps packaging"

# folder             our folders it may include                               outside libraries
table=$(cat <<EOF
machine              machine                                                  std
protocol             protocol                                                 std
common               common machine                                           std
files                files machine                                            std posix
lenses               lenses common machine                                    std
vectors              vectors common machine                                   std
strokes              strokes common machine                                   std
textscreens          textscreens common machine protocol                      std
player               player machine protocol files                            std openmpt
player/tune          player machine protocol files                            std posix openmpt
present              present machine                                          std
present/font         present                                                  std zlib
images               images present tools machine files                       std png jpeg
tools                tools strokes common machine                             std
tools/sample         tools strokes common machine files                       std
clips                clips tools strokes common machine files                 std posix ffmpeg
run                  run machine common $programs player protocol present    std
frontend             frontend present images machine files                    std posix
frontend/window      frontend present machine player                          std posix sdl x11
frontend/sound       frontend machine player                                  std posix sdl
frontend/recorder    frontend present machine player files                    std posix ffmpeg
packaging/icons      packaging images machine files                           std png
web                  web run present machine common player                    std emscripten
apps                 $ours_all                                                std posix
tests                $ours_all                                                std posix gtest x11 sdl png zlib jpeg ffmpeg openmpt
bench                $ours_all                                                std posix benchmark
fuzz                 $ours_all                                                std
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
while read -r folder rest; do
  [ -n "$folder" ] || continue
  words=($rest)
  ours="" libraries=""
  for word in "${words[@]}"; do
    case " std posix sdl png zlib jpeg ffmpeg openmpt gtest benchmark x11 emscripten " in
      *" $word "*) libraries+=" $word" ;;
      *) ours+=" $word" ;;
    esac
  done
  allowed_ours[$folder]="$ours "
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

failures=()
while IFS= read -r file; do
  folder=${file%%/*}
  [ "$folder" != "$file" ] || continue  # no top-level C++ files
  inner=${file#*/}
  inner=$folder/${inner%%/*}
  [ -z "${allowed_ours[$inner]+set}" ] || folder=$inner
  if [ -z "${allowed_ours[$folder]+set}" ]; then
    failures+=("$file: folder $folder/ has no row in scripts/check_includes.sh")
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    include=${line#*:}
    if [[ $include =~ \"([^\"]+)\" ]]; then
      target=${BASH_REMATCH[1]}
      [[ $target == */* && ! -e $folder/$target ]] || continue
      what=${target%%/*}
      [[ ${allowed_ours[$folder]} == *" $what "* ]] && continue
      failures+=("$file:$number: includes \"$target\"; $folder/ may include ${allowed_ours[$folder]# }")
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

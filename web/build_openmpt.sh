#!/usr/bin/env bash
# Builds the module library for the page with emscripten, from Debian's
# source package, into DIR/install (a static library and its pkg-config
# file). Done once: a second build finds DIR/install/.built (which names the
# flags it was built with) and skips it; remove DIR to build it anew.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(realpath -m "$1")
# For size: the library renders a few milliseconds of sound a refresh.
flags="-Os"
[ -f "$dir/install/.built" ] && exit 0
. "$here/emscripten_env.sh"
"$here/fetch_openmpt.sh" "$dir/src"
rm -rf "$dir/work" "$dir/install"
cp -a "$dir/src" "$dir/work"
cd "$dir/work"
# C++ exceptions on, as in the page (the library reports a file it cannot
# read by throwing). Only the library: no codecs (modules with compressed samples are out of the
# show's reach anyway), no programs, no tests, no documentation.
CFLAGS="$flags" CXXFLAGS="$flags -fexceptions" LDFLAGS="-fexceptions" \
  emconfigure ./configure --prefix="$dir/install" --disable-shared --enable-static \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-portaudio --without-portaudiocpp --without-pulseaudio --without-sndfile \
  --without-flac --without-sdl2 >configure.log
emmake make -j "${LANTERNS_JOBS:-$(nproc)}" >make.log
emmake make install >>make.log
echo "$flags" >"$dir/install/.built"
rm -rf "$dir/work"

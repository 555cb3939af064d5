#!/usr/bin/env bash
# Builds the image libraries the page decodes PNG and JPEG files with, the
# same as the native picture tool's (zlib, libpng, libjpeg-turbo, and lcms2
# for their colour profiles), with emscripten, from Debian's source packages
# of the versions the native -dev packages are, into DIR/install (static
# libraries and their headers). Done once: a second build finds
# DIR/install/.built (which names the flags it was built with) and skips it;
# remove DIR to build them anew.
#   web/build_image_libs.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(realpath -m "$1")
# The same optimisation as the module library's; a picture is decoded once.
flags="-Os"
[ -f "$dir/install/.built" ] && [ "$(cat "$dir/install/.built")" = "$flags" ] && exit 0
. "$here/emscripten_env.sh"
jobs=${LANTERNS_JOBS:-$(nproc)}
prefix=$dir/install

# Unpacks Debian's source package SOURCE at the version of the installed
# DEV package into DIR/src/SOURCE (once).
unpack() {
  local source=$1 dev=$2 version
  local target=$dir/src/$source
  [ -f "$target/.unpacked" ] && return 0
  version=$(dpkg-query -W -f='${Version}' "$dev")
  "$here/fetch_debian_source.sh" "$source" "$version" "$target"
}

unpack zlib zlib1g-dev
unpack libpng1.6 libpng-dev
unpack libjpeg-turbo libjpeg62-turbo-dev
unpack lcms2 liblcms2-dev

rm -rf "$dir/work" "$prefix"
mkdir -p "$dir/work" "$prefix"
log=$dir/work/build.log

# zlib: its own configure, static only.
cp -a "$dir/src/zlib" "$dir/work/zlib"
(cd "$dir/work/zlib" && CFLAGS="$flags" emconfigure ./configure --static --prefix="$prefix" &&
  emmake make -j "$jobs" libz.a && emmake make install) >>"$log" 2>&1

# libpng: the library alone, with that zlib, no processor-specific code.
emcmake cmake -S "$dir/src/libpng1.6" -B "$dir/work/libpng" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
  -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" >>"$log" 2>&1
cmake --build "$dir/work/libpng" -j "$jobs" --target png_static >>"$log" 2>&1
cmake --install "$dir/work/libpng" >>"$log" 2>&1 || true  # its programs are not built
[ -f "$prefix/lib/libpng16.a" ] || cp "$dir/work/libpng/libpng16.a" "$prefix/lib/"
for header in png.h pngconf.h; do cp "$dir/src/libpng1.6/$header" "$prefix/include/"; done
cp "$dir/work/libpng/pnglibconf.h" "$prefix/include/"

# libjpeg-turbo: the libjpeg API of Debian's (6.2), without SIMD (its
# decoder gives the same bytes either way) and without TurboJPEG. Its
# probe of the type sizes misreads the WebAssembly objects: they are given.
emcmake cmake -S "$dir/src/libjpeg-turbo" -B "$dir/work/libjpeg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
  -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DUNSIGNED_LONG=4 -DHAVE_UNSIGNED_LONG=TRUE >>"$log" 2>&1
cmake --build "$dir/work/libjpeg" -j "$jobs" --target jpeg-static >>"$log" 2>&1
cp "$dir/work/libjpeg/libjpeg.a" "$prefix/lib/"
for header in jpeglib.h jmorecfg.h jerror.h; do cp "$dir/src/libjpeg-turbo/$header" "$prefix/include/"; done
cp "$dir/work/libjpeg/jconfig.h" "$prefix/include/"

# lcms2: its configure, the library alone.
cp -a "$dir/src/lcms2" "$dir/work/lcms2"
(cd "$dir/work/lcms2" && CFLAGS="$flags" emconfigure ./configure --prefix="$prefix" --disable-shared \
  --enable-static --without-jpeg --without-tiff --without-zlib &&
  emmake make -j "$jobs" -C src && emmake make -C src install && emmake make -C include install) >>"$log" 2>&1

echo "$flags" >"$prefix/.built"
rm -rf "$dir/work"

#!/usr/bin/env bash
# Builds the Debian package, OUTDIR/lanterns_VERSION_ARCH.deb (OUTDIR: build/
# by default), from the sources this script sits in: a release build of its
# own in OUTDIR/package-build, installed under /usr, packed by CPack with the
# dependencies that dpkg-shlibdeps works out from the binaries. On a fresh
# clone it first installs the Debian packages the build needs. The package names DEBFULLNAME <DEBEMAIL> as its maintainer when both
# are set. The build's messages go to standard error; the package's path is
# the one line on standard output.
# usage: packaging/make_deb.sh [OUTDIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$here/build}")"
build="$out/package-build"
jobs="${JOBS:-$(nproc)}"

"$here/scripts/install_debian_packages.sh" >&2

maintainer=()
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer=("-DLANTERNS_MAINTAINER=$DEBFULLNAME <$DEBEMAIL>")
fi

# Debian's build flags: the hardening its packages have (stack protector,
# fortified libc calls, relocations read-only and bound at start), and the
# source folder's path kept out of the binaries.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { (cd "$here" && dpkg-buildflags --get "$1"); }

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLANTERNS_TESTS=OFF -DLANTERNS_BENCH=OFF "${maintainer[@]}" \
  -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >&2
cmake --build "$build" -j "$jobs" >&2
packed="$out/package-cpack"
rm -rf "$packed"
(cd "$build" && cpack -G DEB -B "$packed" >&2)
deb=$(find "$packed" -maxdepth 1 -name 'lanterns_*.deb' | head -n 1)
if [ -z "$deb" ]; then
  echo "make_deb: cpack made no package in $out/package-cpack" >&2
  exit 1
fi
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"

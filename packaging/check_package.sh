#!/usr/bin/env bash
# Checks a built Debian package against the build it came from: lintian finds
# no error in it; unpacked into a temporary root (a tree that is not where it
# will be installed, so nothing may lean on a fixed path), its menu entry, its
# metadata, its manual page and its icons are valid; and its runner, run
# headless as an ordinary user on the sample data unpacked beside it, latches
# the same images as the build's runner does on the build's sample.
# usage: packaging/check_package.sh PACKAGE.deb BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
deb="$(realpath "$1")"
build="$(realpath "$2")"

fail() {
  echo "check_package: $*" >&2
  exit 1
}

# lintian's warnings are shown; only an error fails.
if ! said="$(lintian --fail-on error "$deb" 2>&1)"; then
  echo "$said" >&2
  fail "lintian reports errors in $deb"
fi
grep -v 'running with root privileges' <<<"$said" || true

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
root="$work/root"
dpkg-deb -x "$deb" "$root"
prefix="$root/usr"
[ -x "$prefix/bin/lanterns" ] || fail "no usr/bin/lanterns in $deb"
# The programs of the runner's table, as its help lists them.
programs="$("$prefix/bin/lanterns" run --help | sed -n 's/^PROGRAM is one of: \(.*\)\.$/\1/p' | tr -d ,)"
[ -n "$programs" ] || fail "the package's runner names no programs in its help"
for program in $programs; do
  [ -x "$prefix/libexec/lanterns/$program" ] || fail "no usr/libexec/lanterns/$program in $deb"
done

desktop-file-validate "$prefix"/share/applications/*.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$prefix"/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "the AppStream metadata is not valid"
"$here/check_manual_page.sh" "$prefix/bin/lanterns" "$prefix/share/man/man1/lanterns.1.gz" >/dev/null ||
  fail "the manual page is not right (packaging/check_manual_page.sh says why)"

# The metadata's newest release is the package's version.
version="$(dpkg-deb -f "$deb" Version)"
grep -q "<release version=\"$version\"" "$prefix"/share/metainfo/*.metainfo.xml ||
  fail "the AppStream metadata has no release $version"

# Each icon is a PNG of its folder's size: the width and height of its header.
for folder in "$prefix"/share/icons/hicolor/*x*; do
  size="${folder##*/}"
  icon="$folder/apps/lanterns.png"
  [ -f "$icon" ] || fail "no icon at $size"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "${width}x${height}" = "$size" ] || fail "the $size icon is ${width}x${height}"
done

# The same sources: the package's runner names the build's revision.
[ "$("$prefix/bin/lanterns" --version)" = "$("$build/bin/lanterns" --version)" ] ||
  fail "the package's --version differs from the build's"

# The whole show, headless, from an empty folder, so that both runners play
# their own bundled sample. The package's runner as an ordinary user when run
# as root: the installed data belongs to root and cannot be written by
# whoever plays it. (The build's runner stays with the caller: its folder
# need not be open to others.)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# play NAME RUNNER [WRAPPER...]: the digest of each distinct image the show
# latches, in $work/NAME.sha1.
play() {
  local name="$1" runner="$2"
  shift 2
  mkdir -p "$work/$name/empty"
  [ $# -gt 0 ] && chown -R nobody:nogroup "$work/$name"
  (cd "$work/$name/empty" && "$@" "$runner" show --headless --digests "$work/$name/digests" \
    2>"$work/$name/said") || fail "$runner show --headless failed: $(cat "$work/$name/said")"
  cp "$work/$name/digests" "$work/$name.sha1"
}
play package "$prefix/bin/lanterns" "${as_user[@]}"
play build "$build/bin/lanterns"
grep -qF "playing the bundled sample from $prefix/share/lanterns/data" "$work/package/said" ||
  fail "the package's runner did not play its own sample: $(cat "$work/package/said")"
cmp -s "$work/package.sha1" "$work/build.sha1" ||
  fail "the package's runner latched other images than the build's: $(diff "$work/build.sha1" "$work/package.sha1" | head -n 5)"

# A part on its own, from libexec/, finds the same sample by its own steps.
# It plays in a window (SDL's dummy drivers here) until stopped; it names
# the sample before its first frame.
part="$work/part"
mkdir -p "$part"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$part"
(cd "$part" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec "${as_user[@]}" \
  "$prefix/libexec/lanterns/strokes" 2>"$work/part.said") &
pid=$!
for _ in $(seq 200); do
  grep -q "playing the bundled sample" "$work/part.said" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -qF "playing the bundled sample from $prefix/share/lanterns/data" "$work/part.said" ||
  fail "libexec/lanterns/strokes did not play the package's sample: $(cat "$work/part.said")"

echo "check_package: ok ($(wc -l <"$work/package.sha1") images alike)"

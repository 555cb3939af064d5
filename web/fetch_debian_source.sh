#!/usr/bin/env bash
# Unpacks Debian's source package SOURCE, version VERSION, into DIR (once),
# as web/fetch_openmpt.sh does for the module library.
#   web/fetch_debian_source.sh SOURCE VERSION DIR
set -euo pipefail
source=$1
version=$2
dir=$3
[ -f "$dir/.unpacked" ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
# The version may be the release's, a point release's or a security
# update's: deb-src lines for all three where apt has none.
if ! apt-get source --print-uris "$source=$version" >/dev/null 2>&1; then
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: %s\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: %s\n' \
    "$codename" "$codename" "$keyring" "$codename" "$keyring" |
    "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/lanterns-deb-src-updates.sources >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi
# A security update the archive has since replaced: the newest Debian
# revision of the same upstream version (its fixes refuse more damaged
# files, they change no sound one's pixels).
if ! apt-get source --print-uris "$source=$version" >/dev/null 2>&1; then
  upstream=${version%-*}
  newer=$(apt-cache showsrc "$source" | sed -n 's/^Version: //p' | grep -F "$upstream-" | sort -V | tail -1)
  [ -n "$newer" ] || { echo "fetch_debian_source.sh: no source of $source $upstream" >&2; exit 1; }
  echo "fetch_debian_source.sh: $source $version is no longer in the archive; taking $newer" >&2
  version=$newer
fi
rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
(cd "$dir.tmp" && apt-get source -qq --download-only "$source=$version" &&
  dpkg-source -x --no-check ./*.dsc src >/dev/null)
rm -rf "$dir" && mv "$dir.tmp/src" "$dir" && rm -rf "$dir.tmp"
touch "$dir/.unpacked"

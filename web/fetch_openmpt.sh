#!/usr/bin/env bash
# Unpacks Debian's source package of the module library, the same version as
# the native libopenmpt-dev, into DIR (once). Adds a deb-src line for the
# release's main archive when apt has none.
set -euo pipefail
dir=$1
[ -f "$dir/.unpacked" ] && exit 0
version=$(dpkg-query -W -f='${Version}' libopenmpt-dev)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
if ! apt-get source --print-uris "libopenmpt=$version" >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/lanterns-deb-src.sources
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$codename" | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
fi
rm -rf "$dir.tmp" && mkdir -p "$dir.tmp"
(cd "$dir.tmp" && apt-get source -qq --download-only "libopenmpt=$version" &&
  dpkg-source -x --no-check ./*.dsc src >/dev/null)
rm -rf "$dir" && mv "$dir.tmp/src" "$dir" && rm -rf "$dir.tmp"
touch "$dir/.unpacked"

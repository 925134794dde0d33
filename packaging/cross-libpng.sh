#!/usr/bin/env bash
# Unpacks Debian's own libpng, zlib and giflib for another Linux processor
# (TRIPLE as in g++-TRIPLE: aarch64-linux-gnu, arm-linux-gnueabihf,
# s390x-linux-gnu) into PREFIX (by default build-deps/TRIPLE in the source
# tree, where the cross presets' toolchain files look), without installing
# them. Installed
# as multiarch packages they would bring that processor's C library into
# /lib/TRIPLE, where qemu-user, run with -L /usr/TRIPLE, finds it before
# the cross toolchain's own, and the tests' programs hang after fork() with
# a C library that is not their loader's; and a multiarch package must be
# the same version on every architecture, which Debian's s390x libpng is
# not. apt-get download checks each package against the archive's signed
# index, as an install would.
#
# Usage: packaging/cross-libpng.sh TRIPLE [PREFIX]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Usage: packaging/cross-libpng.sh TRIPLE [PREFIX]" >&2
  exit 2
fi
triple=$1
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${2:-$src/build-deps/$triple}")
arch=$(dpkg-architecture -t "$triple" -qDEB_HOST_ARCH 2>/dev/null) ||
  { echo "cross-libpng.sh: $triple is no processor that Debian builds for" >&2; exit 2; }
packages=("libpng-dev:$arch" "libpng16-16:$arch" "zlib1g-dev:$arch" "zlib1g:$arch" "libgif-dev:$arch" "libgif7:$arch")
versions=$(apt-cache policy "${packages[@]}" | awk '/Candidate:/ {print $2}' | paste -sd ' ')
stamp="$prefix/share/palramp-libpng-${versions// /_}"
# Unpacked once for each set of versions.
[ -f "$stamp" ] && exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "${packages[@]}" >"$work/download.log" 2>&1) ||
  { cat "$work/download.log" >&2; echo "cross-libpng.sh: cannot download ${packages[*]}" >&2; exit 1; }
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
done
# One directory of libraries, as a merged /usr has it, so that a program
# linked against them finds libz.so.1 beside libpng16.so.16; and the
# development symbolic links relative, so that they hold outside /.
lib=$work/root/usr/lib/$triple
if [ -d "$work/root/lib/$triple" ]; then
  mv "$work/root/lib/$triple"/* "$lib/"
fi
for link in "$lib"/*.so; do
  target=$(readlink "$link")
  case $target in /*) ln -sf "$(basename "$target")" "$link" ;; esac
done
mkdir -p "$prefix/share"
cp -a "$work/root/usr/include" "$work/root/usr/lib" "$prefix/"
rm -f "$prefix"/share/palramp-libpng-*
: >"$stamp"
echo "cross-libpng.sh: Debian's libpng, zlib and giflib for $arch ($versions) in $prefix"

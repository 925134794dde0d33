#!/usr/bin/env bash
# Builds giflib as a static library for a target that Debian packages no
# giflib for, and installs its library and gif_lib.h into PREFIX:
#   mingw  64-bit Windows, with Debian's MinGW-w64 (by default into
#          build-deps/x86_64-w64-mingw32, where the windows preset looks)
#   wasm   the page's WebAssembly, with Debian's emscripten (by default into
#          build-deps/wasm32-emscripten, where the web preset looks)
# The source is Debian's own package of the version that this machine's
# libgif-dev is, patches applied, so that every build decodes GIFs as the
# Linux ones do. The library is a handful of C files, whose list is read from
# its Makefile and compiled directly, as its Makefile would, without the
# utilities. apt-get source needs a deb-src entry for the archive, and
# dpkg-dev to unpack.
#
# Usage: packaging/source-giflib.sh mingw|wasm [PREFIX]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Usage: packaging/source-giflib.sh mingw|wasm [PREFIX]" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
case $1 in
  mingw) cc=x86_64-w64-mingw32-gcc ar=x86_64-w64-mingw32-ar triple=x86_64-w64-mingw32 ;;
  wasm) cc=emcc ar=emar triple=wasm32-emscripten ;;
  *)
    echo "source-giflib.sh: $1 is no target here: give mingw or wasm" >&2
    exit 2
    ;;
esac
target=$1
prefix=$(realpath -m "${2:-$src/build-deps/$triple}")
installed=$(dpkg-query -W -f '${Version}' "libgif-dev:$(dpkg --print-architecture)") ||
  { echo "source-giflib.sh: libgif-dev is not installed, whose version to build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The installed version's source, or the newest of the same upstream
# release that the archive still serves.
. "$src/packaging/debian-source.sh"
mapfile -t candidates < <(debian_source_candidates giflib "$installed")
version=
for v in "${candidates[@]}"; do
  # Built once for each version.
  if [ -f "$prefix/share/palramp-giflib-$v" ]; then exit 0; fi
  if debian_source_get "$work" giflib "$v"; then
    version=$v
    break
  fi
done
[ -n "$version" ] ||
  { cat "$work/source.log" >&2; echo "source-giflib.sh: no source of giflib ${installed%%-*}: ${candidates[*]}" >&2; exit 1; }
source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'giflib-*')
# The library's sources as its Makefile lists them, not its utilities',
# read without make, which a build with Ninja may not have.
read -ra sources < <(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$source/Makefile" | sed -n 's/^SOURCES *= *//p')
[ ${#sources[@]} -gt 0 ] || { echo "source-giflib.sh: no SOURCES in $source/Makefile" >&2; exit 1; }
mkdir "$work/objects"
for c in "${sources[@]}"; do
  # The work directory's name is mapped out, so that the library is the
  # same bytes wherever it is built.
  "$cc" -std=gnu99 -O2 -ffile-prefix-map="$work"=. -c "$source/$c" -o "$work/objects/${c%.c}.o" \
    >>"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
done
rm -f "$work/libgif.a"
(cd "$work/objects" && "$ar" rcs "$work/libgif.a" "${sources[@]/%.c/.o}") >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include" "$prefix/share"
install -m 644 "$work/libgif.a" "$prefix/lib/libgif.a"
install -m 644 "$source/gif_lib.h" "$prefix/include/gif_lib.h"
rm -f "$prefix"/share/palramp-giflib-*
: >"$prefix/share/palramp-giflib-$version"
echo "source-giflib.sh: giflib $version for $target (${#sources[@]} files, $cc) in $prefix"

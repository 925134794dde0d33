#!/usr/bin/env bash
# Builds libpng for 64-bit Windows as a static library with Debian's MinGW-w64
# and installs it into PREFIX (by default build-deps/x86_64-w64-mingw32 in the
# source tree, where the windows preset's toolchain file looks), since Debian
# packages no libpng for MinGW. The source is Debian's own package of the
# version that this machine's libpng-dev is, so that palramp-import.exe reads
# PNGs as the Linux builds do; zlib is Debian's libz-mingw-w64-dev. apt-get
# source needs a deb-src entry for the archive, and dpkg-dev to unpack.
#
# Usage: packaging/mingw-libpng.sh [PREFIX]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${1:-$src/build-deps/x86_64-w64-mingw32}")
installed=$(dpkg-query -W -f '${Version}' "libpng-dev:$(dpkg --print-architecture)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The installed version's source, or the newest of the same upstream
# release that the archive still serves.
. "$src/packaging/debian-source.sh"
mapfile -t candidates < <(debian_source_candidates libpng1.6 "$installed")
version=
for v in "${candidates[@]}"; do
  # Built once for each version.
  if [ -f "$prefix/share/palramp-libpng-$v" ]; then exit 0; fi
  if debian_source_get "$work" libpng1.6 "$v"; then
    version=$v
    break
  fi
done
[ -n "$version" ] ||
  { cat "$work/source.log" >&2; echo "mingw-libpng.sh: no source of libpng1.6 ${installed%%-*}: ${candidates[*]}" >&2; exit 1; }
stamp="$prefix/share/palramp-libpng-$version"
source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')
mingw=/usr/x86_64-w64-mingw32
cmake -S "$source" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_SYSTEM_NAME=Windows \
  -DCMAKE_SYSTEM_PROCESSOR=x86_64 -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc \
  -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres -DCMAKE_FIND_ROOT_PATH="$mingw" \
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON \
  -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >/dev/null
# zlib beside it, so that the prefix alone holds what palramp-import.exe links.
install -m 644 "$mingw/lib/libz.a" "$prefix/lib/libz.a"
install -m 644 "$mingw/include/zlib.h" "$mingw/include/zconf.h" "$prefix/include/"
mkdir -p "$(dirname "$stamp")"
: >"$stamp"
echo "mingw-libpng.sh: libpng $version for MinGW-w64 in $prefix"

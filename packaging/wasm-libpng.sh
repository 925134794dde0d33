#!/usr/bin/env bash
# Builds zlib and libpng for WebAssembly as static libraries with Debian's
# Emscripten and installs them into PREFIX (by default
# build-deps/wasm32-emscripten in the source tree, where the web preset's
# toolchain file looks), since Debian packages neither for Emscripten. The
# sources are Debian's own packages of the versions that this machine's
# zlib1g-dev and libpng-dev are, so that the page decodes PNGs as
# palramp-import does. apt-get source needs a deb-src entry for the archive,
# and dpkg-dev to unpack.
#
# Usage: packaging/wasm-libpng.sh [PREFIX]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(realpath -m "${1:-$src/build-deps/wasm32-emscripten}")
native=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Emscripten's version too names what is built: its libraries are its own.
emscripten=$(emcc --version | awk 'NR == 1 { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+\.[0-9]+/) { print $i; exit } }')

# The installed versions' sources, or the newest of the same upstream
# releases that the archive still serves.
. "$src/packaging/debian-source.sh"
mapfile -t zlib_versions < <(debian_source_candidates zlib "$(dpkg-query -W -f '${Version}' "zlib1g-dev:$native")")
mapfile -t png_versions < <(debian_source_candidates libpng1.6 "$(dpkg-query -W -f '${Version}' "libpng-dev:$native")")
stamp_of() { echo "$prefix/share/palramp-libpng-$1-zlib-$2-emscripten-$emscripten"; }
# Built once for each version of the two and of Emscripten.
for p in "${png_versions[@]}"; do
  for z in "${zlib_versions[@]}"; do
    if [ -f "$(stamp_of "$p" "$z")" ]; then exit 0; fi
  done
done

# Unpacks the first of these versions of the source package that the archive
# serves, and prints the version.
fetch() {
  local source=$1 v
  shift
  for v in "$@"; do
    if debian_source_get "$work" "$source" "$v"; then
      echo "$v"
      return
    fi
  done
  cat "$work/source.log" >&2
  echo "wasm-libpng.sh: no source of $source ${1%%-*}: $*" >&2
  exit 1
}
zlib_version=$(fetch zlib "${zlib_versions[@]}")
png_version=$(fetch libpng1.6 "${png_versions[@]}")
stamp=$(stamp_of "$png_version" "$zlib_version")

# Runs a step with its output kept, shown only when it fails.
quietly() {
  local log=$1
  shift
  "$@" >"$work/$log.log" 2>&1 || { cat "$work/$log.log" >&2; echo "wasm-libpng.sh: $* failed" >&2; exit 1; }
}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

# zlib as Debian builds it, with its own configure, which Emscripten's
# emconfigure points at emcc and emar; its CMake build wants a Windows
# resource file that Debian's source leaves out.
zlib_source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'zlib-*')
(
  cd "$zlib_source"
  quietly zlib-configure emconfigure ./configure --static --prefix="$prefix"
  quietly zlib-build emmake make -j "$jobs" libz.a
  quietly zlib-install emmake make install
)

# No SIMD filters: libpng's are for x86 and ARM processors, which
# Emscripten's toolchain names but does not compile for.
png_source=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*')
quietly png-configure emcmake cmake -S "$png_source" -B "$work/png" -DCMAKE_BUILD_TYPE=Release \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
quietly png-build cmake --build "$work/png" -j "$jobs"
quietly png-install cmake --install "$work/png"
mkdir -p "$(dirname "$stamp")"
: >"$stamp"
echo "wasm-libpng.sh: libpng $png_version and zlib $zlib_version for Emscripten $emscripten in $prefix"

#!/usr/bin/env bash
# Builds the Debian package in a configured build directory, holds it to
# lintian (no errors, no warnings), unpacks it and runs the unpacked palramp on
# a fixture, as an installed copy would run, and builds the example against
# the package's CMake files, which must work from wherever they are unpacked.
#
# Usage: tests/package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -f "$build"/palramp_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/palramp_*.deb)
echo "package: $(basename "$deb")"
lintian --fail-on error,warning "$deb"

dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/palramp usr/bin/palramp-import usr/bin/palramp-export usr/share/man/man1/palramp.1.gz \
  usr/share/man/man1/palramp-import.1.gz usr/share/man/man1/palramp-export.1.gz usr/share/doc/palramp/copyright \
  usr/share/doc/palramp/changelog.gz usr/share/cmake/palramp/palramp-config.cmake; do
  [ -f "$work/root/$f" ] || { echo "FAIL: the package lacks /$f"; exit 1; }
done
for tool in palramp palramp-import palramp-export; do
  file "$work/root/usr/bin/$tool" | grep -q ', stripped' || { echo "FAIL: /usr/bin/$tool is not stripped"; exit 1; }
done

mkdir "$work/run"
printf '\x80\x40\xff\x10\x20\x30\x40' >"$work/run/palramp.raw"
out=$(cd "$work/run" && "$work/root/usr/bin/palramp")
[ "$out" = "31983,5217,7," ] || { echo "FAIL: the unpacked palramp printed '$out'"; exit 1; }
printf 'GIMP Palette\n128 64 255\n' >"$work/run/dusk.gpl"
out=$(cd "$work/run" && "$work/root/usr/bin/palramp-import" -o palramp.raw dusk.gpl && "$work/root/usr/bin/palramp")
[ "$out" = "31983," ] || { echo "FAIL: the unpacked palramp-import and palramp printed '$out'"; exit 1; }
src=$(cd "$(dirname "$0")/.." && pwd)
cmake -DSOURCE="$src/examples/embed" -DBINARY="$work/embed" -DGENERATOR="Unix Makefiles" \
  -DARGS="-DCMAKE_PREFIX_PATH=$work/root/usr" -DPROGRAM=show_palettes -DPALRAMP="$work/root/usr/bin/palramp" \
  -DPALETTE="$src/examples/embed/palettes/sunset.raw" -P "$src/tests/embed/check.cmake"
grep -q "$work/root/usr/bin/palramp" "$work/embed/CMakeFiles/show_palettes.dir/build.make" ||
  { echo "FAIL: the example did not run the unpacked palramp"; exit 1; }
echo "package: passed"

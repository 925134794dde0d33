#!/usr/bin/env bash
# Builds the Debian package in a configured build directory, holds it to
# lintian (no errors, no warnings), unpacks it and runs the unpacked palramp on
# a fixture, as an installed copy would run.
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
for f in usr/bin/palramp usr/share/man/man1/palramp.1.gz usr/share/doc/palramp/copyright \
  usr/share/doc/palramp/changelog.gz; do
  [ -f "$work/root/$f" ] || { echo "FAIL: the package lacks /$f"; exit 1; }
done
file "$work/root/usr/bin/palramp" | grep -q ', stripped' || { echo "FAIL: /usr/bin/palramp is not stripped"; exit 1; }

mkdir "$work/run"
printf '\x80\x40\xff\x10\x20\x30\x40' >"$work/run/palramp.raw"
out=$(cd "$work/run" && "$work/root/usr/bin/palramp")
[ "$out" = "31983,5217,7," ] || { echo "FAIL: the unpacked palramp printed '$out'"; exit 1; }
echo "package: passed"

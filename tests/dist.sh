#!/usr/bin/env bash
# Builds every download twice, from two clones of this commit in folders of
# different names and depths, under different umask, time zone and locale:
# the two SHA256SUMS must be identical (diffoscope shows why, where it is
# installed, when they are not). Then checks each download as its users get
# it: the architecture, the hardening, lintian, each binary run on the
# fixtures (natively, under qemu-user or under Wine) with the native tool's
# bytes and statuses, and the source tarball built and tested outside git,
# where it gives the same downloads but the source tarball. And dist.sh must
# refuse what it cannot build or would build wrong, and fail midway, without
# touching its folder.
#
# Usage: tests/dist.sh
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
own_wine=
cleanup() {
  if [ -n "$own_wine" ]; then WINEPREFIX=$own_wine /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
# As many as dist.sh takes, for the source tarball's build and tests.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
version=$(sed -n 's/^project(palramp VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

git clone -q --no-local "$src" "$work/a/palramp"
git clone -q --no-local "$src" "$work/b/one/two/another-name"
# Untracked files go into no download, so they must not make the tree count
# as changed: not only ignored ones, such as build trees.
echo "to do" >"$work/b/one/two/another-name/notes.txt"
(cd "$work/a/palramp" && umask 022 && TZ=UTC LC_ALL=C packaging/dist.sh "$work/dist-a" >/dev/null)
(cd "$work/b/one/two/another-name" && umask 077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 LANG=C.UTF-8 \
  packaging/dist.sh ../dist-b >/dev/null)
if ! cmp -s "$work/dist-a/SHA256SUMS" "$work/b/one/two/dist-b/SHA256SUMS"; then
  diff "$work/dist-a/SHA256SUMS" "$work/b/one/two/dist-b/SHA256SUMS" || true
  if command -v diffoscope >/dev/null; then
    for f in $(diff "$work/dist-a/SHA256SUMS" "$work/b/one/two/dist-b/SHA256SUMS" | awk '/^</ {print $3}'); do
      diffoscope "$work/dist-a/$f" "$work/b/one/two/dist-b/$f" | head -60 || true
    done
  fi
  fail "two builds of the same commit differ"
fi
echo "dist: two builds give the same SHA256SUMS"

dist=$work/dist-a
cd "$dist"
sha256sum --quiet -c SHA256SUMS
want="SHA256SUMS
palramp-$version-linux-aarch64.tar.gz
palramp-$version-linux-armhf.tar.gz
palramp-$version-linux-i686.tar.gz
palramp-$version-linux-x86_64.tar.gz
palramp-$version-windows-x86_64.zip
palramp-$version.html
palramp-$version.tar.gz
palramp_${version}_amd64.deb
palramp_${version}_arm64.deb
palramp_${version}_armhf.deb
palramp_${version}_i386.deb"
[ "$(ls | LC_ALL=C sort)" = "$want" ] || fail "dist holds $(ls | tr '\n' ' ')"

# dist-a's downloads, down to their inodes and bytes, and any folder that
# dist.sh left beside it.
listing() {
  (cd "$dist" && ls -lAi --time-style=+%s && sha256sum -- *)
  find "$work" -maxdepth 1 -name '.dist-a.*'
}
# attempt WHY TREE PATTERN BUILT [ENV...]: dist.sh from TREE into dist-a, in
# the environment that env(1) makes of ENV, fails saying PATTERN, having begun
# to build or not (BUILT yes or no), and leaves dist-a as it was.
attempt() {
  local why=$1 tree=$2 pattern=$3 built=$4 before began=no
  shift 4
  before=$(listing)
  if (cd "$tree" && env "$@" packaging/dist.sh "$dist") >"$work/attempt.log" 2>&1; then
    fail "$why: dist.sh succeeded"
  fi
  grep -Eq -- "$pattern" "$work/attempt.log" || { tail -20 "$work/attempt.log"; fail "$why: no $pattern"; }
  if grep -q '^dist: the page' "$work/attempt.log"; then began=yes; fi
  [ "$began" = "$built" ] || { tail -20 "$work/attempt.log"; fail "$why: began to build: $began"; }
  [ "$(listing)" = "$before" ] || { diff <(echo "$before") <(listing) || true; fail "$why: dist-a changed"; }
  echo "dist: $why: refused or failed as it should, dist-a unchanged"
}
echo "# changed" >>"$work/a/palramp/README.md"
attempt "a changed tracked file" "$work/a/palramp" "uncommitted changes to tracked files" no
git -C "$work/a/palramp" checkout -q README.md
attempt "CMAKE_BUILD_PARALLEL_LEVEL 0" "$work/a/palramp" "CMAKE_BUILD_PARALLEL_LEVEL is '0', not a number" no \
  CMAKE_BUILD_PARALLEL_LEVEL=0
mkdir "$work/tools"
IFS=: read -ra dirs <<<"$PATH"
for d in "${dirs[@]}"; do ln -s "$d"/* "$work/tools/" 2>/dev/null || true; done
rm -f "$work/tools/i686-linux-gnu-g++" "$work/tools/x86_64-w64-mingw32-strip"
attempt "no i686 compiler, no MinGW strip" "$work/a/palramp" \
  "apt-get install.* g\+\+-i686-linux-gnu .*binutils-mingw-w64-x86-64" no PATH="$work/tools"
mkdir "$work/failing"
printf '#!/bin/sh\nexit 1\n' >"$work/failing/aarch64-linux-gnu-g++"
chmod +x "$work/failing/aarch64-linux-gnu-g++"
attempt "an aarch64 compiler that fails" "$work/a/palramp" "aarch64-linux-gnu-g\+\+" yes PATH="$work/failing:$PATH"

# Debian architecture, what file(1) calls it, where the libpng16-16 and
# zlib1g that its package depends on are (- where they are installed), the
# emulator that runs it.
targets=(
  "amd64 x86_64 x86-64 - -"
  "arm64 aarch64 aarch64 aarch64-linux-gnu qemu-aarch64 -L /usr/aarch64-linux-gnu"
  "armhf armhf ARM arm-linux-gnueabihf qemu-arm -L /usr/arm-linux-gnueabihf"
  "i386 i686 80386 - qemu-i386 -L /usr/i686-linux-gnu"
)
native=$work/amd64/usr/bin/palramp
# installs ROW ARCHIVE PROGRAM...: the README's Downloads row that begins
# with ROW copies every program that ARCHIVE holds, named as `PROGRAM`.
installs() {
  local row=$1 archive=$2 program
  shift 2
  row=$(awk -v row="| $row" 'index($0, row) == 1 { print; exit }' "$src/README.md")
  [ -n "$row" ] || fail "the README has no Downloads row for $archive"
  for program in "$@"; do
    case $row in *"\`$program\`"*) ;; *) fail "the README's install steps for $archive leave out $program" ;; esac
  done
}
fixtures() {
  python3 "$src/tests/fixtures.py" --native "$native" -- "$@" >"$work/fixtures.log" 2>&1 ||
    { cat "$work/fixtures.log"; fail "$* on the fixtures"; }
}
# imports [EMULATOR...] PALRAMP_IMPORT: a GIMP palette on standard input
# gives its colours' bytes, so does a truecolour PNG strip (whose pixels
# only libpng reads), and text that is no palette fails with 1.
printf 'GIMP Palette\n128 64 255\n16 32 48 dusk\n' >"$work/dusk.gpl"
printf 'no colours here\n' >"$work/notes.txt"
python3 - "$work/strip.png" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
head = struct.pack(">IIBBBBB", 2, 1, 8, 2, 0, 0, 0)
pixels = zlib.compress(bytes([0, 128, 64, 255, 16, 32, 48]))
with open(sys.argv[1], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", pixels) + chunk(b"IEND", b""))
EOF
imports() {
  local got status=0
  got=$("$@" - <"$work/dusk.gpl" | od -An -tx1 | tr -d ' \n') || fail "$* on a GIMP palette"
  [ "$got" = 8040ff102030 ] || fail "$* wrote $got for a GIMP palette"
  got=$("$@" - <"$work/strip.png" | od -An -tx1 | tr -d ' \n') || fail "$* on a truecolour PNG strip"
  [ "$got" = 8040ff102030 ] || fail "$* wrote $got for a truecolour PNG strip"
  "$@" "$work/notes.txt" >/dev/null 2>&1 || status=$?
  [ "$status" = 1 ] || fail "$* exited $status on text that is no palette, not 1"
}
# exports RUN... IMPORT EXPORT: the colours palramp-import reads from a GIMP
# palette, written back as one by palramp-export, read again as the same.
exports() {
  local export=${*: -1} import=${*: -2:1} got
  local run=("${@:1:$#-2}")
  got=$("${run[@]}" "$import" - <"$work/dusk.gpl" | "${run[@]}" "$export" --to=gpl - | "${run[@]}" "$import" - |
    od -An -tx1 | tr -d ' \n') || fail "$export on the colours of a GIMP palette"
  [ "$got" = 8040ff102030 ] || fail "$export's GIMP palette of a GIMP palette's colours is read as $got"
}
for t in "${targets[@]}"; do
  read -r arch processor machine libs run <<<"$t"
  [ "$run" = "-" ] && run=
  # The package's programs find them as an installed system's loader would;
  # packaging/cross-libpng.sh unpacked Debian's own for dist.sh.
  run_deb=$run
  [ "$libs" = - ] || run_deb="$run -E LD_LIBRARY_PATH=$work/a/palramp/build-deps/$libs/lib/$libs"
  deb=palramp_${version}_$arch.deb
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb says $(dpkg-deb -f "$deb" Architecture)"
  depends=$(dpkg-deb -f "$deb" Depends)
  case $depends in *:* | *-cross*) fail "$deb depends on $depends" ;; esac
  # dpkg-shlibdeps reads the amd64 package's Depends; the cross packages' are
  # read off their binaries when packaging, and must need libstdc++6 (which
  # palramp-import links) at the same version.
  libstdcxx=$(grep -o 'libstdc++6 ([^)]*)' <<<"$depends") || fail "$deb does not depend on libstdc++6: $depends"
  [ "$arch" = amd64 ] && amd64_libstdcxx=$libstdcxx
  [ "$libstdcxx" = "$amd64_libstdcxx" ] || fail "$deb depends on $libstdcxx, the amd64 package on $amd64_libstdcxx"
  lintian -I --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian, $deb"; }
  if grep -E '^[EWI]: .*hardening-' "$work/lintian.log"; then fail "lintian finds hardening tags in $deb"; fi
  dpkg-deb -x "$deb" "$work/$arch"
  for f in usr/bin/palramp usr/bin/palramp-import usr/bin/palramp-export usr/share/man/man1/palramp.1.gz \
    usr/share/man/man1/palramp-import.1.gz usr/share/man/man1/palramp-export.1.gz usr/share/doc/palramp/copyright \
    usr/share/doc/palramp/changelog.gz usr/share/doc/palramp/README.md usr/share/palramp/palramp.html \
    usr/share/cmake/palramp/palramp-config.cmake; do
    [ -f "$work/$arch/$f" ] || fail "$deb lacks /$f"
  done
  zcat "$work/$arch/usr/share/man/man1/palramp.1.gz" | grep -q '/usr/share/palramp/palramp.html' ||
    fail "the manual page in $deb does not name the page"
  cmp -s "$work/$arch/usr/share/palramp/palramp.html" "palramp-$version.html" || fail "$deb holds another page"
  hardening-check --nofortify --nocfprotection "$work/$arch/usr/bin/palramp" "$work/$arch/usr/bin/palramp-import" \
    "$work/$arch/usr/bin/palramp-export" ||
    fail "$deb: hardening-check"
  file "$work/$arch/usr/bin/palramp" | grep -q "$machine" || fail "$deb holds $(file "$work/$arch/usr/bin/palramp")"
  # shellcheck disable=SC2086 # the emulator's command line
  fixtures $run_deb "$work/$arch/usr/bin/palramp"
  # shellcheck disable=SC2086
  imports $run_deb "$work/$arch/usr/bin/palramp-import"
  exports $run_deb "$work/$arch/usr/bin/palramp-import" "$work/$arch/usr/bin/palramp-export"
  echo "dist: $deb: $depends; lintian and hardening-check pass, and so do the fixtures, palramp-import and palramp-export"

  name=palramp-$version-linux-$processor
  tar -xzf "$name.tar.gz" -C "$work"
  for f in bin/palramp bin/palramp-import bin/palramp-export share/man/man1/palramp.1.gz \
    share/man/man1/palramp-import.1.gz share/man/man1/palramp-export.1.gz README.md LICENSE; do
    [ -f "$work/$name/$f" ] || fail "$name.tar.gz lacks $f"
  done
  programs=()
  for f in "$work/$name"/bin/*; do programs+=("bin/${f##*/}"); done
  installs "any other Linux" "$name.tar.gz" "${programs[@]}"
  kind=$(file "$work/$name/bin/palramp")
  case $kind in *"$machine"*static*stripped*) ;; *) fail "$name.tar.gz holds $kind" ;; esac
  # shellcheck disable=SC2086
  fixtures $run "$work/$name/bin/palramp"
  # shellcheck disable=SC2086
  imports $run "$work/$name/bin/palramp-import"
  exports $run "$work/$name/bin/palramp-import" "$work/$name/bin/palramp-export"
  echo "dist: $name.tar.gz: ${kind#*: }"
done

# The static binary's tree, unpacked anywhere, is a CMake package too.
cmake -DSOURCE="$src/examples/embed" -DBINARY="$work/embed" -DGENERATOR="Unix Makefiles" \
  -DARGS="-DCMAKE_PREFIX_PATH=$work/palramp-$version-linux-x86_64" -DPROGRAM=show_palettes -DPALRAMP="$native" \
  -DPALETTE="$src/examples/embed/palettes/sunset.raw" -P "$src/tests/embed/check.cmake" >/dev/null ||
  fail "the example against the unpacked x86_64 tarball"

zip=palramp-$version-windows-x86_64.zip
python3 - "$zip" <<'EOF' || fail "$zip"
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
names = sorted(i.filename.split("/", 1)[1] for i in z.infolist())
extra = [i.filename for i in z.infolist() if i.extra]
if names != ["LICENSE", "README.md", "palramp-export.exe", "palramp-import.exe", "palramp.exe", "palramp.html"] or extra:
    sys.exit(f"{sys.argv[1]} holds {names}, extra fields in {extra}")
EOF
unzip -q "$zip" -d "$work"
programs=()
for f in "$work/palramp-$version-windows-x86_64"/*.exe; do programs+=("${f##*/}"); done
installs "Windows" "$zip" "${programs[@]}"
exe=$work/palramp-$version-windows-x86_64/palramp.exe
for e in "$exe" "${exe%.exe}-import.exe" "${exe%.exe}-export.exe"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$e" | awk '/DLL Name/ {print $3}' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || fail "$(basename "$e") needs $dlls"
done
cmp -s "$work/palramp-$version-windows-x86_64/palramp.html" "palramp-$version.html" || fail "$zip holds another page"
if [ -z "${WINEPREFIX:-}" ]; then
  own_wine=$work/wine
  export WINEPREFIX=$own_wine
  mkdir -p "$WINEPREFIX"
fi
export WINEDEBUG=-all
/usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
/usr/lib/wine/wine64 cmd /c exit >/dev/null 2>&1
fixtures /usr/lib/wine/wine64 "$exe"
imports /usr/lib/wine/wine64 "${exe%.exe}-import.exe"
exports /usr/lib/wine/wine64 "${exe%.exe}-import.exe" "${exe%.exe}-export.exe"
echo "dist: $zip: its three programs import $dlls; the fixtures, palramp-import and palramp-export pass under Wine"

# The source tarball is all a build needs: no git (a git that fails stands
# first on the PATH), nothing of this checkout.
tar -xzf "palramp-$version.tar.gz" -C "$work"
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git is not here" >&2\nexit 127\n' >"$work/no-git/git"
chmod +x "$work/no-git/git"
(cd "$work/palramp-$version" && PATH=$work/no-git:$PATH &&
  cmake -B build -S . >"$work/source.log" 2>&1 && cmake --build build -j "$jobs" >>"$work/source.log" 2>&1 &&
  ctest --test-dir build --output-on-failure -j "$jobs" >>"$work/source.log" 2>&1) ||
  { tail -40 "$work/source.log"; fail "the source tarball's build and tests"; }
grep -E 'tests passed' "$work/source.log"

# Outside git there is no commit to date the downloads from.
attempt "no git, no SOURCE_DATE_EPOCH" "$work/palramp-$version" "not a git checkout.*set SOURCE_DATE_EPOCH" no \
  -u SOURCE_DATE_EPOCH PATH="$work/no-git:$PATH"
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$work/a/palramp" log -1 --format=%ct)}
(cd "$work/palramp-$version" && PATH=$work/no-git:$PATH SOURCE_DATE_EPOCH=$epoch packaging/dist.sh "$work/dist-src") \
  >"$work/dist-src.log" 2>&1 || { tail -40 "$work/dist-src.log"; fail "dist.sh in the source tarball"; }
grep -q 'no source tarball' "$work/dist-src.log" || fail "dist.sh outside git does not say it leaves out the source"
grep -v " palramp-$version.tar.gz\$" SHA256SUMS | diff - "$work/dist-src/SHA256SUMS" ||
  fail "the source tarball, given its commit's time, builds other downloads than its commit"
echo "dist: the source tarball builds the same downloads but itself"
echo "dist: passed"

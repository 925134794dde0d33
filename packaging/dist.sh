#!/usr/bin/env bash
# Builds every download of palramp from the CMake presets and writes them, and
# nothing else, into DIR (default dist/ in the source tree): a Debian package
# for each of amd64, arm64, armhf and i386; a static binary for each of those
# Linux processors; a Windows zip; the browser page; the source; SHA256SUMS.
#
# The same commit gives the same bytes, whoever builds it and wherever: time
# stamps come from the commit (SOURCE_DATE_EPOCH), build paths are mapped out
# of the binaries, and every archive is sorted, with fixed owners and times.
# So a checkout with uncommitted changes to tracked files is refused: its
# downloads would match no commit. Untracked files (build trees,
# web/node_modules) go into no download and do not count.
#
# Outside a git checkout (in the unpacked source tarball, say) there is no
# commit to take the time from, so SOURCE_DATE_EPOCH must be set; everything
# is built but the source tarball, which git archive makes from a commit (the
# tarball that was unpacked is that download).
#
# Every tool is checked before anything is built, and the downloads are built
# beside DIR and moved into it only when all of them are there: a failure
# leaves DIR as it was.
#
# Usage: [SOURCE_DATE_EPOCH=SECONDS] [CMAKE_BUILD_PARALLEL_LEVEL=N] packaging/dist.sh [-j N] [DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
die() {
  echo "dist.sh: $*" >&2
  exit 1
}
usage_error() {
  echo "dist.sh: $*" >&2
  echo "Try 'packaging/dist.sh --help' for more information." >&2
  exit 2
}
help() {
  cat <<'EOF'
Usage: [SOURCE_DATE_EPOCH=SECONDS] [CMAKE_BUILD_PARALLEL_LEVEL=N] packaging/dist.sh [-j N] [DIR]
Build every download of palramp into DIR (default dist/ in the source tree),
which may hold only earlier downloads; they are replaced only once all the new
ones are built.

  -j N, -jN   run N build jobs at a time; without it, CMAKE_BUILD_PARALLEL_LEVEL
              jobs, and without that, one for each core
  -h, --help  show this help and exit

In a git checkout the downloads are dated from the last commit, unless
SOURCE_DATE_EPOCH says otherwise; outside one, SOURCE_DATE_EPOCH must be set.

Exit status: 0 when every download is built, 2 for a wrong command line, 1 for
anything else: a missing tool, uncommitted changes, a failed build.
EOF
}

# The command line is checked before anything else, so that a mistyped -j
# never starts a build of every platform.
dir='' dir_given='' jobs='' jobs_given='' options_ended=''
while [ $# -gt 0 ]; do
  arg=$1
  shift
  if [ -z "$options_ended" ]; then
    case $arg in
      -h | --help)
        help
        exit 0
        ;;
      -j)
        [ $# -gt 0 ] || usage_error "option -j wants a number of jobs"
        jobs=$1 jobs_given=yes
        shift
        continue
        ;;
      -j*)
        jobs=${arg#-j} jobs_given=yes
        continue
        ;;
      --)
        options_ended=yes
        continue
        ;;
      -?*) usage_error "unknown option $arg" ;;
    esac
  fi
  [ -z "$dir_given" ] || usage_error "extra operand $arg: give one DIR"
  dir=$arg dir_given=yes
done
if [ -n "$jobs_given" ]; then
  [[ $jobs =~ ^[1-9][0-9]*$ ]] || usage_error "-j is '$jobs', not a number of jobs (1 or more)"
  jobs_from=-j
elif [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  jobs=$CMAKE_BUILD_PARALLEL_LEVEL jobs_from=CMAKE_BUILD_PARALLEL_LEVEL
  [[ $jobs =~ ^[1-9][0-9]*$ ]] || die "CMAKE_BUILD_PARALLEL_LEVEL is '$jobs', not a number of jobs (1 or more)"
else
  jobs=$(nproc) jobs_from="the number of cores"
fi
echo "dist: $jobs build jobs at a time, from $jobs_from"
out=$(realpath -m "${dir:-$src/dist}")

umask 022
export TZ=UTC LC_ALL=C
version=$(sed -n 's/^project(palramp VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || die "no version in $src/CMakeLists.txt"
# A checkout of its own (a worktree has a .git file), not a tarball unpacked
# inside some other repository, which git would find.
in_git=
[ -e "$src/.git" ] && in_git=yes

# What the build runs, and the Debian package that has it. The cross
# builds strip and read their binaries with their own binutils.
tools=("cmake cmake" "cpack cmake" "g++ g++" "strip binutils" "dpkg-shlibdeps dpkg-dev")
case ${CMAKE_GENERATOR:-Unix Makefiles} in
  Ninja*) tools+=("ninja ninja-build") ;;
  *Makefiles) tools+=("make make") ;;
esac
for triple in aarch64-linux-gnu arm-linux-gnueabihf i686-linux-gnu; do
  tools+=("$triple-g++ g++-$triple" "$triple-strip binutils-$triple" "$triple-readelf binutils-$triple")
done
tools+=("x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64" "x86_64-w64-mingw32-strip binutils-mingw-w64-x86-64"
  "x86_64-w64-mingw32-gcc gcc-mingw-w64-x86-64" "x86_64-w64-mingw32-ar binutils-mingw-w64-x86-64"
  "em++ emscripten" "emcc emscripten" "emar emscripten" "node nodejs" "python3 python3" "gzip gzip" "tar tar")
[ -n "$in_git" ] && tools+=("git git")
missing=() packages=()
for t in "${tools[@]}"; do
  read -r tool package <<<"$t"
  command -v "$tool" >/dev/null && continue
  missing+=("$tool")
  case " ${packages[*]} " in *" $package "*) ;; *) packages+=("$package") ;; esac
done
# The web preset's toolchain file, where cmake/emscripten.cmake looks for it.
emscripten_cmake=${EMSCRIPTEN_ROOT:-/usr/share/emscripten}/cmake/Modules/Platform/Emscripten.cmake
if [ ! -f "$emscripten_cmake" ]; then
  missing+=("$emscripten_cmake")
  case " ${packages[*]} " in *" emscripten "*) ;; *) packages+=(emscripten) ;; esac
fi
[ ${#missing[@]} -eq 0 ] ||
  die "the downloads cannot be built without ${missing[*]}; on Debian: sudo apt-get install ${packages[*]}"

if [ -n "$in_git" ]; then
  changed=$(git -C "$src" status --porcelain --untracked-files=no) || die "git cannot read $src"
  [ -z "$changed" ] || die "$src has uncommitted changes to tracked files, which would be built into the packages \
and binaries under the commit's time stamp while the source tarball holds the commit: downloads that match no \
commit. Commit or stash them first:
$changed"
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
else
  [ -n "${SOURCE_DATE_EPOCH:-}" ] || die "$src is not a git checkout, so there is no commit to date the downloads \
from: set SOURCE_DATE_EPOCH to the seconds since 1970 to date them with (the release's commit time, for the same bytes)"
fi
case $SOURCE_DATE_EPOCH in
  '' | *[!0-9]*) die "SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH', not a number of seconds" ;;
esac

# DIR gets exactly the downloads, so it may hold only earlier downloads.
earlier=()
if [ -d "$out" ]; then
  for f in "$out"/* "$out"/.[!.]*; do
    [ -e "$f" ] || [ -L "$f" ] || continue
    case $(basename "$f") in
      palramp[-_]*.deb | palramp-*.tar.gz | palramp-*.zip | palramp-*.html | SHA256SUMS)
        [ -f "$f" ] && earlier+=("$f") && continue
        ;;
    esac
    die "$out holds $(basename "$f"), which is no download; give an empty directory"
  done
elif [ -e "$out" ]; then
  die "$out is not a directory"
fi

# A sibling of DIR, on its file system, so that the downloads are renamed
# into DIR at the end and never half written there.
mkdir -p "$(dirname "$out")"
new=$(mktemp -d "$(dirname "$out")/.$(basename "$out").XXXXXX")
work=$(mktemp -d)
trap 'rm -rf "$work" "$new"' EXIT
cd "$src"
if [ -z "$in_git" ]; then
  echo "dist: $src is not a git checkout: building from it with SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH," \
    "and no source tarball"
fi

# configure NAME PRESET [ARGS...]: a release build of the tool alone.
configure() {
  local name=$1 preset=$2
  shift 2
  cmake --preset "$preset" -B "$work/$name" -DBUILD_TESTING=OFF "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log"; exit 1; }
  cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 || { cat "$work/$name.log"; exit 1; }
}

# Archives list their members sorted, owned by root, dated from the commit.
tarball() {
  local dir=$1 name=$2
  find "$dir/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  tar -C "$dir" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+w,go-w,a+rX \
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9n >"$new/$name.tar.gz"
}

echo "dist: the page"
# Debian has no zlib, libpng nor giflib for Emscripten: all built from its source packages.
"$src/packaging/wasm-libpng.sh" >"$work/wasm-libpng.log" 2>&1 || { cat "$work/wasm-libpng.log"; exit 1; }
"$src/packaging/source-giflib.sh" wasm >"$work/wasm-giflib.log" 2>&1 || { cat "$work/wasm-giflib.log"; exit 1; }
# Debian's emscripten finds its node modules only through NODE_PATH, which the
# web preset sets for its own configure and build steps alone.
NODE_PATH=/usr/share/nodejs configure web web
cp "$work/web/palramp.html" "$new/palramp-$version.html"

# preset, Debian architecture, processor name, how the static binary links,
# and the target whose Debian libpng and giflib packaging/cross-libpng.sh
# unpacks, where they are not installed (-). Debian's armhf C library has no static-pie start
# files.
targets=(
  "default amd64 x86_64 static-pie -"
  "aarch64 arm64 aarch64 static-pie aarch64-linux-gnu"
  "armhf armhf armhf static arm-linux-gnueabihf"
  "i686 i386 i686 static-pie -"
)
for t in "${targets[@]}"; do
  read -r preset arch processor link libpng <<<"$t"
  echo "dist: $arch package and $processor static binary"
  if [ "$libpng" != - ]; then
    "$src/packaging/cross-libpng.sh" "$libpng" >"$work/libpng-$arch.log" 2>&1 || { cat "$work/libpng-$arch.log"; exit 1; }
  fi
  configure "deb-$arch" "$preset" -DPALRAMP_LINK=dynamic -DCMAKE_INSTALL_PREFIX=/usr \
    -DPALRAMP_PAGE="$work/web/palramp.html"
  (cd "$work/deb-$arch" && cpack -G DEB >>"$work/deb-$arch.log" 2>&1) || { cat "$work/deb-$arch.log"; exit 1; }
  cp "$work/deb-$arch/palramp_${version}_$arch.deb" "$new/"

  configure "static-$processor" "$preset" -DPALRAMP_LINK="$link"
  name=palramp-$version-linux-$processor
  cmake --install "$work/static-$processor" --prefix "$work/stage/$name" --strip >/dev/null
  rm -rf "$work/stage/$name/share/lintian"
  cp README.md LICENSE "$work/stage/$name/"
  tarball "$work/stage" "$name"
done

echo "dist: Windows zip"
# Debian has no libpng or giflib for MinGW: each built from its source package.
"$src/packaging/mingw-libpng.sh" >"$work/mingw-libpng.log" 2>&1 || { cat "$work/mingw-libpng.log"; exit 1; }
"$src/packaging/source-giflib.sh" mingw >"$work/mingw-giflib.log" 2>&1 || { cat "$work/mingw-giflib.log"; exit 1; }
configure windows windows
name=palramp-$version-windows-x86_64
mkdir -p "$work/stage/$name"
for exe in palramp palramp-import palramp-export; do
  x86_64-w64-mingw32-strip -o "$work/stage/$name/$exe.exe" "$work/windows/$exe.exe"
done
cp README.md LICENSE "$work/stage/$name/"
cp "$work/web/palramp.html" "$work/stage/$name/palramp.html"
python3 - "$work/stage" "$name" "$new/$name.zip" <<'EOF'
# Sorted members, the commit's time, no extra fields, no owner.
import os, sys, time, zipfile
root, name, target = sys.argv[1:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(target, "w") as z:
    for f in sorted(os.listdir(os.path.join(root, name))):
        info = zipfile.ZipInfo(f"{name}/{f}", stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        info.external_attr = (0o755 if f.endswith(".exe") else 0o644) << 16
        with open(os.path.join(root, name, f), "rb") as data:
            z.writestr(info, data.read(), compresslevel=9)
EOF

if [ -n "$in_git" ]; then
  echo "dist: source"
  git -C "$src" archive --format=tar --prefix="palramp-$version/" HEAD | gzip -9n >"$new/palramp-$version.tar.gz"
fi

(cd "$new" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort | xargs sha256sum >SHA256SUMS)
# Each rename replaces the earlier file of its name at once; SHA256SUMS
# comes last, and then go the earlier downloads that this set lacks.
names=" $(cd "$new" && echo *) "
mkdir -p "$out"
for f in "$new"/*; do
  [ "$(basename "$f")" = SHA256SUMS ] || mv -f "$f" "$out/"
done
mv -f "$new/SHA256SUMS" "$out/"
for f in "${earlier[@]}"; do
  case $names in *" $(basename "$f") "*) ;; *) rm -f "$f" ;; esac
done
echo "dist: $out"
[ -n "$in_git" ] || echo "dist: no source tarball, since $src is not a git checkout"
(cd "$out" && ls -l --time-style=+ | tail -n +2)

#!/usr/bin/env bash
# Builds every download of palramp from the CMake presets and writes them, and
# nothing else, into DIR (default dist/ in the source tree): a Debian package
# for each of amd64, arm64, armhf and i386; a static binary for each of those
# Linux processors; a Windows zip; the browser page; the source; SHA256SUMS.
#
# The same commit gives the same bytes, whoever builds it and wherever: time
# stamps come from the commit (SOURCE_DATE_EPOCH), build paths are mapped out
# of the binaries, and every archive is sorted, with fixed owners and times.
#
# Usage: packaging/dist.sh [DIR]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$src/dist}")

umask 022
export TZ=UTC LC_ALL=C
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$src" log -1 --format=%ct)}
version=$(sed -n 's/^project(palramp VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
[ -n "$version" ] || { echo "dist.sh: no version in $src/CMakeLists.txt" >&2; exit 1; }

# DIR gets exactly the downloads, so it may hold only earlier downloads.
if [ -d "$out" ]; then
  for f in "$out"/* "$out"/.[!.]*; do
    [ -e "$f" ] || continue
    case $(basename "$f") in
      palramp[-_]*.deb | palramp-*.tar.gz | palramp-*.zip | palramp-*.html | SHA256SUMS) rm -f "$f" ;;
      *) echo "dist.sh: $out holds $(basename "$f"), which is no download; give an empty directory" >&2; exit 1 ;;
    esac
  done
fi
mkdir -p "$out"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc)
cd "$src"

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
    --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
}

echo "dist: the page"
# Debian's emscripten finds its node modules only through NODE_PATH, which the
# web preset sets for its own configure and build steps alone.
NODE_PATH=/usr/share/nodejs configure web web
cp "$work/web/palramp.html" "$out/palramp-$version.html"

# preset, Debian architecture, processor name, how the static binary links.
# Debian's armhf C library has no static-pie start files.
targets=(
  "default amd64 x86_64 static-pie"
  "aarch64 arm64 aarch64 static-pie"
  "armhf armhf armhf static"
  "i686 i386 i686 static-pie"
)
for t in "${targets[@]}"; do
  read -r preset arch processor link <<<"$t"
  echo "dist: $arch package and $processor static binary"
  configure "deb-$arch" "$preset" -DPALRAMP_LINK=dynamic -DCMAKE_INSTALL_PREFIX=/usr \
    -DPALRAMP_PAGE="$work/web/palramp.html"
  (cd "$work/deb-$arch" && cpack -G DEB >>"$work/deb-$arch.log" 2>&1) || { cat "$work/deb-$arch.log"; exit 1; }
  cp "$work/deb-$arch/palramp_${version}_$arch.deb" "$out/"

  configure "static-$processor" "$preset" -DPALRAMP_LINK="$link"
  name=palramp-$version-linux-$processor
  cmake --install "$work/static-$processor" --prefix "$work/stage/$name" --strip >/dev/null
  rm -rf "$work/stage/$name/share/lintian"
  cp README.md LICENSE "$work/stage/$name/"
  tarball "$work/stage" "$name"
done

echo "dist: Windows zip"
configure windows windows
name=palramp-$version-windows-x86_64
mkdir -p "$work/stage/$name"
x86_64-w64-mingw32-strip -o "$work/stage/$name/palramp.exe" "$work/windows/palramp.exe"
cp README.md LICENSE "$work/stage/$name/"
cp "$work/web/palramp.html" "$work/stage/$name/palramp.html"
python3 - "$work/stage" "$name" "$out/$name.zip" <<'EOF'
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

echo "dist: source"
git -C "$src" archive --format=tar --prefix="palramp-$version/" HEAD | gzip -9n >"$out/palramp-$version.tar.gz"

(cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort | xargs sha256sum >SHA256SUMS)
echo "dist: $out"
(cd "$out" && ls -l --time-style=+ | tail -n +2)

#!/usr/bin/env bash
# Builds palramp, palramp-import, the per-byte baseline and the in-process
# benchmark in release mode, makes the inputs, and prints palramp's speed and
# memory as ratios against the baseline, cat, /bin/true and palramp alone (for
# palramp-import's recipe), all measured side by side in this one run:
# absolute times on a shared machine mean little, ratios of interleaved runs
# much more. Given another palramp (an older build, say), it is run in the
# same interleaving, so that the two are compared under the same load.
#
# Usage: bench/compare.sh [runs] [other-palramp]
#   runs: runs of each large-input command (default 21; the palette runs, start-up,
#   palramp-import's recipe and its two indexed PNGs, 20 times as many)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
runs=${1:-21}
other=${2:+$(realpath "$2")}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPALRAMP_BENCH=ON >/dev/null
cmake --build "$build" --target palramp palramp-import palramp_baseline palramp_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$work" "$runs" "$other" <<'PY'
import json, os, random, statistics, struct, subprocess, sys, time, zlib

build, work, runs, other = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
palramp = os.path.join(build, "palramp")
baseline = os.path.join(build, "palramp_baseline")
importer = os.path.join(build, "palramp-import")
tools = [("palramp", palramp)] + ([("other", other)] if other else [])

def make_input(name, size, seed):
    d = os.path.join(work, name)
    os.mkdir(d)
    rng = random.Random(seed)
    block = rng.randbytes(min(size, 1 << 20))
    with open(os.path.join(d, "palramp.raw"), "wb") as f:
        left = size
        while left:
            f.write(block[:left])
            left -= min(left, len(block))
    return d

def to_null(cmd, cwd):
    """Wall time in seconds of one run with stdout on /dev/null."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        subprocess.run(cmd, cwd=cwd, stdout=null, check=True)
        return time.perf_counter() - t0

def to_new_file(cmd, cwd):
    """The same into a file that does not exist before, as a build writes it."""
    path = os.path.join(work, "out.txt")
    if os.path.exists(path):
        os.remove(path)
    t0 = time.perf_counter()
    with open(path, "wb") as out:
        subprocess.run(cmd, cwd=cwd, stdout=out, check=True)
    return time.perf_counter() - t0

def to_pipe(cmd, cwd):
    """The same into a pipe that cat reads to /dev/null."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        writer = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.PIPE)
        reader = subprocess.Popen(["cat"], stdin=writer.stdout, stdout=null)
        writer.stdout.close()
        if writer.wait() != 0 or reader.wait() != 0:
            sys.exit(f"{cmd} failed")
        return time.perf_counter() - t0

def in_turn(cmds, cwd):
    """The commands one after the other, as a shell's && runs them, the last
    one's stdout on /dev/null."""
    t0 = time.perf_counter()
    for cmd in cmds[:-1]:
        subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, check=True)
    to_null(cmds[-1], cwd)
    return time.perf_counter() - t0

def peak_rss_kib(cmd, cwd):
    # Measured by GNU time's small child, not by this script's own: a forked
    # child's peak counts the memory of the process it was forked from.
    r = subprocess.run(["/usr/bin/time", "-f", "%M", cmd], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(r.stderr.split()[-1])

def interleaved(commands, how, cwd, n):
    """Runs the commands in turn, n rounds; returns each one's times."""
    times = [[] for _ in commands]
    for c in commands:  # warm the page cache and the binaries
        how(c, cwd)
    for _ in range(n):
        for t, c in zip(times, commands):
            t.append(how(c, cwd))
    return times

def ratio(ta, tb):
    """Median and min-max of the per-round ratios a/b."""
    r = [x / y for x, y in zip(ta, tb)]
    return statistics.median(r), min(r), max(r)

def ms(t):
    return f"{statistics.median(t) * 1000:.2f} ms"

big = make_input("random-64MiB", 64 << 20, 1)
palette = make_input("palette-768B", 768, 2)
small = make_input("random-1MiB", 1 << 20, 3)
huge = make_input("random-1GiB", 1 << 30, 4)
gimp = os.path.join(work, "gimp-256")
os.mkdir(gimp)
rng = random.Random(5)
colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(256)]
with open(os.path.join(gimp, "palette.gpl"), "w") as f:
    f.write("GIMP Palette\nName: bench\nColumns: 16\n#\n")
    f.writelines(f"{r:3d} {g:3d} {b:3d}\tcolour {i}\n" for i, (r, g, b) in enumerate(colours))
with open(os.path.join(gimp, "palramp.raw"), "wb") as f:
    f.write(bytes(c for colour in colours for c in colour))
imported = os.path.join(work, "imported.raw")
subprocess.run([importer, "palette.gpl", "-o", imported], cwd=gimp, check=True)
with open(imported, "rb") as a, open(os.path.join(gimp, "palramp.raw"), "rb") as b:
    if a.read() != b.read():
        sys.exit("palramp-import read palette.gpl as other colours than palramp.raw holds")
words = os.path.join(big, "words.txt")
with open(words, "wb") as f:
    subprocess.run([palramp], cwd=big, stdout=f, check=True)

rows = []
def add(name, medians, r, goal, met):
    rows.append((name, medians, f"{r[0]:.2f} ({r[1]:.2f}-{r[2]:.2f})", goal, met))

times = interleaved([[baseline]] + [[t] for _, t in tools], to_null, big, runs)
for (who, _), t in zip(tools, times[1:]):
    r = ratio(times[0], t)
    rows.append((f"{who}: throughput, 64 MiB random, stdout /dev/null, vs baseline",
                 f"baseline {ms(times[0])}, {who} {ms(t)}", f"{r[0]:.1f}x faster ({r[1]:.1f}-{r[2]:.1f})",
                 ">= 15x", r[0] >= 15))

# cat cannot convert, so the copy it is held against is cat copying
# palramp's output text, from a file, into the same sink.
sinks = [("/dev/null", to_null, 2.3), ("a new file", to_new_file, 1.7), ("\\| cat", to_pipe, 1.1)]
for sink, how, goal in sinks:
    times = interleaved([["cat", words]] + [[t] for _, t in tools], how, big, runs)
    for (who, _), t in zip(tools, times[1:]):
        r = ratio(t, times[0])
        add(f"{who}: 64 MiB random into {sink}, vs cat of the text", f"{who} {ms(t)}, cat {ms(times[0])}",
            r, f"<= {goal}", r[0] <= goal)

times = interleaved([["/bin/true"]] + [[t] for _, t in tools], to_null, palette, 20 * runs)
for (who, _), t in zip(tools, times[1:]):
    r = ratio(t, times[0])
    add(f"{who}: start-up, 768 B palette, vs /bin/true", f"{who} {ms(t)}, true {ms(times[0])}", r,
        "<= 1.2", r[0] <= 1.2)

# The recipe as a user runs it, two processes, replacing palramp.raw with
# the same colours each round; against palramp alone on them, and against
# the least that any second process can add, /bin/true in the importer's place.
import_gimp = [importer, "palette.gpl", "-o", "palramp.raw"]
groups = [[[[t]], [import_gimp, [t]], [["/bin/true"], [t]]] for _, t in tools]
times = interleaved([c for g in groups for c in g], in_turn, gimp, 20 * runs)
for i, (who, _) in enumerate(tools):
    alone, recipe, floor = times[3 * i:3 * i + 3]
    r = ratio(recipe, alone)
    add(f"{who}: 256-colour GIMP palette through palramp-import -o, then {who}, vs {who} alone",
        f"both {ms(recipe)}, {who} {ms(alone)}", r, "<= 1.2", r[0] <= 1.2)
    add(f"{who}: the same with /bin/true in palramp-import's place, vs {who} alone",
        f"both {ms(floor)}, {who} {ms(alone)}", ratio(floor, alone), "-", None)

# What the second process costs: palramp-import alone, against the least a
# process can cost.
times = interleaved([["/bin/true"], import_gimp], to_null, gimp, 20 * runs)
r = ratio(times[1], times[0])
add("palramp-import alone: 256-colour GIMP palette, -o, vs /bin/true",
    f"palramp-import {ms(times[1])}, true {ms(times[0])}", r, "-", None)

# An indexed sprite sheet is read no further than its table and the first
# rows of its pixels, which show it to be no palette image: one of 15 MB
# against one of 1 KB.
def indexed_png(path, width, height, seed):
    rng = random.Random(seed)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    pixels = b"".join(b"\0" + rng.randbytes(width) for _ in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
                + chunk(b"PLTE", rng.randbytes(768)) + chunk(b"IDAT", zlib.compress(pixels, 1))
                + chunk(b"IEND", b""))
    return os.path.getsize(path)
pngs = os.path.join(work, "png")
os.mkdir(pngs)
big_png = indexed_png(os.path.join(pngs, "big.png"), 4000, 3750, 6)
small_png = indexed_png(os.path.join(pngs, "small.png"), 16, 16, 7)
times = interleaved([[importer, "big.png", "-o", os.devnull], [importer, "small.png", "-o", os.devnull]], to_null,
                    pngs, 20 * runs)
add(f"palramp-import -o /dev/null: indexed PNG of {big_png / 1e6:.1f} MB vs one of {small_png} B",
    f"{ms(times[0])}, {ms(times[1])}", ratio(times[0], times[1]), "<= 1.2", ratio(times[0], times[1])[0] <= 1.2)

# A gradient is no palette image, and its refusal costs about what decoding
# it costs: 4096 x 8192 pixels of 65,536 colours in squares of 16, which fit
# a grid to the last row, against netpbm's pngtopnm through the same libpng.
def gradient_png(path, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    z = zlib.compressobj(9)
    data = []
    for y in range(height):
        data.append(z.compress(b"\0" + b"".join(bytes([x >> 4, y >> 5, 128]) for x in range(width))
                               if y % 32 == 0 else b"\2" + bytes(3 * width)))
    data.append(z.flush())
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", b"".join(data)) + chunk(b"IEND", b""))
    return os.path.getsize(path)
gradient = gradient_png(os.path.join(pngs, "gradient.png"), 4096, 8192)
def refused(cmd, cwd):
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        if subprocess.run(cmd, cwd=cwd, stdout=null, stderr=null).returncode != 1:
            sys.exit(f"{cmd} did not refuse the gradient")
        return time.perf_counter() - t0
times = interleaved([[importer, "gradient.png", "-o", os.devnull], ["pngtopnm", "gradient.png"]],
                    lambda c, cwd: refused(c, cwd) if c[0] == importer else to_null(c, cwd), pngs, runs)
r = ratio(times[0], times[1])
add(f"palramp-import refusing a 4096 x 8192 gradient PNG of {gradient // 1000} KB vs pngtopnm",
    f"{ms(times[0])}, {ms(times[1])}", r, "<= 1.5", r[0] <= 1.5)
r = subprocess.run(["/usr/bin/time", "-f", "%M", importer, "gradient.png", "-o", os.devnull], cwd=pngs,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
rss = int(r.stderr.split()[-1])
rows.append(("palramp-import refusing the gradient: memory, peak RSS", f"{rss} KiB", "-",
             "<= 128 MiB + 16 MiB", rss <= (128 + 16) * 1024))

for who, tool in tools:
    rss_small = max(peak_rss_kib(tool, small) for _ in range(3))
    rss_huge = max(peak_rss_kib(tool, huge) for _ in range(3))
    rss_true = max(peak_rss_kib("/bin/true", small) for _ in range(3))
    rows.append((f"{who}: memory, peak RSS, 1 MiB and 1 GiB input (/bin/true {rss_true} KiB)",
                 f"{rss_small} KiB, {rss_huge} KiB", f"{rss_huge - rss_small:+d} KiB", "within 512 KiB",
                 abs(rss_huge - rss_small) <= 512))

bench = subprocess.run([os.path.join(build, "palramp_bench"), "--benchmark_filter=^format/",
                        "--benchmark_repetitions=9", "--benchmark_format=json"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
for b in json.loads(bench.stdout)["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rows.append((f"kernel {b['run_name'].split('/')[1]}: formatting one chunk in memory", "-",
                     f"{b['bytes_per_second'] / 1e9:.2f} GB/s of input", "-", None))

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores, Linux {os.uname().release}")
if other:
    print(f"other: {other}")
print(f"runs: {runs} per large-input command, {20 * runs} for start-up and the import recipe; ratio = median of interleaved runs (min-max)\n")
print("| measure | medians | ratio | goal | met |")
print("|---|---|---|---|---|")
for name, med, r, goal, ok in rows:
    met = "-" if ok is None else "yes" if ok else "NO"
    print(f"| {name} | {med} | {r} | {goal} | {met} |")
PY

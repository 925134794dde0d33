#!/usr/bin/env bash
# Builds palramp and the per-byte baseline in release mode, makes the inputs, and
# prints palramp's speed and memory as ratios against the baseline and cat, all
# measured side by side in this one run: absolute times on a shared machine
# mean little, ratios of interleaved runs much more.
#
# Usage: bench/compare.sh [runs]   (runs of each large-input command; default 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
runs=${1:-21}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPALRAMP_BENCH=ON >/dev/null
cmake --build "$build" --target palramp palramp_baseline >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build" "$work" "$runs" <<'PY'
import os, random, statistics, subprocess, sys, time

build, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
palramp = os.path.join(build, "palramp")
baseline = os.path.join(build, "palramp_baseline")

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

def run(cmd, cwd, shell=False):
    """Wall time in seconds of one run."""
    t0 = time.perf_counter()
    subprocess.run(cmd, cwd=cwd, shell=shell, stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t0

def peak_rss_kib(cwd):
    # Measured by GNU time's small child, not by this script's own: a forked
    # child's peak counts the memory of the process it was forked from.
    r = subprocess.run(["/usr/bin/time", "-f", "%M", palramp], cwd=cwd,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(r.stderr.split()[-1])

def paired(a, b, cwd, n, shell=False):
    """Runs a and b alternately n times; returns their median times and the
    median and spread (min-max) of the per-pair ratios a/b."""
    ta, tb = [], []
    run(a, cwd, shell), run(b, cwd, shell)  # warm the page cache and the binaries
    for _ in range(n):
        ta.append(run(a, cwd, shell))
        tb.append(run(b, cwd, shell))
    ratios = [x / y for x, y in zip(ta, tb)]
    return statistics.median(ta), statistics.median(tb), statistics.median(ratios), min(ratios), max(ratios)

def ms(t):
    return f"{t * 1000:.2f} ms"

big = make_input("random-64MiB", 64 << 20, 1)
palette = make_input("palette-768B", 768, 2)
small = make_input("random-1MiB", 1 << 20, 3)
huge = make_input("random-1GiB", 1 << 30, 4)
words = os.path.join(big, "words.txt")
with open(words, "wb") as f:
    subprocess.run([palramp], cwd=big, stdout=f, check=True)

rows = []

b, p, r, lo, hi = paired([baseline], [palramp], big, runs)
rows.append(("throughput, 64 MiB random, stdout /dev/null", f"baseline {ms(b)}, palramp {ms(p)}",
             f"{r:.1f}x faster ({lo:.1f}-{hi:.1f})", ">= 15x", r >= 15))

# cat cannot convert, so the copy it is held against is cat doing palramp's
# I/O: reading the input, and pushing the output text through the pipe (which
# cat must read from a file too). The second row leaves out the input.
pipe = f"{palramp} | cat >/dev/null"
p, c, r, lo, hi = paired(pipe, f"{{ cat palramp.raw >/dev/null; cat {words}; }} | cat >/dev/null", big, runs, shell=True)
rows.append(("copy limit: palramp \\| cat vs cat of its input, then its output, \\| cat", f"palramp {ms(p)}, cat {ms(c)}",
             f"{r:.2f} ({lo:.2f}-{hi:.2f})", "<= 1.5", r <= 1.5))
p, c, r, lo, hi = paired(pipe, f"cat {words} | cat >/dev/null", big, runs, shell=True)
rows.append(("(for comparison) palramp \\| cat vs cat of its output alone \\| cat", f"palramp {ms(p)}, cat {ms(c)}",
             f"{r:.2f} ({lo:.2f}-{hi:.2f})", "-", None))

p, c, r, lo, hi = paired([palramp], ["cat", "palramp.raw"], palette, 20 * runs)
rows.append(("start-up: 768 B palette vs cat palramp.raw", f"palramp {ms(p)}, cat {ms(c)}",
             f"{r:.2f} ({lo:.2f}-{hi:.2f})", "<= 1.0", r <= 1.0))

rss_small = max(peak_rss_kib(small) for _ in range(3))
rss_huge = max(peak_rss_kib(huge) for _ in range(3))
rows.append(("memory: peak RSS, 1 MiB vs 1 GiB input", f"{rss_small} KiB, {rss_huge} KiB",
             f"{rss_huge - rss_small:+d} KiB", "within 512 KiB", abs(rss_huge - rss_small) <= 512))

cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
print(f"machine: {cpu}, {os.cpu_count()} cores, Linux {os.uname().release}")
print(f"runs: {runs} per large-input command, {20 * runs} for start-up; ratio = median of interleaved pairs (min-max)\n")
print("| measure | medians | ratio | goal | met |")
print("|---|---|---|---|---|")
for name, med, ratio, goal, ok in rows:
    met = "-" if ok is None else "yes" if ok else "NO"
    print(f"| {name} | {med} | {ratio} | {goal} | {met} |")
PY

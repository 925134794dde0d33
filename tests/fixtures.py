#!/usr/bin/env python3
"""Runs the built tool, as a user does, on fixture files in fresh directories
and compares its standard output byte for byte, and its status, with what the
conversion must give, computed here apart from the C++ code.

Usage: fixtures.py [--native BIN] -- COMMAND...

COMMAND starts the tool, through an emulator where it is built for another
platform (qemu-aarch64 -L /usr/aarch64-linux-gnu build/palramp, wine64
build/palramp.exe). With --native, every fixture is also run through the
native build BIN, which must print the same bytes.
"""
import os
import random
import subprocess
import sys
import tempfile

# The tool's chunks into a pipe and into a file.
CHUNK = 3 * (1 << 13)
FILE_CHUNK = 3 * (1 << 16)


def field(x):
    return 31 * x // 255


def expected(data):
    words = []
    for i in range(0, len(data), 3):
        r, g, b = (list(data[i:i + 3]) + [0, 0])[:3]
        words.append(b"%d," % (field(r) | field(g) << 5 | field(b) << 10))
    return b"".join(words)


def byte_for(k):
    return (255 * k + 30) // 31


def large_random(rng):
    """64 MiB, a random 3 MiB block over and over: its text is that of the
    block, computed once, as many times, then that of the rest, which ends in
    a short record."""
    block = rng.randbytes(3 << 20)
    whole, rest = divmod(64 << 20, len(block))
    return block * whole + block[:rest], expected(block) * whole + expected(block[:rest])


def fixtures():
    """(name, input, expected text) of each fixture."""
    rng = random.Random(20261222)
    every_word = bytes(b for w in range(1 << 15) for b in (byte_for(w & 31), byte_for(w >> 5 & 31), byte_for(w >> 10)))
    named = [
        ("every word", every_word),
        ("empty file", b""),
        ("short last record (4 bytes)", bytes.fromhex("10203040")),
        ("short last record (5 bytes)", bytes.fromhex("0a141a0a14")),
        ("LF, CR and ^Z", bytes.fromhex("0a0d1a") * 1000 + bytes.fromhex("1a0d0a0d0a")),
        ("every byte value", bytes(range(256)) * 3),
    ]
    for size in (CHUNK - 2, CHUNK - 1, CHUNK, CHUNK + 1, CHUNK + 2, 2 * CHUNK - 1, 2 * CHUNK + 1,
                 FILE_CHUNK - 1, FILE_CHUNK, FILE_CHUNK + 1, 2 * FILE_CHUNK + 2):
        named.append((f"random, {size} bytes", rng.randbytes(size)))
    for _ in range(6):
        size = rng.randrange(4 * CHUNK)
        named.append((f"random, {size} bytes", rng.randbytes(size)))
    for name, data in named:
        yield name, data, expected(data)
    yield ("random, 64 MiB", *large_random(rng))


def run(command, data, into="pipe"):
    """The tool's output, error text and status in a directory holding data as
    palramp.raw; with data None the directory is empty. The output goes into a
    pipe, or into a file."""
    with tempfile.TemporaryDirectory(prefix="palramp-fixture-") as d:
        if data is not None:
            with open(os.path.join(d, "palramp.raw"), "wb") as f:
                f.write(data)
        if into == "pipe":
            r = subprocess.run(command, cwd=d, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
            return r.stdout, r.stderr, r.returncode
        path = os.path.join(d, "out.txt")
        with open(path, "wb") as out:
            r = subprocess.run(command, cwd=d, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                               timeout=300)
        with open(path, "rb") as out:
            return out.read(), r.stderr, r.returncode


def main(argv):
    native = None
    if argv[:1] == ["--native"]:
        native, argv = argv[1], argv[2:]
    if argv[:1] != ["--"] or len(argv) < 2:
        sys.exit(__doc__)
    command = [os.path.abspath(a) if os.path.exists(a) else a for a in argv[1:]]
    env_note = " ".join(argv[1:])

    # One run whose output does not count: an emulator may set itself up on
    # its first start, as Wine does, and say so on stderr.
    run(command, None)

    cases = [(name, data, text, 0) for name, data, text in fixtures()]
    cases.append(("no palramp.raw", None, b"", 255))
    failed = 0
    for name, data, want, status in cases:
        runs = [("tool", command)] + ([("native", [os.path.abspath(native)])] if native else [])
        for (who, cmd), into in ((r, i) for r in runs for i in ("pipe", "file")):
            out, err, code = run(cmd, data, into)
            problems = []
            if out != want:
                at = next((i for i, (a, b) in enumerate(zip(out, want)) if a != b), min(len(out), len(want)))
                problems.append(f"output differs at byte {at} ({len(out)} bytes, want {len(want)}): "
                                f"{out[max(0, at - 12):at + 12]!r} vs {want[max(0, at - 12):at + 12]!r}")
            if code != status:
                problems.append(f"status {code}, want {status}")
            if err:
                problems.append(f"wrote to stderr: {err[:200]!r}")
            if problems:
                failed += 1
                print(f"FAIL {name} ({who}, into a {into}): " + "; ".join(problems))
    passed = len(cases) * 2 * (2 if native else 1) - failed
    print(f"fixtures for {env_note}:")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

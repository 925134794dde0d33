#!/usr/bin/env python3
"""Runs the built palramp-export as a user does, each case in a fresh
directory, and reads what it wrote back with palramp-import, and with readers
of this script's own (PNG chunks and pixels, Swatch Exchange blocks, the
colour table's trailer): every kind must give back the same colours, or for
words the same words.

Usage: export_test.py VERSION -- [EMULATOR...] PALRAMP_EXPORT PALRAMP_IMPORT PALRAMP

PALRAMP_PNG_WRITER=0 in the environment says the build has no libpng, whose
palramp-export refuses PNGs.
"""
import os
import pty
import random
import re
import struct
import subprocess
import sys
import tempfile
import zlib

TIMEOUT = 120
KINDS = ["gpl", "jasc", "hex", "png", "ase", "act", "words", "bgr555"]
BINARY = {"png", "ase", "act", "bgr555"}
PNG_WRITER = os.environ.get("PALRAMP_PNG_WRITER", "1") == "1"
SUNSET = bytes([255, 94, 0, 12, 34, 200, 0, 0, 0])


def run(command, d, args, stdin=b"", stdout="pipe"):
    """Standard output, standard error and exit status; stdout "tty" runs it
    on a terminal, "full" on /dev/full, "closed" with standard output closed."""
    kw = dict(cwd=d, stderr=subprocess.PIPE, timeout=TIMEOUT, input=stdin)
    if stdout == "pipe":
        r = subprocess.run(command + args, stdout=subprocess.PIPE, **kw)
        return r.stdout, r.stderr.replace(b"\r\n", b"\n").decode(errors="replace"), r.returncode
    if stdout == "closed":
        r = subprocess.run(command + args, stdout=subprocess.DEVNULL, preexec_fn=lambda: os.close(1), **kw)
        return b"", r.stderr.replace(b"\r\n", b"\n").decode(errors="replace"), r.returncode
    if stdout == "full":
        with open("/dev/full", "wb") as f:
            r = subprocess.run(command + args, stdout=f, **kw)
        return b"", r.stderr.replace(b"\r\n", b"\n").decode(errors="replace"), r.returncode
    main, child = pty.openpty()
    try:
        r = subprocess.run(command + args, stdout=child, **kw)
        os.close(child)
        child = None
        out = b""
        try:
            while chunk := os.read(main, 4096):
                out += chunk
        except OSError:
            pass
        return out, r.stderr.replace(b"\r\n", b"\n").decode(errors="replace"), r.returncode
    finally:
        os.close(main)
        if child is not None:
            os.close(child)


def in_directory(files, do):
    with tempfile.TemporaryDirectory(prefix="palramp-export-") as d:
        for name, data in files.items():
            path = os.path.join(d, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
        return do(d)


def check_unwritable_directory(export):
    """-o into a directory that may not be written: refused, naming it, and
    nothing made. Root may write anywhere, so as root it runs as nobody."""
    def check(d):
        os.mkdir(os.path.join(d, "locked"))
        user = None
        if os.geteuid() == 0:
            import pwd
            nobody = pwd.getpwnam("nobody")
            user = nobody.pw_uid, nobody.pw_gid
            for name in (d, os.path.join(d, "palramp.raw"), os.path.join(d, "locked")):
                os.chown(name, *user)
        os.chmod(os.path.join(d, "locked"), 0o555)

        def become():
            if user:
                os.setgroups([])
                os.setgid(user[1])
                os.setuid(user[0])
        # A build in a directory that only its owner may enter is out of
        # nobody's reach.
        if user:
            try:
                reachable = subprocess.run(export + ["--version"], cwd=d, capture_output=True, timeout=TIMEOUT,
                                           preexec_fn=become).returncode == 0
            except OSError:
                reachable = False
            if not reachable:
                print("skip -o into a directory that may not be written: nobody, whom file permissions bind, "
                      "cannot run palramp-export")
                return []
        r = subprocess.run(export + ["--to=hex", "-o", "locked/x.hex"], cwd=d, capture_output=True,
                           timeout=TIMEOUT, preexec_fn=become)
        err = r.stderr.replace(b"\r\n", b"\n").decode(errors="replace")
        problems = []
        if r.returncode != 1 or not re.fullmatch(r"palramp-export: locked/x\.hex: .*Permission denied\n", err):
            problems.append(f"exit {r.returncode}, standard error {err!r}")
        if os.listdir(os.path.join(d, "locked")):
            problems.append(f"made {os.listdir(os.path.join(d, 'locked'))}")
        return problems
    return [f"-o into a directory that may not be written: {p}" for p in in_directory({"palramp.raw": SUNSET}, check)]


# ---- Independent readers


def png_chunks(data):
    """The chunks of a PNG, (type, data), each CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    at, chunks = 8, []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body), f"the CRC of {kind} is wrong"
        chunks.append((kind.decode(), body))
        at += 12 + length
    return chunks


def unfiltered(raw, stride, height):
    """The rows of a PNG's inflated IDAT, every filter undone (1 byte a pixel
    or less, so the left neighbour is the byte before)."""
    rows, above = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 1] if x else 0
            b, c = above[x], above[x - 1] if x else 0
            p = a + b - c
            predictor = [0, a, b, (a + b) // 2,
                         a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c)
                         else c][kind]
            line[x] = (line[x] + predictor) & 0xFF
        rows.append(bytes(line))
        above = line
    return rows


def check_png(data, colours, cell, columns):
    """Problems with a PNG of one cell a colour, cell k drawn with index k."""
    n = len(colours) // 3
    chunks = png_chunks(data)
    kinds = [k for k, _ in chunks]
    if kinds[0] != "IHDR" or kinds[-1] != "IEND" or "tIME" in kinds:
        return [f"chunks {kinds}"]
    width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    per_row = min(n, columns)
    rows = -(-n // columns)
    empty = rows * per_row - n
    entries = n + (1 if empty else 0)
    want_depth = next(b for b in (1, 2, 4, 8) if entries <= 1 << b)
    problems = []
    if (width, height, depth, colour_type, interlace) != (per_row * cell, rows * cell, want_depth, 3, 0):
        problems.append(f"IHDR {width}x{height}, depth {depth}, type {colour_type}, interlace {interlace}")
        return problems
    plte = dict(chunks)["PLTE"]
    if plte[:len(colours)] != colours or len(plte) != 3 * entries:
        problems.append(f"PLTE of {len(plte) // 3} entries is not the colours and {entries - n} more")
    trns = dict(chunks).get("tRNS")
    if trns != (bytes([255] * n + [0]) if empty else None):
        problems.append(f"tRNS {trns!r}")
    stride = (width * depth + 7) // 8
    pixels = unfiltered(zlib.decompress(b"".join(b for k, b in chunks if k == "IDAT")), stride, height)
    for y in range(height):
        for x in range(width):
            index = pixels[y][x * depth // 8] >> (8 - depth - x * depth % 8) & ((1 << depth) - 1)
            k = y // cell * columns + x // cell
            if index != (k if k < n else n):
                return problems + [f"pixel ({x}, {y}) is index {index}, in cell {k}"]
    return problems


def check_ase(data, colours):
    problems = []
    magic, major, minor, blocks = struct.unpack(">4sHHI", data[:12])
    if (magic, major, minor, blocks) != (b"ASEF", 1, 0, len(colours) // 3):
        return [f"header {magic!r} {major}.{minor}, {blocks} blocks"]
    at = 12
    for k in range(blocks):
        kind, length = struct.unpack(">HI", data[at:at + 6])
        block = data[at + 6:at + 6 + length]
        at += 6 + length
        (units,) = struct.unpack(">H", block[:2])
        name = block[2:2 + 2 * units].decode("utf-16-be")
        rgb = colours[3 * k:3 * k + 3]
        model = block[2 + 2 * units:6 + 2 * units]
        values = struct.unpack(">3f", block[6 + 2 * units:18 + 2 * units])
        (kind_of_colour,) = struct.unpack(">H", block[18 + 2 * units:])
        want = struct.unpack(">3f", struct.pack(">3f", *(v / 255 for v in rgb)))
        if (kind, name, model, values, kind_of_colour) != (1, rgb.hex() + "\0", b"RGB ", want, 2):
            problems.append(f"block {k + 1}: type {kind}, name {name!r}, {model!r} {values}, {kind_of_colour}")
    if at != len(data):
        problems.append(f"{len(data) - at} bytes after the blocks")
    return problems


def check_act(data, colours):
    n = len(colours) // 3
    want = colours + bytes(768 - len(colours)) + (struct.pack(">HH", n, 0xFFFF) if n < 256 else b"")
    return [] if data == want else [f"{len(data)} bytes, not the table of {n} colours"]


# ---- Both ways


def palette(rng, n):
    """n distinct random colours."""
    seen = {}
    while len(seen) < n:
        seen[bytes(rng.randrange(256) for _ in range(3))] = None
    return b"".join(seen)


def words_text(words):
    return "".join(f"{w}," for w in words).encode()


def check_round_trips(export, importer, palramp):
    """Every kind over random palettes of 1 to 256 colours: palramp-import
    gives back the same colours, as told by content, and words are what
    palramp prints; from words, words and bgr555 (which is never told, so
    named) give back the same words, through palramp."""
    rng = random.Random(15)
    problems = []
    layouts = [("8", "16"), ("2", "1"), ("3", "7"), ("1", "256")]
    for n in (1, 2, 3, 15, 16, 17, 100, 255, 256):
        colours = palette(rng, n)
        for kind in KINDS[:6]:
            if kind == "png" and not PNG_WRITER:
                continue
            for cell, columns in layouts if kind == "png" else [(None, None)]:
                if kind == "png" and n == 256 and 256 % int(columns):
                    continue
                extra = ["--cell=" + cell, "--columns=" + columns] if cell else []

                def both_ways(d):
                    out, err, status = run(export, d, ["--to=" + kind] + extra + ["c.raw", "-o", "p"])
                    if status != 0:
                        return [f"exit {status}: {err}"]
                    back, err, status = run(importer, d, ["p"])
                    if (status, back) != (0, colours):
                        return [f"palramp-import exit {status}, {len(back)} bytes back: {err}"]
                    written = open(os.path.join(d, "p"), "rb").read()
                    readers = {"png": lambda: check_png(written, colours, int(cell), int(columns)),
                               "ase": lambda: check_ase(written, colours),
                               "act": lambda: check_act(written, colours)}
                    return readers.get(kind, list)()
                problems += [f"{kind} {' '.join(extra)} of {n} colours: {p}"
                             for p in in_directory({"c.raw": colours}, both_ways)]

        def as_palramp_prints(d):
            printed, _, _ = run(palramp, d, [])
            out, err, status = run(export, d, ["--to=words"])
            return [] if (status, out) == (0, printed) else [f"exit {status}, {out[:40]!r}, not {printed[:40]!r}"]
        problems += [f"words of {n} colours: {p}" for p in in_directory({"palramp.raw": colours}, as_palramp_prints)]
        words = [rng.randrange(32768) for _ in range(n)]

        def words_back(d):
            found = []
            raw, err, status = run(importer, d, ["--format=words", "w.txt"])
            for kind, form in (("words", "words"), ("bgr555", "bgr555")):
                out, err, status = run(export, d, ["--to=" + kind, "-", "-o", "out"], stdin=raw)
                written = open(os.path.join(d, "out"), "rb").read() if status == 0 else b""
                want = words_text(words) if kind == "words" else struct.pack(f"<{n}H", *words)
                if written != want:
                    found.append(f"{kind} {written[:40]!r}, not {want[:40]!r}: {err}")
                back, err, status = run(importer, d, ["--format=" + form, "out", "-o", "palramp.raw"])
                printed, _, _ = run(palramp, d, [])
                if printed != words_text(words):
                    found.append(f"{kind} back through palramp printed {printed[:40]!r}: {err}")
            return found
        problems += [f"words of {n}: {p}" for p in in_directory({"w.txt": words_text(words)}, words_back)]
    return problems


def check_rom_chain(export, importer, palramp):
    """16 words ripped from a ROM, exported as a GIMP palette, read back as
    the same 16 words."""
    rng = random.Random(16)
    words = [rng.randrange(32768) for _ in range(16)]
    offset = 0x0A40
    rom = bytes(rng.randrange(256) for _ in range(offset)) + struct.pack("<16H", *words) + \
        bytes(rng.randrange(256) for _ in range(3000))

    def chain(d):
        command = (f"{' '.join(importer)} --format=bgr555 rom.gba --offset={offset:#x} --count=16 | "
                   f"{' '.join(export)} --to=gpl -o level.gpl -")
        r = subprocess.run(command, shell=True, cwd=d, capture_output=True, timeout=TIMEOUT)
        if r.returncode != 0:
            return [f"the pipeline exits {r.returncode}: {r.stderr!r}"]
        gpl = open(os.path.join(d, "level.gpl"), "rb").read()
        if not gpl.startswith(b"GIMP Palette\nName: palramp\nColumns: 16\n#\n"):
            return [f"level.gpl starts {gpl[:60]!r}"]
        run(importer, d, ["level.gpl", "-o", "palramp.raw"])
        printed, _, _ = run(palramp, d, [])
        return [] if printed == words_text(words) else [f"palramp printed {printed!r}"]
    return in_directory({"rom.gba": rom}, chain)


# ---- The command line


def cases(version):
    """(name, args, files, stdin, stdout, status, standard output or None,
    standard error pattern, {file: bytes or None after})."""
    usage = r"\nTry 'palramp-export --help' for more information\.\n\Z"
    sunset = {"palramp.raw": SUNSET}
    gpl_of = (lambda name: f"GIMP Palette\nName: {name}\nColumns: 16\n#\n255  94   0\tff5e00\n"
              "12  34 200\t0c22c8\n  0   0   0\t000000\n".replace("\n12", "\n 12").encode())
    many = bytes(range(256)) * 3 + b"\1\2\3"
    table = [
        # Where the colours come from, and what they are called.
        ("palramp.raw, standard input unread", ["--to=gpl"], sunset, b"junk", "pipe", 0, gpl_of("palramp"), "", {}),
        ("FILE, named after it", ["--to=gpl", "art/Sunset.v2.raw"], {"art/Sunset.v2.raw": SUNSET}, b"", "pipe", 0,
         gpl_of("Sunset.v2"), "", {}),
        ("a line end in FILE's name", ["--to=gpl", "two\nlines.raw"], {"two\nlines.raw": SUNSET}, b"", "pipe", 0,
         gpl_of("two lines"), "", {}),
        # As std::filesystem's stem(): a leading dot starts no extension.
        *[(f"FILE {leaf!r}", ["--to=gpl", f"art/{leaf}"], {f"art/{leaf}": SUNSET}, b"", "pipe", 0, gpl_of(name), "", {})
          for leaf, name in ((".raw", ".raw"), (".dusk.raw", ".dusk"), ("dusk.", "dusk"), ("dusk", "dusk"))],
        ("standard input", ["--to=gpl", "-"], {}, SUNSET, "pipe", 0, gpl_of("palramp"), "", {}),
        ("--name", ["--to=gpl", "--name=Dusk sky"], sunset, b"", "pipe", 0, gpl_of("Dusk sky"), "", {}),
        ("the kinds' text", ["--to=jasc"], sunset, b"", "pipe", 0,
         b"JASC-PAL\r\n0100\r\n3\r\n255 94 0\r\n12 34 200\r\n0 0 0\r\n", "", {}),
        ("hex", ["--to=hex"], sunset, b"", "pipe", 0, b"ff5e00\n0c22c8\n000000\n", "", {}),
        ("words, as palramp prints them", ["--to=words"], sunset, b"", "pipe", 0, b"383,24705,0,", "", {}),
        ("bgr555", ["--to=bgr555"], sunset, b"", "pipe", 0, struct.pack("<3H", 383, 24705, 0), "", {}),
        ("--pad completes a colour", ["--to=hex", "--pad", "-"], {}, b"\x10\x20\x30\x40", "pipe", 0,
         b"102030\n400000\n", "", {}),
        # The kind from -o's extension, whatever its case.
        *[(f"-o {name}", ["-o", name], sunset, b"", "pipe", 0, b"", "", {name: out})
          for name, out in (("x.GPL", gpl_of("palramp")), ("x.Hex", b"ff5e00\n0c22c8\n000000\n"),
                            ("x.txt", b"383,24705,0,"), ("x.gbapal", struct.pack("<3H", 383, 24705, 0)),
                            ("x.bin", struct.pack("<3H", 383, 24705, 0)))],
        ("--to over the extension", ["--to=hex", "-o", "x.gpl"], sunset, b"", "pipe", 0, b"", "",
         {"x.gpl": b"ff5e00\n0c22c8\n000000\n"}),
        # No colours: what can hold none holds none.
        *[(f"no colours as {kind}", ["--to=" + kind], {"palramp.raw": b""}, b"", "pipe", 0, out, "", {})
          for kind, out in (("hex", b""), ("words", b""), ("bgr555", b""), ("ase", b"ASEF\0\1\0\0\0\0\0\0"),
                            ("gpl", b"GIMP Palette\nName: palramp\nColumns: 16\n#\n"))],
        *[(f"no colours as {kind}, refused", ["--to=" + kind], {"palramp.raw": b""}, b"", "pipe", 1, b"",
           rf"\Apalramp-export: palramp\.raw: no colours to {what}\n\Z", {})
          for kind, what in (("jasc", "write: a JASC palette holds 1 colour or more"),
                             ("act", "write: a colour table holds 1 colour or more"),
                             ("png", "draw: a PNG needs 1 colour or more"))],
        # Refusals.
        ("no --to and no -o", [], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: no --to=KIND, and no -o FILE.*the kinds are gpl, jasc, hex, png, ase, act, words, "
         r"bgr555" + usage, {}),
        ("an extension that gives no kind", ["-o", "x.jpg"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: no --to=KIND, and the extension of 'x\.jpg' gives none \(\.gpl, \.pal, \.hex, \.png, "
         r"\.ase, \.act, \.txt, \.gbapal, \.bin\); the kinds are gpl,.*"
         + usage, {"x.jpg": None}),
        ("an unknown kind", ["--to=gif"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: unknown kind 'gif'; the kinds are gpl, jasc.*" + usage, {}),
        ("a file cut short", ["--to=gpl", "-o", "x.gpl"], {"palramp.raw": SUNSET[:-1]}, b"", "pipe", 1, b"",
         r"\Apalramp-export: palramp\.raw: 8 bytes are no whole number of colours of 3 bytes; --pad completes "
         r"the last one with zeros, as palramp does\n\Z", {"x.gpl": None}),
        ("a missing file", ["--to=gpl"], {}, b"", "pipe", 1, b"",
         r"\Apalramp-export: palramp\.raw: No such file or directory\n\Z", {}),
        *[(f"257 colours as {kind}", ["--to=" + kind, "-o", "x"], {"palramp.raw": many}, b"", "pipe", 1, b"",
           rf"\Apalramp-export: palramp\.raw: 257 colours are more than the 256 that {what} holds\n\Z", {"x": None})
          for kind, what in (("png", "an indexed PNG"), ("act", "a colour table"))],
        ("256 colours and a short row", ["--to=png", "--columns=100"], {"palramp.raw": many[:768]}, b"", "pipe",
         1, b"", r"\Apalramp-export: palramp\.raw: 256 colours fill an indexed PNG's table.*--columns.*\n\Z", {}),
        *[(f"--{option}={value}", ["--to=png", f"--{option}={value}"], sunset, b"", "pipe", 2, b"",
           rf"\Apalramp-export: option '--{option}' wants a whole number from 1 to 256, not '{value}'" + usage, {})
          for option, value in (("cell", "0"), ("cell", "257"), ("columns", "-1"), ("cell", "8px"),
                                ("columns", ""), ("cell", "99999999999999999999"))],
        ("--cell for another kind", ["--to=gpl", "--cell=4"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: --cell is for png only" + ".*" + usage, {}),
        ("--name for another kind", ["--to=hex", "--name=x"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: --name is for gpl only" + ".*" + usage, {}),
        ("two files", ["--to=hex", "a", "b"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: extra operand 'b'" + usage, {}),
        ("an unknown option", ["--to=hex", "-x"], sunset, b"", "pipe", 2, b"",
         r"\Apalramp-export: invalid option -- 'x'" + usage, {}),
        # Where the palette goes.
        ("-o replaces a file", ["--to=hex", "-o", "x"], {**sunset, "x": b"old"}, b"", "pipe", 0, b"", "",
         {"x": b"ff5e00\n0c22c8\n000000\n"}),
        *[(f"-o naming {how} is refused", ["--to=act", *args], {**sunset, "d/s.raw": SUNSET}, b"", "pipe", 1, b"",
           rf"\Apalramp-export: {re.escape(args[-1])}: is the file being read, which the palette would replace; "
           r"give -o another FILE\n\Z", {"palramp.raw": SUNSET, "d/s.raw": SUNSET})
          for how, args in (("palramp.raw", ["-o", "palramp.raw"]), ("FILE by another path", ["d/s.raw", "-o",
                                                                                                 "./d/../d/s.raw"]))],
        ("-o into a missing directory", ["--to=hex", "-o", "no/x.hex"], sunset, b"", "pipe", 1, b"",
         r"\Apalramp-export: no/x\.hex: .+\n\Z", {"no": None}),
        ("-o under a file, no directory", ["--to=hex", "-o", "palramp.raw/x.hex"], sunset, b"", "pipe", 1, b"",
         r"\Apalramp-export: palramp\.raw/x\.hex: .+\n\Z", {"palramp.raw": SUNSET}),
        ("no binary to a terminal", ["--to=ase"], sunset, b"", "tty", 2, b"",
         r"\Apalramp-export: standard output is a terminal, and ase is binary; redirect it, or give -o FILE\n\Z",
         {}),
        ("text to a terminal", ["--to=hex"], sunset, b"", "tty", 0, b"ff5e00\r\n0c22c8\r\n000000\r\n", "", {}),
        ("a full disk", ["--to=hex"], sunset, b"", "full", 1, b"",
         r"\Apalramp-export: standard output: No space left on device\n\Z", {}),
        ("standard output closed", ["--to=bgr555"], sunset, b"", "closed", 1, b"",
         r"\Apalramp-export: standard output: Bad file descriptor\n\Z", {}),
        ("--version", ["--version"], {}, b"", "pipe", 0, f"palramp-export (palramp) {version}\n".encode(), "", {}),
    ]
    if not PNG_WRITER:
        table = [c for c in table if "png" not in " ".join(c[1])]
        table.append(("png without libpng", ["--to=png"], sunset, b"", "pipe", 1, b"",
                      r"\Apalramp-export: palramp\.raw: this build cannot write PNGs: it was built without "
                      r"libpng\n\Z", {}))
    return table


def check_case(export, case):
    name, args, files, stdin, stdout, status, out, err, after = case
    windows = export[-1].endswith(".exe")
    if windows and stdout == "tty" and out:
        # Wine's console writes escapes of its own around what a terminal shows.
        print(f"skip {name}: what Wine shows on a terminal is not the program's output alone")
        return []
    if windows and any("\n" in f or f.endswith(".") for f in files):
        print(f"skip {name}: Windows has no file whose name holds a line end or ends in a dot")
        return []

    def check(d):
        got, text, code = run(export, d, args, stdin, stdout)
        # The palettes are written in binary; only what printf prints is text,
        # which Windows ends with CR LF.
        if windows and args in (["--version"], ["--help"]):
            got = got.replace(b"\r\n", b"\n")
        problems = []
        if code != status:
            problems.append(f"exit {code}, want {status}")
        if out is not None and got != out:
            problems.append(f"standard output {got[:200]!r}, want {out[:200]!r}")
        if not re.search(err, text, re.S) if err else text:
            problems.append(f"standard error {text!r}" + (f" does not match {err!r}" if err else ", want none"))
        for file, want in after.items():
            path = os.path.join(d, file)
            held = open(path, "rb").read() if os.path.isfile(path) else None
            if held != want and not (want is None and not os.path.lexists(path)):
                problems.append(f"{file} holds {held!r}, want {want!r}")
        left = [n for n in os.listdir(d) if n.endswith(".tmp")]
        if left:
            problems.append(f"left {left}")
        return problems
    return [f"{name} (palramp-export {' '.join(args)}): {p}" for p in in_directory(files, check)]


def main(argv):
    if len(argv) < 5 or argv[1] != "--":
        sys.exit(__doc__)
    version = argv[0]
    emulator = argv[2:-3]
    export, importer, palramp = ([*emulator, os.path.abspath(p)] for p in argv[-3:])
    problems = []
    for case in cases(version):
        problems += check_case(export, case)
    help_text, _, _ = in_directory({}, lambda d: run(export, d, ["--help"]))
    if not all(kind.encode() in help_text for kind in KINDS):
        problems.append("--help does not name every kind")
    problems += check_round_trips(export, importer, palramp)
    problems += check_rom_chain(export, importer, palramp)
    if os.name == "posix":
        problems += check_unwritable_directory(export)
    for p in problems:
        print("FAIL " + p)
    print(f"palramp-export: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Runs the built palramp-import as a user does, each case in a fresh
directory holding the files it makes, and checks its standard output byte for
byte, its standard error, its exit status and the files left behind. Then
palramp-import into palramp.raw and palramp on that: the words must be the
ones palramp gives on the colours' raw bytes.

Usage: import_test.py VERSION -- [EMULATOR...] PALRAMP_IMPORT PALRAMP

EMULATOR starts both programs where they are built for another platform
(qemu-aarch64 -L /usr/aarch64-linux-gnu, wine64). VERSION is the project's,
which --version must print.
"""
import os
import pty
import re
import select
import shutil
import signal
import stat
import subprocess
import struct
import sys
import tempfile
import threading
import zlib

TIMEOUT = 120


def gimp(*lines):
    return ("GIMP Palette\n" + "".join(line + "\n" for line in lines)).encode()


SUNSET = gimp("Name: Sunset", "Columns: 3", "#", "255 94 0\tOrange", " 12  34 200 Blue", "0 0 0")
SUNSET_BYTES = bytes([255, 94, 0, 12, 34, 200, 0, 0, 0])
JASC = b"JASC-PAL\r\n0100\r\n3\r\n255 94 0\r\n12 34 200\r\n0 0 0\r\n"
HEX = b"; sunset\n#FF5E00\n0c22C8 ; blue\n\n000000"
TABLE = SUNSET_BYTES + bytes(3 * 256 - len(SUNSET_BYTES)) + bytes([0, 3, 0xFF, 0xFF])
RAW = bytes([0x80, 0x01, 0xFE, 0x00, 0x10, 0x7F, 0xC3, 0x11, 0x05])
SHIFTED = gimp("248 0 8", "16 128 64")
SHIFTED_BYTES = bytes([248, 0, 8, 16, 128, 64])
SIX_BIT = gimp("63 0 32", "1 17 40")
SIX_BIT_BYTES = bytes([63, 0, 32, 1, 17, 40])
def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


# A 1x1 indexed PNG of two colours; nothing past PLTE is read.
INDEXED_PNG = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 3, 0, 0, 0))
               + png_chunk(b"PLTE", b"\x80\x40\xff\x00\x00\x00") + png_chunk(b"IEND", b""))


def indexed_png(rows, plte):
    """An indexed PNG of these rows of indices into the PLTE bytes."""
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"PLTE", plte)
            + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b""))


# A strip of SUNSET's colours in cells of 4, its table sorted as optimisers
# sort it; and a sprite of two of them, its table in another order.
SUNSET_SORTED = sorted(SUNSET_BYTES[i:i + 3] for i in range(0, len(SUNSET_BYTES), 3))
SORTED_STRIP = indexed_png([[SUNSET_SORTED.index(SUNSET_BYTES[i // 4 * 3:i // 4 * 3 + 3]) for i in range(12)]] * 4,
                           b"".join(SUNSET_SORTED))
INDEXED_SPRITE = indexed_png([[1, 1, 0], [1, 1, 0]], SUNSET_BYTES[:6])


def gif_lzw(indices):
    """GIF pixel data of a code size of 2: a clear code before each literal,
    so that the codes stay 3 bits wide."""
    codes = [c for i in indices for c in (4, i)] + [5]
    bits = sum(c << (3 * n) for n, c in enumerate(codes))
    data = bits.to_bytes((3 * len(codes) + 7) // 8, "little")
    return b"\x02" + bytes([len(data)]) + data + b"\x00"


# The same sprite as a GIF and as an 8-bit BMP.
INDEXED_SPRITE_GIF = (b"GIF89a" + struct.pack("<HHBBB", 3, 2, 0x80, 0, 0) + SUNSET_BYTES[:6]
                      + b"\x2c" + struct.pack("<HHHHB", 0, 0, 3, 2, 0) + gif_lzw([1, 1, 0, 1, 1, 0]) + b";")
INDEXED_SPRITE_BMP = (b"BM" + struct.pack("<IHHI", 54 + 8 + 8, 0, 0, 54 + 8)
                      + struct.pack("<IiiHHIIiiII", 40, 3, 2, 1, 8, 0, 8, 2835, 2835, 2, 0)
                      + b"".join(bytes([b, g, r, 0]) for r, g, b in zip(*[iter(SUNSET_BYTES[:6])] * 3))
                      + bytes([1, 1, 0, 0]) * 2)
JPEG = bytes([0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10]) + b"JFIF\0" + bytes(40)
# A palette TIFF of 2 bits: its ColorMap of 4 colours, each byte b as b * 257.
TIFF = (b"II*\0" + struct.pack("<IH", 8, 3) + struct.pack("<HHII", 258, 3, 1, 2)
        + struct.pack("<HHII", 262, 3, 1, 3) + struct.pack("<HHII", 320, 3, 12, 8 + 2 + 36 + 4) + bytes(4)
        + b"".join(struct.pack("<4H", *(257 * c for c in (SUNSET_BYTES + bytes(3))[channel::3]))
                   for channel in range(3)))
# An icon whose first image is a 4-bit BMP info header of 3 colours in use.
ICO = (struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 4, 40 + 12, 22)
       + struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 4, 0, 0, 0, 0, 3, 0)
       + b"".join(bytes([b, g, r, 0]) for r, g, b in zip(*[iter(SUNSET_BYTES)] * 3)))
XPM = (b"/* XPM */\nstatic char *sunset[] = {\n\"2 2 4 1\",\n\"  c None\",\n\"o c #FF5E00\",\n"
       b"\"b c #0c22C8\",\n\"k c #000\",\n\"ob\",\n\"k \"};\n")


# Whether this palramp-import was built with libpng, to read the pixels of
# PNGs without a colour table.
PNG_PIXELS = os.environ.get("PALRAMP_PNG_PIXELS", "1") == "1"
GIF_PIXELS = os.environ.get("PALRAMP_GIF_PIXELS", "1") == "1"


def cells(colours, columns, side):
    """Rows of (r, g, b, a) pixels: the colours as cells of side pixels,
    columns to a row; past the last colour, transparent."""
    rows = -(-len(colours) // columns)
    pick = lambda x, y: (colours[y // side * columns + x // side] if y // side * columns + x // side < len(colours)
                         else (0, 0, 0, 0))
    return [[pick(x, y) for x in range(columns * side)] for y in range(rows * side)]


def png(pixels, colour_type=6, depth=8, chunks=b""):
    """A PNG of these rows of (r, g, b, a) pixels: RGBA or RGB (grey and grey
    with alpha from red), 8 or 16 bits; a 16-bit sample's low byte is junk
    that must be dropped."""
    take = {0: (0,), 2: (0, 1, 2), 4: (0, 3), 6: (0, 1, 2, 3)}[colour_type]
    def sample(v):
        return bytes([v, 0xA5]) if depth == 16 else bytes([v])
    raw = b"".join(b"\0" + b"".join(sample(p[c]) for p in row for c in take) for row in pixels)
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + chunks + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


def bmp24(pixels):
    """A 24-bit BMP of these rows, bottom-up, each row padded to 4 bytes."""
    width, height = len(pixels[0]), len(pixels)
    stride = (3 * width + 3) // 4 * 4
    data = b"".join((b"".join(bytes([p[2], p[1], p[0]]) for p in row)).ljust(stride, b"\0") for row in reversed(pixels))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + info + data


DUSK = [(255, 94, 0, 255), (12, 34, 200, 255), (0, 0, 0, 255), (128, 255, 64, 255)]
DUSK_BYTES = bytes(v for c in DUSK for v in c[:3])
DUSK_PNG = png(cells(DUSK, 2, 8), 2)
# 4 x 4 pixels of 4 colours, some of them transparent: no cells larger than a pixel.
PICTURE = [[DUSK[(x * 3 + y) % 4] if (x + y) % 4 else (9, 9, 9, 0) for x in range(4)] for y in range(4)]
PICTURE_BYTES = b"".join(bytes(p[:3]) for p in dict.fromkeys(p for row in PICTURE for p in row if p[3]))
PICTURE_PNG = png(PICTURE)


def widened(k):
    """The byte that palramp scales back to the 5-bit field k."""
    return (255 * k + 30) // 31


def from_words(*words):
    return bytes(widened(w >> shift & 31) for w in words for shift in (0, 5, 10))


# The 32 levels of grey as most tools widen 5-bit fields, k << 3 | k >> 2,
# of which palramp gives 15 back a field lower.
REPEATED = gimp(*(f"{k << 3 | k >> 2} {k << 3 | k >> 2} {k << 3 | k >> 2}" for k in range(32)))
REPEATED_BYTES = bytes(k << 3 | k >> 2 for k in range(32) for _ in range(3))
MENDED_BYTES = bytes(widened(k) for k in range(32) for _ in range(3))
# Levels 0 to 7 repeated: 6-bit values too.
DARK = gimp("0 8 16", "24 33 41", "49 57 0")
ROM = b"HEAD" + struct.pack("<3H", 0x7FFF, 0x801F, 0x03E0) + b"T"


def scaled(data):
    return bytes(k << 2 | k >> 4 for k in data)


def fixed(data):
    return bytes(k | 7 for k in data)


class Case:
    """One run. files: name -> bytes made before it, dirs: directories made;
    out: the bytes of standard output, or a pattern it must match; err: the
    patterns that standard error must match, each in turn, or none for an
    empty one; after: name -> the bytes it must hold, or None where no file
    may be; no other file may be left. stdout is "pipe", "full" (/dev/full),
    "tty" or "file" (stdout.raw in the directory). stdin_from names a file
    made that is standard input, instead of stdin's bytes. file_size caps the
    size of every file written, as the shell's ulimit -f does. setup(d) and
    check(d) add to what is made and checked, where a file table cannot say
    it. not_on_windows says why a case cannot run there. text: standard output
    is text, with CR LF on Windows. ordinary: run as a user whom file
    permissions bind (see ordinary_user), who owns the directory and all made
    in it before setup. needs_root says why a case cannot run but as root."""

    def __init__(self, name, args, files=None, stdin=b"", out=b"", err=(), status=0, after=None, dirs=(),
                 stdout="pipe", file_size=None, setup=None, check=None, not_on_windows=None, text=False,
                 stdin_from=None, ordinary=False, needs_root=None):
        self.name, self.args, self.stdin, self.out, self.err = name, args, stdin, out, err
        self.stdin_from, self.ordinary, self.needs_root = stdin_from, ordinary, needs_root
        self.files, self.after, self.dirs = files or {}, after or {}, dirs
        self.status, self.stdout, self.file_size = status, stdout, file_size
        self.setup, self.check, self.not_on_windows, self.text = setup, check, not_on_windows, text


class PipeReader:
    """A named pipe, pipe.raw, and a reader that takes what is written into it."""

    def setup(self, d):
        os.mkfifo(os.path.join(d, "pipe.raw"))
        self.got = []
        self.reader = threading.Thread(target=lambda: self.got.append(open(f"{d}/pipe.raw", "rb").read()),
                                       daemon=True)
        self.reader.start()

    def check(self, d):
        self.reader.join(TIMEOUT)
        if self.got != [SUNSET_BYTES]:
            return f"the pipe got {self.got!r}"
        if not stat.S_ISFIFO(os.lstat(os.path.join(d, "pipe.raw")).st_mode):
            return "the pipe was replaced by a file"
        return None


def links(table):
    """A case's setup that makes each symbolic link name -> target ({d} the
    case's directory), and its check that each is still that link."""
    def setup(d):
        for name, target in table.items():
            os.symlink(target.format(d=d), os.path.join(d, name))

    def check(d):
        for name, target in table.items():
            path = os.path.join(d, name)
            if not os.path.islink(path) or os.readlink(path) != target.format(d=d):
                return f"{name} is no longer the link to {target}"
        return None
    return dict(setup=setup, check=check)


def mode_check(d):
    mode = stat.S_IMODE(os.stat(os.path.join(d, "out.raw")).st_mode)
    return None if mode == 0o600 else f"the replaced file has mode {mode:o}, not 600"


def read_only(*names):
    return lambda d: [os.chmod(os.path.join(d, name), 0o444) for name in names]


def cases(version, shell_writes_read_only):
    pipe = PipeReader()
    posix = "needs a POSIX file system"
    users = "needs POSIX users"
    usage = r"Try 'palramp-import --help' for more information\."
    return [
        # Each kind, told by content.
        Case("a GIMP palette", ["sunset.gpl"], {"sunset.gpl": SUNSET}, out=SUNSET_BYTES),
        Case("a GIMP palette with a byte order mark and CR LF", ["s.gpl"],
             {"s.gpl": b"\xEF\xBB\xBF" + SUNSET.replace(b"\n", b"\r\n")}, out=SUNSET_BYTES),
        Case("a JASC palette", ["sunset.pal"], {"sunset.pal": JASC}, out=SUNSET_BYTES),
        Case("a hex list", ["sunset.txt"], {"sunset.txt": HEX}, out=SUNSET_BYTES),
        Case("a colour table, its colours in use", ["sunset.act"], {"sunset.act": TABLE}, out=SUNSET_BYTES),
        Case("raw bytes, as they are", ["sunset.raw"], {"sunset.raw": RAW}, out=RAW),
        Case("a palette TIFF", ["sunset.tif"], {"sunset.tif": TIFF}, out=SUNSET_BYTES + bytes(3)),
        Case("an icon", ["sunset.ico"], {"sunset.ico": ICO}, out=SUNSET_BYTES),
        Case("an XPM image, its colour None left out and warned of", ["sunset.xpm"], {"sunset.xpm": XPM},
             out=SUNSET_BYTES, err=[r"^palramp-import: sunset\.xpm: warning: the colour on line 4 is None, no "
                                    r"colour at all: it is left out, and each colour after it comes one index "
                                    r"earlier\n$"]),
        Case("the name says nothing", ["sunset.raw"], {"sunset.raw": SUNSET}, out=SUNSET_BYTES),
        Case("standard input", ["-"], stdin=SUNSET, out=SUNSET_BYTES),
        Case("-- before a name that starts with -", ["--", "-sunset.gpl"], {"-sunset.gpl": SUNSET},
             out=SUNSET_BYTES),
        # Where the bytes go.
        Case("-o FILE", ["-o", "out.raw", "sunset.gpl"], {"sunset.gpl": SUNSET}, after={"out.raw": SUNSET_BYTES}),
        Case("-oFILE, after FILE", ["sunset.gpl", "-oout.raw"], {"sunset.gpl": SUNSET},
             after={"out.raw": SUNSET_BYTES}),
        Case("--output=FILE replaces a file", ["--output=out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET, "out.raw": b"old bytes"}, after={"out.raw": SUNSET_BYTES}),
        Case("--output FILE, grouped with -v", ["-vo", "out.raw", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r"^palramp-import: sunset\.gpl: read as .+: 3 colours, written to out\.raw\n$"],
             after={"out.raw": SUNSET_BYTES}),
        Case("-o - is standard output", ["-o", "-", "sunset.gpl"], {"sunset.gpl": SUNSET}, out=SUNSET_BYTES),
        Case("-o into a missing directory leaves nothing", ["-o", "no/out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET}, err=[r"^palramp-import: no/out\.raw: .+\n$"], status=1,
             after={"no": None}),
        Case("-o onto a directory leaves it", ["-o", "out", "sunset.gpl"], {"sunset.gpl": SUNSET}, dirs=["out"],
             err=[r"^palramp-import: out: .+\n$"], status=1),
        Case("-o through a link replaces the file it names", ["-o", "link.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET, "real.raw": b"old"}, **links({"link.raw": "real.raw"}),
             after={"real.raw": SUNSET_BYTES, "link.raw": SUNSET_BYTES}, not_on_windows=posix),
        # Through a link that names no file yet, the file it names is made.
        *[Case(f"-o through a link{how} makes the file it names", ["-o", name, "sunset.gpl"],
               {"sunset.gpl": SUNSET}, **links(table), dirs=["sub"], after=after, not_on_windows=posix)
          for how, name, table, after in (
              ("", "link.raw", {"link.raw": "real.raw"}, {"real.raw": SUNSET_BYTES}),
              (" in another directory", "sub/link.raw", {"sub/link.raw": "real.raw"},
               {"sub/real.raw": SUNSET_BYTES, "real.raw": None}),
              (" to a link", "link.raw", {"link.raw": "sub/next.raw", "sub/next.raw": "real.raw"},
               {"sub/real.raw": SUNSET_BYTES, "real.raw": None}),
              (" to an absolute path", "link.raw", {"link.raw": "{d}/sub/real.raw"},
               {"sub/real.raw": SUNSET_BYTES}))],
        Case("-o through a loop of links leaves them", ["-o", "link.raw", "sunset.gpl"], {"sunset.gpl": SUNSET},
             **links({"link.raw": "loop.raw", "loop.raw": "link.raw"}),
             err=[r"^palramp-import: link\.raw: Too many levels of symbolic links\n$"], status=1,
             not_on_windows=posix),
        Case("-o keeps the permissions of the file it replaces", ["-o", "out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET, "out.raw": b"old"}, setup=lambda d: os.chmod(f"{d}/out.raw", 0o600),
             after={"out.raw": SUNSET_BYTES}, check=mode_check, not_on_windows=posix),
        # -o never replaces the palette being read, by any name.
        *[Case(f"-o naming {how} is refused", args, {"s.gpl": SUNSET}, setup=setup, stdin_from=stdin_from,
               err=[rf"^palramp-import: {re.escape(args[-1])}: is the file being read.*\n$"], status=1,
               after={name: SUNSET for name in ("s.gpl", args[-1])}, not_on_windows=not_on_windows)
          for how, args, setup, stdin_from, not_on_windows in (
              ("FILE", ["s.gpl", "-o", "s.gpl"], None, None, None),
              ("FILE by another path", ["s.gpl", "-o", "./s.gpl"], None, None, None),
              ("a hard link to FILE", ["s.gpl", "-o", "hard.gpl"],
               lambda d: os.link(f"{d}/s.gpl", f"{d}/hard.gpl"), None, None),
              ("a symbolic link to FILE", ["s.gpl", "-o", "link.gpl"],
               lambda d: os.symlink("s.gpl", f"{d}/link.gpl"), None, posix),
              # Wine's standard input is a Unix descriptor, whose handle
              # does not say which file it is.
              ("the file that is standard input", ["-", "-o", "s.gpl"], None, "s.gpl",
               "Wine's standard input tells no file identity"),
              ("FILE, raw bytes to be corrected", ["--fix-shifted", "s.gpl", "-f", "raw", "-o", "s.gpl"],
               None, None, None))],
        Case("-o naming FILE, raw bytes written back as they are", ["s.raw", "-o", "s.raw"], {"s.raw": RAW},
             after={"s.raw": RAW}),
        Case("-o naming a copy of FILE replaces the copy", ["s.gpl", "-o", "copy.gpl"],
             {"s.gpl": SUNSET, "copy.gpl": SUNSET}, after={"s.gpl": SUNSET, "copy.gpl": SUNSET_BYTES}),
        Case("-o naming a file, from standard input through a pipe", ["-", "-o", "s.gpl"], {"s.gpl": b"old"},
             stdin=SUNSET, after={"s.gpl": SUNSET_BYTES}),
        # What the shell's > refuses, -o refuses, however the directory would
        # let the file be replaced; what it writes, -o writes.
        *[Case(f"-o onto a read-only file{how}, as the shell's > does", ["-o", name, "s.gpl"],
               {"s.gpl": SUNSET, "ro.raw": b"old"}, setup=setup, ordinary=True, not_on_windows=users,
               **(dict(after={"ro.raw": SUNSET_BYTES}) if shell_writes_read_only else
                  dict(err=[rf"^palramp-import: {re.escape(name)}: Permission denied\n$"], status=1,
                       after={"ro.raw": b"old"})))
          for how, name, setup in (
              ("", "ro.raw", read_only("ro.raw")),
              (", through a link", "link.raw",
               lambda d: [read_only("ro.raw")(d), os.symlink("ro.raw", f"{d}/link.raw")]))],
        # The file is writable but its directory is not, so no file can be
        # made beside it to replace it with.
        *[Case(f"-o into a directory that may not be written{how}", ["-o", name, "s.gpl"],
               {"s.gpl": SUNSET, "out/palramp.raw": b"old"}, dirs=["out"], ordinary=True, not_on_windows=users,
               setup=lambda d: [os.symlink("out/palramp.raw", f"{d}/link.raw"), os.chmod(f"{d}/out", 0o555)],
               err=[rf"^palramp-import: {re.escape(name)}: cannot make a temporary file in out: "
                    r"Permission denied\n$"], status=1, after={"out/palramp.raw": b"old", "out/new.raw": None})
          for how, name in (("", "out/palramp.raw"), (", a new file", "out/new.raw"),
                            (", through a link", "link.raw"))],
        # In a directory where anyone may make files but only a file's owner
        # may replace it, as in /tmp, the file written is made but cannot be
        # moved into the place of another user's.
        Case("-o where the file written cannot be renamed leaves nothing", ["-o", "shared/out.raw", "s.gpl"],
             {"s.gpl": SUNSET, "shared/out.raw": b"old"}, dirs=["shared"], ordinary=True, not_on_windows=users,
             needs_root="needs root, to give a file to another user",
             setup=lambda d: [os.chown(f"{d}/{name}", 0, 0) for name in ("shared", "shared/out.raw")]
             + [os.chmod(f"{d}/shared", 0o1777), os.chmod(f"{d}/shared/out.raw", 0o666)],
             err=[r"^palramp-import: shared/out\.raw: cannot move the temporary file into its place: "
                  r"Operation not permitted\n$"], status=1, after={"shared/out.raw": b"old"}),
        # The temporary file beside it has a name as long, however long
        # the name the shell's > takes.
        # Windows hands a program its command line in the ANSI code page,
        # where these characters are not the bytes the test gives.
        *[Case(f"-o onto a name of 255 bytes{how}", ["-o", name, "sunset.gpl"], {"sunset.gpl": SUNSET, **files},
               after={name: SUNSET_BYTES}, not_on_windows=windows)
          for how, name, files, windows in (
              ("", "p" * 251 + ".raw", {}, None),
              (", replacing a file", "p" * 251 + ".raw", {"p" * 251 + ".raw": b"old"}, None),
              (" of two-byte characters", "\u00f8" * 127 + "p", {}, "needs a UTF-8 command line"))],
        Case("-o into a named pipe writes through it", ["-o", "pipe.raw", "sunset.gpl"], {"sunset.gpl": SUNSET},
             setup=pipe.setup, check=pipe.check, not_on_windows=posix),
        Case("-o that fails partway leaves the file it would replace", ["-o", "out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET, "out.raw": b"old"}, file_size=4,
             err=[r"^palramp-import: out\.raw: File too large\n$"], status=1, after={"out.raw": b"old"},
             not_on_windows="needs setrlimit"),
        # Past the file-size limit a write fails, and says so, rather than end
        # the process with a temporary file left.
        *[Case(f"{what} past the file-size limit", args, {"sunset.gpl": SUNSET}, stdout=stdout,
               out=b"" if stdout == "pipe" else None, file_size=4,
               err=[rf"^palramp-import: {said}: File too large\n$"], status=1, after=after,
               not_on_windows="needs setrlimit")
          for what, args, stdout, said, after in (
              ("-o making a file", ["-o", "out.raw", "sunset.gpl"], "pipe", r"out\.raw", {"out.raw": None}),
              ("standard output into a file", ["sunset.gpl"], "file", "standard output",
               {"stdout.raw": SUNSET_BYTES[:4]}),
              ("--version into a file", ["--version"], "file", "standard output", {"stdout.raw": b"palr"}))],
        Case("a full disk", ["sunset.gpl"], {"sunset.gpl": SUNSET}, stdout="full", out=None,
             err=[r"^palramp-import: standard output: .+\n$"], status=1),
        *[Case(f"{option} on a full disk", [option], stdout="full", out=None,
               err=[r"^palramp-import: standard output: .+\n$"], status=1) for option in ("--help", "--version")],
        Case("no binary to a terminal", ["sunset.gpl"], {"sunset.gpl": SUNSET}, stdout="tty",
             err=[r"^palramp-import: standard output is a terminal.*-o FILE\n$"], status=2),
        Case("-o with a terminal", ["-o", "out.raw", "sunset.gpl"], {"sunset.gpl": SUNSET}, stdout="tty",
             after={"out.raw": SUNSET_BYTES}),
        Case("the terminal refused before any warning", ["s.gpl"], {"s.gpl": SHIFTED}, stdout="tty",
             err=[r"\Apalramp-import: standard output is a terminal.*\n\Z"], status=2),
        # At a terminal, what is wrong with the file is said first.
        *[Case(f"{what}, at a terminal", args, files, stdout="tty", err=[rf"\Apalramp-import: {said}\n\Z"],
               status=1)
          for what, args, files, said in (
              ("a missing file", ["nope.gpl"], {}, r"nope\.gpl: No such file or directory"),
              ("a JPEG", ["photo.jpg"], {"photo.jpg": JPEG}, r"photo\.jpg: .*JPEG.*"),
              ("--scale-6-bit over 63", ["--scale-6-bit", "sunset.gpl"], {"sunset.gpl": SUNSET},
               r"sunset\.gpl: --scale-6-bit, but a value is over 63.*"))],
        # Files that give no colours: the message names the file, and the line.
        Case("--format that does not fit", ["--format=jasc", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r'^palramp-import: sunset\.gpl:1: expected JASC-PAL on the first line, found "GIMP Palette" \(by its content it is a GIMP palette\)\n$'], status=1),
        Case("-f that does not fit, with -o, leaves nothing", ["-fhex", "-o", "out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET}, err=[r"^palramp-import: sunset\.gpl:1: .+\n$"], status=1,
             after={"out.raw": None}),
        Case("a wrong line in a GIMP palette", ["bad.gpl"], {"bad.gpl": gimp("# c", "1 2 3", "12 34")},
             err=[r'^palramp-import: bad\.gpl:4: expected red, green and blue.*, found "12 34"\n$'], status=1),
        Case("a wrong line on standard input", ["-"], stdin=b"#FF5E00\n#12345\n",
             err=[r'^palramp-import: \(standard input\):2: .*found "#12345"\n$'], status=1),
        Case("a JPEG is no palette", ["photo.jpg"], {"photo.jpg": JPEG},
             err=[r"^palramp-import: photo\.jpg: .*JPEG.*\n$"], status=1),
        Case("text that fits no layout", ["notes.txt"], {"notes.txt": b"Colours for the title screen\nsky, sea\n"},
             err=[r'^palramp-import: notes\.txt:\d+: .*text.*\n$'], status=1),
        Case("an indexed PNG", ["title.png"], {"title.png": INDEXED_PNG}, out=b"\x80\x40\xff\x00\x00\x00"),
        # Images without a colour table: their cells, or their distinct colours.
        *([Case("a truecolour PNG of cells", ["-v", "dusk.png"], {"dusk.png": DUSK_PNG}, out=DUSK_BYTES,
                err=[r"^palramp-import: dusk\.png: read as a palette image: 4 cells of 8 x 8 pixels: 4 colours, "
                     r"written to standard output\n$"]),
           Case("a 16-bit PNG with gAMA, sRGB and iCCP: the samples' high bytes", ["cells.png"],
                {"cells.png": png(cells(DUSK, 4, 2), 6, 16, png_chunk(b"gAMA", struct.pack(">I", 100000))
                                  + png_chunk(b"sRGB", b"\0") + png_chunk(b"iCCP", b"p\0\0" + zlib.compress(bytes(200))))},
                out=DUSK_BYTES),
           Case("a picture is no palette image, and --distinct is named", ["photo.png"], {"photo.png": PICTURE_PNG},
                err=[rf"^palramp-import: photo\.png: a truecolour PNG with alpha of 4 x 4 pixels with {len(PICTURE_BYTES) // 3} colours is no "
                     r"palette image \(a grid of one-colour squares\); --distinct takes its distinct colours\n$"],
                status=1),
           Case("--distinct: a picture's colours in order of first appearance", ["-v", "--distinct", "photo.png"],
                {"photo.png": PICTURE_PNG}, out=PICTURE_BYTES,
                err=[r"^palramp-import: photo\.png: read as the distinct colours of a truecolour PNG with alpha of "
                     rf"4 x 4 pixels: {len(PICTURE_BYTES) // 3} colours, written to standard output\n$"]),
           Case("an indexed PNG strip, its table sorted: its cells in drawn order", ["strip.png"],
                {"strip.png": SORTED_STRIP}, out=SUNSET_BYTES),
           Case("--format=png: an indexed strip's table, in index order", ["--format=png", "strip.png"],
                {"strip.png": SORTED_STRIP}, out=b"".join(SUNSET_SORTED)),
           Case("an indexed sprite keeps its table", ["sprite.png"], {"sprite.png": INDEXED_SPRITE},
                out=SUNSET_BYTES[:6]),
           Case("--distinct: an indexed sprite's colours in the order they appear", ["--distinct", "sprite.png"],
                {"sprite.png": INDEXED_SPRITE}, out=SUNSET_BYTES[3:6] + SUNSET_BYTES[:3])]
          if PNG_PIXELS else
          [Case("a truecolour PNG, without libpng", ["dusk.png"], {"dusk.png": DUSK_PNG},
                err=[r"^palramp-import: dusk\.png: this build cannot read the pixels of a truecolour PNG: it has no "
                     r"PNG decoder \(libpng\)\n$"], status=1)]),
        Case("a 24-bit BMP of cells", ["dusk.bmp"], {"dusk.bmp": bmp24(cells(DUSK, 2, 4))}, out=DUSK_BYTES),
        Case("--distinct on a BMP", ["--distinct", "photo.bmp"], {"photo.bmp": bmp24(PICTURE)},
             out=b"".join(bytes(p[:3]) for p in dict.fromkeys(p[:3] for row in PICTURE for p in row))),
        # Forced as its kind, an indexed image is its table whatever its pixels, and --distinct is told so.
        *[Case(f"--distinct with --format={kind} leaves its table as it is", ["--distinct", f"--format={kind}", name],
               {name: content}, out=SUNSET_BYTES[:6],
               err=[rf"^palramp-import: {re.escape(name)}: warning: {of}'s colours are its table, in index order; "
                    r"--distinct changes nothing\n$"])
          for kind, name, content, of in (("png", "sprite.png", INDEXED_SPRITE, "an indexed PNG"),
                                          ("gif", "sprite.gif", INDEXED_SPRITE_GIF, "a GIF"),
                                          ("bmp", "sprite.bmp", INDEXED_SPRITE_BMP, "an indexed BMP"))],
        Case("--distinct leaves a palette TIFF's table as it is", ["--distinct", "sunset.tif"], {"sunset.tif": TIFF},
             out=SUNSET_BYTES + bytes(3),
             err=[r"^palramp-import: sunset\.tif: warning: a palette TIFF's colours are its table, in index order; "
                  r"--distinct changes nothing\n$"]),
        Case("--distinct leaves a GIMP palette as it is", ["--distinct", "sunset.gpl"], {"sunset.gpl": SUNSET},
             out=SUNSET_BYTES,
             err=[r"^palramp-import: sunset\.gpl: warning: a GIMP palette is no image: --distinct changes nothing\n$"]),
        Case("--distinct leaves raw bytes as they are", ["--distinct", "-fraw", "sunset.raw"], {"sunset.raw": RAW},
             out=RAW, err=[r"^palramp-import: sunset\.raw: warning: raw bytes are no image: --distinct changes nothing\n$"]),
        Case("--format=palette-image on text", ["--format=palette-image", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r"^palramp-import: sunset\.gpl: a palette image is a PNG, a GIF, a BMP of 1 to 32 bits, or a "
                  r"truecolour or greyscale TGA, and this file is none of them \(by its content it is a GIMP "
                  r"palette\)\n$"], status=1),
        Case("a missing file", ["nope.gpl"], err=[r"^palramp-import: nope\.gpl: .+\n$"], status=1),
        Case("a directory", ["adir"], dirs=["adir"], err=[r"^palramp-import: adir: .+\n$"], status=1),
        # The command line.
        Case("an unknown option", ["--bogus", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r"^palramp-import: unrecognized option '--bogus'\n", usage], status=2),
        Case("an unknown short option", ["-vx", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r"^palramp-import: invalid option -- 'x'\n", usage], status=2),
        Case("-o without its FILE", ["sunset.gpl", "-o"], {"sunset.gpl": SUNSET},
             err=[r"option requires an argument -- 'o'\n", usage], status=2),
        Case("--verbose with a value", ["--verbose=yes", "sunset.gpl"], {"sunset.gpl": SUNSET},
             err=[r"option '--verbose' doesn't allow an argument\n", usage], status=2),
        Case("no FILE", ["-v"], err=[r"^palramp-import: missing file operand\n", usage], status=2),
        Case("two FILEs", ["a.gpl", "b.gpl"], err=[r"extra operand 'b\.gpl'\n", usage], status=2),
        Case("an unknown format, with the formats listed", ["--format=nosuch", "sunset.gpl"],
             {"sunset.gpl": SUNSET}, err=[r"unknown format 'nosuch'; the formats are raw, gimp, \w", usage],
             status=2),
        Case("both corrections", ["--fix-shifted", "--scale-6-bit", "s.gpl"], {"s.gpl": SHIFTED},
             err=[r"cannot be given together\n", usage], status=2),
        Case("--help", ["--help", "--bogus"], out=re.compile(rb"^Usage: palramp-import \[OPTION\]\.\.\. FILE\n"
                                                             rb"(.*\n)*Example: palramp-import .+\n$"), text=True),
        Case("--version", ["--version"], out=f"palramp-import (palramp) {version}\n".encode(), text=True),
        # Corrections, and the warnings that say which one a palette needs.
        Case("colours saved as k << 3 are told", ["s.gpl"], {"s.gpl": SHIFTED}, out=SHIFTED_BYTES,
             err=[r"^palramp-import: s\.gpl: warning: every value is a multiple of 8.*--fix-shifted.*\n$"]),
        Case("--fix-shifted", ["--fix-shifted", "s.gpl"], {"s.gpl": SHIFTED}, out=fixed(SHIFTED_BYTES)),
        Case("--fix-shifted where no value needs it", ["--fix-shifted", "sunset.gpl"], {"sunset.gpl": SUNSET},
             out=fixed(SUNSET_BYTES), err=[r"^palramp-import: sunset\.gpl: warning: not every value .*\n$"]),
        Case("6-bit colours are told", ["s.gpl"], {"s.gpl": SIX_BIT}, out=SIX_BIT_BYTES,
             err=[r"^palramp-import: s\.gpl: warning: no value is over 63.*--scale-6-bit.*\n$"]),
        Case("--scale-6-bit", ["--scale-6-bit", "s.gpl"], {"s.gpl": SIX_BIT}, out=scaled(SIX_BIT_BYTES)),
        Case("--scale-6-bit, every value", ["--scale-6-bit", "-"], stdin=bytes(range(64)) + bytes(2),
             out=scaled(bytes(range(64)) + bytes(2))),
        Case("--scale-6-bit where no value needs it", ["--scale-6-bit", "-"], stdin=bytes([1, 2, 31]),
             out=scaled(bytes([1, 2, 31])),
             err=[r"^palramp-import: \(standard input\): warning: no value is over 31, as in 6-bit colours; "
                  r"--scale-6-bit scales them all the same\n$"]),
        # Words are 5-bit fields widened as palramp needs them, though these bytes are all 63 or less.
        Case("words are told of no correction", ["w.txt"], {"w.txt": b"7,224,"}, out=bytes([58, 0, 0, 0, 58, 0])),
        Case("--scale-6-bit refuses values over 63", ["--scale-6-bit", "-o", "out.raw", "sunset.gpl"],
             {"sunset.gpl": SUNSET}, err=[r"^palramp-import: sunset\.gpl: --scale-6-bit, but a value is over 63.*\n$"],
             status=1, after={"out.raw": None}),
        Case("-v tells the kind and the count", ["sunset.pal", "--verbose"], {"sunset.pal": JASC},
             out=SUNSET_BYTES, err=[r"^palramp-import: sunset\.pal: read as .+: 3 colours, written to standard "
                                    r"output\n$"]),
        Case("bytes that are no whole number of colours are no raw palette", ["-"], stdin=RAW[:4],
             err=[r"^palramp-import: \(standard input\): 4 bytes are no whole number of colours, so no raw "
                  r"palette; --format=raw reads them as colours anyway\n$"], status=1),
        Case("text is no raw palette", ["notes.txt"], {"notes.txt": b"caf\xe9 cr\xe8me\nnotes\n"},
             err=[r"^palramp-import: notes\.txt:1: the text fits no palette layout: .*; --format=raw reads its "
                  r"bytes as colours anyway\n$"], status=1),
        Case("a short last colour is told", ["--format=raw", "-"], stdin=RAW[:4], out=RAW[:4],
             err=[r"^palramp-import: \(standard input\): warning: 4 bytes are no whole number of colours.*\n$"]),
        # Either short colour, of one byte or two, is told, and counted.
        *[Case(f"{size} bytes, with -v", ["-v", "--format=raw", "-"], stdin=RAW[:size], out=RAW[:size],
               err=[rf"\Apalramp-import: \(standard input\): warning: {size} bytes are no whole number of "
                    r"colours; palramp completes the last one with zeros\n",
                    rf"^palramp-import: \(standard input\): read as .+: {count}, written to standard output\n\Z"])
          for size, count in ((2, "1 colour"), (4, "2 colours"), (5, "2 colours"), (7, "3 colours"),
                              (8, "3 colours"))],
        Case("an empty palette is told", ["e.gpl"], {"e.gpl": gimp("Name: empty")},
             err=[r"^palramp-import: e\.gpl: warning: the palette has no colours\n$"]),
        # 15-bit colours in: 5-bit levels mended, words read back.
        Case("5-bit levels widened by repeating their bits are told", ["r.gpl"], {"r.gpl": REPEATED},
             out=REPEATED_BYTES, err=[r"^palramp-import: r\.gpl: warning: every value is a 5-bit level widened "
                                      r"to 8 bits .*palramp gives 15 colours back a field lower; --fix-5-bit "
                                      r"mends them\n$"]),
        Case("--fix-5-bit", ["--fix-5-bit", "-v", "r.gpl"], {"r.gpl": REPEATED}, out=MENDED_BYTES,
             err=[r"^palramp-import: r\.gpl: read as a GIMP palette: 32 colours, mended from 5-bit levels, "
                  r"written to standard output\n$"]),
        Case("--fix-5-bit leaves what is no level", ["--fix-5-bit", "s.gpl"], {"s.gpl": SUNSET},
             out=bytes([255, 94, 0, 12, 34, 200, 0, 0, 0]),
             err=[r"^palramp-import: s\.gpl: warning: not every value is a 5-bit level .*\n$"]),
        Case("levels that are 6-bit values too name both readings", ["d.gpl"], {"d.gpl": DARK},
             out=bytes([0, 8, 16, 24, 33, 41, 49, 57, 0]),
             err=[r"^palramp-import: d\.gpl: warning: no value is over 63, .*5-bit level.*3 colours back a field "
                  r"lower: --scale-6-bit .*--fix-5-bit .*\n$"]),
        Case("--fix-5-bit with --scale-6-bit", ["--fix-5-bit", "--scale-6-bit", "d.gpl"], {"d.gpl": DARK},
             err=[r"^palramp-import: --fix-5-bit and --scale-6-bit cannot be given together\n", usage], status=2),
        Case("palramp's words, told by their content", ["-v", "w.txt"], {"w.txt": b"31983,7,0,32767,\n"},
             out=from_words(31983, 7, 0, 32767),
             err=[r"^palramp-import: w\.txt: read as 15-bit colour words: 4 colours, .*\n$"]),
        Case("dark words get no advice: their fields are exact", ["w.txt"], {"w.txt": b"4228,0,\n"},
             out=from_words(4228, 0)),
        Case("words in a C array", ["--format=words", "p.h"],
             {"p.h": b"const unsigned short p[] = {\n  0x7FFF, /* white */ $1F,\n  7C00h\n};\n"},
             out=from_words(0x7FFF, 0x1F, 0x7C00)),
        Case("a word that is none names its line", ["--format=words", "p.s"], {"p.s": b".hword 1, 2\n.hword 3, x\n"},
             err=[r'^palramp-import: p\.s:2: expected a 16-bit word, .* found "x"'], status=1),
        Case("three words or a colour", ["w.txt"], {"w.txt": b"10,20,30,"},
             err=[r"^palramp-import: w\.txt:1: the text reads two ways: as 15-bit colour words, or as lines of "
                  r"R G B values"], status=1),
        Case("little-endian words at an offset, bit 15 cleared", ["--format=bgr555", "--offset=0x4", "--count",
                                                                  "3", "rom.gba"], {"rom.gba": ROM},
             out=from_words(0x7FFF, 0x1F, 0x3E0),
             err=[r"^palramp-import: rom\.gba: warning: 1 word has bit 15 set, .*it is cleared\n$"]),
        *[Case(f"little-endian words: {what}", ["--format=bgr555", *args, "rom.gba"], {"rom.gba": ROM},
               err=[rf"^palramp-import: rom\.gba: {error}\n$"], status=1)
          for what, args, error in (
              ("an offset past the end", ["--offset=12"], r"the offset 12 is past the end in the file of 11 bytes"),
              ("a count past the end", ["--offset=4", "--count=4"],
               r"4 words from the offset 4 need 8 bytes, but only 7 are left after it in the file of 11 bytes"),
              ("an odd byte left", ["--offset=4"], r"an odd number of bytes, 7, is left after the offset 4 .*"))],
        *[Case(f"{what} is a usage error", [*args, "rom.gba"], {"rom.gba": ROM}, err=[rf"^palramp-import: {error}\n",
                                                                                     usage], status=2)
          for what, args, error in (
              ("--offset without --format=bgr555", ["--offset=4"], r"--offset is for --format=bgr555 only.*"),
              ("--count with another format", ["--format=raw", "--count=4"], r"--count is for --format=bgr555 only.*"),
              ("an offset that is no number", ["--format=bgr555", "--offset=4k"],
               r"option '--offset' wants a number, in decimal or after 0x in hex, not '4k'"))],
    ]


def ordinary_user():
    """Whom file permissions bind: the user running the tests, given as None,
    or nobody's (uid, gid) when that is root, whom they do not bind."""
    if os.name != "posix" or os.geteuid() != 0:
        return None
    import pwd
    nobody = pwd.getpwnam("nobody")
    return nobody.pw_uid, nobody.pw_gid


def give(d, user):
    """d and all in it to user, to be run as."""
    if user:
        for name in [d] + [os.path.join(d, n) for n in listing(d)]:
            os.chown(name, *user, follow_symlinks=False)


def prepare_child(file_size=None, user=None):
    """What a child does before it starts the program: with file_size, no file
    may grow past that many bytes, and SIGXFSZ ends the process that tries
    unless it ignores it; with user, it runs as that user."""
    def prepare():
        if file_size:
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if user:
            os.setgroups([])
            os.setgid(user[1])
            os.setuid(user[0])
    return prepare if file_size or user else None


def shell_writes_read_only(user):
    """Whether the shell's > writes a read-only file of the user's own, as it
    does for root."""
    with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
        open(os.path.join(d, "ro.raw"), "wb").close()
        read_only("ro.raw")(d)
        give(d, user)
        return subprocess.run(["sh", "-c", ": > ro.raw"], cwd=d, stderr=subprocess.DEVNULL, timeout=TIMEOUT,
                              preexec_fn=prepare_child(user=user)).returncode == 0


def run(command, d, args, stdin=b"", stdout="pipe", file_size=None, stdin_from=None, user=None):
    """Standard output, standard error (with CR LF as LF) and exit status."""
    if stdin_from:
        with open(os.path.join(d, stdin_from), "rb") as f:
            return run(command, d, args, f, stdout, file_size, user=user)
    kw = dict(cwd=d, stderr=subprocess.PIPE, timeout=TIMEOUT, preexec_fn=prepare_child(file_size, user))
    if isinstance(stdin, bytes):
        kw["input"] = stdin
    else:
        kw["stdin"] = stdin
    if stdout == "pipe":
        r = subprocess.run(command + args, stdout=subprocess.PIPE, **kw)
        return r.stdout, r.stderr.replace(b"\r\n", b"\n"), r.returncode
    if stdout in ("full", "file"):
        with open("/dev/full" if stdout == "full" else os.path.join(d, "stdout.raw"), "wb") as f:
            r = subprocess.run(command + args, stdout=f, **kw)
        return None, r.stderr.replace(b"\r\n", b"\n"), r.returncode
    main, child = pty.openpty()
    try:
        r = subprocess.run(command + args, stdout=child, **kw)
        out = b""
        while select.select([main], [], [], 0)[0]:
            try:
                out += os.read(main, 4096)
            except OSError:
                break
        return out, r.stderr.replace(b"\r\n", b"\n"), r.returncode
    finally:
        os.close(main)
        os.close(child)


def listing(d):
    return {os.path.relpath(os.path.join(root, n), d).replace(os.sep, "/")
            for root, dirs, names in os.walk(d) for n in dirs + names}


def check_case(command, case, user):
    problems = []
    user = user if case.ordinary else None
    with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
        for name in case.dirs:
            os.mkdir(os.path.join(d, name))
        for name, data in case.files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(data)
        give(d, user)
        if case.setup:
            case.setup(d)
        made = listing(d)
        out, err, status = run(command, d, case.args, case.stdin, case.stdout, case.file_size, case.stdin_from,
                               user)
        if case.text and out:
            out = out.replace(b"\r\n", b"\n")
        if status != case.status:
            problems.append(f"status {status}, want {case.status}")
        if isinstance(case.out, bytes) and out != case.out:
            problems.append(f"standard output {out!r}, want {case.out!r}")
        elif isinstance(case.out, re.Pattern) and not case.out.search(out):
            problems.append(f"standard output {out[:300]!r} does not match {case.out.pattern!r}")
        text = err.decode(errors="replace")
        if not case.err and text:
            problems.append(f"standard error {text!r}, want none")
        at = 0
        for pattern in case.err:
            found = re.compile(pattern, re.M).search(text, at)
            if not found:
                problems.append(f"standard error {text!r} does not match {pattern!r}")
                break
            at = found.end()
        for name, want in case.after.items():
            path = os.path.join(d, name)
            if want is None and os.path.lexists(path):
                problems.append(f"{name} was made")
            elif want is not None:
                got = open(path, "rb").read() if os.path.isfile(path) else None
                if got != want:
                    problems.append(f"{name} holds {got!r}, want {want!r}")
        if case.check:
            problem = case.check(d)
            if problem:
                problems.append(problem)
        left = listing(d) - made - set(case.after)
        if left:
            problems.append(f"left {sorted(left)}")
    return problems


def stop_while_writing(process, d):
    """Stops the process once a temporary file is in d, and tells whether it
    still was when the process stopped; false when it ended first."""
    while process.poll() is None:
        made = [n for n in os.listdir(d) if n.endswith(".tmp")]
        if made:
            os.kill(process.pid, signal.SIGSTOP)
            _, status = os.waitpid(process.pid, os.WUNTRACED)
            if not os.WIFSTOPPED(status):
                process.returncode = os.waitstatus_to_exitcode(status)
                return False
            if os.path.exists(os.path.join(d, made[0])):
                return True
            os.kill(process.pid, signal.SIGCONT)
            return False
    return False


def signalled_while_writing(command, number, ignored):
    """The problem, if any, when the signal reaches palramp-import while it
    writes -o out.raw, with that signal ignored from its start or not. The
    colours are many, so that the writing lasts long enough to be caught; and
    more on each try, should it end before it can be stopped."""
    for size in (1 << 23, 1 << 25, 1 << 27):
        with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
            colours = RAW * (size // len(RAW))
            for name, data in (("many.raw", colours), ("out.raw", b"old")):
                with open(os.path.join(d, name), "wb") as f:
                    f.write(data)
            disposition = signal.SIG_IGN if ignored else signal.SIG_DFL
            process = subprocess.Popen(command + ["many.raw", "-o", "out.raw"], cwd=d,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       preexec_fn=lambda: signal.signal(number, disposition))
            stopped = stop_while_writing(process, d)
            if stopped:
                os.kill(process.pid, number)
                os.kill(process.pid, signal.SIGCONT)
            _, err = process.communicate(timeout=TIMEOUT)
            if not stopped:
                continue
            want = (0, "replaced") if ignored else (-number, "as it was")
            with open(os.path.join(d, "out.raw"), "rb") as f:
                out = f.read()
            got = (process.returncode,
                   "as it was" if out == b"old" else "replaced" if out == colours else "holding other bytes")
            problems = []
            if got != want:
                problems.append(f"status {got[0]} and out.raw {got[1]}, want status {want[0]} and out.raw {want[1]}")
            if err:
                problems.append(f"standard error {err!r}")
            left = set(os.listdir(d)) - {"many.raw", "out.raw"}
            if left:
                problems.append(f"left {sorted(left)}")
            return "; ".join(problems) or None
    return f"it wrote {size} bytes before it could be stopped"


def check_signals(command):
    """A signal that ends palramp-import while it writes -o FILE leaves FILE
    as it was and no temporary file, and ends it as the signal does; one that
    was ignored when it started, as nohup ignores SIGHUP, changes nothing."""
    problems = []
    for name, ignored in (("SIGINT", False), ("SIGTERM", False), ("SIGHUP", False), ("SIGPIPE", False),
                          ("SIGHUP", True)):
        problem = signalled_while_writing(command, getattr(signal, name), ignored)
        if problem:
            problems.append(f"{name}{', ignored from the start' if ignored else ''}: {problem}")
    return problems


def check_formats(command, listed):
    """Every format that the usage error lists is one that --format takes."""
    problems = []
    with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
        with open(os.path.join(d, "s.gpl"), "wb") as f:
            f.write(SUNSET)
        for kind in listed:
            _, err, status = run(command, d, [f"--format={kind}", "s.gpl"])
            if status == 2:
                problems.append(f"--format={kind}, listed, is refused: {err!r}")
    return problems


def check_reads_what_it_needs(command):
    """Of a regular file, an indexed PNG of 1 GiB, palramp-import reads the
    table and a few pages, where reading it whole would hold all of it: its
    peak memory tells. The pixels are a hole in the file, which takes no
    room on disk."""
    colours = b"\x80\x40\xff\x00\x00\x00"
    size = 1 << 30
    start = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 1 << 15, 1 << 15, 8, 3, 0, 0, 0))
             + png_chunk(b"PLTE", colours))
    start += struct.pack(">I", size - len(start) - 12) + b"IDAT"
    # The peak of the one child it runs, in KiB on Linux.
    measured = ("import resource, subprocess, sys\n"
                "r = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE)\n"
                "sys.stdout.buffer.write(r.stdout)\n"
                "sys.stderr.write(f'{r.returncode} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}')\n")
    with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
        path = os.path.join(d, "big.png")
        with open(path, "wb") as f:
            f.write(start)
            f.truncate(size)
        r = subprocess.run([sys.executable, "-c", measured] + command + [path], capture_output=True,
                           timeout=TIMEOUT)
    status, peak = (int(n) for n in r.stderr.split()[-2:])
    most = 256 << 10
    if status != 0 or r.stdout != colours or peak > most:
        return [f"a 1 GiB indexed PNG: status {status}, {r.stdout!r}, {peak} KiB at the peak (at most {most})"]
    return []


def check_into_palramp(command, palramp):
    """palramp-import FILE > palramp.raw && palramp gives palramp's words for
    the colours' bytes."""
    problems = []
    for name, content, colours in (("sunset.gpl", SUNSET, SUNSET_BYTES), ("sunset.txt", HEX, SUNSET_BYTES),
                                   ("sunset.act", TABLE, SUNSET_BYTES), ("s.gpl", SHIFTED, SHIFTED_BYTES)):
        with tempfile.TemporaryDirectory(prefix="palramp-import-") as imported, \
                tempfile.TemporaryDirectory(prefix="palramp-import-") as direct:
            with open(os.path.join(imported, name), "wb") as f:
                f.write(content)
            with open(os.path.join(imported, "palramp.raw"), "wb") as raw:
                r = subprocess.run(command + [name], cwd=imported, stdout=raw, stderr=subprocess.DEVNULL,
                                   timeout=TIMEOUT)
            words = subprocess.run(palramp, cwd=imported, capture_output=True, timeout=TIMEOUT)
            with open(os.path.join(direct, "palramp.raw"), "wb") as f:
                f.write(colours)
            want = subprocess.run(palramp, cwd=direct, capture_output=True, timeout=TIMEOUT)
            if r.returncode != 0 or words.returncode != 0 or not want.stdout or words.stdout != want.stdout:
                problems.append(f"{name}: palramp-import gave {r.returncode}, palramp {words.returncode} and "
                                f"{words.stdout!r}, want {want.stdout!r}")
    return problems


def check_words_round_trip(command, palramp):
    """Every one of the 32768 words, as palramp's own text and as
    little-endian values, through palramp-import and palramp gives the same
    words back."""
    words = "".join(f"{w}," for w in range(1 << 15)).encode()
    problems = []
    for name, content, args in (("words.txt", words, []), ("words.txt", words, ["--format=words"]),
                                ("words.bin", b"".join(struct.pack("<H", w) for w in range(1 << 15)),
                                 ["--format=bgr555"])):
        with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
            with open(os.path.join(d, name), "wb") as f:
                f.write(content)
            r = subprocess.run(command + args + ["-o", "palramp.raw", name], cwd=d, capture_output=True,
                               timeout=TIMEOUT)
            again = subprocess.run(palramp, cwd=d, capture_output=True, timeout=TIMEOUT)
            if r.returncode != 0 or r.stderr or again.stdout != words:
                problems.append(f"{name} {' '.join(args)}: palramp-import gave {r.returncode} {r.stderr!r}, "
                                f"palramp {again.stdout[:40]!r}...")
    return problems


def check_strips_from_netpbm(command):
    """A palette strip saved as an indexed PNG, GIF and BMP by netpbm, whose
    tables are in an order of its own, gives its cells in the order they are
    drawn, and its table only when read as its own kind. Nothing, and a
    reason, where netpbm or the build's decoders are missing."""
    tools = [("png", ["pnmtopng"], PNG_PIXELS), ("gif", ["ppmtogif"], GIF_PIXELS), ("bmp", ["ppmtobmp", "-bpp", "8"], True)]
    if not all(shutil.which(t[1][0]) for t in tools):
        return None, "needs netpbm's pnmtopng, ppmtogif and ppmtobmp"
    colours = [(255, 94, 0), (12, 34, 200), (0, 0, 0), (128, 255, 64), (9, 9, 9), (250, 251, 252), (17, 200, 99)]
    drawn = b"".join(bytes(c) for c in colours)
    ppm = b"P6\n56 8\n255\n" + b"".join(bytes(colours[x // 8]) for _ in range(8) for x in range(56))
    problems = []
    with tempfile.TemporaryDirectory(prefix="palramp-import-") as d:
        for kind, tool, decodes in tools:
            if not decodes:
                continue
            saved = subprocess.run(tool, input=ppm, capture_output=True, timeout=TIMEOUT).stdout
            with open(os.path.join(d, "strip." + kind), "wb") as f:
                f.write(saved)
            cells = subprocess.run(command + ["strip." + kind], cwd=d, capture_output=True, timeout=TIMEOUT)
            table = subprocess.run(command + ["--format=" + kind, "strip." + kind], cwd=d, capture_output=True,
                                   timeout=TIMEOUT)
            if cells.returncode != 0 or cells.stdout != drawn:
                problems.append(f"{' '.join(tool)}'s strip gave {cells.stdout.hex()} {cells.stderr!r}, "
                                f"not {drawn.hex()}")
            if table.returncode != 0 or table.stdout[:len(drawn)] == drawn:
                problems.append(f"{' '.join(tool)}'s table, {table.stdout.hex()}, is in the order drawn, "
                                "which tells nothing")
    return problems, None


def main(argv):
    if len(argv) < 4 or argv[1] != "--":
        sys.exit(__doc__)
    version = argv[0]
    emulator, program, palramp = argv[2:-2], os.path.abspath(argv[-2]), os.path.abspath(argv[-1])
    command = emulator + [program]
    windows = program.endswith(".exe")

    # A run whose output does not count: an emulator may set itself up on its
    # first start, as Wine does, and say so on standard error.
    with tempfile.TemporaryDirectory() as d:
        run(command, d, ["--version"])

    user = None if windows else ordinary_user()
    cannot_run_as_user = None
    with tempfile.TemporaryDirectory() as d:
        give(d, user)
        # A build in a directory that only its owner may enter is out of
        # nobody's reach.
        try:
            runs = not user or run(command, d, ["--version"], user=user)[2] == 0
        except OSError:
            runs = False
        if not runs:
            cannot_run_as_user = f"nobody, whom file permissions bind, cannot run {program}"

    passed = failed = skipped = 0
    for case in cases(version, not windows and shell_writes_read_only(user)):
        if windows:
            reason = case.not_on_windows
        elif case.needs_root and not user:
            reason = case.needs_root
        else:
            reason = cannot_run_as_user if case.ordinary else None
        if reason:
            print(f"skip {case.name}: {reason}")
            skipped += 1
            continue
        problems = check_case(command, case, user)
        if problems:
            failed += 1
            print(f"FAIL {case.name} (palramp-import {' '.join(case.args)}): " + "; ".join(problems))
        else:
            passed += 1

    with tempfile.TemporaryDirectory() as d:
        _, err, _ = run(command, d, ["--format=nosuch", "x"])
    listed = re.search(r"the formats are (.*)\n", err.decode())
    extra = [("every listed format is taken", check_formats(command, listed.group(1).split(", ")) if listed
              else ["no formats listed"]),
             ("palramp-import into palramp", check_into_palramp(command, emulator + [palramp])),
             ("every word back through palramp", check_words_round_trip(command, emulator + [palramp]))]
    netpbm, why_not = check_strips_from_netpbm(command)
    if netpbm is None:
        print(f"skip palette strips saved by netpbm: {why_not}")
        skipped += 1
    else:
        extra.append(("palette strips saved by netpbm, in drawn order", netpbm))
    if not windows:
        extra.append(("a file read as far as its kind needs", check_reads_what_it_needs(command)))
        extra.append(("signals while -o writes", check_signals(command)))
    else:
        print("skip a file read as far as its kind needs: measures a POSIX process's memory")
        print("skip signals while -o writes: needs POSIX signals")
        skipped += 2
    for name, problems in extra:
        if problems:
            failed += 1
            print(f"FAIL {name}: " + "; ".join(problems))
        else:
            passed += 1

    print(f"palramp-import through {' '.join(command)}:")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

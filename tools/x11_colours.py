#!/usr/bin/env python3
"""Writes palette/x11_colours.hpp, the X11 colour names that XPM images give
colours by, from tools/x11_rgb.txt: X.Org's rgb.txt as Debian's x11-common
ships it in /usr/share/X11/rgb.txt.

    python3 tools/x11_colours.py            writes the table
    python3 tools/x11_colours.py --check    fails unless the table is what it writes
"""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
LIST = HERE / "x11_rgb.txt"
TABLE = HERE.parent / "palette" / "x11_colours.hpp"


def key(name):
    """A name as XParseColor compares it: without case or spaces."""
    return name.lower().replace(" ", "")


def colours(text):
    """Each name's key and its red, green and blue, sorted by key. Spellings
    of one key ("ghost white", "GhostWhite") must give the same colour."""
    found = {}
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("!"):
            continue
        fields = line.split(None, 3)
        if len(fields) != 4 or not all(f.isdigit() and int(f) <= 255 for f in fields[:3]):
            sys.exit(f"{LIST.name}:{number}: expected red, green and blue 0-255 and a name: {line!r}")
        rgb = tuple(int(f) for f in fields[:3])
        name = key(fields[3].strip())
        if found.setdefault(name, rgb) != rgb:
            sys.exit(f"{LIST.name}:{number}: {fields[3].strip()!r} is {rgb}, and another spelling {found[name]}")
    return sorted(found.items())


def table(text):
    rows = "".join(f'    {{"{name}", {r}, {g}, {b}}},\n' for name, (r, g, b) in colours(text))
    count = rows.count("\n")
    return f"""\
#ifndef PALRAMP_PALETTE_X11_COLOURS_HPP
#define PALRAMP_PALETTE_X11_COLOURS_HPP

// Written by tools/x11_colours.py from tools/x11_rgb.txt, X.Org's rgb.txt
// (MIT-licensed), as Debian's x11-common ships it: not edited by hand. Each
// name is lower case without spaces, as XParseColor compares them, and the
// names are sorted, to be looked up at run time.

#include <array>

namespace palramp::reading {{

struct x11_colour {{
    const char* name;
    unsigned char red;
    unsigned char green;
    unsigned char blue;
}};

inline constexpr std::array<x11_colour, {count}> x11_colours{{{{
{rows}}}}};

}} // namespace palramp::reading

#endif
"""


def main():
    written = table(LIST.read_text(encoding="ascii"))
    if sys.argv[1:] == ["--check"]:
        if TABLE.read_text(encoding="ascii") != written:
            sys.exit(f"{TABLE} is not what {pathlib.Path(__file__).name} writes from {LIST.name}: run it again")
        print(f"{TABLE.name}: {written.count(chr(10) + '    {')} names, as written from {LIST.name}")
    elif not sys.argv[1:]:
        TABLE.write_text(written, encoding="ascii")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws examples/palramp.svg: every colour of examples/palramp.raw as it was
drawn (24-bit), above the colour its 15-bit word shows (each 5-bit field k
expanded back to 8 bits by repeating its top bits, k << 3 | k >> 2, so that 0
stays 0 and 31 becomes 255). The words are the tool's own output.

Usage: examples/picture.py PALRAMP           writes examples/palramp.svg
       examples/picture.py --check PALRAMP   fails if the file is not current
"""
import html
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
svg_path = os.path.join(here, "palramp.svg")

SWATCH, ROW, MARGIN, LABEL = 10, 40, 10, 22


def expand(k):
    return k << 3 | k >> 2


def picture(palramp):
    with open(os.path.join(here, "palramp.raw"), "rb") as f:
        data = f.read()
    text = subprocess.run([palramp], cwd=here, capture_output=True, check=True).stdout.decode("ascii")
    words = [int(w) for w in text.split(",")[:-1]]
    drawn = [tuple((data[i:i + 3] + b"\0\0")[:3]) for i in range(0, len(data), 3)]
    assert len(words) == len(drawn), "one word per colour"
    shown = [tuple(expand(w >> s & 31) for s in (0, 5, 10)) for w in words]

    width = 2 * MARGIN + SWATCH * len(words)
    height = 2 * MARGIN + 2 * (LABEL + ROW)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">',
           f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
           '<g font-family="sans-serif" font-size="13" fill="#222222">']
    labels = [f"as drawn: {len(drawn)} colours of 24 bits (examples/palramp.raw)",
              "as the 15-bit words show them (field k shown as k << 3 | k >> 2)"]
    rows = []
    for n, (label, colours) in enumerate(zip(labels, (drawn, shown))):
        top = MARGIN + n * (LABEL + ROW)
        out.append(f'<text x="{MARGIN}" y="{top + LABEL - 7}">{html.escape(label)}</text>')
        rows.append((top + LABEL, colours))
    out.append("</g>")
    for y, colours in rows:
        for i, (r, g, b) in enumerate(colours):
            out.append(f'<rect x="{MARGIN + SWATCH * i}" y="{y}" width="{SWATCH}" height="{ROW}" '
                       f'fill="#{r:02x}{g:02x}{b:02x}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main(argv):
    check = argv[:1] == ["--check"]
    if check:
        argv = argv[1:]
    if len(argv) != 1:
        sys.exit(__doc__)
    svg = picture(os.path.abspath(argv[0]))
    if check:
        with open(svg_path) as f:
            if f.read() != svg:
                print(f"{svg_path} is not current: run examples/picture.py with the built palramp")
                return 1
        print("the picture is current")
        return 0
    with open(svg_path, "w") as f:
        f.write(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

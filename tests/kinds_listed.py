#!/usr/bin/env python3
"""Every kind that palramp-import reads, as its --help lists them from the
reader's own list of kinds, has a row in the README's table of palette files,
an entry in the manual page's list of kinds and a place in the list that its
OPTIONS entry for --format gives, and none of them lists a kind it does not
read; and the page's description names each in words of its own.

Usage: kinds_listed.py README MANUAL_PAGE_SOURCE PAGE -- [EMULATOR...] PALRAMP_IMPORT
"""
import re
import subprocess
import sys


def listed_by_help(command):
    out = subprocess.run(command + ["--help"], stdout=subprocess.PIPE, check=True, timeout=120).stdout.decode()
    found = re.search(r"--format=KIND\s+read FILE as KIND: (.*)", out)
    if not found:
        sys.exit("--help lists no kinds after --format=KIND")
    return found.group(1).strip().split(", ")


def listed_by_readme(path):
    text = open(path, encoding="utf-8").read()
    section = text[text.index("## Palette files"):]
    table = section[section.index("| kind (`--format=`)"):]
    table = table[:table.index("\n\n")]
    return re.findall(r"^\| `([a-z0-9-]+)` \|", table, re.M)


def listed_by_manual_page(path):
    text = open(path, encoding="utf-8").read()
    section = text[text.index("The kind of palette is told"):]
    section = section[:section.index("\n.PP")]
    return re.findall(r"^\.TP\n\.B ([a-z0-9\\-]+)$", section, re.M)


def listed_for_format_option(path):
    text = open(path, encoding="utf-8").read()
    section = text[text.index('.BI \\-f " KIND\\fR, " \\-\\-format= KIND'):]
    section = section[:section.index("\n.TP")]
    return re.findall(r"^\.BR? ([a-z0-9\\-]+)", section, re.M)


# How the page's description names each kind. A kind new to the reader has
# no words here until the description names it, and this test fails till then.
PAGE_WORDS = {
    "raw": "raw bytes", "gimp": "GIMP", "jasc": "JASC", "hex": "hex lists", "lines": "lines of <code>R G B</code>",
    "table": "772-byte colour tables", "riff": "RIFF palettes", "png": "PNGs", "gif": "GIFs", "bmp": "BMPs",
    "tiff": "TIFFs", "ico": "icons", "xpm": "XPM", "ase": "Adobe Swatch Exchange", "aco": "Photoshop swatches",
    "aseprite": "Aseprite sprites", "pcx": "PCX", "tga": "colour-mapped TGA", "iff": "IFF ILBM and PBM",
    "palette-image": "palette images", "words": "15-bit colour words", "bgr555": "little-endian words",
}


def unnamed_by_page(path, kinds):
    text = open(path, encoding="utf-8").read()
    description = text[text.index("<h1>"):]
    description = " ".join(description[description.index("<p>"):description.index("</p>")].split())
    return [k for k in kinds if k not in PAGE_WORDS or PAGE_WORDS[k] not in description]


def main(argv):
    if len(argv) < 5 or argv[3] != "--":
        sys.exit(__doc__)
    kinds = listed_by_help(argv[4:])
    problems = []
    manual = lambda listed: [k.replace("\\-", "-") for k in listed]
    for where, listed in (("README.md", listed_by_readme(argv[0])),
                          ("the manual page", manual(listed_by_manual_page(argv[1]))),
                          ("the manual page's --format", manual(listed_for_format_option(argv[1])))):
        if sorted(listed) != sorted(kinds):
            problems.append(f"{where} lists {listed}; palramp-import reads {kinds}")
    for k in unnamed_by_page(argv[2], kinds):
        problems.append(f"the page's description does not name {k} (as {PAGE_WORDS.get(k, 'nothing yet')!r})")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

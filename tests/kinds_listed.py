#!/usr/bin/env python3
"""Every kind that palramp-import reads, as its --help lists them from the
reader's own table, has a row in the README's table of palette files, an
entry in the manual page's list of kinds and a place in the list that its
OPTIONS entry for --format gives, and none of them lists a kind it does not
read.

Usage: kinds_listed.py README MANUAL_PAGE_SOURCE -- [EMULATOR...] PALRAMP_IMPORT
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


def main(argv):
    if len(argv) < 4 or argv[2] != "--":
        sys.exit(__doc__)
    kinds = listed_by_help(argv[3:])
    problems = []
    manual = lambda listed: [k.replace("\\-", "-") for k in listed]
    for where, listed in (("README.md", listed_by_readme(argv[0])),
                          ("the manual page", manual(listed_by_manual_page(argv[1]))),
                          ("the manual page's --format", manual(listed_for_format_option(argv[1])))):
        if sorted(listed) != sorted(kinds):
            problems.append(f"{where} lists {listed}; palramp-import reads {kinds}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

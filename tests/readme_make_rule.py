#!/usr/bin/env python3
"""Runs the README's Make rule, as a user would copy it, with `make -k` over
three palettes, one of which cannot be read: the other two must be converted
(each include file ending in a newline) and the failed one must leave no file.

Usage: readme_make_rule.py README PALRAMP
"""
import os
import re
import subprocess
import sys
import tempfile


def main(readme, palramp):
    rule = re.search(r"```make\n(.*?)```", open(readme).read(), re.S).group(1)
    with tempfile.TemporaryDirectory(prefix="palramp-make-") as d:
        with open(os.path.join(d, "Makefile"), "w") as f:
            f.write(rule)
        palettes = {"sky": b"\x10\x20\x30\x40", "sun": b"\xff\xff\xff"}
        for name, data in palettes.items():
            os.makedirs(os.path.join(d, "palettes", name))
            with open(os.path.join(d, "palettes", name, "palramp.raw"), "wb") as f:
                f.write(data)
        # A directory where the file should be: palramp exits with 255.
        os.makedirs(os.path.join(d, "palettes", "broken", "palramp.raw"))
        env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(palramp)) + os.pathsep + os.environ["PATH"])
        r = subprocess.run(["make", "-k"], cwd=d, env=env, capture_output=True, text=True)
        got = {n: open(os.path.join(d, n + ".inc"), "rb").read()
               for n in ("sky", "sun", "broken") if os.path.exists(os.path.join(d, n + ".inc"))}
        want = {"sky": b"5217,7,\n", "sun": b"32767,\n"}
        if r.returncode == 0 or got != want:
            print(f"make -k exited {r.returncode} (want non-zero), made {got}, want {want}\n{r.stdout}{r.stderr}")
            return 1
    print("the README's Make rule: 2 palettes converted, the failed one left nothing")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

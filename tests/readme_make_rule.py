#!/usr/bin/env python3
"""Runs the README's Make rule, as a user would copy it, with `make -k` over
three palettes, one of which cannot be read: the other two must be converted
(each include file ending in a newline) and the failed one must leave no file.
It runs twice: with palramp on the PATH, and with PALRAMP naming it.

Usage: readme_make_rule.py README PALRAMP
"""
import os
import re
import subprocess
import sys
import tempfile


def run(rule, command, env):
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
        r = subprocess.run(command, cwd=d, env=env, capture_output=True, text=True)
        got = {n: open(os.path.join(d, n + ".inc"), "rb").read()
               for n in ("sky", "sun", "broken") if os.path.exists(os.path.join(d, n + ".inc"))}
        want = {"sky": b"5217,7,\n", "sun": b"32767,\n"}
        if r.returncode == 0 or got != want:
            print(f"{' '.join(command)} exited {r.returncode} (want non-zero), made {got}, want {want}\n"
                  f"{r.stdout}{r.stderr}")
            return False
    return True


def main(readme, palramp):
    rule = re.search(r"```make\n(.*?)```", open(readme).read(), re.S).group(1)
    palramp = os.path.abspath(palramp)
    on_path = dict(os.environ, PATH=os.path.dirname(palramp) + os.pathsep + os.environ["PATH"])
    with tempfile.TemporaryDirectory(prefix="palramp-decoy-") as decoy:
        # A palramp on the PATH that always fails, which the rule must not
        # run when PALRAMP names another.
        with open(os.path.join(decoy, "palramp"), "w") as f:
            f.write("#!/bin/sh\nexit 3\n")
        os.chmod(os.path.join(decoy, "palramp"), 0o755)
        decoyed = dict(os.environ, PATH=decoy + os.pathsep + os.environ["PATH"])
        ways = {"palramp on the PATH": (["make", "-k"], on_path),
                "PALRAMP naming it": (["make", "-k", "PALRAMP=" + palramp], decoyed)}
        failed = [way for way, (command, env) in ways.items() if not run(rule, command, env)]
    if failed:
        print("the README's Make rule failed with " + " and ".join(failed))
        return 1
    print("the README's Make rule, with palramp on the PATH and with PALRAMP naming it: "
          "2 palettes converted, the failed one left nothing")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

#!/usr/bin/env python3
"""Runs the README's Make rule, as a user would copy it, with `make -k` over
two raw palettes and a GIMP one, and a raw and a GIMP palette that cannot be
read: the three must be converted (each include file ending in a newline) and
the failed ones must leave no file. It runs twice: with palramp and
palramp-import on the PATH, and with PALRAMP and PALRAMP_IMPORT naming them.

Usage: readme_make_rule.py README PALRAMP PALRAMP_IMPORT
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
        for name, text in {"dusk": "GIMP Palette\n255 255 255 white\n", "bad": "GIMP Palette\n1 2\n"}.items():
            with open(os.path.join(d, "palettes", name + ".gpl"), "w") as f:
                f.write(text)
        r = subprocess.run(command, cwd=d, env=env, capture_output=True, text=True)
        got = {n: open(os.path.join(d, n + ".inc"), "rb").read()
               for n in ("sky", "sun", "broken", "dusk", "bad") if os.path.exists(os.path.join(d, n + ".inc"))}
        want = {"sky": b"5217,7,\n", "sun": b"32767,\n", "dusk": b"32767,\n"}
        if r.returncode == 0 or got != want:
            print(f"{' '.join(command)} exited {r.returncode} (want non-zero), made {got}, want {want}\n"
                  f"{r.stdout}{r.stderr}")
            return False
    return True


def main(readme, palramp, palramp_import):
    rule = re.search(r"```make\n(.*?)```", open(readme).read(), re.S).group(1)
    tools = {"palramp": os.path.abspath(palramp), "palramp-import": os.path.abspath(palramp_import)}
    with tempfile.TemporaryDirectory(prefix="palramp-tools-") as bin_dir, \
            tempfile.TemporaryDirectory(prefix="palramp-decoy-") as decoy:
        for name, path in tools.items():
            os.symlink(path, os.path.join(bin_dir, name))
            # One on the PATH that always fails, which the rule must not run
            # when the variable names another.
            with open(os.path.join(decoy, name), "w") as f:
                f.write("#!/bin/sh\nexit 3\n")
            os.chmod(os.path.join(decoy, name), 0o755)
        on_path = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        decoyed = dict(os.environ, PATH=decoy + os.pathsep + os.environ["PATH"])
        named = ["PALRAMP=" + tools["palramp"], "PALRAMP_IMPORT=" + tools["palramp-import"]]
        ways = {"the tools on the PATH": (["make", "-k"], on_path),
                "PALRAMP and PALRAMP_IMPORT naming them": (["make", "-k"] + named, decoyed)}
        failed = [way for way, (command, env) in ways.items() if not run(rule, command, env)]
    if failed:
        print("the README's Make rule failed with " + " and ".join(failed))
        return 1
    print("the README's Make rule, with the tools on the PATH and with PALRAMP and PALRAMP_IMPORT naming them: "
          "3 palettes converted, the 2 failed ones left nothing")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))

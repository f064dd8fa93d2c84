#!/usr/bin/env python3
"""Lays out what relinking the programs with another Qt or libqrencode takes.

The programs' own object files and static libraries, as the build left them
(their paths relative to the build folder), each program's link command
exactly as it ran, the static libraries it names, and relink.sh, which runs
the same commands with the Qt and libqrencode prefixes given to it.
    relink-kit.py BUILD QT_PREFIX QRENCODE_PREFIX OUTDIR PROGRAM.exe...
"""
import os
import shlex
import shutil
import subprocess
import sys

build, qt, qrencode, out = (os.path.abspath(a) for a in sys.argv[1:5])
programs = sys.argv[5:]
os.makedirs(os.path.join(out, "build"), exist_ok=True)
libraries = set()
script = ["#!/bin/sh",
          "# Links the programs again against the static Qt in $QT and libqrencode in",
          "# $QRENCODE (their install prefixes), with MinGW-w64 (posix threads):",
          "#   QT=/path/to/qt QRENCODE=/path/to/qrencode sh relink.sh",
          "set -eu",
          ': "${QT:?the prefix of the static Qt}" "${QRENCODE:?the prefix of libqrencode}"',
          'cd "$(dirname "$0")/build"']
for program in programs:
    command = subprocess.run(["ninja", "-C", build, "-t", "commands", program], check=True,
                             capture_output=True, text=True).stdout.strip().splitlines()[-1]
    name = os.path.basename(program)[:-len(".exe")]
    with open(os.path.join(out, f"link-{name}.txt"), "w") as f:
        f.write(command + "\n")
    words = [w for w in shlex.split(command) if w not in (":", "&&")]
    relinked = []
    for word in words:
        path = word if os.path.isabs(word) else os.path.join(build, word)
        if word.startswith(qt + "/") or word.startswith(qrencode + "/"):
            prefix, variable = (qt, "$QT") if word.startswith(qt + "/") else (qrencode, "$QRENCODE")
            libraries.add(word)
            relinked.append('"' + variable + shlex.quote(word[len(prefix):]).strip("'") + '"')
            continue
        if word.startswith("-Wl,--out-implib"):
            continue
        if (not word.startswith("-") and not os.path.isabs(word) and not word.endswith(".exe")
                and os.path.isfile(path)):
            os.makedirs(os.path.join(out, "build", os.path.dirname(word)), exist_ok=True)
            shutil.copy2(path, os.path.join(out, "build", word))
        elif word.startswith("-l") or word.endswith(".a"):
            libraries.add(word)
        relinked.append(shlex.quote(word))
    os.makedirs(os.path.join(out, "build", os.path.dirname(program)), exist_ok=True)
    script.append(" ".join(relinked))
    script.append(f'echo "Written: build/{program}"')
with open(os.path.join(out, "relink.sh"), "w") as f:
    f.write("\n".join(script) + "\n")
with open(os.path.join(out, "libraries.txt"), "w") as f:
    f.write("\n".join(sorted(libraries)).replace(qt, "$QT").replace(qrencode, "$QRENCODE") + "\n")

#!/usr/bin/env python3
"""Zips a folder, with the folder's own name at the top of every entry.

Python's zipfile stores a non-ASCII name in UTF-8 and sets the flag that
says so (general purpose bit 11), which Windows' own unpacker honours.
    zip.py OUT.zip FOLDER
"""
import os
import sys
import zipfile

out, folder = sys.argv[1], os.path.abspath(sys.argv[2])
top = os.path.dirname(folder)
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for directory, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            z.write(path, os.path.relpath(path, top))

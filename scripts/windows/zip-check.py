#!/usr/bin/env python3
"""Checks a zip as Windows' unpacker reads it: every non-ASCII name flagged
as UTF-8 (general purpose bit 11), the names given among its entries, and
every entry reading back whole.
    zip-check.py FILE.zip NAME...
"""
import sys
import zipfile

path, expected = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(path) as z:
    infos = z.infolist()
    names = {i.filename for i in infos}
    for info in infos:
        if not info.filename.isascii() and not info.flag_bits & 0x800:
            sys.exit(f"{path}: {info.filename} is not flagged as UTF-8")
    missing = [n for n in expected if n not in names]
    if missing:
        sys.exit(f"{path}: lacks {', '.join(missing)}")
    bad = z.testzip()
    if bad:
        sys.exit(f"{path}: {bad} does not read back")
print(f"{path.rsplit('/', 1)[-1]}: {len(infos)} entries, UTF-8 names flagged, {', '.join(n.rsplit('/', 1)[-1] for n in expected)} among them")

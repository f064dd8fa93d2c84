#!/usr/bin/python3
"""Writes the Liberation fonts as Arial and Times New Roman, in all four
styles, into a Wine prefix's Fonts folder.

Wine's font replacements give the Liberation fonts' own names back, and
their unique names are one for all four styles; Qt's Windows font engine
keys a PDF's fonts by that name, so a PDF drawn under Wine embedded one style
a family. Renamed copies, each style with a name of its own, are what
Windows' own fonts are. Same outlines, so text measures as on Linux.
    wine-fonts.py FONTS_DIR   (prints "registry value=file" lines)
"""
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

STYLES = {"Regular": "", "Bold": "bd", "Italic": "i", "Bold Italic": "bi"}
FAMILIES = {"Arial": ("Liberation Sans", "arial"), "Times New Roman": ("Liberation Serif", "times")}

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for family, (source, stem) in FAMILIES.items():
    for style, suffix in STYLES.items():
        path = subprocess.run(["fc-match", "-f", "%{file}", f"{source}:style={style}"],
                              check=True, capture_output=True, text=True).stdout
        font = TTFont(path)
        full = family if style == "Regular" else f"{family} {style}"
        postscript = family.replace(" ", "") + ("" if style == "Regular" else "-" + style.replace(" ", ""))
        names = font["name"]
        names.names = [n for n in names.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17)]
        for name_id, text in ((1, family), (2, style), (3, f"{full} (Liberation)"), (4, full), (6, postscript)):
            names.setName(text, name_id, 3, 1, 0x409)
        file = f"{stem}{suffix}.ttf"
        font.save(os.path.join(out, file))
        print(f"{full} (TrueType)={file}")

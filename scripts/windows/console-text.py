#!/usr/bin/env python3
"""What a terminal shows of Wine's console output, as plain lines.

Wine's console draws through escape sequences: a run of blanks becomes a
cursor move, so moves turn back into blanks and blanks run together.
"""
import re
import sys

text = sys.stdin.buffer.read().decode("utf-8", "replace")
text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", "", text)
for line in text.replace("\r", "").split("\n"):
    line = re.sub(r"[ \t]+", " ", line).strip()
    if line:
        print(line)

#!/usr/bin/env bash
# Reads back what Explorer shows of each program: the icon in every size
# Windows asks for, the version information in Russian, and the manifest's
# DPI awareness.
#   resources-check.sh VERSION PROGRAM.exe...
set -euo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for exe in "$@"; do
  name=$(basename "$exe")
  fail() { echo "$name: $*" >&2; exit 1; }
  wrestool -x -t14 -n IDI_ICON1 -o "$work/icon.ico" "$exe" || fail "no icon IDI_ICON1"
  sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | paste -sd' ')
  [[ "$sizes" == "16 20 24 32 40 48 64 256" ]] || fail "icon sizes $sizes"
  # The version's strings, KEY=VALUE a line: each key and value ends in a
  # UTF-16 null, the value aligned to four bytes.
  info=$(wrestool -x --raw -t16 "$exe" | python3 -c '
import re, sys
text = sys.stdin.buffer.read().decode("utf-16-le", "replace")
for key, value in re.findall(r"(CompanyName|FileDescription|FileVersion|InternalName|LegalCopyright|OriginalFilename|ProductName|ProductVersion)\0+([^\0]*)\0", text):
    print(key + "=" + value)')
  for pair in "ProductName=ПД-4сб (налог)" "FileVersion=$version" "ProductVersion=$version" \
    "OriginalFilename=$name"; do
    grep -qxF "$pair" <<<"$info" || fail "version information lacks $pair: $info"
  done
  description=$(sed -n 's/^FileDescription=//p' <<<"$info")
  [[ "$description" == "ПД-4сб (налог): "* ]] || fail "no Russian description: $info"
  wrestool -x --raw -t24 -n1 "$exe" | grep -q ">PerMonitorV2<" || fail "the manifest is not per-monitor DPI aware (v2)"
  echo "$name: icon in $sizes px, version $version, «$description», DPI aware per monitor (v2)"
done

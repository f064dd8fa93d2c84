#!/usr/bin/env bash
# Writes deb-src twins of the system's enabled apt sources into the folder
# given: the same mirrors, suites and keys, so that `apt-get source` works
# wherever `apt-get install` does, a mirror or a proxy included.
set -euo pipefail
out=$1
mkdir -p "$out"
etc=$(apt-config shell d Dir::Etc/d | sed "s/^d='\(.*\)'$/\1/")
etc=${etc:-/etc/apt/}
list="$out/system-src.list"
sources="$out/system-src.sources"
: >"$list"
: >"$sources"
for f in "$etc"sources.list "$etc"sources.list.d/*.list; do
  [[ -f "$f" ]] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >>"$list"
done
for f in "$etc"sources.list.d/*.sources; do
  [[ -f "$f" ]] || continue
  # One paragraph per entry; those switched off stay off.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /(^|\n)Enabled:[[:space:]]*no/ { next }
       /(^|\n)Types:[^\n]*deb([[:space:]]|$)/ {
         n = split($0, lines, "\n"); text = ""
         for (i = 1; i <= n; i++) {
           if (lines[i] ~ /^#/) continue
           if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
           text = text lines[i] "\n"
         }
         printf "%s\n", text
       }' "$f" >>"$sources"
done
if [[ ! -s "$list" && ! -s "$sources" ]]; then
  echo "No enabled apt source found in ${etc}: apt-get source has nowhere to look" >&2
  exit 1
fi

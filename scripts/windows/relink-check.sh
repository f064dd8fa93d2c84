#!/usr/bin/env bash
# Unpacks the relink kit and links the programs again with its relink.sh
# against the same Qt and libqrencode: the programs must come out as built,
# but for the link's time stamps and the checksum over them.
#   relink-check.sh WORKDIR RELINK.zip QT_PREFIX QRENCODE_PREFIX BUILD
set -euo pipefail
work=$1 kit=$2 qt=$3 qrencode=$4 build=$5
rm -rf "$work" && mkdir -p "$work"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$kit" "$work"
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
QT=$qt QRENCODE=$qrencode nice sh "$dir/relink.sh"
for exe in ui/pd4sb.exe cli/pd4sb-render.exe; do
  # The PE header's time stamp and checksum, and the debug directory's stamp.
  differing=$(cmp -l "$build/$exe" "$dir/build/$exe" | wc -l || true)
  if ((differing > 8)); then
    echo "relink: $exe differs from the one built in $differing bytes" >&2
    exit 1
  fi
done
echo "relink kit: pd4sb.exe and pd4sb-render.exe linked again, the same but for their time stamps"

#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb picks a free display and
# is stopped when the command ends. The screen is 1920x1080 unless
# PD4SB_XVFB_SCREEN names another (WIDTHxHEIGHTxDEPTH).
set -euo pipefail
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${PD4SB_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  [[ -s "$dir/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/log" >&2; exit 1; }
  sleep 0.1
done
display=$(head -n1 "$dir/display")
[[ -n "$display" ]] || { echo "Xvfb did not start" >&2; cat "$dir/log" >&2; exit 1; }
DISPLAY=":$display" "$@"

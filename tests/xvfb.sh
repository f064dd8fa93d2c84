#!/usr/bin/env bash
# Runs a command under an X server of its own: Xvfb picks a free display and
# is stopped when the command ends. The screen is 1920x1080 unless
# PD4SB_XVFB_SCREEN names another (WIDTHxHEIGHTxDEPTH). PD4SB_XVFB_WM=openbox
# runs a window manager on it too, for frames and title bars as users have
# them.
set -euo pipefail
dir=$(mktemp -d)
# -noreset: a server left by its last client would start afresh, its keyboard
# back to the US layout a command set up a moment before (setxkbmap).
Xvfb -displayfd 3 -screen 0 "${PD4SB_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
wm=""
# Politely, then for sure: a server that stopped answering must not hold the test.
stop() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
trap 'if [[ -n "$wm" ]]; then stop "$wm"; fi; stop "$xvfb"; rm -rf "$dir"' EXIT
for _ in $(seq 100); do
  [[ -s "$dir/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/log" >&2; exit 1; }
  sleep 0.1
done
display=$(head -n1 "$dir/display")
[[ -n "$display" ]] || { echo "Xvfb did not start" >&2; cat "$dir/log" >&2; exit 1; }
case "${PD4SB_XVFB_WM:-}" in
"") ;;
openbox)
  # Running once it has named itself on the root window. Its own empty
  # configuration folder: the defaults, whatever the user has. On a busy
  # machine it may give up on a display just made: it is started again.
  running=""
  for _ in 1 2 3; do
    XDG_CONFIG_HOME="$dir" DISPLAY=":$display" openbox --sm-disable 2>"$dir/wm.log" &
    wm=$!
    for _ in $(seq 100); do
      check=$(DISPLAY=":$display" timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)
      if [[ "$check" == *"window id"* ]]; then
        running=1
        break
      fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    [[ -n "$running" ]] && break
    stop "$wm"
  done
  [[ -n "$running" ]] || { echo "openbox did not start on :$display" >&2; cat "$dir/wm.log" >&2; exit 1; }
  ;;
*) echo "xvfb.sh: unknown window manager $PD4SB_XVFB_WM" >&2; exit 1 ;;
esac
DISPLAY=":$display" "$@"

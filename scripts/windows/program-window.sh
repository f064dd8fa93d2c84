# The program's window as the Windows checks drive it, sourced by them (they
# run under tests/xvfb.sh with a Russian keyboard, setxkbmap ru).
#
# Every key they send is on that keyboard: for a key it lacks (a Latin letter
# of Ctrl+J or Ctrl+P) xdotool binds a spare key code for a moment, and Wine,
# on a busy machine, reads the binding after it is gone and takes another
# key, or a letter typed later for another. The panel's buttons are clicked
# instead, where ui/toolpanel.cpp puts them at the designed size.
panel_from_bottom=16
journal_x=$((65 / 2))
save_x=$((65 + 35 / 2))
print_x=$((65 + 35 + 145 + 41 + 32 + 50 / 2))
exit_x=$((539 - 36 + 36 / 2))

# Prints the visible main window of the program started as PID once it has
# the keys: keys typed before would go elsewhere. Waits two minutes at most;
# otherwise leaves the screen in SHOT and fails.
program_window() { # PID SHOT
  local window="" _
  for _ in $(seq 600); do
    kill -0 "$1" 2>/dev/null || break
    window=$(xdotool search --onlyvisible --name "^Quillo: " 2>/dev/null | head -1 || true)
    [[ -n "$window" ]] && break
    sleep 0.2
  done
  if [[ -n "$window" ]]; then
    xdotool windowfocus "$window" 2>/dev/null || true
    for _ in $(seq 300); do
      if [[ $(xdotool getwindowfocus 2>/dev/null) == "$window" ]]; then
        echo "$window"
        return 0
      fi
      sleep 0.2
    done
  fi
  import -window root "$2" 2>/dev/null || true
  return 1
}

# Clicks the bottom panel of WINDOW at X.
click_panel() { # WINDOW X
  local WINDOW WIDTH HEIGHT X Y SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --window "$1" "$2" "$((HEIGHT - panel_from_bottom))" click 1
}

# Types TEXT into the focused cell and waits for the program's own copy of
# the unsaved payment (written 0.7 s after a change) to hold it whole: keys
# that reach the program as other letters (a keyboard not set up as the
# check expects) fail here, with what arrived, not at a later comparison.
type_checked() { # TEXT
  local file value _
  xdotool type --delay 30 "$1"
  for _ in $(seq 300); do
    for file in "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/"ПД-4сб (налог)"/unsaved-*.json; do
      [[ -f "$file" ]] || continue
      value=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["values"][0])' "$file" 2>/dev/null) ||
        continue
      [[ "$value" == "$1" ]] && return 0
    done
    sleep 0.2
  done
  echo "the keys of \"$1\" reached pd4sb.exe as \"${value:-nothing}\"" >&2
  return 1
}

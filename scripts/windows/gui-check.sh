#!/usr/bin/env bash
# Types the same payment with real keys (xdotool) into two builds of the
# program, saves it twice to the journal, deletes the first and leaves by the
# exit button; the two journal files must be the same bytes. Runs under
# tests/xvfb.sh.
#   gui-check.sh WORKDIR LINUX_PROGRAM WINDOWS_PROGRAM [SCREENSHOT]
set -euo pipefail
# xdotool types the Cyrillic values only in a UTF-8 locale; CI may set none.
export LC_ALL=C.UTF-8 LANGUAGE=
work=$1 linux=$2 windows=$3 shot=${4:-}
caption="Quillo: ПД-4сб (налог) ред. 20.05.2010" # xdotool finds it by "^Quillo: "
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# A Russian keyboard: xdotool then presses the keys every value needs as they
# are, rather than remapping keys on the fly (which loses keys under load).
setxkbmap ru
. "$(dirname "$0")/program-window.sh"

# The window opens with the grid's first row taking the keys.
rows=("УФК по г. Москве (ИФНС № 27)" 772701001 7727094830 "ИФНС России № 27" 45397000
  03100643000000017300 "ГУ Банка России по ЦФО" 004525988 40102810545370000003
  "Налог на имущество физических лиц" 18210601020031000110 "Иванов Иван Иванович"
  "г. Москва, ул. Профсоюзная, д. 12, кв. 34" 772812345609 1234567)

# Polls a condition (a shell test) for up to a minute; the machine may be busy.
until_true() { # message, condition
  for _ in $(seq 300); do
    eval "$2" && return 0
    sleep 0.2
  done
  echo "$1" >&2
  return 1
}
# The journal's entries as written so far.
entries() { # folder
  if [[ -f "$1/vrelok.base" ]]; then wc -l <"$1/vrelok.base"; else echo 0; fi
}
# The bottom panel's pixels, which change with the view's buttons.
panel_pixels() { # window
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window "$1" -crop "${WIDTH}x32+0+$((HEIGHT - 32))" rgb:- 2>/dev/null | md5sum
}

# Each step that can fail returns by itself, should a caller test it (which
# turns set -e off inside).
run() { # name, command...
  local name=$1 dir="$work/$1"
  shift
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && exec "$@") >"$dir.log" 2>&1 &
  local pid=$! window
  window=$(program_window "$pid" "$dir.png") || {
    echo "$name: no window captioned \"$caption\" took the keys; the screen is in $dir.png" >&2
    cat "$dir.log" >&2
    kill "$pid" 2>/dev/null
    return 1
  }
  # Down after every row but the last: the next one is the status list's.
  local n=0
  for value in "${rows[@]}"; do
    if ((n++)); then
      xdotool key Down
      xdotool type --delay 30 "$value"
    elif [[ "$name" == windows ]]; then
      type_checked "$value" || { kill "$pid"; return 1; }
    else
      xdotool type --delay 30 "$value"
    fi
  done
  click_panel "$window" "$save_x"
  until_true "$name: the first payment was not saved" '[[ $(entries "$dir") -eq 1 ]]' || return 1
  # A second payment: another payer, saved beside the first.
  xdotool key Up Up Up
  xdotool type --delay 30 "Петров Пётр"
  xdotool key Up
  click_panel "$window" "$save_x"
  until_true "$name: the second payment was not saved" '[[ $(entries "$dir") -eq 2 ]]' || return 1
  # The first payment deleted in the journal's view, which opens on the
  # newest entry; the view is there once the bottom panel shows its own
  # buttons, and Return confirms the question once its box is up.
  xdotool mousemove 0 0
  local panel
  panel=$(panel_pixels "$window")
  click_panel "$window" "$journal_x"
  xdotool mousemove 0 0
  until_true "$name: the journal view did not open" '[[ $(panel_pixels "$window") != "$panel" ]]' || return 1
  xdotool key Up Delete
  until_true "$name: no question before the delete" \
    '[[ -n $(xdotool search --onlyvisible --name "^ПД-4сб \(налог\)$" 2>/dev/null) ]]' || return 1
  xdotool key Return
  until_true "$name: the first payment was not deleted" '[[ $(entries "$dir") -eq 1 ]]' || return 1
  if [[ -n "$shot" && "$name" == windows ]]; then
    import -window root "$shot"
  fi
  click_panel "$window" "$exit_x"
  for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: the exit button did not close the program" >&2
    kill "$pid"
    return 1
  fi
  wait "$pid" || { echo "$name: the program failed" >&2; cat "$dir.log" >&2; return 1; }
  [[ -s "$dir/vrelok.base" ]] || { echo "$name: no journal written" >&2; return 1; }
}

run linux "$linux"
journal=$(iconv -f WINDOWS-1251 -t UTF-8 "$work/linux/vrelok.base")
for value in "${rows[@]:0:11}" "Петров Пётр" "${rows[@]:12}"; do
  grep -qF "|$value|" <<<"$journal" || { echo "linux: \"$value\" is not in the journal" >&2; exit 1; }
done
[[ $(wc -l <<<"$journal") -eq 1 ]] || { echo "linux: the deleted payment is still in the journal" >&2; exit 1; }
# As on a Russian Windows: Wine takes its user locale (the date order among
# others) from the Unix one, made here for the run.
mkdir -p "$work/locales" && localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8"
run windows env LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8 wine "$windows"
if ! cmp "$work/linux/vrelok.base" "$work/windows/vrelok.base"; then
  echo "The journals differ:" >&2
  diff <(iconv -f WINDOWS-1251 -t UTF-8 "$work/linux/vrelok.base") \
    <(iconv -f WINDOWS-1251 -t UTF-8 "$work/windows/vrelok.base") >&2 || true
  exit 1
fi
echo "pd4sb.exe: the typed payments saved and deleted byte for byte as the Linux build does"

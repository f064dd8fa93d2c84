#!/usr/bin/env bash
# The picture in docs/pd4sb-wine.png: pd4sb.exe under Wine with a payment
# typed in (real keys) and its preview beside it. Runs under tests/xvfb.sh,
# with WINEPREFIX set as scripts/windows.sh sets it:
#   bash tests/xvfb.sh scripts/windows/screenshot.sh PD4SB_EXE OUTPUT.png
set -euo pipefail
# xdotool types the Cyrillic values only in a UTF-8 locale; CI may set none.
export LC_ALL=C.UTF-8 LANGUAGE=
exe=$(realpath "$1") out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
setxkbmap ru
mkdir -p locales && localedef -i ru_RU -f UTF-8 locales/ru_RU.UTF-8
env LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8 wine "$exe" >log 2>&1 &
for _ in $(seq 60); do
  w=$(xdotool search --onlyvisible --name "^Quillo: " 2>/dev/null | head -1 || true)
  [[ -n "$w" ]] && break
  sleep 1
done
[[ -n "$w" ]] || { echo "no window" >&2; cat log >&2; exit 1; }
sleep 2
xdotool windowfocus --sync "$w"
rows=("УФК по г. Москве (ИФНС № 27)" 772701001 7727094830 "ИФНС России № 27" 45397000
  03100643000000017300 "ГУ Банка России по ЦФО" 004525988 40102810545370000003
  "Налог на имущество физических лиц" 18210601020031000110 "Иванов Иван Иванович"
  "г. Москва, ул. Профсоюзная, д. 12, кв. 34" 772812345609 1234567)
n=0
for v in "${rows[@]}"; do
  ((n++)) && xdotool key Down
  xdotool type --delay 20 "$v"
done
# The status from its list (the 7th item, "13"), then the amount.
xdotool key Down
sleep 1
xdotool key alt+Down
sleep 1
xdotool key Down Down Down Down Down Down Return
sleep 1
xdotool key Down
xdotool type --delay 50 "1234,50"
xdotool windowmove "$w" 10 180
sleep 1
xdotool key F5
sleep 4
for p in $(xdotool search --onlyvisible --name "." 2>/dev/null); do
  [[ "$p" == "$w" ]] && continue
  eval "$(xdotool getwindowgeometry --shell "$p")"
  if ((WIDTH > 700)); then xdotool windowmove "$p" 560 10; fi
done
sleep 2
import -window root -crop 1530x810+0+0 +repage "$out"
wineserver -k || true

#!/usr/bin/env bash
# Prints a typed payment from pd4sb.exe under Wine through the Windows print
# path (Ctrl+P, the system's print dialog, Wine's PostScript driver) to the
# tests' own CUPS queue PDF (scripts/cups.sh, cups-pdf); the printed form's
# frame must have the size the Linux build's pd4sb-render draws for the same
# values (within 3 px at 300 dpi), and the page its fonts in every style.
# Runs under tests/xvfb.sh, with WINEPREFIX set as scripts/windows.sh sets it.
#   print-check.sh WORKDIR LINUX_RENDER WINDOWS_PROGRAM
set -euo pipefail
work=$(realpath -m "$1") linux=$2 windows=$(realpath "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work" && mkdir -p "$work/run"
fail() { echo "print: $*" >&2; exit 1; }
export LC_ALL=C.UTF-8 LANGUAGE=
mkdir -p "$work/locales" && localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8"
CUPS_SERVER=$("$root/scripts/cups.sh" "$work/cups" | tail -1)
export CUPS_SERVER
trap '"$root/scripts/cups.sh" --stop "$work/cups" || true' EXIT
setxkbmap ru
. "$root/scripts/windows/program-window.sh"

# One value typed: the fewer the keys, the fewer a busy machine can lose;
# the frame and the fonts of the labels do not depend on the values.
recipient="УФК по г. Москве (ИФНС № 27)"
(cd "$work/run" && exec env LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8 wine "$windows") >"$work/pd4sb.log" 2>&1 &
pid=$!
window=$(program_window "$pid" "$work/no-window.png") ||
  { cat "$work/pd4sb.log" >&2; fail "no window of pd4sb.exe took the keys; the screen is in $work/no-window.png"; }
type_checked "$recipient" || fail "the recipient typed did not arrive"
click_panel "$window" "$print_x"
dialog=$(timeout 60 xdotool search --sync --onlyvisible --name "^Печать$" | head -1) || {
  import -window root "$work/no-dialog.png"
  fail "no print dialog; the screen is in $work/no-dialog.png"
}
xdotool windowfocus --sync "$dialog" key Return
# cups-pdf names the file after the job, in the printing user's PDF folder.
pdf=""
for _ in $(seq 1200); do
  job=$(lpstat -W completed -o PDF 2>/dev/null | sed -n 's/^PDF-\([0-9]*\) .*/\1/p' | tail -1)
  if [[ -n "$job" ]]; then
    pdf=$(find "$HOME/PDF" -name "*-job_$job.pdf" 2>/dev/null | head -1)
    [[ -n "$pdf" ]] && pdfinfo "$pdf" >/dev/null 2>&1 && break
  fi
  sleep 0.1
done
[[ -n "$pdf" ]] || fail "no page from the PDF queue"
cp "$pdf" "$work/printed.pdf" && rm -f "$pdf"
# Saved and left by the exit button: a payment left unsaved would be offered
# back at the next start, by the next run of this check too.
click_panel "$window" "$save_x"
for _ in $(seq 600); do
  [[ -s "$work/run/vrelok.base" ]] && break
  sleep 0.1
done
[[ -s "$work/run/vrelok.base" ]] || fail "the save button wrote no journal"
click_panel "$window" "$exit_x"
timeout 60 tail --pid="$pid" -f /dev/null || fail "the exit button did not close pd4sb.exe"

printf '%s\n' "$recipient" >"$work/values.txt"
"$linux" --values "$work/values.txt" "$work/linux.pdf"
frame() { # pdf: "w h" of everything drawn, at 300 dpi
  pdftoppm -r 300 -singlefile -gray "$1" "$work/page" &&
    convert "$work/page.pgm" -threshold 50% -trim -format '%w %h\n' info: && rm -f "$work/page.pgm"
}
read -r pw ph < <(frame "$work/printed.pdf")
read -r lw lh < <(frame "$work/linux.pdf")
((pw - lw <= 3 && lw - pw <= 3 && ph - lh <= 3 && lh - ph <= 3)) ||
  fail "the printed form is $pw x $ph px at 300 dpi, Linux draws $lw x $lh"
fonts=$(pdffonts "$work/printed.pdf" | tail -n +3 | awk '{print $1}' | sed 's/^[A-Z]*+//' | sort -u | paste -sd' ')
for font in TimesNewRoman TimesNewRoman-Bold TimesNewRoman-Italic Arial; do
  grep -qw -- "$font" <<<"$fonts" || fail "the printed page lacks $font: $fonts"
done
echo "pd4sb.exe: printed through Windows' print path to CUPS, the form $pw x $ph px at 300 dpi (Linux $lw x $lh), fonts $fonts"

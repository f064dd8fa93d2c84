#!/usr/bin/env bash
# Draws the README's sample payment and a three-entry Windows-1251 journal
# into PDFs with both builds of pd4sb-render; the Windows pages must show
# every value and match the Linux pages in count, frame position (within
# 1 px at 300 dpi) and the fonts embedded (families and styles), and the
# journal's QR codes must read back the same.
#   render-check.sh WORKDIR LINUX_RENDER WINDOWS_RENDER README
set -euo pipefail
work=$1 linux=$2 windows=$3 readme=$4
mkdir -p "$work" && cd "$work"

# The 18 values listed in the README, one a line.
sed -n '/as such a file:/,/^`--check`/p' "$readme" | sed -n 's/^    //p' >values.txt
[[ $(wc -l <values.txt) -eq 18 ]] || { echo "the README's sample is not 18 lines" >&2; exit 1; }
mapfile -t values <values.txt
# Three entries in the journal's own form: date|18 values, CR LF, Windows-1251.
payers=("Иванов Иван Иванович" "Петрова Анна Сергеевна" "Сидоров Пётр Ильич")
amounts=("1234,50" "987,65" "15000,00")
: >journal.txt
for i in 0 1 2; do
  v=("${values[@]}")
  v[11]=${payers[i]}
  v[16]=${amounts[i]}
  (IFS='|'; printf '0%d.02.2026|%s\r\n' "$((i + 1))" "${v[*]}") >>journal.txt
done
iconv -f UTF-8 -t WINDOWS-1251 journal.txt >vrelok.base

"$linux" --values values.txt linux-sample.pdf
wine "$windows" --values values.txt windows-sample.pdf
"$linux" --journal vrelok.base --entries all --qr linux-journal.pdf
wine "$windows" --journal vrelok.base --entries all --qr windows-journal.pdf

pages() { pdfinfo "$1" | sed -n 's/^Pages: *//p'; }
# The box around everything drawn on a page at 300 dpi: WxH+X+Y.
frame() { pdftoppm -r 300 -f "$2" -l "$2" -gray "$1" page && convert page-*.pgm -threshold 50% -trim -format '%w %h %X %Y' info: && rm -f page-*.pgm; }
near() { # two "w h x y" lines within 1 px
  local a=($1) b=($2) i
  for i in 0 1 2 3; do
    ((${a[i]#+} - ${b[i]#+} <= 1 && ${b[i]#+} - ${a[i]#+} <= 1)) || return 1
  done
}
# The fonts embedded, a "family style" line each; the Linux build's
# Liberation Sans and Serif stand for Arial and Times New Roman, as
# fontconfig makes them.
fonts() {
  pdffonts "$1" | tail -n +3 | awk '{print $1}' | sed -E 's/^[A-Z]{6}\+//; s/-//g;
    s/^(LiberationSans|Arial)/Arial /; s/^(LiberationSerif|TimesNewRoman)/Times /; s/ (Regular)?$/ Regular/' | sort -u
}
# Every word of every value is on the page (the amount shows as roubles and kopecks).
shows() { # pdf, value...
  local text
  text=$(pdftotext -layout "$1" - | tr -s ' \n' '  ')
  shift
  for value in "$@"; do
    for word in ${value//,/ }; do
      grep -qF -- "$word" <<<"$text" || { echo "$word (of \"$value\") is not on the page" >&2; return 1; }
    done
  done
}

for kind in sample journal; do
  l=linux-$kind.pdf w=windows-$kind.pdf
  [[ $(pages "$l") == "$(pages "$w")" ]] || { echo "$kind: $(pages "$w") pages, Linux $(pages "$l")" >&2; exit 1; }
  for ((p = 1; p <= $(pages "$l"); p++)); do
    fl=$(frame "$l" "$p") fw=$(frame "$w" "$p")
    near "$fl" "$fw" || { echo "$kind, page $p: drawn at $fw, Linux at $fl (w h x y)" >&2; exit 1; }
  done
  if [[ "$(fonts "$l")" != "$(fonts "$w")" ]]; then
    echo "$kind: the fonts differ from Linux's:" >&2
    diff <(fonts "$l") <(fonts "$w") >&2 || true
    exit 1
  fi
done
# The payment's QR code reads back (zbar) as the Linux build's does, on every page.
for ((p = 1; p <= $(pages linux-journal.pdf); p++)); do
  for os in linux windows; do
    pdftoppm -r 300 -f "$p" -l "$p" -gray $os-journal.pdf qr-$os
    zbarimg --nodbus -q --raw qr-$os-*.pgm >qr-$os.txt || { echo "$os, page $p: no QR code read" >&2; exit 1; }
    rm -f qr-$os-*.pgm
  done
  cmp -s qr-linux.txt qr-windows.txt || { echo "journal, page $p: the QR codes differ" >&2; exit 1; }
done
shows windows-sample.pdf "${values[@]}"
shows windows-journal.pdf "${payers[@]}" "${amounts[@]}" "${values[0]}" "${values[12]}"
echo "pd4sb-render.exe: pages, frames, fonts ($(fonts linux-journal.pdf | paste -sd, | sed 's/,/, /g')), values and QR codes as the Linux build draws them"

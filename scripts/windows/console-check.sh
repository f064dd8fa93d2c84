#!/usr/bin/env bash
# pd4sb-render.exe's text in a console and through a pipe, under Wine: a
# console must show the Cyrillic of --check, --qr-text, --help and a message
# naming a Cyrillic file as the Linux build prints it; a pipe must carry the
# Linux build's very UTF-8 bytes (Windows' CR LF aside).
#   console-check.sh WORKDIR LINUX_RENDER WINDOWS_RENDER
set -euo pipefail
work=$1 linux=$2 windows=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work/Платежи"
export LC_ALL=C.UTF-8 LANGUAGE=
values="$work/Платежи/значения.txt"
printf '%s\n' "УФК по г. Москве (ИФНС № 27)" 772701001 7727094830 "ИФНС России № 27" 45397000 \
  03100643000000017300 "ГУ Банка России по ЦФО" 004525988 40102810545370000003 \
  "Налог на имущество физических лиц" 18210601020031000110 "Иванов Иван Иванович" \
  "г. Москва" 772812345609 9 >"$values"
fail() { echo "console: $*" >&2; exit 1; }

# The program under a pseudo-terminal, where Wine gives it a console.
in_console() { # name, arguments...
  local name=$1
  shift
  # Wide enough that no line wraps.
  script -qec "stty cols 2000; $(printf '%q ' wine "$windows" "$@")" /dev/null </dev/null >"$work/$name.raw" || true
  python3 "$here/console-text.py" <"$work/$name.raw" >"$work/$name.console"
}
# The Linux build's words, with its tabs and spaces as one.
words() { tr -s ' \t' ' ' <"$1" | sed 's/^ //; s/ $//'; }
shows() { # name, file of expected lines
  local line
  while IFS= read -r line; do
    grep -qxF "$line" "$work/$1.console" || fail "$1: the console lacks \"$line\"; it shows: $(cat "$work/$1.console")"
  done < <(words "$2")
}

status=0
"$linux" --check --values "$values" >"$work/check.linux" || status=$?
((status == 3)) || fail "the Linux build's --check found nothing to report"
grep -qP '\p{Cyrillic}' "$work/check.linux" ||
  fail "the Linux build's --check printed no Cyrillic"
wine "$windows" --check --values "$values" | tr -d '\r' >"$work/check.pipe" || true
cmp -s "$work/check.linux" "$work/check.pipe" || fail "--check through a pipe differs from Linux's bytes"
in_console check --check --values "$values"
shows check "$work/check.linux"

"$linux" --qr-text --values "$values" >"$work/qr.linux"
wine "$windows" --qr-text --values "$values" | tr -d '\r' >"$work/qr.pipe"
cmp -s "$work/qr.linux" "$work/qr.pipe" || fail "--qr-text through a pipe differs from Linux's bytes"
in_console qr --qr-text --values "$values"
shows qr "$work/qr.linux"

"$linux" --help >"$work/help.linux"
in_console help --help
shows help <(grep "ПД-4сб" "$work/help.linux")

in_console missing --values "$work/Платежи/нет такого.txt" "$work/out.pdf"
grep -qF "нет такого.txt: no such file" "$work/missing.console" ||
  fail "the message naming a missing file is not shown as written: $(cat "$work/missing.console")"
echo "pd4sb-render.exe: Cyrillic of --check, --qr-text, --help and messages readable in a console; a pipe gets Linux's UTF-8 bytes"

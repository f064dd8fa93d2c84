#!/usr/bin/env bash
# scripts/cups.sh on a Russian system: started with LANG=ru_RU.UTF-8 and
# LANGUAGE=ru (the locale made for the run in LOCPATH), it must start its
# scheduler, make its queues and stop again.
#   printserver-russian.sh WORKDIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$1"
if [[ $(id -u) -ne 0 ]] && ! sudo -n true 2>/dev/null; then
  echo "SKIP: the print scheduler needs root or sudo without a password"
  exit 77
fi
fail() { echo "printserver-russian: $*" >&2; exit 1; }
ru=(env -u LC_ALL -u LC_MESSAGES LANG=ru_RU.UTF-8 LANGUAGE=ru)

# Without CUPS answering in Russian here, this test would prove nothing.
said=$("${ru[@]}" CUPS_SERVER=/nonexistent lpstat -r 2>&1 || true)
english=$(LC_ALL=C CUPS_SERVER=/nonexistent lpstat -r 2>&1 || true)
[[ "$said" != "$english" ]] || fail "lpstat answers in English under LANG=ru_RU.UTF-8 (\"$said\")"

rm -rf "$work" && mkdir -p "$work"
trap '"$root/scripts/cups.sh" --stop "$work/cups" || true' EXIT
socket=$("${ru[@]}" "$root/scripts/cups.sh" "$work/cups") || fail "scripts/cups.sh failed under LANG=ru_RU.UTF-8"
[[ -S "$socket" ]] || fail "scripts/cups.sh printed \"$socket\", which is no socket"
for queue in PDF PD4SB-MARGINS PD4SB-REJECT; do
  CUPS_SERVER="$socket" lpstat -p "$queue" >/dev/null 2>&1 || fail "no queue $queue on $socket"
done
"$root/scripts/cups.sh" --stop "$work/cups"
trap - EXIT
[[ ! -e "$socket" ]] || fail "the scheduler's socket $socket is still there after --stop"
echo "scripts/cups.sh started its scheduler and queues under LANG=ru_RU.UTF-8 LANGUAGE=ru and stopped it"

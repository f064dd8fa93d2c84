#!/usr/bin/env bash
# Starts the CUPS scheduler if it is not running and adds the PDF queue.
set -euo pipefail
queue="${PD4SB_TEST_QUEUE:-PDF}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  $sudo /usr/sbin/cupsd
  for _ in $(seq 50); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    sleep 0.1
  done
fi

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  ppd=$(find /usr/share/ppd -iname 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n1)
  $sudo lpadmin -p "$queue" -v cups-pdf:/ -E ${ppd:+-P "$ppd"}
fi
# Keep the text of the printed page searchable in the PDF that the queue writes.
$sudo lpadmin -p "$queue" -o pdftops-renderer-default=pdftocairo
$sudo cupsenable "$queue" >/dev/null 2>&1 || true
$sudo cupsaccept "$queue" >/dev/null 2>&1 || true

# A queue with an unprintable margin and 600 dpi of its own, for the test of
# where the form lands on the sheet and the resolution it is drawn at.
if ! lpstat -p PD4SB-MARGINS >/dev/null 2>&1; then
  ppd=$(find /usr/share/ppd -iname 'CUPS-PDF_opt.ppd*' 2>/dev/null | head -n1)
  margins=$(mktemp --suffix=.ppd)
  { case "$ppd" in *.gz) zcat "$ppd" ;; *) cat "$ppd" ;; esac; } |
    sed -e 's/^\*DefaultResolution: .*/*DefaultResolution: 600dpi/' \
        -e 's|^\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: "18 36 577 806"|' >"$margins"
  $sudo lpadmin -p PD4SB-MARGINS -v cups-pdf:/ -E -P "$margins" >/dev/null 2>&1
  rm -f "$margins"
fi
$sudo lpadmin -p PD4SB-MARGINS -o pdftops-renderer-default=pdftocairo
$sudo cupsenable PD4SB-MARGINS >/dev/null 2>&1 || true
$sudo cupsaccept PD4SB-MARGINS >/dev/null 2>&1 || true

# A queue that refuses every job, for the test of a print that CUPS turns down.
if ! lpstat -p PD4SB-REJECT >/dev/null 2>&1; then
  $sudo lpadmin -p PD4SB-REJECT -v file:/dev/null -E >/dev/null 2>&1 || $sudo lpadmin -p PD4SB-REJECT -v cups-pdf:/ -E
fi
$sudo cupsreject PD4SB-REJECT >/dev/null 2>&1 || true

#!/usr/bin/env bash
# A print scheduler of the tests' own, whatever else runs on the machine:
# CUPS on a socket in a folder of its own, with the PDF queue (cups-pdf), a
# queue with margins and 600 dpi of its own, and a queue that refuses jobs.
#
#   scripts/cups.sh [DIR]          start it (default DIR: build/cups) and
#                                  print its socket, for CUPS_SERVER
#   scripts/cups.sh --stop [DIR]   stop it and remove its files
#
# DIR keeps the scheduler's process number and a link to its files, which
# live in a folder of their own under /tmp: the print filters run as the
# user lp and must reach the spool, the queues' PPD files and the socket,
# and a build folder may sit where lp cannot go (under /root, say), or deep
# enough to make the socket's path longer than a socket may have. cups-pdf needs root
# (its backend runs only as root), so the scheduler does too: the script asks
# sudo for it when it is not run as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
stop=0
if [[ "${1:-}" == "--stop" ]]; then
  stop=1
  shift
fi
handle="$(realpath -m "${1:-$root/build/cups}")"
pidfile="$handle/cupsd.pid"

running() { [[ -f "$pidfile" ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

if ((stop)); then
  if running; then
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || sudo kill "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [[ -L "$handle/files" ]]; then
    files=$(readlink "$handle/files")
    case "$files" in /tmp/pd4sb-cups.*) rm -rf "$files" 2>/dev/null || sudo rm -rf "$files" ;; esac
  fi
  rm -f "$pidfile" "$handle/files"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  exec sudo "$0" "$handle"
fi

if ! running; then
  "$0" --stop "$handle"
  mkdir -p "$handle"
  dir=$(mktemp -d /tmp/pd4sb-cups.XXXXXX)
  ln -sfn "$dir" "$handle/files"
  export CUPS_SERVER="$dir/cups.sock"
  mkdir -p "$dir"/{ppd,cache,state,spool,tmp,log}
  chmod 755 "$dir"
  chmod 1770 "$dir/spool" "$dir/tmp"
  chgrp lp "$dir/spool" "$dir/tmp" 2>/dev/null || true
  cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir
CacheDir $dir/cache
StateDir $dir/state
RequestRoot $dir/spool
TempDir $dir/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
SystemGroup root
FileDevice Yes
EOF
  # Only the socket: nothing on the network, no browsing. Anyone who can reach
  # the socket may do anything; the folder is the tests' own.
  cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  # Job numbers go on from the clock: cups-pdf names its files after the job,
  # so a file of an earlier run is never taken for a new job's.
  printf '# Job cache file for CUPS\nNextJobId %s\n' "$(date +%s)" >"$dir/cache/job.cache"
  # cupsd sits in a system folder of programs, which a user's PATH may leave out.
  cupsd=$(PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin" command -v cupsd) ||
    { echo "scripts/cups.sh: no cupsd found (package cups-daemon)" >&2; exit 1; }
  setsid "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null \
    >>"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$pidfile"
  # lpstat answers in the user's language and exits 0 either way: its words
  # are read in the C locale.
  scheduler_up() { LC_ALL=C lpstat -r 2>/dev/null | grep -qx "scheduler is running"; }
  for _ in $(seq 100); do
    scheduler_up && break
    running || break
    sleep 0.1
  done
  if ! scheduler_up; then
    echo "scripts/cups.sh: the scheduler did not start; see $dir/log/" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null | tail -n 20 >&2
    exit 1
  fi
fi

dir=$(readlink "$handle/files")
socket="$dir/cups.sock"
export CUPS_SERVER="$socket"

# cups-pdf's PPD where its package put it, or else as the scheduler's
# drivers list it.
ppd=$(LC_ALL=C dpkg -L printer-driver-cups-pdf 2>/dev/null | grep -i '/CUPS-PDF_opt\.ppd\(\.gz\)\?$' | head -n1) || true
model=""
if [[ -z "$ppd" ]]; then
  model=$(LC_ALL=C lpinfo -m 2>/dev/null | awk 'tolower($1) ~ /cups-pdf_opt\.ppd/ { print $1; exit }') || true
fi
# lpadmin, less its notice that PPD files are deprecated.
admin() { LC_ALL=C lpadmin "$@" 2> >(grep -v 'drivers are deprecated' >&2); }
queue() { # NAME, then lpadmin's arguments
  local name=$1
  shift
  lpstat -p "$name" >/dev/null 2>&1 || admin -p "$name" -E "$@"
}

# The PDF queue; the text of the printed page stays searchable in its PDF.
queue PDF -v cups-pdf:/ ${ppd:+-P "$ppd"} ${model:+-m "$model"}
admin -p PDF -o pdftops-renderer-default=pdftocairo
admin -d PDF

# An unprintable margin and 600 dpi of its own, for the test of where the
# form lands on the sheet and the resolution it is drawn at.
# The scheduler keeps its own copy of the PDF queue's PPD.
margins="$dir/margins.ppd"
sed -e 's/^\*DefaultResolution: .*/*DefaultResolution: 600dpi/' \
  -e 's|^\*ImageableArea A4/A4: .*|*ImageableArea A4/A4: "18 36 577 806"|' "$dir/ppd/PDF.ppd" >"$margins"
queue PD4SB-MARGINS -v cups-pdf:/ -P "$margins"
admin -p PD4SB-MARGINS -o pdftops-renderer-default=pdftocairo

# A queue that refuses every job, for the test of a print that CUPS turns down.
queue PD4SB-REJECT -v file:/dev/null
cupsreject PD4SB-REJECT

for q in PDF PD4SB-MARGINS; do
  cupsenable "$q"
  cupsaccept "$q"
done
echo "$socket"

#!/usr/bin/env bash
# The README's test command on a machine that has nothing yet: makes a
# minimal Debian root with debootstrap in DIR, clones this repository into it
# and runs ./scripts/test.sh inside as root, then tells each phase's time.
# Takes about an hour, over an hour more with the Windows part (Qt for
# Windows built from nothing); not part of CI.
#
#   scripts/fresh-check.sh DIR [SUITE [MIRROR]]
#
# SUITE defaults to this system's release (VERSION_CODENAME), MIRROR to the
# one this system's apt sources take that suite from.
#
# DIR must not exist yet or be empty; it is left in place for a look
# afterwards (remove it with rm -rf once nothing is mounted there).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ $# -lt 1 ]]; then
  sed -n '2,15s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
dir="$(realpath -m "$1")"
# The mirror this system's apt takes SUITE from, as apt itself reads its
# sources (one-line and deb822 files alike).
system_mirror() { # SUITE
  LC_ALL=C apt-cache policy 2>/dev/null | awk -v suite="$1" '$3 ~ "^" suite "/" && $2 ~ /:\/\// { print $2; exit }'
}
# shellcheck source=/dev/null
suite="${2:-$(. /etc/os-release && echo "${VERSION_CODENAME:-}")}"
if [[ -z "$suite" ]]; then
  echo "fresh-check.sh: /etc/os-release names no release; give SUITE" >&2
  exit 2
fi
mirror="${3:-$(system_mirror "$suite")}"
if [[ -z "$mirror" ]]; then
  echo "fresh-check.sh: no apt source of this system serves $suite; give MIRROR" >&2
  exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-check.sh: debootstrap and chroot need root" >&2
  exit 1
fi
if [[ -e "$dir" && -n "$(ls -A "$dir" 2>/dev/null)" ]]; then
  echo "fresh-check.sh: $dir is not empty" >&2
  exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

times=()
mark=$SECONDS
timed() { # NAME: the time since the last mark
  times+=("$(printf '%-28s %6d s' "$1" $((SECONDS - mark)))")
  mark=$SECONDS
}

# Whatever happens, nothing stays running in the root and nothing mounted.
cleanup() {
  local rc=$?
  for p in /proc/[0-9]*; do
    if [[ "$(readlink "$p/root" 2>/dev/null)" == "$dir" ]]; then
      kill -9 "${p#/proc/}" 2>/dev/null || true
    fi
  done
  sleep 1
  for m in dev/pts dev sys proc; do
    if mountpoint -q "$dir/$m"; then
      umount -R "$dir/$m" 2>/dev/null || umount -lR "$dir/$m" || true
    fi
  done
  echo "== phases"
  printf '%s\n' "${times[@]}"
  printf '%-28s %6d s\n' "all" "$SECONDS"
  if ((rc)); then echo "fresh-check.sh: FAILED (exit $rc)"; fi
  exit "$rc"
}
trap cleanup EXIT

echo "== debootstrap $suite into $dir"
mkdir -p "$dir"
debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir.debootstrap.log" 2>&1 ||
  { tail -n 20 "$dir.debootstrap.log"; exit 1; }
timed "debootstrap"

# A root made by debootstrap has no init: services that packages would start
# stay stopped, as in a container.
printf '#!/bin/sh\nexit 101\n' >"$dir/usr/sbin/policy-rc.d"
chmod 755 "$dir/usr/sbin/policy-rc.d"
cp /etc/resolv.conf "$dir/etc/resolv.conf"
mount -t proc proc "$dir/proc"
mount --rbind /sys "$dir/sys"
mount --make-rslave "$dir/sys"
mount --rbind /dev "$dir/dev"
mount --make-rslave "$dir/dev"

echo "== clone"
git clone -q "$root" "$dir/root/pd4sb"
timed "clone"

echo "== ./scripts/test.sh inside"
chroot "$dir" /usr/bin/env -i HOME=/root USER=root LOGNAME=root TERM=dumb CI=true \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /root/pd4sb && ./scripts/test.sh'
timed "test.sh"

#!/usr/bin/env bash
# Builds the Debian package from a build tree, installs it with dpkg, runs the
# checks of the installed program and removes the package again, also when a
# check fails or the run is stopped. A pd4sb package installed before is
# removed as well.
#   run.sh BUILD_DIR CHECKS
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$1"
checks="$2"

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! sudo -n true 2>/dev/null; then
    echo "SKIP: installing a package needs root or sudo without a password"
    exit 77
  fi
  sudo="sudo -n"
fi

# The package is the machine's, not this tree's: one run at a time installs
# it, from whichever tree it runs.
exec 9>"/tmp/pd4sb-package-test.lock"
if ! flock -w 1200 9; then
  echo "another run held /tmp/pd4sb-package-test.lock for 20 minutes" >&2
  exit 1
fi

# dpkg refuses while another dpkg or apt holds its lock: wait for it.
dpkg_() {
  local out
  for _ in $(seq 300); do
    # Its complaint is read in the C locale: "lock" is not the word in every language.
    if out=$(LC_ALL=C $sudo dpkg "$@" 2>&1); then
      return 0
    fi
    if ! grep -qi "lock" <<<"$out"; then
      echo "$out" >&2
      return 1
    fi
    sleep 1
  done
  echo "$out" >&2
  return 1
}

scratch=$(mktemp -d)
cleanup() {
  if LC_ALL=C dpkg-query -W -f='${Status}' pd4sb 2>/dev/null | grep -q "installed"; then
    dpkg_ --purge pd4sb >/dev/null || echo "could not remove the package pd4sb" >&2
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

deb=$("$root/scripts/package.sh" "$build" "$scratch" | tail -n1)
dpkg_ --install "$deb"
PD4SB_DEB="$deb" "$checks"

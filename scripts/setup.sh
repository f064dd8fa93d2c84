#!/usr/bin/env bash
# Installs whatever the build (with --package, the Debian package; with
# --test, the tests) needs and is missing. Quick when everything is there:
# apt is asked only for missing packages.
set -euo pipefail

# qt6-translations-l10n: Qt's own dialogs and buttons in Russian.
packages=(g++ cmake make pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libcups2-dev libfontconfig-dev libqrencode-dev fonts-liberation2 zlib1g-dev
  fontconfig qt6-translations-l10n)
# cpack's dependencies of the binaries come from dpkg-shlibdeps.
package_tools=(dpkg-dev)
if [[ "${1:-}" == "--package" ]]; then
  packages+=("${package_tools[@]}")
fi
if [[ "${1:-}" == "--test" ]]; then
  packages+=(poppler-utils cups cups-client printer-driver-cups-pdf libbenchmark-dev time xauth xvfb)
  # Real key presses under Xvfb, and an English locale made for a test run.
  packages+=(xdotool locales)
  # A real window manager on the test display: frames and title bars as users
  # have them, and the tests that end the program from outside.
  packages+=(openbox x11-utils)
  # The BIK directory arrives zipped; the tests pack their own.
  packages+=(zip)
  # An independent INN check to hold ours against.
  packages+=(python3-stdnum)
  # The package installed and checked as a user and a distribution would.
  packages+=("${package_tools[@]}" lintian desktop-file-utils appstream man-db libglib2.0-bin)
  # The journal tests: strace sees the syncs of a save and fails each of its calls in turn.
  packages+=(strace)
  # Two independent QR decoders read back the codes the program draws.
  packages+=(libzbar-dev libzxing-dev)
  # The value fit read back in DejaVu as well as in Arial's and Times' twins,
  # and symbol fonts the font box must leave out (Standard Symbols PS, D050000L).
  packages+=(fonts-dejavu-core fonts-urw-base35)
  # The sanitizer and fuzz build: clang with libFuzzer (its runtime is asked
  # for below, once clang's version is known), llvm-symbolizer for readable
  # reports; ccache shares what the builds compile alike; lld links the
  # test programs fast.
  packages+=(clang llvm lld ccache)
fi

# The Windows build (scripts/windows.sh): MinGW-w64, Debian's source of Qt
# and libqrencode unpacked by dpkg-source, Ninja; its tests under Wine on Xvfb.
if [[ "${1:-}" == "--windows" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools ninja-build dpkg-dev
    xz-utils bzip2 zip unzip ccache wine wine64 poppler-utils xvfb xauth xdotool x11-xkb-utils imagemagick zbar-tools locales
    librsvg2-bin icoutils nsis python3-fonttools fontconfig fonts-liberation2 cups cups-client printer-driver-cups-pdf)
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
updated=0
install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! LC_ALL=C dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  if ((!updated)); then
    $sudo apt-get update -qq
    updated=1
  fi
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [[ "${1:-}" == "--test" ]]; then
  # libFuzzer and the sanitizers' runtime of the clang this release has
  # (14 on Debian 12, 18 on Ubuntu 24.04, 19 on Debian 13).
  clang_major=$(LC_ALL=C clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n1)
  if [[ -z "$clang_major" ]]; then
    echo "scripts/setup.sh: cannot tell clang's version" >&2
    exit 1
  fi
  install_missing "libclang-rt-$clang_major-dev"
fi

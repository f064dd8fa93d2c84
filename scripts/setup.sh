#!/usr/bin/env bash
# Installs whatever the build (with --package, the Debian package; with
# --test, the tests) needs and is missing. Quick when everything is there:
# apt is asked only for missing packages.
set -euo pipefail

# qt6-translations-l10n: Qt's own dialogs and buttons in Russian.
packages=(g++ cmake make pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev libfontconfig-dev libqrencode-dev fonts-liberation2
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
  # An independent INN check to hold ours against.
  packages+=(python3-stdnum)
  # The package installed and checked as a user and a distribution would.
  packages+=("${package_tools[@]}" lintian desktop-file-utils appstream man-db libglib2.0-bin)
  # The journal tests: strace sees the syncs of a save and fails each of its calls in turn.
  packages+=(strace)
  # Two independent QR decoders read back the codes the program draws.
  packages+=(libzbar-dev libzxing-dev)
  # The fuzz targets: clang with libFuzzer, and llvm-symbolizer for readable reports.
  packages+=(clang libclang-rt-14-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs whatever the build (and, with --test, the tests) need and is missing.
# Quick when everything is there: apt is asked only for missing packages.
set -euo pipefail

packages=(g++ cmake make pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev libqrencode-dev fonts-liberation2 fontconfig)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(poppler-utils cups cups-client printer-driver-cups-pdf libbenchmark-dev time xauth xvfb)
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

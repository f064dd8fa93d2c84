#!/usr/bin/env bash
# Builds the Debian package pd4sb_<version>_amd64.deb.
#   scripts/package.sh [BUILD_DIR [OUTPUT_DIR]]
# BUILD_DIR defaults to build/ (configured for a release when it is new);
# the package lands in OUTPUT_DIR, by default BUILD_DIR. Its path is the one
# line on standard output.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
out="$(realpath -m "${2:-$build}")"

"$root/scripts/setup.sh" --package >&2
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPD4SB_TESTS=OFF >&2
fi
cmake --build "$build" -j"${PD4SB_JOBS:-$(nproc)}" --target pd4sb pd4sb-render pd4sb_docs >&2
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >&2)
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
echo "$out/pd4sb_${version}_$(dpkg --print-architecture).deb"

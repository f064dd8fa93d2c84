#!/usr/bin/env bash
# One clang tree, build-asan/, with AddressSanitizer, UBSan and libFuzzer's
# coverage: it builds every test and the fuzz targets (scripts/fuzz.sh runs
# them), then runs every test there; any report fails the test it comes
# from. Printing tests expect the print server of scripts/cups.sh
# (CUPS_SERVER). --build-only or --test-only does half of it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-asan"
what="${1:-all}"
if [[ "$what" != "--test-only" ]]; then
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  # lld links the many sanitized test programs four times faster than ld.
  linker=()
  if command -v ld.lld >/dev/null; then linker=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld); fi
  # Line tables are all the reports' stacks need: far less to write and link
  # than full debug information.
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPD4SB_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
    -DPD4SB_FUZZ=ON -DPD4SB_TESTS=ON -DPD4SB_WERROR=ON "${launcher[@]}" "${linker[@]}" >/dev/null
  cmake --build "$build" -j"${PD4SB_JOBS:-$(nproc)}"
fi
if [[ "$what" != "--build-only" ]]; then
  cd "$build"
  # One more than the cores: many tests wait on a server or another program.
  ctest --output-on-failure -j"${PD4SB_JOBS:-$(($(nproc) + 1))}"
fi

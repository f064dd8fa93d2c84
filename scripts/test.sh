#!/usr/bin/env bash
# Installs what is missing; builds the programs, the benchmarks and the Debian
# package with GCC into build/, tests the package installed and runs each
# benchmark once; builds every other test and the fuzz targets once, in one
# clang tree with AddressSanitizer, UBSan and libFuzzer (build-asan/), and
# runs those tests there, on a print server of the tests' own; fuzzes each
# target for a bounded time (PD4SB_FUZZ_SECONDS, default 20); last, on Debian
# 12, the Windows build and its tests under Wine (scripts/windows.sh;
# PD4SB_WINDOWS=0 leaves it out). Ends with each phase's time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

phases=()
phase_start=$SECONDS
phase_name=""
step() {
  if [[ -n "$phase_name" ]]; then
    phases+=("$(printf '%-34s %5d s' "$phase_name" $((SECONDS - phase_start)))")
  fi
  phase_name="$1"
  phase_start=$SECONDS
  [[ -n "$1" ]] && echo "== $1 (${SECONDS} s so far)"
  return 0
}
report() {
  step ""
  echo "== phases"
  printf '%s\n' "${phases[@]}"
  printf '%-34s %5d s\n' "all" "$SECONDS"
}
cups=""
# The phases are told, and the print server stopped, however the run ends.
finish() {
  local rc=$? failed=$phase_name
  if [[ -n "$cups" ]]; then "$root/scripts/cups.sh" --stop "$cups" || true; fi
  report
  if ((rc)); then echo "== FAILED in: $failed"; fi
  exit "$rc"
}
trap finish EXIT

# A clone elsewhere finds what ccache kept from an earlier run: paths are
# taken relative to the clone.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

step "installing what is missing"
"$root/scripts/setup.sh" --test

# The tests are built and run once, in the sanitizer tree; this tree holds
# what the package, the benchmarks and the Windows checks take from Linux,
# built as released.
step "build"
# The package is stripped: no debug information is compiled for it.
"$root/scripts/build.sh" -DPD4SB_TESTS=OFF -DPD4SB_BENCH=ON -DPD4SB_WERROR=ON -DPD4SB_PACKAGE_TEST=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"

step "the package and the benchmarks run once"
(cd "$root/build" && ctest --output-on-failure -j"${PD4SB_JOBS:-$(nproc)}")

step "sanitizer and fuzz build"
"$root/scripts/sanitize.sh" --build-only

step "print server"
cups="$root/build/cups"
export CUPS_SERVER
CUPS_SERVER=$("$root/scripts/cups.sh" "$cups")

step "tests under the sanitizers"
"$root/scripts/sanitize.sh" --test-only

step "fuzzing"
"$root/scripts/fuzz.sh" "${PD4SB_FUZZ_SECONDS:-20}"

# The Windows libraries come from Debian 12's own sources (scripts/windows.sh).
if [[ "${PD4SB_WINDOWS:-1}" != 0 ]]; then
  if grep -q '^VERSION_CODENAME=bookworm$' /etc/os-release; then
    step "Windows build and tests under Wine"
    "$root/scripts/windows.sh"
  else
    echo "== The Windows build is made on Debian 12 only: left out here"
  fi
fi

#!/usr/bin/env bash
# Runs the three libFuzzer targets of the clang tree build-asan/ (built by
# scripts/sanitize.sh), each for a bounded time (seconds, default 60), as
# many at once as PD4SB_JOBS says (default: the number of cores). New
# inputs go to build-asan/corpus/; an input that fails is left in
# build-asan/artifacts/: keep it in tests/fuzz/regressions/<target>/ so that
# the tests replay it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-asan"
targets=(journal amount render)

if [[ ! -x "$build/tests/fuzz/fuzz_journal" ]]; then
  "$root/scripts/sanitize.sh" --build-only
fi

# Without a display, and with a private runtime directory Qt does not warn about.
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$build/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

declare -A maxlen=([journal]=12000 [amount]=256 [render]=4096)
# One target, then its verdict.
fuzz() { # TARGET
  local t=$1 runs
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  local dirs=("$build/corpus/$t" "$root/tests/fuzz/corpus/$t")
  [[ -d "$root/tests/fuzz/regressions/$t" ]] && dirs+=("$root/tests/fuzz/regressions/$t")
  if "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="${maxlen[$t]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    "${dirs[@]}" >"$build/fuzz_$t.log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log")
    echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    echo "fuzz_$t FAILED; the input is in $build/artifacts/$t/:"
    grep -v '^#' "$build/fuzz_$t.log" | tail -n 40
    return 1
  fi
}

# No more targets at once than the cores the machine gives (PD4SB_JOBS).
jobs_at_once="${PD4SB_JOBS:-$(nproc)}"
((jobs_at_once >= 1)) || jobs_at_once=1
failed=0
running=0
for t in "${targets[@]}"; do
  if ((running >= jobs_at_once)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"

#!/usr/bin/env bash
# Runs the three libFuzzer targets of the clang tree build-asan/ (built by
# scripts/sanitize.sh) at once for a bounded time (seconds, default 60). New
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
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
  dirs=("$build/corpus/$t" "$root/tests/fuzz/corpus/$t")
  [[ -d "$root/tests/fuzz/regressions/$t" ]] && dirs+=("$root/tests/fuzz/regressions/$t")
  "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="${maxlen[$t]}" -print_final_stats=1 -artifact_prefix="$build/artifacts/$t/" \
    "${dirs[@]}" >"$build/fuzz_$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz_$t.log")
    echo "fuzz_$t: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    failed=1
    echo "fuzz_$t FAILED; the input is in $build/artifacts/$t/:"
    grep -v '^#' "$build/fuzz_$t.log" | tail -n 40
  fi
done
exit "$failed"

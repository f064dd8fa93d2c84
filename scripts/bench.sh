#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: a table on the terminal, the
# figures as JSON in build-bench/bench.json, each program figure against its
# floor, and the program's peak memory after start-up with the preview shown.
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Journal.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
"$root/scripts/setup.sh" --test
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPD4SB_TESTS=OFF -DPD4SB_BENCH=ON >/dev/null
cmake --build "$build" -j"${PD4SB_JOBS:-$(nproc)}" --target pd4sb-bench pd4sb-bench-startup

export QT_QPA_PLATFORM=offscreen
if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -d "${XDG_RUNTIME_DIR}" ]]; then
  export XDG_RUNTIME_DIR="$build/runtime"
  mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
fi

"$build/bench/pd4sb-bench" --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_out="$build/bench.json" --benchmark_out_format=json "$@"

kb=$(/usr/bin/time -v "$build/bench/pd4sb-bench-startup" 2>&1 >/dev/null |
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
mb=$((kb / 1024))
verdict=ok
if ((mb >= 80)); then verdict=MISSED; fi
echo "peak memory after start-up with the preview shown: ${mb} MB (target under 80 MB) ${verdict}"
echo "JSON: $build/bench.json"

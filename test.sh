#!/usr/bin/env bash
# Sets up what is missing and runs every test: the unit and script suites
# under ASan+UBSan, the terminal tests under tmux, a short smoke run of each
# fuzz target, and a build and short run of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/ensure-packages.sh
jobs=$(nproc 2>/dev/null || echo 2)

echo "== debug build (ASan+UBSan) and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

echo "== fuzz smoke runs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
# Each target works in a folder of its own under build/fuzz, so the files the
# commands write (window save files) and any crash reproducer stay there.
for target in build/fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  binary="$PWD/$target"
  work="$PWD/build/fuzz/work-$name"
  corpus="$PWD/build/fuzz/corpus-$name"
  mkdir -p "$work" "$corpus"
  seeds="$PWD/fuzz/seeds/${name#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  echo "-- $name (reproducers, if any, in $work)"
  (cd "$work" && "$binary" -max_total_time="${WRENCH_FUZZ_SECONDS:-20}" -timeout=10 \
    -print_final_stats=0 "$corpus" $seeds 2>&1 | tail -n 2)
done

echo "== benchmarks (release build)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
for bench in build/bin/bench_*; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_min_time="${WRENCH_BENCH_MIN_TIME:-0.05}"
done
echo "== all tests passed"

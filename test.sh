#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up what is missing and runs every test, leg by leg:
#   format   clang-format-14 --dry-run over every .cpp and .h outside build/
#   debug    the whole test suite under ASan+UBSan (preset debug, build/debug)
#   tidy     clang-tidy (.clang-tidy) over the debug build's compile commands
#   release  the whole test suite in Release with warnings as errors, built
#            by a plain cmake call with the default generator
#            (build/release-tests)
#   package  scripts/package.sh: the Debian package, built twice with
#            dpkg-buildpackage from debian/ (the same bytes), its fields and
#            files, lintian --pedantic, the programs' hardening (and the
#            preset package's), the backup units, the programs run unpacked
#            and installed into a fresh root (build/package)
#   fuzz     a short run of each fuzz target (preset fuzz, build/fuzz),
#            WRENCH_JOBS targets at a time; the fuzzer's own output goes to
#            build/fuzz/logs/<target>.log
#   bench    a short run of each benchmark (preset release, build/bin); for
#            bench_peer, the side-by-side run with the curses form library,
#            that is 3 rounds of WRENCH_BENCH_MIN_TIME per operation. A
#            figure over its limit fails the benchmark; the leg runs them
#            all and then fails naming those that failed
# WRENCH_JOBS (default: every core), WRENCH_FUZZ_SECONDS (default 20 per
# target) and WRENCH_BENCH_MIN_TIME (default 0.05 s per benchmark) tune it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/ensure-packages.sh
jobs=${WRENCH_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_seconds=${WRENCH_FUZZ_SECONDS:-20}
bench_min_time=${WRENCH_BENCH_MIN_TIME:-0.05}

leg() { echo "== $* [$((SECONDS / 60))m$((SECONDS % 60))s]"; }

strip_colour() { sed 's/\x1b\[[0-9;]*m//g'; }

# One fuzz target in the background: its line and its exit status go to
# files of its own in RESULTS, read once every target has ended.
fuzz_one() {
  local build=$1 seconds=$2 results=$3 name=$4 status=0
  WRENCH_FUZZ_BUILD=$build scripts/fuzz-target.sh "${name#fuzz_}" "$seconds" \
    "$build/logs/$name.log" >"$results/$name.line" 2>&1 || status=$?
  echo "$status" >"$results/$name.status"
}

# fuzz_smoke_runs BUILD SECONDS JOBS: every fuzz target of BUILD/bin for
# SECONDS, JOBS at a time; prints a line per target, in order, and fails
# naming the targets that failed.
fuzz_smoke_runs() {
  local build=$1 seconds=$2 parallel=$3 results=$1/smoke running=0 target name
  local names=() failed=()
  for target in "$build"/bin/fuzz_*; do
    if [ -x "$target" ]; then names+=("$(basename "$target")"); fi
  done
  [ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in $build/bin" >&2; return 1; }
  [ "$parallel" -ge 1 ] || parallel=1
  rm -rf "$results"
  mkdir -p "$results"
  for name in "${names[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
      wait -n
      running=$((running - 1))
    fi
    fuzz_one "$build" "$seconds" "$results" "$name" &
    running=$((running + 1))
  done
  wait
  for name in "${names[@]}"; do
    cat "$results/$name.line"
    [ "$(cat "$results/$name.status" 2>/dev/null)" = 0 ] || failed+=("$name")
  done
  [ ${#failed[@]} -eq 0 ] || { echo "fuzz targets failed: ${failed[*]}" >&2; return 1; }
}

leg "format: clang-format-14 over every .cpp and .h"
# Pinned: another version formats the same code differently.
clang_format=clang-format-14
command -v "$clang_format" >/dev/null ||
  { echo "$clang_format is missing (scripts/ensure-packages.sh installs it)" >&2; exit 1; }
if ! find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
       -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
     xargs -0 "$clang_format" --dry-run -Werror; then
  echo "formatting drifted in the files above: $clang_format -i FILE mends them" >&2
  exit 1
fi

leg "debug build (ASan+UBSan) and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

leg "clang-tidy over the debug build"
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
tidy_log=build/debug/clang-tidy.log
# The layer probes are meant not to compile, and the fault plan and the
# power-cut layer redefine the C library's own functions, so they are left
# out.
if ! "$tidy" -p build/debug -j "$jobs" -quiet '^(?!.*/tests/(layers|faults|powerloss)/)' 2>&1 |
     strip_colour >"$tidy_log"; then
  grep -v -e '^clang-tidy' -e ' warnings\? generated\.$' "$tidy_log" | head -n 200 >&2
  echo "clang-tidy has findings (all of them in $tidy_log)" >&2
  exit 1
fi
echo "clang-tidy: $(grep -c '^clang-tidy' "$tidy_log") files, no findings"

leg "release build with tests, warnings as errors, default generator"
# What a plain "cmake -S . -B DIR && cmake --build DIR" does, whatever
# generator the caller's environment prefers.
release_tests=build/release-tests
env -u CMAKE_GENERATOR cmake -S . -B "$release_tests" -DCMAKE_BUILD_TYPE=Release \
  -DWRENCH_TESTS=ON -DWRENCH_WERROR=ON >/dev/null
if ! cmake --build "$release_tests" -j "$jobs" >"$release_tests/build.log" 2>&1; then
  tail -n 100 "$release_tests/build.log" >&2
  exit 1
fi
ctest --test-dir "$release_tests" -j "$jobs" --timeout 300 --output-on-failure

leg "package: the Debian package built twice the same, its contents, lintian, hardening, units, its programs unpacked and installed"
WRENCH_JOBS=$jobs ./scripts/package.sh

leg "fuzz smoke runs, ${fuzz_seconds}s each, $jobs at a time"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_smoke_runs build/fuzz "$fuzz_seconds" "$jobs"

leg "benchmarks (release build)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# Every benchmark runs even when one fails; each names its own figures.
bench_failed=()
for bench in build/bin/bench_*; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_min_time="$bench_min_time" || bench_failed+=("$(basename "$bench")")
done
[ ${#bench_failed[@]} -eq 0 ] ||
  { echo "benchmarks failed: ${bench_failed[*]} (their figures are above)" >&2; exit 1; }
leg "all tests passed"

#!/usr/bin/env bash
# Sets up what is missing and runs every test, leg by leg:
#   format   clang-format --dry-run over every .cpp and .h outside build/
#   debug    the whole test suite under ASan+UBSan (preset debug, build/debug)
#   tidy     clang-tidy (.clang-tidy) over the debug build's compile commands
#   release  the whole test suite in Release with warnings as errors, built
#            by a plain cmake call with the default generator
#            (build/release-tests)
#   package  scripts/package.sh: the Debian package of a Release build
#            (preset package, build/package), its fields and files,
#            lintian, and its programs run unpacked
#   fuzz     a short run of each fuzz target (preset fuzz, build/fuzz); the
#            fuzzer's own output goes to build/fuzz/logs/<target>.log
#   bench    a short run of each benchmark (preset release, build/bin); for
#            bench_peer, the side-by-side run with the curses form library,
#            that is 3 rounds of WRENCH_BENCH_MIN_TIME per operation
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

leg "format: clang-format over every .cpp and .h"
if ! find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o \
       -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
     xargs -0 clang-format --dry-run -Werror; then
  echo "formatting drifted in the files above: clang-format -i FILE mends them" >&2
  exit 1
fi

leg "debug build (ASan+UBSan) and tests"
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

leg "clang-tidy over the debug build"
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
tidy_log=build/debug/clang-tidy.log
# The layer probes are meant not to compile, and the fault plan redefines
# the C library's own functions, so they are left out.
if ! "$tidy" -p build/debug -j "$jobs" -quiet '^(?!.*/tests/(layers|faults)/)' 2>&1 |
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

leg "package: the Debian package of a Release build, its contents, lintian, its programs unpacked"
WRENCH_JOBS=$jobs ./scripts/package.sh

leg "fuzz smoke runs, ${fuzz_seconds}s each"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
fuzz_failed=0
for target in build/fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  scripts/fuzz-target.sh "${name#fuzz_}" "$fuzz_seconds" "build/fuzz/logs/$name.log" ||
    fuzz_failed=1
done
[ "$fuzz_failed" -eq 0 ] || { echo "a fuzz target failed" >&2; exit 1; }

leg "benchmarks (release build)"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
for bench in build/bin/bench_*; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_min_time="$bench_min_time"
done
leg "all tests passed"

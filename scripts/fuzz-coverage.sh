#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Line coverage of the fuzz targets over what they have found: builds the
# targets with clang's coverage instrumentation in build/fuzz-cov (the fuzz
# preset plus -fprofile-instr-generate -fcoverage-mapping), runs each once
# over its corpus (build/fuzz/corpus-fuzz_NAME, as test.sh and long runs
# leave it) and its seeds (fuzz/seeds/NAME), and reports the line coverage of
# runtime/, platform/ and tools/ for each target and for all of them together.
#
#   scripts/fuzz-coverage.sh [NAME...]     (default: every fuzz target)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz-cov
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake --preset fuzz -B "$build" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j 4 >/dev/null

if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for binary in "$build"/bin/fuzz_*; do names+=("$(basename "$binary" | sed 's/^fuzz_//')"); done
fi

profiles="$PWD/$build/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
sources=("$PWD/runtime" "$PWD/platform" "$PWD/tools")

# The TOTAL row of llvm-cov's report: lines and missed lines. Its warnings
# (the fuzz entry points differ from target to target) go to a log.
total() {
  llvm-cov-14 report "$@" -show-region-summary=false -show-branch-summary=false \
    -show-instantiation-summary=false "${sources[@]}" 2>>"$profiles/llvm-cov.log" |
    awk '/^TOTAL/ { print $5, $6 }'
}

# Line coverage split by the three folders.
by_folder() {
  llvm-cov-14 report "$@" -show-region-summary=false -show-branch-summary=false \
    -show-instantiation-summary=false "${sources[@]}" 2>>"$profiles/llvm-cov.log" |
    awk -v root="$PWD/" '
      $1 ~ /\.(cpp|h)$/ {
        path = $1; sub("^" root, "", path); split(path, part, "/")
        lines[part[1]] += $5; missed[part[1]] += $6
      }
      END {
        for (f in lines)
          printf "  %-9s %5d of %5d lines  %6.2f%%\n", f "/", lines[f] - missed[f], lines[f],
                 100 * (lines[f] - missed[f]) / lines[f]
      }' | sort
}

objects=()
results=()
for name in "${names[@]}"; do
  binary="$PWD/$build/bin/fuzz_$name"
  work="$PWD/$build/work-fuzz_$name"
  corpus="$PWD/build/fuzz/corpus-fuzz_$name"
  seeds="$PWD/fuzz/seeds/$name"
  mkdir -p "$work" "$corpus"
  inputs=("$corpus")
  [ -d "$seeds" ] && inputs+=("$seeds")
  # A reproducer that still fails ends the run early; what ran until then counts.
  (cd "$work" && LLVM_PROFILE_FILE="$profiles/$name-%p.profraw" \
    "$binary" -runs=0 -timeout=30 "${inputs[@]}" >"$work/run.log" 2>&1) ||
    echo "fuzz_$name: the run over the corpus stopped early (see $work/run.log)"
  llvm-profdata-14 merge -sparse "$profiles/$name"-*.profraw -o "$profiles/$name.profdata"
  results+=("$name $(total "$binary" -instr-profile="$profiles/$name.profdata")")
  objects+=(-object "$binary")
done

llvm-profdata-14 merge -sparse "$profiles"/*.profdata -o "$profiles/all.profdata"
read -r all_lines all_missed < <(total "${objects[@]:1}" -instr-profile="$profiles/all.profdata")

echo "line coverage of runtime/, platform/ and tools/ ($all_lines lines in all):"
echo "target    covered  of its lines           of all"
for result in "${results[@]}"; do
  read -r name lines missed <<<"$result"
  covered=$((lines - missed))
  awk -v n="$name" -v c="$covered" -v l="$lines" -v a="$all_lines" \
    'BEGIN { printf "%-8s %8d  %5d  %6.2f%%  %6.2f%%\n", n, c, l, 100 * c / l, 100 * c / a }'
done
awk -v c="$((all_lines - all_missed))" -v a="$all_lines" \
  'BEGIN { printf "%-8s %8d  %5d  %6.2f%%\n", "all", c, a, 100 * c / a }'
by_folder "${objects[@]:1}" -instr-profile="$profiles/all.profdata"

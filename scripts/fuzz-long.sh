#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A long run of the fuzz targets, all at once, each on one core at low
# priority: builds the fuzz preset, runs every target (or those named) for
# SECONDS, and prints a line per target (executions, coverage, corpus, OK or
# FAILED) once all have finished. Logs go to build/fuzz/long/fuzz_NAME.log;
# the corpora grow in build/fuzz/corpus-fuzz_NAME as in the smoke runs.
#
#   scripts/fuzz-long.sh SECONDS [NAME...]     (e.g. 3600 for an hour each)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=$1
shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4 >/dev/null
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for binary in build/fuzz/bin/fuzz_*; do names+=("$(basename "$binary" | sed 's/^fuzz_//')"); done
fi

results=build/fuzz/long
mkdir -p "$results"
echo "fuzzing ${names[*]} for ${seconds}s each from $(git rev-parse --short HEAD) at $(date -u +%H:%M)"
pids=()
for name in "${names[@]}"; do
  nice -n 10 scripts/fuzz-target.sh "$name" "$seconds" "$results/fuzz_$name.log" \
    >"$results/fuzz_$name.line" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
for name in "${names[@]}"; do cat "$results/fuzz_$name.line"; done
exit "$failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one fuzz target of the fuzz build for a while and prints one line:
# its executions, coverage, features and corpus, then OK or FAILED with the
# reproducer and log. The target works in BUILD/work-fuzz_NAME (the files
# its commands write and any reproducer stay there), grows
# BUILD/corpus-fuzz_NAME from fuzz/seeds/NAME, and uses fuzz/dicts/NAME.dict
# where there is one. BUILD is WRENCH_FUZZ_BUILD, default build/fuzz (the
# fuzz preset's); a relative BUILD or LOG is taken from the source tree.
#
#   scripts/fuzz-target.sh NAME SECONDS LOG     (exit status: the fuzzer's)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

short=$1 seconds=$2 log=$3
name=fuzz_$short
build=${WRENCH_FUZZ_BUILD:-build/fuzz}
case $build in /*) ;; *) build="$PWD/$build" ;; esac
binary="$build/bin/$name"
work="$build/work-$name"
corpus="$build/corpus-$name"
case $log in /*) ;; *) log="$PWD/$log" ;; esac
mkdir -p "$work" "$corpus" "$(dirname "$log")"

# One line from a libFuzzer log: executions, coverage, features, corpus.
summary() {
  awk '
    /^#[0-9]+\t/ && / cov: / { last = $0 }
    /^stat::number_of_executed_units:/ { runs = $2 }
    END {
      n = split(last, word, /[ \t]+/)
      cov = ft = corpus = "?"
      for (i = 1; i < n; i++) {
        if (word[i] == "cov:") cov = word[i + 1]
        if (word[i] == "ft:") ft = word[i + 1]
        if (word[i] == "corp:") { split(word[i + 1], c, "/"); corpus = c[1] " (" c[2] ")" }
      }
      if (runs == "") runs = substr(word[1], 2)
      printf "%s executions, cov %s, ft %s, corpus %s", runs, cov, ft, corpus
    }' "$1"
}

options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1 -artifact_prefix="$work/")
[ -f "fuzz/dicts/$short.dict" ] && options+=(-dict="$PWD/fuzz/dicts/$short.dict")
corpora=("$corpus")
[ -d "fuzz/seeds/$short" ] && corpora+=("$PWD/fuzz/seeds/$short")

status=0
(cd "$work" && "$binary" "${options[@]}" "${corpora[@]}") >"$log" 2>&1 || status=$?
line=$(summary "$log")
if [ "$status" -eq 0 ]; then
  printf '%-14s %s: OK\n' "$name" "$line"
  exit 0
fi
reproducer=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
printf '%-14s %s: FAILED (exit %s), %s\n' "$name" "$line" "$status" \
  "${reproducer:+reproducer ${reproducer#"$PWD/"}, }log ${log#"$PWD/"}"
grep -m 1 '^SUMMARY: ' "$log" | sed 's/^/               /' || true
exit "$status"

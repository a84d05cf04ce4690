#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the release preset and runs the side-by-side benchmark with the
# curses form and menu libraries: wrench, the narrow libraries and the wide
# ones in interleaved rounds, then the start-ups; prints the table of the
# README's performance section. Arguments go to bench_peer
# (--rounds N, default 11; --seconds S per operation and round, default 0.2).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/ensure-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${WRENCH_JOBS:-4}" --target bench_peer
exec build/bin/bench_peer "$@"

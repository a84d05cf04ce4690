#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up what is missing, builds, and starts the shop program in the
# terminal on the demo installation ./demo-shop (made with "wrench init
# --demo" the first time; git ignores it). Arguments go to wrench, e.g.
# ./run.sh --printer /tmp/printout.prn
set -euo pipefail
cd "$(dirname "$0")"

./scripts/ensure-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

if [ ! -e demo-shop ]; then
  build/bin/wrench init demo-shop --demo
fi
exec build/bin/wrench demo-shop "$@"

#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the program in the terminal.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/ensure-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" >/dev/null

if [ -x build/bin/wrench ]; then
  exec build/bin/wrench "$@"
fi
# Until the application exists: a short tour of the form runtime. It works
# in a folder of its own under build/ that holds the built form library, so
# nothing is written into the source tree.
mkdir -p build/demo
cp build/forms/GRAPHICS.LBR build/demo/
exec build/bin/formrun demo/demo.run --dir build/demo

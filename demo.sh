#!/usr/bin/env bash
# Sets everything up, builds the runtime and the packer, packs the demo project and runs it.
#   ./demo.sh [--engine ruffle]   (the engine plays the movies: scripts/run-demo.sh)
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
scripts/deps.sh
cmake --preset win64 -G Ninja >/dev/null
cmake --build --preset win64 -j "$(nproc)"
cmake --preset host -G Ninja >/dev/null
cmake --build --preset host -j "$(nproc)"
if [[ -x scripts/run-demo.sh ]]; then
  exec scripts/run-demo.sh "$@"
fi
echo "demo: nothing to run yet"

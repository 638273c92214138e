#!/usr/bin/env bash
# Sets everything up, builds the runtime and the packer, packs the demo project and runs it.
#   ./demo.sh              the engine (Ruffle, tools/ruffle-engine/) plays the demo's movies
#   ./demo.sh --stand-in   the stand-in player control plays its scripted version of them
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
scripts/deps.sh
cmake --preset win64 -G Ninja >/dev/null
cmake --build --preset win64 -j "$(nproc)"
cmake --preset host -G Ninja >/dev/null
cmake --build --preset host -j "$(nproc)"
if [[ -x scripts/run-demo.sh ]]; then
  if [[ "${1:-}" == "--stand-in" ]]; then
    exec scripts/run-demo.sh
  fi
  exec scripts/run-demo.sh --engine ruffle
fi
echo "demo: nothing to run yet"

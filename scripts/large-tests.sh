#!/usr/bin/env bash
# Runs the tests too large for the default run (CTest label "large": a 1.5 GB library file packed
# and extracted, which shows that the 32-bit runtime may use more than 2 GB of address space).
# Each needs a few GB of free disk for a while and about a minute.
#   scripts/large-tests.sh [win32|win64]...      (default: win32, then win64)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [[ -z "${VZ_DEPS_DONE:-}" ]]; then
  scripts/deps.sh
  export VZ_DEPS_DONE=1
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec scripts/with-display "$0" "$@"
fi
trees=("$@")
((${#trees[@]})) || trees=(win32 win64)
status=0
for tree in "${trees[@]}"; do
  echo "== large tests: $tree"
  cmake --preset "$tree" -G Ninja >/dev/null
  cmake --build --preset "$tree" -j "${VZ_JOBS:-$(nproc)}"
  # One at a time: each takes several GB of disk while it runs.
  ctest --test-dir "build/$tree" -L large -j 1 --output-on-failure || status=1
done
exit $status

#!/usr/bin/env bash
# Sets everything up, checks the layer order, builds the win64, win32 and host trees, and runs
# every test: the host tree's natively, each Windows tree's under Wine (x86_64, and i686 through
# Debian's wine32), one CTest run per tree, the three side by side. Tests that share the desktop
# use one private Xvfb display (started here when there is none); a test that shows windows runs
# on a display and Wine server of its own (tests/support/README.md). VZ_JOBS sets how many jobs
# each build and each test run takes (default: the number of processors).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"
# Dependencies first: the private display needs Xvfb, which a fresh machine gets from them.
if [[ -z "${VZ_DEPS_DONE:-}" ]]; then
  scripts/deps.sh
  export VZ_DEPS_DONE=1
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec scripts/with-display "$0" "$@"
fi

echo "== layer order"
python3 scripts/check-layers.py

jobs="${VZ_JOBS:-$(nproc)}"
for preset in win64 win32 host; do
  echo "== configure and build: $preset"
  cmake --preset "$preset" -G Ninja >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# The Windows tests mostly wait (for windows, timers, other processes): each Windows run takes at
# least three at a time, even on a machine with fewer processors.
win_jobs=$((jobs < 3 ? 3 : jobs))
declare -A pids
for preset in host win64 win32; do
  log="build/$preset/test-run.log"
  j=$jobs
  [[ $preset == host ]] || j=$win_jobs
  (
    start=$SECONDS
    rc=0
    ctest --preset "$preset" -j "$j" >"$log" 2>&1 || rc=$?
    echo "(the $preset tests took $((SECONDS - start)) s)" >>"$log"
    exit $rc
  ) &
  pids[$preset]=$!
done
status=0
for preset in host win64 win32; do
  rc=0
  wait "${pids[$preset]}" || rc=$?
  echo "== tests: $preset"
  cat "build/$preset/test-run.log"
  [[ $rc == 0 ]] || status=1
done
exit $status

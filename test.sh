#!/usr/bin/env bash
# Sets everything up, builds the win64, win32 and host trees, and runs every test
# (win64 under wine64 on a private Xvfb display, host natively).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
cd "$root"

scripts/deps.sh

jobs="$(nproc)"
for preset in win64 win32 host; do
  echo "== configure and build: $preset"
  cmake --preset "$preset" -G Ninja >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

# One display for the whole test run, so each Windows test process need not start its own.
xvfb_pid=""
cleanup() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do [[ -s "$fdfile" ]] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$fdfile" | tr -dc '0-9')"
  rm -f "$fdfile"
fi

status=0
echo "== tests: host"
ctest --preset host -j "$jobs" || status=1
echo "== tests: win64"
ctest --preset win64 -j "$jobs" || status=1
exit $status

#!/usr/bin/env bash
# Sets everything up, checks the layer order, builds the win64, win32 and host trees, and runs
# every test (win64 under wine64, host natively) on one private Xvfb display when there is none.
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

jobs="$(nproc)"
for preset in win64 win32 host; do
  echo "== configure and build: $preset"
  cmake --preset "$preset" -G Ninja >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

status=0
echo "== tests: host"
ctest --preset host -j "$jobs" || status=1
echo "== tests: win64"
# The tests share one Wine prefix. A fresh one is made, and one program run in it to its end,
# before they run side by side: tests started beside the making of a fresh prefix and its first
# programs took minutes and lost the foreground to them (context menus closed, a screen saver
# ended), and failed now and then.
prefix="$root/build/win64/wineprefix"
scripts/wine-run --prefix "$prefix" --unmanaged-windows build/win64/tests/app/app_rules_test.exe \
  --gtest_list_tests >/dev/null 2>&1 || true
WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
ctest --preset win64 -j "$jobs" || status=1
exit $status

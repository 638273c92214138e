#!/usr/bin/env bash
# The long soak: a thousand cycles of everything that creates or frees something (timers, menus,
# the tray, titles, forms) through the packed runtime under Wine, with the process's memory read
# at every pause; it must stay flat. Takes several minutes, so the test run only reads the first
# pauses of the same movie (app_soak_e2e_test).
#   scripts/soak.sh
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
cmake --preset win64 -G Ninja >/dev/null
cmake --build --preset win64 -j "$(nproc)" --target app_soak_e2e_test app_soak
tree="$root/build/win64"
export VZ_PACKED_APP_app_soak="Z:$tree/tests/app/app_soak/app_soak.exe"
exec scripts/wine-run --prefix "$tree/wineprefix" --unmanaged-windows "$tree/tests/app/app_soak_e2e_test.exe" \
  --gtest_also_run_disabled_tests --gtest_filter='SoakEndToEnd.DISABLED_*'

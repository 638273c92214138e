#!/usr/bin/env bash
# Finds the tests that show windows without owning their desktop: runs every test of a Windows
# tree that is not labelled "desktop" (nor "bench") on a display of its own while watching which
# windows appear on it, and lists those that showed any. Such a test must be registered with
# DESKTOP (vz_add_test) or vz_add_desktop_test (tests/support/README.md): beside other tests it
# would take the foreground from them and wait behind their windows. Not part of ./test.sh.
#   scripts/desktop-audit.sh [win64|win32]...      (default: both; the trees must be built)
# Exit code 1 when a test showed a window, 0 otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
trees=("$@")
((${#trees[@]})) || trees=(win64 win32)
status=0
for tree in "${trees[@]}"; do
  build="build/$tree"
  if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
    echo "desktop-audit: $build is not built (cmake --preset $tree -G Ninja && cmake --build --preset $tree)" >&2
    exit 2
  fi
  # Name, then the command (with the test's environment), of every test that shares the desktop.
  mapfile -t tests < <(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    labels = props.get("LABELS", [])
    if "desktop" in labels or "bench" in labels or props.get("FIXTURES_SETUP"):
        continue
    command = ["env"] + props.get("ENVIRONMENT", []) + t["command"]
    print(t["name"] + "\t" + "\x1f".join(command))
')
  echo "== $tree: ${#tests[@]} tests that share the desktop"
  log="$(mktemp)"
  for entry in "${tests[@]}"; do
    name="${entry%%$'\t'*}"
    IFS=$'\x1f' read -r -a command <<<"${entry#*$'\t'}"
    # xev reports every top-level window mapped on the display's root.
    env -u DISPLAY scripts/own-desktop --template build/wineprefix-template --name "audit-$name" \
      bash -c 'xev -root -event substructure >"$0" 2>&1 & watcher=$!; sleep 0.3
               "$@" >/dev/null 2>&1; sleep 0.3; kill $watcher' "$log" "${command[@]}" || true
    shown="$(grep -c '^MapNotify event' "$log" || true)"
    if [[ "$shown" != 0 ]]; then
      echo "$name: showed $shown windows"
      status=1
    fi
  done
  rm -f "$log"
done
exit $status

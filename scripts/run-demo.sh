#!/usr/bin/env bash
# Packs the demo project (scripts/pack-demo.sh) onto the win64 runtime and runs it under Wine in a
# Wine virtual desktop (Wine draws the window frames, captions and menu bar, its explorer the
# taskbar with the tray icon), headless on a private Xvfb display of the desktop's size when there
# is no DISPLAY. Prints a short summary of the player transcript and the demo's exit code, and saves a
# screenshot to build/demo/screenshot.png once the movie has built its menus.
#   run-demo.sh [--engine ruffle]
# With --engine ruffle the movies play in the engine (tools/ruffle-engine/, started on a free port
# for this run and ended with it) and the form shows their own drawing; the demo then runs until it
# is asked to close (VZ_DEMO_SECONDS), and the screenshot is taken once the main form has its
# first picture.
#   VZ_RUNTIME=...     the runtime to pack (default: the shipped runtime build/win64/shipped/VerudevIZ.exe)
#   VZ_DEMO_DESKTOP    the virtual desktop's size (default 1024x768)
#   VZ_DEMO_SECONDS    how long the demo may run before it is asked to close (default 20)
#   VZ_DEMO_SHOT_DELAY seconds between the menus being built and the screenshot (default 3.5)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
engine=""
if [[ "${1:-}" == "--engine" ]]; then
  if [[ "${2:-}" != "ruffle" ]]; then
    echo "run-demo: --engine takes ruffle" >&2
    exit 2
  fi
  engine=ruffle
fi
desktop="${VZ_DEMO_DESKTOP:-1024x768}"
# One display for the demo, the close request and the screenshot; a private one is as large as
# the virtual desktop, so the screenshot shows just the desktop.
if [[ -z "${DISPLAY:-}" ]]; then
  VZ_DISPLAY_SIZE="$desktop" exec "$root/scripts/with-display" "$0" "$@"
fi
out="$root/build/demo"
mkdir -p "$out"

runtime="${VZ_RUNTIME:-$root/build/win64/shipped/VerudevIZ.exe}"
if [[ ! -f "$runtime" ]]; then
  echo "run-demo: no runtime at $runtime (build the win64 tree first)" >&2
  exit 1
fi
VZ_RUNTIME="$runtime" "$root/scripts/pack-demo.sh" >"$out/pack.log"
echo "run-demo: packed $out/demo.exe"

# The demo is Wine's own child (explorer runs the desktop beside it, not as its parent), so the
# exit code waited for below is the demo's.
wine_run=("$root/scripts/wine-run" --prefix "$out/wineprefix" --virtual-desktop "$desktop")
transcript="$out/transcript.jsonl"
rm -f "$transcript" "$out/screenshot.png"
# The player inside Wine names files by Windows paths: Z: is the root of the Unix tree.
export VZ_PLAYER_TRANSCRIPT="Z:${transcript//\//\\}"

cd "$out"
if [[ -n "$engine" ]]; then
  export VZ_PLAYER_ENGINE=ruffle
  "$root/tests/app/engine_e2e/with_engine.sh" "$root/tools/ruffle-engine/start" "${wine_run[@]}" ./demo.exe &
else
  "${wine_run[@]}" ./demo.exe &
fi
demo_pid=$!

# Wait until the main movie has built its menus (or the end of the run). The first run also makes
# the prefix and its desktop settings, which takes a while.
for _ in $(seq 1 1200); do
  if grep -q '"text":"menus built"' "$transcript" 2>/dev/null || ! kill -0 "$demo_pid" 2>/dev/null ||
    { [[ -n "$engine" ]] && grep -q '"what":"picture","seq"' "$transcript" 2>/dev/null; }; then
    break
  fi
  sleep 0.1
done
# The movie quits by itself 6 s after building its menus: take the picture while it plays, once
# the menu bar, the tray icon and its balloon are drawn.
sleep "${VZ_DEMO_SHOT_DELAY:-3.5}"
# The virtual desktop's own window (on a private display it covers the whole screen anyway).
if import -window "Default - Wine desktop" "$out/screenshot.png" 2>/dev/null ||
  import -window root "$out/screenshot.png" 2>/dev/null; then
  echo "run-demo: screenshot saved to $out/screenshot.png"
else
  echo "run-demo: no screenshot (import failed)"
fi

# Give the demo time to end by itself.
for _ in $(seq 1 $(( ${VZ_DEMO_SECONDS:-20} * 10 ))); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.1
done

# Still running: ask its windows to close, as the system does at log-off.
if kill -0 "$demo_pid" 2>/dev/null; then
  "${wine_run[@]}" taskkill /im demo.exe >/dev/null 2>&1 || true
fi
code=""
for _ in $(seq 1 300); do
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    set +e
    wait "$demo_pid"
    code=$?
    set -e
    break
  fi
  sleep 0.1
done
if [[ -z "$code" ]]; then
  echo "run-demo: the demo did not end; stopping it"
  "${wine_run[@]}" taskkill /f /im demo.exe >/dev/null 2>&1 || true
  wait "$demo_pid" 2>/dev/null || true
  code="(killed)"
elif (( code > 127 )); then
  code=$(( code - 256 )) # Wine hands back the low byte of the Windows exit code
fi

echo "run-demo: transcript summary ($transcript)"
if [[ -s "$transcript" ]]; then
  jq -r '.ev' "$transcript" | sort | uniq -c | sed 's/^/  events: /'
  jq -r 'select(.ev=="load") | "  load: \(.url) ok=\(.ok) version=\(.version // "-") \(.width // "-")x\(.height // "-")"' "$transcript"
  jq -r 'select(.ev=="call") | "  call: \(.request[0:100]) -> \(.answer[0:80])"' "$transcript" | head -n 6
  # Then every runtime command the movie used (menus, tray...), with how often.
  jq -r 'select(.ev=="call") | .request | capture("name=\"(?<name>[^\"]+)\"").name' "$transcript" |
    awk '!($0 in n) { order[++k] = $0 } { n[$0]++ } END { for (i = 1; i <= k; i++) printf "  calls: %2d %s\n", n[order[i]], order[i] }'
  jq -rs '[.[] | select(.ev=="frame" and .frame==1)] | unique_by(.player) | .[] | "  first frame: player \(.player)"' "$transcript"
else
  echo "  (no transcript written)"
fi
# The desktop (explorer) ends a moment after the demo; let the prefix's programs finish before
# a private display goes away under them.
WINEPREFIX="$out/wineprefix" timeout 20 wineserver -w 2>/dev/null || true
echo "run-demo: exit code $code"

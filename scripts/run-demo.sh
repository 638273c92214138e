#!/usr/bin/env bash
# Packs the demo project (scripts/pack-demo.sh) onto the win64 runtime and runs it under Wine,
# headless on a private Xvfb display when there is no DISPLAY. Prints a short summary of the
# player transcript and the exit code, and saves a screenshot to build/demo/screenshot.png.
#   VZ_RUNTIME=...   the runtime to pack (default: the shipped runtime build/win64/shipped/VerudevIZ.exe)
#   VZ_DEMO_SECONDS  how long the demo runs before it is asked to close (default 6)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# One display for the demo, the close request and the screenshot.
if [[ -z "${DISPLAY:-}" ]]; then
  exec "$root/scripts/with-display" "$0" "$@"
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

wine_run=("$root/scripts/wine-run" --prefix "$out/wineprefix")
transcript="$out/transcript.jsonl"
rm -f "$transcript" "$out/screenshot.png"
# The player inside Wine names files by Windows paths: Z: is the root of the Unix tree.
export VZ_PLAYER_TRANSCRIPT="Z:${transcript//\//\\}"

cd "$out"
"${wine_run[@]}" ./demo.exe &
demo_pid=$!

# Wait for the first frame of a movie (or the end of the run).
for _ in $(seq 1 600); do
  if grep -q '"ev":"frame","frame":1' "$transcript" 2>/dev/null || ! kill -0 "$demo_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
# The demo movie quits by itself about 1.5 s after it starts: take the picture while it plays.
sleep "${VZ_DEMO_SHOT_DELAY:-0.8}"
if import -window root "$out/screenshot.png" 2>/dev/null; then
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
  jq -r 'select(.ev=="call") | "  call: \(.request[0:100]) -> \(.answer[0:80])"' "$transcript" | head -n 12
  jq -rs '[.[] | select(.ev=="frame" and .frame==1)] | unique_by(.player) | .[] | "  first frame: player \(.player)"' "$transcript"
else
  echo "  (no transcript written)"
fi
echo "run-demo: exit code $code"

#!/usr/bin/env bash
# Runs a command with an engine process of its own: started on a free loopback port, handed to
# the command as VZ_PLAYER_ENGINE_ADDRESS, and ended when the command ends. The engine's output
# is shown when it does not come up.
#   with_engine.sh ENGINE_START_SCRIPT COMMAND [ARGS...]
# The engine's ActionScript 1/2 helper movie (built by the host tree, or VZ_ENGINE_AVM1_HELPER)
# must be there: without it the bridge route cannot work, and the test says so at once.
set -euo pipefail
start="$1"
shift
# ActionScript 1/2 movies need the engine's helper movie, which the host tree builds.
root="$(cd "$(dirname "$start")/../.." && pwd)"
helper="${VZ_ENGINE_AVM1_HELPER:-$root/build/host/generated/ruffle_engine_avm1_helper.swf}"
if [[ ! -f "$helper" ]]; then
  echo "with_engine: the engine's helper movie $helper is missing (build the host tree first)" >&2
  exit 1
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
log="$(mktemp "${TMPDIR:-/tmp}/vz-engine.XXXXXX")"
"$start" --listen "127.0.0.1:$port" >"$log" 2>&1 </dev/null &
engine=$!
cleanup() {
  kill "$engine" 2>/dev/null || true
  wait "$engine" 2>/dev/null || true
  rm -f "$log"
}
trap cleanup EXIT
for _ in $(seq 1 600); do
  grep -q "listening on" "$log" && break
  if ! kill -0 "$engine" 2>/dev/null; then
    echo "with_engine: the engine ended before it listened:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "listening on" "$log"; then
  echo "with_engine: the engine did not listen within 60 s:" >&2
  cat "$log" >&2
  exit 1
fi
export VZ_PLAYER_ENGINE_ADDRESS="127.0.0.1:$port"
# A test that stops the engine mid-run ends this process (the start script execs the engine).
export VZ_ENGINE_PID="$engine"
set +e
"$@"
rc=$?
set -e
exit $rc

#!/usr/bin/env bash
# Runs every fuzz target of the host tree for longer than the test run does (which gives each
# VZ_FUZZ_SECONDS, 15 s by default). The corpus each target builds up in the build tree is kept,
# so later runs, and the test run, start from what earlier ones found.
#   scripts/fuzz.sh [SECONDS] [NAME-REGEX]   (default: 600 s for every target)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
seconds="${1:-600}"
filter="${2:-.}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: scripts/fuzz.sh [SECONDS] [NAME-REGEX]" >&2
  exit 2
fi

scripts/deps.sh
cmake --preset host -G Ninja >/dev/null
cmake --build --preset host -j "$(nproc)"

# The fuzz tests' own command lines, with the time limit raised.
mapfile -t names < <(ctest --preset host -L fuzz -R "$filter" --show-only=json-v1 |
  python3 -c 'import json, sys; [print(t["name"]) for t in json.load(sys.stdin)["tests"]]')
if ((${#names[@]} == 0)); then
  echo "fuzz: no fuzz target matches '$filter'" >&2
  exit 2
fi
status=0
for name in "${names[@]}"; do
  echo "== $name: $seconds s"
  mapfile -d '' -t command < <(ctest --preset host -R "^${name}\$" --show-only=json-v1 |
    python3 -c '
import json, re, sys
seconds = sys.argv[1]
command = json.load(sys.stdin)["tests"][0]["command"]
command = [re.sub(r"^-max_total_time=\d+$", "-max_total_time=" + seconds, a) for a in command]
sys.stdout.write("\0".join(command) + "\0")' "$seconds")
  # A crash leaves its input (crash-*) in the target's artifact folder.
  artifacts="build/host/fuzz-artifacts/$name"
  mkdir -p "$artifacts"
  if ! (cd "$artifacts" && "${command[@]}" 2>&1 | tail -n 5); then
    echo "fuzz: $name failed; its input is in $artifacts" >&2
    status=1
  fi
done
exit $status

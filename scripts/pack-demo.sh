#!/usr/bin/env bash
# Packs the demo project into build/demo/demo.exe with vzpack (host build) and prints `vzpack
# inspect` of the result. The host build stages the project (target example_demo_project, in
# build/host/examples/demo/project/): the files of examples/demo, the main movie compiled from
# src/Main.hx by Haxe with the stand-in player's script main-script.txt added (vzswf convert
# --script), and the second movie compiled from second.as by as2c.
#   VZPACK=...   the packer to use (default: build/host/bin/vzpack)
#   VZ_RUNTIME=  the runtime to pack (default: the shipped runtime of the win64 tree when built,
#                otherwise a placeholder file, since the packer accepts any runtime file)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/demo"
staged="$root/build/host/examples/demo/project"
mkdir -p "$out"

targets=(example_demo_project)
[[ -n "${VZPACK:-}" ]] || targets+=(vzpack)
echo "pack-demo: building ${targets[*]} (host)"
(cd "$root" && cmake --preset host -G Ninja >/dev/null && cmake --build --preset host --target "${targets[@]}" -j 2 >/dev/null)
vzpack="${VZPACK:-$root/build/host/bin/vzpack}"
if [[ ! -x "$vzpack" || ! -f "$staged/main.swf" || ! -f "$staged/second.swf" ]]; then
  echo "pack-demo: no $vzpack or no staged demo project in $staged after the build" >&2
  exit 1
fi

runtime="${VZ_RUNTIME:-}"
if [[ -z "$runtime" ]]; then
  runtime="$root/build/win64/shipped/VerudevIZ.exe"
  [[ -f "$runtime" ]] || runtime=""
fi
if [[ -z "$runtime" ]]; then
  runtime="$out/placeholder-runtime.exe"
  printf 'MZ placeholder runtime: the win64 tree has no VerudevIZ.exe yet\n' >"$runtime"
  echo "pack-demo: no VerudevIZ.exe built yet; packing onto a placeholder runtime file"
fi

"$vzpack" build "$staged/project.toml" -o "$out/demo.exe" --runtime "$runtime"
"$vzpack" inspect "$out/demo.exe"

#!/usr/bin/env bash
# Packs examples/demo/project.toml with vzpack (host build) into build/demo/demo.exe and prints
# `vzpack inspect` of the result.
#   VZPACK=...   the packer to use (default: build/host/bin/vzpack, built when missing)
#   VZ_RUNTIME=  the runtime to pack (default: VerudevIZ.exe of the win64 tree when built,
#                otherwise a placeholder file, since the packer accepts any runtime file)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/demo"
project="$out/project"

vzpack="${VZPACK:-$root/build/host/bin/vzpack}"
if [[ ! -x "$vzpack" ]]; then
  echo "pack-demo: building vzpack (host)"
  (cd "$root" && cmake --preset host -G Ninja >/dev/null && cmake --build --preset host --target vzpack -j 2 >/dev/null)
fi

rm -rf "$project"
mkdir -p "$project"
cp "$root"/examples/demo/* "$project"/

# Rebuild the movies with the current vzswf when it is there; the committed ones otherwise.
vzswf="$root/build/host/bin/vzswf"
if [[ -x "$vzswf" ]]; then
  "$vzswf" -o "$project/main.swf" --version 9 --size 640x480 --background 336699 --label 0:start
  "$vzswf" -o "$project/second.swf" --version 8 --size 320x240 --background 993333
fi

runtime="${VZ_RUNTIME:-}"
if [[ -z "$runtime" ]]; then
  runtime="$(find "$root/build/win64" -name VerudevIZ.exe -type f 2>/dev/null | grep -v host-tools | head -n1 || true)"
fi
if [[ -z "$runtime" ]]; then
  runtime="$out/placeholder-runtime.exe"
  printf 'MZ placeholder runtime: the win64 tree has no VerudevIZ.exe yet\n' >"$runtime"
  echo "pack-demo: no VerudevIZ.exe built yet; packing onto a placeholder runtime file"
fi

"$vzpack" build "$project/project.toml" -o "$out/demo.exe" --runtime "$runtime"
"$vzpack" inspect "$out/demo.exe"

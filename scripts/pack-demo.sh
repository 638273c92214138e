#!/usr/bin/env bash
# Packs examples/demo/project.toml with vzpack (host build) into build/demo/demo.exe and prints
# `vzpack inspect` of the result. The main form's movie is rebuilt with vzswf around
# examples/demo/main-script.txt (the stand-in player's script: handshake, a few calls, exit code 0).
#   VZPACK=...   the packer to use (default: build/host/bin/vzpack, built when missing)
#   VZSWF=...    the movie writer to use (default: build/host/bin/vzswf, built when missing)
#   VZ_RUNTIME=  the runtime to pack (default: the shipped runtime of the win64 tree when built,
#                otherwise a placeholder file, since the packer accepts any runtime file)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/demo"
project="$out/project"

vzpack="${VZPACK:-$root/build/host/bin/vzpack}"
vzswf="${VZSWF:-$root/build/host/bin/vzswf}"
missing=()
[[ -x "$vzpack" ]] || missing+=(vzpack)
[[ -x "$vzswf" ]] || missing+=(vzswf)
if (( ${#missing[@]} > 0 )); then
  echo "pack-demo: building ${missing[*]} (host)"
  (cd "$root" && cmake --preset host -G Ninja >/dev/null && cmake --build --preset host --target "${missing[@]}" -j 2 >/dev/null)
fi
if [[ ! -x "$vzpack" || ! -x "$vzswf" ]]; then
  echo "pack-demo: no $vzpack or $vzswf after the build" >&2
  exit 1
fi

rm -rf "$project"
mkdir -p "$project"
cp "$root"/examples/demo/* "$project"/
rm "$project/main-script.txt"

# The movies, from the current vzswf and script (examples/demo holds the same two, made this way).
"$vzswf" -o "$project/main.swf" --version 9 --size 640x480 --background 336699 --label 0:start \
  --script "$root/examples/demo/main-script.txt"
"$vzswf" -o "$project/second.swf" --version 8 --size 320x240 --background 993333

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

"$vzpack" build "$project/project.toml" -o "$out/demo.exe" --runtime "$runtime"
"$vzpack" inspect "$out/demo.exe"

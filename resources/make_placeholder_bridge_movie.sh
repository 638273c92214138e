#!/bin/sh
# Writes the placeholder bridge movie: a minimal uncompressed SWF of version 8 (550 x 400 pixels,
# 12 frames per second, one frame) whose only script sets the variable pelkid to "!}id}!", so the
# form id placeholder occurs exactly once. Used until the compiled bridge movie is embedded.
#   make_placeholder_bridge_movie.sh OUT.swf
set -eu
out="$1"
{
  printf 'FWS\010'                            # signature, version 8
  printf '\063\000\000\000'                   # file length: 51 bytes
  printf '\170\000\005\137\000\000\017\240\000' # stage rectangle: 15-bit fields, 0..11000 x 0..8000 twips
  printf '\000\014\001\000'                   # 12 frames per second, 1 frame
  printf '\030\003'                           # DoAction, 24 bytes
  printf '\226\010\000\000pelkid\000'         #   push "pelkid"
  printf '\226\010\000\000!}id}!\000'         #   push "!}id}!"
  printf '\035\000'                           #   set variable, end of actions
  printf '\100\000'                           # ShowFrame
  printf '\000\000'                           # End
} >"$out.tmp"
mv "$out.tmp" "$out"

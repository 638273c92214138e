#!/usr/bin/env bash
# Installs what building, testing and the demo need: Debian packages listed in
# scripts/apt-packages.txt, then npm packages of tools that carry a package.json.
# Idempotent and quiet when everything is already present.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^[[:space:]]*$/d' "$root/scripts/apt-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  # Packages of another architecture (wine32:i386, which runs the i686 tree's tests) need that
  # architecture known to dpkg before the package lists are read.
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [[ "$arch" != "$(dpkg --print-architecture)" ]] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "deps: adding the $arch architecture"
      $SUDO dpkg --add-architecture "$arch"
    fi
  done
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# npm-based tools (each keeps its own package.json and lock file).
if ! command -v npm >/dev/null 2>&1; then
  echo "deps: npm is missing (it comes with Node.js); the tests in the independent player need it" >&2
  exit 1
fi
while IFS= read -r pkgjson; do
  dir="$(dirname "$pkgjson")"
  if [[ ! -d "$dir/node_modules" || "$pkgjson" -nt "$dir/node_modules" ]]; then
    echo "deps: npm install in ${dir#$root/}"
    (cd "$dir" && npm install --no-audit --no-fund --loglevel=error >/dev/null)
    touch "$dir/node_modules"
  fi
done < <(find "$root/tools" "$root/tests" -name package.json -not -path '*/node_modules/*' 2>/dev/null)

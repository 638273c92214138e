#!/usr/bin/env bash
# Builds and runs every benchmark: the Google Benchmark programs of the host tree natively and the
# timing harnesses of the Windows trees under Wine (CTest label "bench", which the test run leaves
# out). Each measures against a baseline taken in the same run; the summary at the end prints
# their ratios. The full output is kept in build/bench/<tree>.log.
#   scripts/bench.sh [host|win64|win32]...   (default: host and win64)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Dependencies first: the private display needs Xvfb, which a fresh machine gets from them.
if [[ -z "${VZ_DEPS_DONE:-}" ]]; then
  scripts/deps.sh
  export VZ_DEPS_DONE=1
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec scripts/with-display "$0" "$@"
fi
trees=("$@")
if ((${#trees[@]} == 0)); then
  trees=(host win64)
fi

mkdir -p build/bench
status=0
for tree in "${trees[@]}"; do
  echo "== benchmarks: $tree"
  cmake --preset "$tree" -G Ninja >/dev/null
  cmake --build --preset "$tree" -j "$(nproc)" --target vz_benchmarks
  # One at a time: a benchmark must not share the machine with another.
  ctest --preset "$tree-bench" -j 1 >"build/bench/$tree.log" 2>&1 || status=1
  grep -E '^ *[0-9]+/[0-9]+ Test' "build/bench/$tree.log" || true
done

echo "== ratios (each against its baseline of the same run)"
for tree in "${trees[@]}"; do
  # ctest -V prefixes each output line with the test's number; name the lines after the test.
  awk -v tree="$tree" '
    { gsub(/\033\[[0-9;]*m/, "") }
    match($0, /Start +[0-9]+: [A-Za-z0-9_]+/) {
      split(substr($0, RSTART, RLENGTH), part, /: | +/); names[part[2]] = part[3]
    }
    match($0, /^[0-9]+: /) && tolower($0) ~ /ratio[ (:]|baseline throughput/ {
      n = substr($0, 1, RLENGTH - 2); print tree "/" names[n] ": " substr($0, RLENGTH + 1)
    }' "build/bench/$tree.log"
done
exit $status

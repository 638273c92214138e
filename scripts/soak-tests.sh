#!/usr/bin/env bash
# Runs the whole Windows test suite again and again, both trees side by side as ./test.sh runs
# them, and reports every failure: tests that disturb each other fail now and then, not every time.
# Not part of ./test.sh (the trees must be built: ./test.sh, or cmake --build --preset NAME).
#   scripts/soak-tests.sh [ROUNDS] [TREE...]     (default: 10 rounds of win64 and win32)
# VZ_JOBS sets each run's parallel tests (default: the number of processors, at least 3). Each
# round's output is kept in build/soak/ROUND-TREE.log. Exit code 1 when any round had a failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if [[ -z "${DISPLAY:-}" ]]; then
  exec scripts/with-display "$0" "$@"
fi
rounds="${1:-10}"
shift || true
trees=("$@")
((${#trees[@]})) || trees=(win64 win32)
jobs="${VZ_JOBS:-$(nproc)}"
((jobs >= 3)) || jobs=3
mkdir -p build/soak
failed=0
for round in $(seq 1 "$rounds"); do
  start=$SECONDS
  declare -A pids=()
  for tree in "${trees[@]}"; do
    ctest --preset "$tree" -j "$jobs" >"build/soak/$round-$tree.log" 2>&1 &
    pids[$tree]=$!
  done
  summary=""
  for tree in "${trees[@]}"; do
    rc=0
    wait "${pids[$tree]}" || rc=$?
    log="build/soak/$round-$tree.log"
    summary+=" $tree: $(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || echo "no summary")"
    if [[ $rc != 0 ]]; then
      failed=$((failed + 1))
      summary+=" [$(grep -E '^\s+[0-9]+ - ' "$log" | awk '{print $3}' | tr '\n' ' ')]"
    fi
  done
  echo "round $round ($((SECONDS - start)) s):$summary"
done
if ((failed)); then
  echo "soak: $failed of $((rounds * ${#trees[@]})) runs had failures (logs in build/soak/)"
  exit 1
fi
echo "soak: $rounds rounds of ${trees[*]} without a failure"

#!/usr/bin/env bash
# Commits only the given paths, under a lock, so that several people working in one
# checkout never sweep each other's changes into their commits.
#   scripts/commit-paths.sh "message" path [path...]
set -euo pipefail
msg="$1"
shift
cd "$(git rev-parse --show-toplevel)"
exec 9>"$(git rev-parse --git-dir)/vz-commit.lock"
flock 9
git add -A -- "$@"
if git diff --cached --quiet -- "$@"; then
  echo "commit-paths: nothing to commit in $*"
  exit 0
fi
git commit -q -m "$msg" --only -- "$@"
git log --oneline -1

#!/usr/bin/env bash
# Checks that the subjects of the commits since the last one known to be over-long fit in 72
# characters, so `git log --oneline` reads as a list. Outside a git clone, or in a shallow clone
# that lacks that commit, there is nothing to check.
# Usage: scripts/check-commits.sh [REVISION-RANGE]
set -euo pipefail
cd "$(dirname "$0")/.."
limit=72
# The newest commit whose subject is over the limit; everything after it must keep to it.
last_long=fb173a6
git rev-parse --git-dir >/dev/null 2>&1 || exit 0
range="${1:-}"
if [ -z "$range" ]; then
  git cat-file -e "$last_long^{commit}" 2>/dev/null || exit 0
  range="$last_long..HEAD"
fi
bad=0
while IFS= read -r line; do
  hash="${line%% *}"
  subject="${line#* }"
  if [ "${#subject}" -gt "$limit" ]; then
    echo "commit $hash: subject of ${#subject} characters (at most $limit): $subject" >&2
    bad=1
  fi
done < <(git log --format='%h %s' "$range")
exit "$bad"

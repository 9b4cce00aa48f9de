#!/usr/bin/env bash
# scripts/setup.sh waits while another package manager holds apt's lock, says so, and gives up
# after its limit with apt-get's status and message. Run on a copy of the script with stand-ins
# for dpkg-query (nothing is installed), sudo and apt-get (the lock is held for a number of
# calls, then free).
# Usage: setup_sh_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/bin"
cp "$source_dir/scripts/setup.sh" "$work/root/scripts/"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# Holds the lock for the first $LOCKED calls, as apt-get 2.6 says it.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
n=$(($(cat "$CALLS" 2>/dev/null | wc -l) + 1))
echo "apt-get $*" >>"$CALLS"
if [ "$n" -le "$LOCKED" ]; then
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (unattended-upgr)" >&2
  echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
  exit 100
fi
STUB
chmod +x "$work/bin/"*
export PATH="$work/bin:$PATH" CALLS="$work/calls"

failures=0
# check NAME LOCKED EXPECTED_STATUS EXPECTED_CALLS: runs setup.sh with the lock held for LOCKED calls.
check() {
  local name=$1 status=0
  rm -f "$CALLS"
  LOCKED=$2 QUILL_APT_LOCK_WAIT=5 bash "$work/root/scripts/setup.sh" >"$work/stdout" 2>"$work/stderr" || status=$?
  local calls
  calls=$(cut -d' ' -f1-3 "$CALLS" | tr '\n' ' ')
  if [ "$status" != "$3" ] || [ "$calls" != "$4" ]; then
    echo "FAIL $name: status $status, calls '$calls'"; cat "$work/stderr"
    failures=$((failures + 1))
  fi
}

check "lock free" 0 0 "apt-get update -qq apt-get install -y "
if grep -q "waiting" "$work/stderr"; then echo "FAIL lock free: says it waits"; failures=$((failures + 1)); fi

# Held for one call: it says who holds it, waits and goes on.
check "lock held, then freed" 1 0 "apt-get update -qq apt-get update -qq apt-get install -y "
if ! grep -q "Another package manager is running (process 4242 (unattended-upgr)); waiting for it to finish" \
     "$work/stderr"; then
  echo "FAIL lock held, then freed: $(cat "$work/stderr")"; failures=$((failures + 1))
fi

# Held past the limit: apt-get's status and its message, once the wait is over.
check "lock never freed" 100 100 "apt-get update -qq apt-get update -qq "
if [ "$(grep -c "waiting" "$work/stderr")" != 1 ] || ! grep -q "E: Could not get lock" "$work/stderr"; then
  echo "FAIL lock never freed: $(cat "$work/stderr")"; failures=$((failures + 1))
fi

echo "$failures failed"
[ "$failures" = 0 ]

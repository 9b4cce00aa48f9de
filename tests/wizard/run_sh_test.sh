#!/usr/bin/env bash
# ./run.sh builds only when a file the build reads has changed, and otherwise starts quillapp at
# once; without arguments and without a display it writes the example page beside a copy of the
# example site. Run on a copy of run.sh and scripts/example.sh with stand-ins for the setup
# script, CMake and quillapp that record each call.
# Usage: run_sh_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/scripts" "$root/src/app" "$root/cmake" "$root/help" "$work/bin"
cp "$source_dir/run.sh" "$root/"
cp "$source_dir/scripts/example.sh" "$root/scripts/"
cp -R "$source_dir/examples" "$root/"
touch "$root/CMakeLists.txt" "$root/src/app/main.cpp" "$root/help/index.html" "$root/cmake/library.cmake"
cat >"$root/scripts/setup.sh" <<'EOF'
#!/bin/sh
echo setup >>"$CALLS"
EOF
# The build writes a quillapp that says what it was given, and the window's module.
cat >"$work/bin/cmake" <<'EOF'
#!/bin/sh
echo "cmake $1" >>"$CALLS"
if [ "$1" = "--build" ]; then
  [ -n "${FAIL_BUILD:-}" ] && { echo "compiler error" >&2; exit 1; }
  mkdir -p "$2/src/app"
  printf '#!/bin/sh\necho "quillapp $*"\n' >"$2/src/app/quillapp"
  chmod +x "$2/src/app/quillapp"
  touch "$2/src/app/quillmaze-window.so"
fi
EOF
chmod +x "$root/scripts/setup.sh" "$work/bin/cmake"
export PATH="$work/bin:$PATH" CALLS="$work/calls"
unset DISPLAY WAYLAND_DISPLAY

failures=0
# check NAME EXPECTED_CALLS [run.sh arguments]: runs run.sh and compares the calls it made.
check() {
  local name=$1 expected=$2
  shift 2
  : >"$CALLS"
  status=0
  output=$("$root/run.sh" "$@" 2>"$work/stderr") || status=$?
  local calls
  calls=$(tr '\n' ' ' <"$CALLS")
  if [ "$calls" != "$expected" ]; then
    echo "FAIL $name: calls '$calls', expected '$expected'"
    failures=$((failures + 1))
  fi
}
built="setup cmake -S cmake --build "

check "first call" "$built" --version
[ "$output" = "quillapp --version" ] || { echo "FAIL first call ran: $output"; failures=$((failures + 1)); }
check "nothing changed" "" --version
[ "$output" = "quillapp --version" ] || { echo "FAIL fast call ran: $output"; failures=$((failures + 1)); }
for changed in src/app/main.cpp CMakeLists.txt help/index.html cmake/library.cmake; do
  sleep 1
  touch "$root/$changed"
    check "$changed changed" "$built" --version
    check "built after $changed" "" --version
done
sleep 1
touch "$root/src/app/Added.h"
check "a file added" "$built" --version
sleep 1
rm "$root/src/app/Added.h"
check "a file removed" "$built" --version

# A failed build says so, runs nothing, and is tried again by the next call.
sleep 1
touch "$root/src/app/main.cpp"
FAIL_BUILD=1 check "failed build" "$built" --version
if [ "$status" != 1 ] || [ -n "$output" ] || ! grep -q "The build failed" "$work/stderr"; then
  echo "FAIL failed build: status $status, output '$output'"
  failures=$((failures + 1))
fi
check "after a failed build" "$built" --version

# Without arguments or a display: the example page beside a copy of the site.
check "example" ""
if [ "$output" != "quillapp /O $root/build/example/site.qmc /S $root/build/example/search.html" ] ||
   [ ! -f "$root/build/example/visit/hours.html" ] ||
   ! grep -qx $'index.html\r' "$root/build/example/site.qmc"; then
  echo "FAIL example: $output"
  failures=$((failures + 1))
fi

echo "$failures failed"
[ "$failures" = 0 ]

#!/usr/bin/env bash
# Sets up what is missing, builds a Release tree and runs quillapp with the arguments given, in the
# folder it was called from (relative paths in the arguments mean what they mean there). Without
# arguments it opens the wizard, or, on a machine without a display, builds the search page of the
# example site in examples/ into build/example/search.html, beside a copy of the site.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"

# The build stays quiet unless it fails; its output goes to a log the failure message names.
build="$root/build/release"
log="$root/build/release-build.log"
app="$build/src/app/quillapp"
stamp="$build/.run-built"

# The build is current when the program, its window module and the mark of the last build that
# succeeded are there, and nothing the build reads has changed since (a file added or removed
# changes its folder): then the program starts at once, without setup or CMake.
current() {
  [ -x "$app" ] && [ -f "$build/src/app/quillmaze-window.so" ] && [ -f "$stamp" ] || return 1
  [ -z "$(find "$root/CMakeLists.txt" "$root/cmake" "$root/src" "$root/help" "$root/run.sh" \
            "$root/scripts/setup.sh" -newer "$stamp" -print -quit 2>/dev/null)" ]
}

if ! current; then
  "$root/scripts/setup.sh"
  mkdir -p "$build"
  if [ ! -x "$app" ]; then
    echo "Building Quillmaze; the first build may take several minutes ..." >&2
  fi
  # Marked when the build starts: a file changed while it runs is built by the next call.
  touch "$stamp.new"
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF &&
         cmake --build "$build" --target quillapp -j"$(nproc)"; } >"$log" 2>&1; then
    echo "The build failed; its output is in $log. Its last lines:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
  mv -f "$stamp.new" "$stamp"
fi

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/scripts/example.sh" "$app" "$root/build/example"
fi
exec "$app" "$@"

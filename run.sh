#!/usr/bin/env bash
# Sets up what is missing, builds a Release tree and runs quillapp with the arguments given, in the
# folder it was called from (relative paths in the arguments mean what they mean there). Without
# arguments it opens the wizard, or, on a machine without a display, builds the search page of the
# example site in examples/ into build/example/search.html.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"

# The build stays quiet unless it fails; its output goes to a log the failure message names.
build="$root/build/release"
log="$root/build/release-build.log"
app="$build/src/app/quillapp"
mkdir -p "$root/build"
if [ ! -x "$app" ]; then
  echo "Building Quillmaze; the first build may take several minutes ..." >&2
fi
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF &&
       cmake --build "$build" --target quillapp -j"$(nproc)"; } >"$log" 2>&1; then
  echo "The build failed; its output is in $log. Its last lines:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi

if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The example configuration names its site relative to itself, so it runs as shipped.
  mkdir -p "$root/build/example"
  exec "$app" /O "$root/examples/site.qmc" /S "$root/build/example/search.html"
fi
exec "$app" "$@"

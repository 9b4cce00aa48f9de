#!/usr/bin/env bash
# Sets up what is missing, builds a Release tree and runs quillapp with the arguments given;
# without arguments it opens the wizard, or, on a machine without a display, builds the search
# page of the example site in examples/.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF >/dev/null
cmake --build build/release --target quillapp -j"$(nproc)"
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No arguments and no display: build the search page of the example site. The shipped configuration names
  # the site relative to examples/; the copy run here names it where this checkout lies.
  mkdir -p build/example
  site="$PWD/examples/site/index.html"
  awk -v site="$site" '{ if ($0 == "site/index.html\r") print site "\r"; else print }' \
    examples/site.qmc > build/example/site.qmc
  exec build/release/src/app/quillapp /O build/example/site.qmc /S "$PWD/build/example/search.html"
fi
exec build/release/src/app/quillapp "$@"

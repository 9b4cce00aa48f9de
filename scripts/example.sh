#!/usr/bin/env bash
# Writes the search page of the example site into a folder, with a copy of the site beside it:
# result links are relative to the start page's folder, so the page opens its results from
# where it is written. Any further arguments go to quillapp (for instance /Q).
# Usage: scripts/example.sh QUILLAPP FOLDER [switches]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
app="$1"
folder="$2"
shift 2
mkdir -p "$folder"
cp -R "$root/examples/site/." "$folder/"
# The shipped configuration names its start page relative to itself, as site/index.html; its
# copy stands beside the copied pages and names it index.html.
cr=$'\r'
sed "s#^site/index\.html${cr}\$#index.html${cr}#" "$root/examples/site.qmc" >"$folder/site.qmc"
if ! grep -qx "index.html${cr}" "$folder/site.qmc"; then
  echo "examples/site.qmc does not name its start page as site/index.html" >&2
  exit 1
fi
exec "$app" /O "$folder/site.qmc" /S "$folder/search.html" "$@"

#!/usr/bin/env bash
# Crawls a folder of hostile documents (damaged, truncated, zip bombs, huge repeats, text
# amplifiers, and PDF and legacy office documents met by hostile converters placed first on
# PATH) with quillapp's command-line run to a written search page, and prints the time and the
# peak memory: of the whole crawl, and with --each of each document crawled alone.
# Usage: bench/hostile_documents.sh BUILD_DIR [--each]     (a Release build shows true figures)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
quillapp="$(cd "$1" && pwd)/src/app/quillapp"
each="${2:-}"
[ -x "$quillapp" ] || { echo "no quillapp in $1"; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/make_hostile_documents.py" "$work/site" >/dev/null

# The hostile converters, each answering by the document it is given.
mkdir -p "$work/bin"
cat >"$work/bin/pdftotext" <<'SH'
#!/bin/sh
for a; do doc="$a"; [ "$a" = "-" ] && break; done
case "$*" in
  *endless.pdf*) exec yes "endless pdf text" ;;
  *hang.pdf*) exec sleep 1000 ;;
  *fork.pdf*) (yes "from a child left behind" &) ; echo "parent gone"; exit 0 ;;
esac
SH
cat >"$work/bin/pdfinfo" <<'SH'
#!/bin/sh
case "$*" in *hang.pdf*) exec sleep 1000 ;; esac
exec yes "Title: endless properties"
SH
printf '#!/bin/sh\nexec yes "legacy word text"\n' >"$work/bin/catdoc"
printf '#!/bin/sh\nexec cat /dev/urandom\n' >"$work/bin/xls2csv"
printf '#!/bin/sh\nsleep 1000 & sleep 1000 & echo started; wait\n' >"$work/bin/catppt"
chmod +x "$work/bin/"*

# Per-user settings: office documents of every kind are indexed.
mkdir -p "$work/config/Quillmaze"
printf '[Options]\nIndex%%20Office%%20Files=Yes\nOffice%%20Files=pdf doc docx rtf xls xlsx ods odt ppt pptx odp\n' \
  >"$work/config/Quillmaze/Quillmaze.ini"

crawl() {  # crawl START_PAGE: prints seconds, peak KB, exit code, whether the page was written
  sed 's/\r$//' "$here/../examples/site.qmc" | sed "s#^site/index.html\$#$1#" | sed 's/$/\r/' >"$work/run.qmc"
  rm -f "$work/out.html"
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" PATH="$work/bin:$PATH" \
    /usr/bin/time -f "%e %M" -o "$work/time" "$quillapp" /O "$work/run.qmc" /S "$work/out.html" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  local written=no
  [ -s "$work/out.html" ] && written=yes
  printf '%8s s %8s KB  exit %s  page written: %s\n' $(tail -1 "$work/time") "$status" "$written"
  [ "$status" = 0 ] || cat "$work/stderr" "$work/stdout" | tail -n 8
}

echo "Whole folder ($(ls "$work/site" | wc -l) files):"
crawl "$work/site/index.html"
grep -q "ordinary page survived" "$work/out.html" 2>/dev/null && echo "  the plain page is searchable on the written page"
if [ "$each" = "--each" ]; then
  echo "Each document alone:"
  for doc in $(ls "$work/site" | grep -v -e '^index.html$' -e '^plain.html$'); do
    printf '<a href="%s">x</a>' "$doc" >"$work/site/one.html"
    printf '  %-18s' "$doc"
    crawl "$work/site/one.html"
  done
fi

#!/usr/bin/env bash
# One engine in the process: the window's module holds the widgets only and uses the engine of
# the program that loads it; it exports its entry point and nothing else; the program needs no
# widget, X or GL library, so a command-line run starts without them.
# Usage: module_symbols_test.sh QUILLAPP WINDOW_MODULE
set -uo pipefail
program=$1
module=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for tool in nm readelf c++filt; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (binutils)"; exit 1; }
done
[ -f "$program" ] && [ -f "$module" ] || { echo "FAIL: $program or $module was not built"; exit 1; }

# The engine's process-wide state is the program's alone.
defined=$(nm -C --defined-only "$module" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')
for name in 'quill::g()' 'quill::IndexAdmin()' 'quill::httpControl()'; do
  grep -qxF "$name" <<<"$defined" && fail "the module defines $name"
done

# Nothing the program defines outright (a function or object of its own, not inline code every
# user carries a copy of) is defined in the module too.
twice=$(comm -12 \
  <(nm --defined-only "$program" | awk '$2 ~ /^[TDBR]$/ && $3 ~ /^_Z/ { print $3 }' | sort -u) \
  <(nm --defined-only "$module" | awk '$3 ~ /^_Z/ { print $3 }' | sort -u))
if [ -n "$twice" ]; then
  fail "defined in the program and again in the module ($(wc -l <<<"$twice")):"
  c++filt <<<"$twice" | head -20
fi

# The module exports its entry point alone.
exported=$(nm -D --defined-only "$module" | awk '{ print $3 }')
[ "$exported" = quillmazeRunWindow ] || fail "the module exports $(wc -l <<<"$exported") names: $(head -5 <<<"$exported" | tr '\n' ' ')"

# Whatever of the engine the module calls, the program exports.
missing=$(comm -23 \
  <(nm -D --undefined-only "$module" | awk '{ print $2 }' | sort -u) \
  <(nm -D --defined-only "$program" | awk '{ print $3 }' | sort -u) | c++filt | grep 'quill::')
[ -z "$missing" ] || { fail "the module needs what the program does not export:"; head -20 <<<"$missing"; }

# The command-line run needs no widget, X or GL library.
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
window_libraries=$(grep -E '^lib(Qt6(Widgets|Gui|OpenGL)|X11|xcb|GL|GLX|OpenGL|EGL)[.-]' <<<"$needed")
[ -z "$window_libraries" ] || fail "the program needs $(tr '\n' ' ' <<<"$window_libraries")"
grep -q '^libQt6Core\.' <<<"$needed" || fail "readelf found no libQt6Core among the program's libraries"

[ "$failed" = 0 ] && echo "The window's module uses the program's engine and exports its entry point alone."
exit "$failed"

#!/usr/bin/env bash
# Installs what building, running and testing Quillmaze needs, when it is missing.
# Usage: scripts/setup.sh [--tests]
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

# apt-get, waiting while another package manager (an unattended upgrade, a second apt-get) holds
# the lock of apt's lists or of dpkg: apt-get update would end at once with status 100. It says
# that it waits, and gives up after QUILL_APT_LOCK_WAIT seconds (five minutes).
lock_wait="${QUILL_APT_LOCK_WAIT:-300}"
apt_get() {
  local errors holder status waited=0
  errors="$(mktemp)"
  while true; do
    status=0
    # Its messages in English, so that the lock's is known in any locale.
    $SUDO env LC_ALL=C apt-get "$@" 2>"$errors" || status=$?
    if [ "$status" = 0 ] || ! grep -q "Could not get lock" "$errors" || [ "$waited" -ge "$lock_wait" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$status"
    fi
    if [ "$waited" = 0 ]; then
      holder="$(sed -n 's/.*It is held by \(process [0-9]* ([^)]*)\).*/ (\1)/p' "$errors" | head -1)"
      echo "Another package manager is running$holder; waiting for it to finish (at most $((lock_wait / 60)) minutes) ..." >&2
    fi
    sleep 5
    waited=$((waited + 5))
  done
}

packages=(build-essential cmake qt6-base-dev libgl-dev libzip-dev zlib1g-dev libcurl4-openssl-dev libcurl4-doc pkg-config poppler-utils catdoc unrtf python3)
if [ "${1:-}" = "--tests" ]; then
  packages+=(libgtest-dev googletest chromium nodejs npm python3-docx python3-openpyxl python3-odf python3-xlwt clang xvfb binutils nginx-light openssl strace tinyproxy
    qt6-base-private-dev python3.11-doc)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from outside Debian's packages on some machines: a working node is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}" >/dev/null
fi

# clang's libFuzzer for scripts/fuzz.sh lives in the runtime package of clang's version.
if [ "${1:-}" = "--tests" ] && command -v clang++ >/dev/null &&
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  major="$(clang++ --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)"
  if [ -n "$major" ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt_get install -y -qq "libclang-rt-$major-dev" >/dev/null || echo "libFuzzer not installed"
  fi
fi

if [ "${1:-}" = "--tests" ] && [ -f tests/browser/package.json ]; then
  if [ ! -d tests/browser/node_modules/playwright-core ]; then
    (cd tests/browser && npm install --no-audit --no-fund --loglevel=error)
  fi
fi

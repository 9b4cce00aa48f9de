#!/usr/bin/env bash
# Sets up what is missing, builds a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --tests
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
cd build/test
ctest --output-on-failure -j"$(nproc)"

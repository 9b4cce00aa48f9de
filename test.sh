#!/usr/bin/env bash
# Sets up what is missing, builds a Debug tree with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test through ctest, then the fuzz targets briefly with libFuzzer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --tests
# Commit subjects fit in 72 characters, so the log reads as a list.
scripts/check-commits.sh
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DQUILL_SANITIZE=ON >/dev/null
cmake --build build/test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
(cd build/test && ctest --output-on-failure -j"$(nproc)")
# The fuzz targets once more, briefly, with libFuzzer where clang has it (ctest ran them as
# bounded mutation loops).
scripts/fuzz.sh 10

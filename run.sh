#!/usr/bin/env bash
# Sets up what is missing, builds a Release tree and runs quillapp with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILL_TESTS=OFF >/dev/null
cmake --build build/release --target quillapp -j"$(nproc)"
exec build/release/src/app/quillapp "$@"

#!/usr/bin/env bash
# Runs the fuzz targets of the parsers of outside data (office reader, RTF reader, HTML parser,
# configuration reader, content decoder, reader of HTTP answer heads, index import) with clang's
# libFuzzer, under AddressSanitizer and UndefinedBehaviorSanitizer.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#        (default: 60 s; office rtf html config decoder http import)
# The targets are built in build/fuzz. Each grows its corpus in build/fuzz/corpus/TARGET from
# the seeds in tests/fuzz/seeds/TARGET; a fault leaves its input in build/fuzz/findings/TARGET
# and the script ends with a failure. Without clang's libFuzzer the script says so and ends
# successfully: the mutation loops that ctest runs stand in for it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(office rtf html config decoder http import)

if ! command -v clang++ >/dev/null ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer,address - -o /dev/null 2>/dev/null; then
  echo "fuzz.sh: clang's libFuzzer is not installed; the mutation loops of ctest stand in for it"
  exit 0
fi

cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILL_SANITIZE=ON -DQUILL_LIBFUZZER=ON -DQUILL_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"${FUZZ_JOBS:-4}" --target "${targets[@]/#/fuzz_}" >/dev/null

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$t"
  findings="build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  echo "fuzz.sh: $t for $seconds s"
  if ! (cd "$findings" && "$OLDPWD/build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" \
          -max_len=262144 -rss_limit_mb=4096 -timeout=60 -print_final_stats=1 \
          "$OLDPWD/$corpus" "$OLDPWD/tests/fuzz/seeds/$t" 2>"$OLDPWD/build/fuzz/$t.log"); then
    echo "fuzz.sh: $t found a fault: see build/fuzz/$t.log and $findings"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "build/fuzz/$t.log" | sed "s/^/  $t /" || true
done
exit $status

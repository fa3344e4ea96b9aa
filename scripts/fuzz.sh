#!/usr/bin/env bash
# Maintainer command: builds the libFuzzer targets with clang (ASan + UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60). Usage: fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
shift || true
command -v clang++ >/dev/null || { echo "clang++ is needed: apt-get install clang" >&2; exit 2; }
# VORLA_FUZZ_BUILD names another clang build folder configured with -DVORLA_FUZZ=ON to reuse.
bdir="${VORLA_FUZZ_BUILD:-build-fuzz}"
if [ ! -f "$bdir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_FUZZ=ON \
    -DVORLA_BUILD_DESKTOP=OFF -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); targets+=("${n%_fuzz}"); done
fi
cmake --build "$bdir" -j"${VORLA_JOBS:-4}" --target $(printf 'fuzz_%s ' "${targets[@]}")
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
root="$PWD"
status=0
for t in "${targets[@]}"; do
  out="$bdir/fuzz-out/$t"
  rm -rf "$out" && mkdir -p "$out/corpus"
  [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$out/corpus/"
  echo "== $t (${secs}s)"
  if (cd "$out" && "$root/$bdir/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=25 -max_len=65536 \
        -print_final_stats=1 corpus >log.txt 2>&1); then
    grep -E "^stat::number_of_executed_units|^Done" "$out/log.txt" | tr '\n' ' '; echo
  else
    echo "FINDING in $t: see $out/log.txt"; tail -30 "$out/log.txt"; status=1
  fi
done
exit $status

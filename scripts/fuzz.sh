#!/usr/bin/env bash
# Maintainer command: builds the libFuzzer targets with clang (ASan + UBSan) in
# build-fuzz/ and runs each for SECONDS (default 60) on its checked-in seeds
# plus the seeds scripts/fuzz-seeds.py makes with real tools.
# Usage: fuzz.sh [SECONDS] [TARGET...]
# Environment: VORLA_FUZZ_BUILD (another build folder configured with
# -DVORLA_FUZZ=ON), VORLA_FUZZ_PARALLEL (targets run at once, default 1, at
# most 4), VORLA_FUZZ_KEEP_GOING=1 (a finding is kept and fuzzing goes on for
# the whole time; for long runs), VORLA_FUZZ_NO_BUILD=1 (fuzz the programs as
# they are built, e.g. while the sources move under a long run). Fuzzers run
# under nice -n 19.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
shift || true
command -v clang++ >/dev/null || { echo "clang++ is needed: bash scripts/install-deps.sh --fuzz" >&2; exit 2; }
bdir="${VORLA_FUZZ_BUILD:-build-fuzz}"
if [ ! -f "$bdir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_FUZZ=ON \
    -DVORLA_BUILD_DESKTOP=OFF -DVORLA_BUILD_TESTS=OFF -DVORLA_BUILD_BENCH=OFF >/dev/null
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); targets+=("${n%_fuzz}"); done
fi
if [ "${VORLA_FUZZ_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$bdir" -j"${VORLA_JOBS:-4}" --target $(printf 'fuzz_%s ' "${targets[@]}") vorla-cli fuzz_dwg_seeds
fi
# The PDF targets read through PDFium from the build's resources folder.
[ -f "$bdir/resources/libpdfium.so" ] || bash scripts/fetch-pdfium.sh "$bdir/resources" >/dev/null
root="$PWD"
seeds="$bdir/fuzz-seeds"
if [ ! -d "$seeds" ]; then
  rm -rf "$seeds.part"
  python3 scripts/fuzz-seeds.py "$seeds.part" "$bdir" && mv "$seeds.part" "$seeds"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
keep=()
[ "${VORLA_FUZZ_KEEP_GOING:-0}" = 1 ] && keep=(-fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)

# Runs one target; its summary line goes to $out/summary.
fuzz_one() {
  local t="$1" out="$bdir/fuzz-out/$1"
  rm -rf "$out" && mkdir -p "$out/corpus"
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t/." "$out/corpus/"; fi
  if [ -d "$seeds/$t" ]; then cp -r "$seeds/$t/." "$out/corpus/"; fi
  # Fonts, PDF, Word and OFD files, folders, packages, backups and whole tender texts are larger than the usual inputs.
  local max_len=65536
  case "$t" in
    backup) max_len=524288 ;;
    font_subset|pdfium|pdf_to_ofd|pdf_forms|docx|typeset|package|legacy_doc|ofd_to_pdf|company_scan) max_len=262144 ;;
    rules|practice_split|kb_text) max_len=131072 ;;
  esac
  # libFuzzer cuts every input to max_len, seeds too: a seed longer than the
  # target's usual inputs raises it instead of reaching the target cut short.
  local largest
  largest=$(find "$out/corpus" -type f -printf '%s\n' | sort -n | tail -1)
  [ "${largest:-0}" -gt "$max_len" ] && max_len=$largest
  local rc=0
  mkdir -p "$out/tmp"
  # Scratch files and private homes of the targets stay in the output folder.
  (cd "$out" && TMPDIR="$root/$out/tmp" nice -n 19 "$root/$bdir/fuzz_$t" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=25 \
      -max_len="$max_len" -print_final_stats=1 "${keep[@]}" corpus >log.txt 2>&1) || rc=$?
  local execs findings
  execs=$(awk '/^stat::number_of_executed_units/ {s+=$2} END {print s+0}' "$out/log.txt")
  # In fork mode the totals are in the "#N: cov: …" reports (which a child's output may begin mid-line).
  if [ "$execs" = 0 ]; then
    execs=$(grep -oE '#[0-9]+: cov' "$out/log.txt" | tail -1 | tr -dc '0-9' || true)
  fi
  findings=$(find "$out" -maxdepth 1 \( -name 'crash-*' -o -name 'oom-*' -o -name 'timeout-*' -o -name 'leak-*' \) | wc -l)
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    echo "$t: ${execs:-0} executions, $findings finding(s): see $out/log.txt" >"$out/summary"
  else
    echo "$t: ${execs:-0} executions, no finding" >"$out/summary"
  fi
}

parallel="${VORLA_FUZZ_PARALLEL:-1}"
[ "$parallel" -gt 4 ] && parallel=4
running=0
for t in "${targets[@]}"; do
  echo "== $t (${secs}s)"
  fuzz_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
done
wait || true
status=0
for t in "${targets[@]}"; do
  s="$bdir/fuzz-out/$t/summary"
  if [ -f "$s" ]; then cat "$s"; else echo "$t: did not run"; status=1; fi
  grep -q "no finding" "$s" 2>/dev/null || status=1
done
exit $status

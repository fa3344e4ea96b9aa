#!/usr/bin/env bash
# Builds the back end and its tests with ASan + UBSan (clang) in build-asan/ and
# runs the test suite there (browser tests excluded: the window is not built).
# Usage: sanitize.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
CC="${CC:-clang}" CXX="${CXX:-clang++}" VORLA_SANITIZE=1 cmake -S . -B build-asan -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLA_SANITIZE=ON -DVORLA_BUILD_DESKTOP=OFF -DVORLA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"${VORLA_JOBS:-3}"
[ -d build-asan/resources ] || bash scripts/fetch-pdfium.sh build-asan/resources >/dev/null
# Every report goes to a file of its own process: many tests run vorla-cli or a
# bounded copy and keep its standard error to themselves, so a finding there
# would pass unseen. The files are read after the run.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1}:log_path=$reports/report"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}:log_path=$reports/report"
# The install tests package the window program, which this build leaves out.
status=0
ctest --test-dir build-asan -j"${VORLA_JOBS:-3}" --timeout 1200 \
  -E '^(e2e_|ui_unit|UpdateInstall\.(FirstInstall|KilledInstall))' --output-on-failure "$@" || status=$?
# A bounded copy (a forked copy under an address-space limit: bounded_child's
# copies and kept copies, the page workers) exists to be ended by a crash or by
# its memory budget; the tests feed it files that crash the uninstrumented
# libfreexl or exhaust PDFium, and crash it on purpose. The sanitizer's report of
# such an end is expected: a SEGV outside our own sources, or an allocation the
# budget refused. Any other report is a finding.
bounded_entry='bounded_child::\(anonymous namespace\)::(child_main|worker_loop)|extract::\(anonymous namespace\)::worker_main'
findings=0
for f in "$reports"/*; do
  [ -e "$f" ] || continue
  first_frame=$(grep -m1 -E '^ +#0 ' "$f" || true)
  if grep -Eq "$bounded_entry" "$f" &&
     { grep -q 'ERROR: AddressSanitizer: allocator is out of memory' "$f" ||
       { grep -q 'ERROR: AddressSanitizer: SEGV on unknown address' "$f" && [[ "$first_frame" != *"$PWD/src/"* ]]; }; }; then
    echo "sanitize: a bounded copy ended as meant: $(grep -m1 '^SUMMARY' "$f" || basename "$f")"
  elif grep -q '^ERROR: Failed to mmap' "$f" && [ "$(grep -c . "$f")" -le 3 ]; then
    # The runtime's own mapping refused under a bounded copy's address-space limit.
    echo "sanitize: a bounded copy ended at its memory budget: $(basename "$f")"
  else
    findings=$((findings + 1))
    echo "sanitize: FINDING in $f" >&2
    sed -n '1,60p' "$f" >&2
  fi
done
echo "sanitize: $findings finding(s); reports in $reports"
[ "$findings" -eq 0 ] || status=1
exit "$status"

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
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The install tests package the window program, which this build leaves out.
ctest --test-dir build-asan -j"${VORLA_JOBS:-3}" --timeout 1200 \
  -E '^(e2e_|ui_unit|UpdateInstall\.(FirstInstall|KilledInstall))' --output-on-failure "$@"

#!/usr/bin/env bash
# Build cost of two revisions, measured in one run on this machine:
#   bench/build_cost.sh BEFORE AFTER [JOBS...]     (default JOBS: 2 8)
# BEFORE_CMAKE_ARGS and AFTER_CMAKE_ARGS add configure options per side, so one
# revision can be measured in two ways of building; bench/build_cost_legacy.sh
# compares the current way with the earlier one (precompiled headers, no unity
# batches, static test programs) on the same code.
# For each revision and each -j: a clean configure and build of everything
# (programs, tests, benchmarks) without ccache; prints the summed job time of
# the compile steps from .ninja_log and the wall time. Then, at the last -j,
# the wall time to rebuild after touching one store .cpp, and of the whole
# test run (browser tests included).
# The front end is built once per revision (npm) before the timing starts.
# BUILD_COST_TESTS=0 leaves out the test run and the one-file rebuild.
# BUILD_COST_SIDE=before|after measures one side only, so the two sides can run
# at the same time on their own processors and share the machine's conditions:
#   BUILD_COST_SIDE=before taskset -c 0-1 bench/build_cost_legacy.sh HEAD 2 &
#   BUILD_COST_SIDE=after  taskset -c 2-3 bench/build_cost_legacy.sh HEAD 2
set -euo pipefail
before=${1:?usage: build_cost.sh BEFORE AFTER [JOBS...]}
after=${2:?usage: build_cost.sh BEFORE AFTER [JOBS...]}
shift 2
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(2 8)
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d /tmp/vorla-build-cost.XXXXXX)
trap 'git -C "$repo" worktree remove --force "$work/before" 2>/dev/null || true;
      git -C "$repo" worktree remove --force "$work/after" 2>/dev/null || true; rm -rf "$work"' EXIT

summed() {  # summed compile seconds of the newest entry per output in a .ninja_log
  python3 - "$1" <<'PY'
import sys
last = {}
for line in open(sys.argv[1]):
    if line.startswith("#"):
        continue
    s, e, _, out, _ = line.rstrip("\n").split("\t")
    last[out] = int(e) - int(s)
print(f"{sum(v for k, v in last.items() if k.endswith('.o')) / 1000:.1f}")
PY
}

printf '%-8s %-10s %4s %14s %8s %10s %16s %12s\n' revision commit jobs "compile-sum/s" "cpu/s" "wall/s" "touch-rebuild/s" "tests/s"
sides=(before after)
[ -n "${BUILD_COST_SIDE:-}" ] && sides=("$BUILD_COST_SIDE")
for name in "${sides[@]}"; do
  rev=${!name}
  git -C "$repo" worktree add -q --detach "$work/$name" "$rev"
  src="$work/$name"
  (cd "$src/ui" && npm ci --no-audit --no-fund >/dev/null 2>&1 && npm run build >/dev/null 2>&1) || true
  for j in "${jobs[@]}"; do
    rm -rf "$src/build"
    extra_var=${name^^}_CMAKE_ARGS
    read -r -a extra <<< "${!extra_var:-}"
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLA_CCACHE=OFF \
      -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= "${extra[@]}" >/dev/null
    # Wall time and the CPU time of every compiler and linker the build ran
    # (the CPU figure holds up on a busy machine; the wall time does not).
    read -r wall cpu < <(CCACHE_DISABLE=1 python3 - "$src/build" "$j" <<'PY'
import resource, subprocess, sys, time
t0 = time.monotonic()
subprocess.run(["cmake", "--build", sys.argv[1], "-j" + sys.argv[2]], check=True, stdout=subprocess.DEVNULL)
ru = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{time.monotonic() - t0:.1f} {ru.ru_utime + ru.ru_stime:.0f}")
PY
)
    touchw="-"
    testw="-"
    if [ "$j" = "${jobs[-1]}" ] && [ "${BUILD_COST_TESTS:-1}" != 0 ]; then
      bash "$src/scripts/fetch-pdfium.sh" "$src/build/resources" >/dev/null 2>&1 || true
      t0=$(date +%s.%N)
      ctest --test-dir "$src/build" -j"$j" --timeout 600 >/dev/null 2>&1 || true
      t1=$(date +%s.%N)
      testw=$(python3 -c "print(f'{$t1 - $t0:.1f}')")
      f="$src/src/store/records/tender_project.cpp"
      [ -e "$f" ] || f="$src/src/store/tender_project.cpp"
      touch "$f"
      t0=$(date +%s.%N)
      CCACHE_DISABLE=1 cmake --build "$src/build" -j"$j" >/dev/null
      t1=$(date +%s.%N)
      touchw=$(python3 -c "print(f'{$t1 - $t0:.1f}')")
    fi
    # Kept for a look at where the time went (slowest units first: sort -k2 on the log's durations).
    cp "$src/build/.ninja_log" "/tmp/build_cost.$name.j$j.ninja_log"
    printf '%-8s %-10s %4s %14s %8s %10s %16s %12s\n' "$name" "$(git -C "$src" rev-parse --short HEAD)" "$j" \
      "$(summed "$src/build/.ninja_log")" "$cpu" "$wall" "$touchw" "$testw"
  done
done

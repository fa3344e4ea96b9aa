#!/usr/bin/env bash
# Build cost of two revisions, measured in one run on this machine:
#   bench/build_cost.sh BEFORE AFTER [JOBS...]     (default JOBS: 2 8)
# For each revision and each -j: a clean configure and build of everything
# (programs, tests, benchmarks) without ccache; prints the summed job time of
# the compile steps from .ninja_log and the wall time. Then, at the last -j,
# the wall time to rebuild after touching one store .cpp.
# The front end is built once per revision (npm) before the timing starts.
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

printf '%-8s %-10s %4s %14s %10s %16s\n' revision commit jobs "compile-sum/s" "wall/s" "touch-rebuild/s"
for name in before after; do
  rev=${!name}
  git -C "$repo" worktree add -q --detach "$work/$name" "$rev"
  src="$work/$name"
  (cd "$src/ui" && npm ci --no-audit --no-fund >/dev/null 2>&1 && npm run build >/dev/null 2>&1) || true
  for j in "${jobs[@]}"; do
    rm -rf "$src/build"
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLA_CCACHE=OFF \
      -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
    t0=$(date +%s.%N)
    CCACHE_DISABLE=1 cmake --build "$src/build" -j"$j" >/dev/null
    t1=$(date +%s.%N)
    wall=$(python3 -c "print($t1 - $t0)")
    touchw="-"
    if [ "$j" = "${jobs[-1]}" ]; then
      f=$(ls "$src"/src/store/records/tender_project.cpp "$src"/src/store/tender_project.cpp 2>/dev/null | head -1)
      touch "$f"
      t0=$(date +%s.%N)
      CCACHE_DISABLE=1 cmake --build "$src/build" -j"$j" >/dev/null
      t1=$(date +%s.%N)
      touchw=$(python3 -c "print(f'{$t1 - $t0:.1f}')")
    fi
    printf '%-8s %-10s %4s %14s %10.1f %16s\n' "$name" "$(git -C "$src" rev-parse --short HEAD)" "$j" \
      "$(summed "$src/build/.ninja_log")" "$wall" "$touchw"
  done
done

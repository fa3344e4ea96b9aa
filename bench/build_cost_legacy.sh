#!/usr/bin/env bash
# The current way of building against the earlier one, on the same revision and
# in one run: bench/build_cost_legacy.sh [REV] [JOBS...]   (default HEAD, 2 8)
# "before" builds as the project did before its layer split: a precompiled header
# of the standard and JSON headers per library and for the tests, no unity
# batches, test programs at the build type's optimisation and linked statically,
# full archives, the system linker. The code is today's, so headers that no
# longer reach every unit make "before" cheaper than it was: the ratio is a
# lower bound of the saving.
set -euo pipefail
rev=${1:-HEAD}
[ $# -gt 0 ] && shift
rev=$(git -C "$(dirname "$0")/.." rev-parse "$rev")
export BEFORE_CMAKE_ARGS="-DVORLA_PCH=ON -DVORLA_UNITY_LAYERS=OFF -DVORLA_UNITY_TESTS=OFF -DVORLA_TEST_OPT= \
-DVORLA_SHARED_DEV=OFF -DVORLA_THIN_ARCHIVES=OFF -DVORLA_LLD=OFF"
export AFTER_CMAKE_ARGS=""
exec bash "$(dirname "$0")/build_cost.sh" "$rev" "$rev" "$@"

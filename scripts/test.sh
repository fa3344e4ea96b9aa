#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (C++ units, front-end
# units and the browser tests on the real window are all registered with CTest).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

#!/usr/bin/env bash
# Configures and builds everything into build/ (front end first, when present).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -f ui/package.json ]; then
  (cd ui && { [ -d node_modules ] && [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; } && npm run build)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${VORLA_BUILD_TYPE:-Release}" >/dev/null
cmake --build build -j"$(nproc)"
# PDFium for the resource folder (pinned build, SHA-256 checked).
bash scripts/fetch-pdfium.sh build/resources >/dev/null
# The local OCR component for the bundled source folder (pinned, SHA-256 checked;
# tests that need it skip without it).
bash scripts/fetch-ocr.sh build/resources/ocr/v1 >/dev/null || echo "OCR component not fetched; local OCR tests will skip" >&2

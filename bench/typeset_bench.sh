#!/usr/bin/env bash
# The built-in typesetter beside LibreOffice on the same long bid .docx, in one
# hyperfine run; then the typesetter's peak memory.
# Usage: bench/typeset_bench.sh [build dir with typeset_bench]  (VORLA_BUILD_BENCH=ON)
set -euo pipefail
BUILD="${1:-build}"
TOOL="$BUILD/typeset_bench"
WORK="$(mktemp -d)"
chmod 700 "$WORK"
trap 'rm -rf "$WORK"' EXIT
"$TOOL" --make 55 "$WORK/bid.docx"
hyperfine --warmup 1 --runs 3 \
  -n builtin "$TOOL --pdf $WORK/bid.docx $WORK/builtin.pdf" \
  -n soffice "soffice -env:UserInstallation=file://$WORK/lo --headless --convert-to pdf --outdir $WORK/lo_out $WORK/bid.docx"
/usr/bin/time -v "$TOOL" --pdf "$WORK/bid.docx" "$WORK/builtin.pdf" 2>&1 | grep -E "pages|Maximum resident"
echo "LibreOffice pages: $(pdfinfo "$WORK/lo_out/bid.pdf" | awk '/^Pages:/{print $2}')"

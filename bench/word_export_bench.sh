#!/usr/bin/env bash
# Word export against LibreOffice on the same body: a 300-page bid (about
# 600,000 characters, 50 tables, 40 scanned images), exported by
# bid_export_word with the contents refresh off, and the same body as HTML with
# image files converted by `soffice --convert-to docx`, in one hyperfine run.
# usage: [RUNS=3 WARMUP=1] bench/word_export_bench.sh [build-dir]   (needs hyperfine, ImageMagick, soffice)
set -euo pipefail
BUILD=${1:-build}
. "$(dirname "$(realpath "$0")")/long_bid.sh"
long_bid_project "$CLI" False 20 40 40
hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-3}" --export-json "$WORK/hyperfine.json" \
  -n vorla "$CLI bid_export_word '{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/vorla.docx\"}'" \
  -n soffice "soffice -env:UserInstallation=file://$WORK/lo --headless --convert-to 'docx:MS Word 2007 XML' --outdir $WORK/lo-out body.html"
# Runs after the first reuse the pictures it prepared (kept under the data
# folder); one export with that cache emptied shows the cold cost.
rm -rf "$XDG_DATA_HOME"/*/cache/pictures
/usr/bin/time -f "cold export (no prepared pictures): %e s, peak %M KB" "$CLI" bid_export_word \
  "{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/vorla.docx\"}" >/dev/null
/usr/bin/time -v "$CLI" bid_export_word "{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/vorla.docx\"}" 2>&1 >/dev/null |
  grep "Maximum resident"
ls -l "$WORK/vorla.docx" "$WORK/lo-out/body.docx"

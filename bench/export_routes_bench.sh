#!/usr/bin/env bash
# Every export route of one long bid beside LibreOffice's own conversions, in
# one hyperfine run: a 420-page bid (14 chapters, about 406,000 characters, 50
# scanned pictures, 90 ruled tables) exported to Word with the contents on, to
# PDF and to OFD through LibreOffice and through the built-in typesetter (no
# soffice on PATH), and `soffice --convert-to pdf` of the exported .docx, the
# peer the goals name. File sizes follow.
# Goals: the Word export (contents on) no slower than soffice's .docx -> PDF; the
# office OFD route within 1.5x of it, its file no larger than that PDF.
# usage: [RUNS=3 WARMUP=1] bench/export_routes_bench.sh [build-dir]   (needs hyperfine, ImageMagick, soffice)
set -euo pipefail
BUILD=${1:-build}
. "$(dirname "$(realpath "$0")")/long_bid.sh"
long_bid_project "$CLI" True 14 50 80
# The built-in routes: a PATH without an office program.
mkdir -p "$WORK/bare"
export_cmd() { echo "$CLI bid_export_$1 '{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/$2\"}'"; }
"$CLI" bid_export_word "{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/vorla.docx\"}" >/dev/null
hyperfine --warmup "${WARMUP:-1}" --runs "${RUNS:-3}" --export-json "$WORK/hyperfine.json" \
  -n "word (contents on)" "$(export_cmd word vorla.docx)" \
  -n "soffice docx->pdf" "soffice -env:UserInstallation=file://$WORK/lo --headless --convert-to pdf --outdir $WORK/lo-out $WORK/vorla.docx" \
  -n "pdf office" "$(export_cmd pdf office.pdf)" \
  -n "ofd office" "$(export_cmd ofd office.ofd)" \
  -n "pdf built-in" "env PATH=$WORK/bare $(export_cmd pdf builtin.pdf)" \
  -n "ofd built-in" "env PATH=$WORK/bare $(export_cmd ofd builtin.ofd)"
python3 - "$WORK/hyperfine.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
peer = r["soffice docx->pdf"]
for name, t in r.items():
    print("%-20s median %7.2f s  %5.2fx soffice docx->pdf" % (name, t, t / peer))
PY
pdfinfo "$WORK/lo-out/vorla.pdf" | grep Pages
ls -l "$WORK/vorla.docx" "$WORK/lo-out/vorla.pdf" "$WORK/office.pdf" "$WORK/office.ofd" "$WORK/builtin.pdf" "$WORK/builtin.ofd"

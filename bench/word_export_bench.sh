#!/usr/bin/env bash
# Word export against LibreOffice on the same body: a 300-page bid (about
# 600,000 characters, 50 tables, 40 scanned images), exported by
# bid_export_word with the contents refresh off, and the same body as HTML with
# image files converted by `soffice --convert-to docx`, in one hyperfine run.
# usage: [RUNS=3 WARMUP=1] bench/word_export_bench.sh [build-dir]   (needs hyperfine, ImageMagick, soffice)
set -euo pipefail
BUILD=${1:-build}
CLI=$(realpath "$BUILD/vorla-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME=$WORK/data HOME=$WORK
cd "$WORK"
for i in $(seq 1 40); do
  convert -size 1654x2339 -seed "$i" plasma: -colorspace Gray "scan$i.jpg"
done
python3 - <<'PY'
import base64, json, random
random.seed(7)
words = "投标人应按照招标文件要求提供完整的技术方案设备参数施工组织质量保证措施与售后服务承诺".replace(" ", "")
parts_inline, parts_files = [], []
chars = 0
for ch in range(1, 21):
    head = "<h2>第%d章 技术方案第%d部分</h2>" % (ch, ch)
    parts_inline.append(head); parts_files.append(head)
    for sec in range(1, 11):
        h = "<h3>%d.%d 实施要点</h3>" % (ch, sec)
        parts_inline.append(h); parts_files.append(h)
        for _ in range(10):
            t = "".join(random.choice(words) for _ in range(290))
            chars += len(t)
            p = "<p>%s</p>" % t
            parts_inline.append(p); parts_files.append(p)
    for k in range(1, 3):
        rows = "".join("<tr><td>%d</td><td>%s</td><td>%d 台</td></tr>" % (r, words[r % 20:r % 20 + 12], r)
                       for r in range(1, 13))
        t = "<table><tr><th>序号</th><th>设备</th><th>数量</th></tr>%s</table>" % rows
        parts_inline.append(t); parts_files.append(t)
    for k in range(2):
        n = (ch - 1) * 2 + k + 1
        b64 = base64.b64encode(open("scan%d.jpg" % n, "rb").read()).decode()
        parts_inline.append('<img data-seal="proof" src="data:image/jpeg;base64,%s">' % b64)
        parts_files.append('<img src="scan%d.jpg" width="600">' % n)
for k in range(10):
    t = "<table><tr><th>项</th><th>说明</th></tr><tr><td>%d</td><td>补充</td></tr></table>" % k
    parts_inline.append(t); parts_files.append(t)
open("body.html", "w").write("<html><body>" + "".join(parts_files) + "</body></html>")
open("content.html", "w").write("".join(parts_inline))
print("characters:", chars)
PY
"$CLI" tender_create_project '{"input":{"code":"B-1","name":"性能测试项目","category":"","deadline":null,"owner":"","stage":"","status":"","budget":null,"remark":""}}' \
  company_create '{"input":{"name":"性能测试有限公司","creditCode":"","legalPerson":"","regCapital":"","address":"","establishedAt":null,"businessScope":"","licenseImage":""}}' \
  tender_set_company '{"id":1,"companyId":1}' \
  bid_get_or_create '{"projectId":1,"docType":"technical"}' \
  doc_layout_set "$("$CLI" doc_layout_options '{}' | python3 -c 'import json,sys; l=json.load(sys.stdin)["presets"][0]["layout"]; l["toc"]=False; print(json.dumps({"layout":l}))')" >/dev/null
# The body is far beyond an argument's size: it goes into the store directly.
DB=$(find "$XDG_DATA_HOME" -name vorla.db | head -n1)
sqlite3 "$DB" "UPDATE bid_document SET content = CAST(readfile('content.html') AS TEXT) WHERE project_id = 1"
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

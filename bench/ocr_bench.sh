#!/usr/bin/env bash
# Local OCR engine against tesseract (chi_sim, 4 threads) on 20 pages of a
# Chinese tender written by LibreOffice (12-pt 宋体 body) and rasterised at
# 200 dpi; references from `pdftotext -raw`. Needs soffice, poppler-utils,
# tesseract-ocr + tesseract-ocr-chi-sim and the component in build/resources
# (scripts/fetch-ocr.sh). Goal: tesseract's accuracy or better, not slower,
# median ≤ 3 s a page.
set -euo pipefail
cd "$(dirname "$0")/.."
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
build/vorla-cli ocr_engine_install '{"onProgress":"__CHANNEL__:1"}' >/dev/null 2>&1

python3 - "$work/tender.html" <<'PY'
import sys
words = ["投标人应当按照招标文件的要求编制投标文件", "技术方案应包括施工组织设计与质量保证措施",
         "项目经理须具备一级注册建造师资格证书", "投标保证金应在投标截止时间前足额缴纳",
         "评标委员会将依据评分标准对投标文件进行综合评审", "安全文明施工措施费不得作为竞争性费用",
         "工期为自开工之日起三百六十五个日历天", "质量标准须达到国家现行验收规范合格等级"]
out = ['<html><head><meta charset="utf-8"><style>p{font-family:"宋体","SimSun";font-size:12pt;}</style></head><body>']
k = 0
for page in range(20):
    out.append(f'<h2 style="page-break-before:{"always" if page else "auto"}">第{page+1}章 投标人须知</h2>')
    for para in range(14):
        s = "".join(words[(k + i) % len(words)] + "，" for i in range(3))
        k += 1
        out.append(f"<p>{para+1}．{s}特此说明。</p>")
out.append("</body></html>")
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out))
PY
soffice --headless --convert-to pdf:writer_pdf_Export --outdir "$work" "$work/tender.html" >/dev/null 2>&1
n=$(pdfinfo "$work/tender.pdf" | awk '/^Pages:/{print $2}')
want="${OCR_BENCH_PAGES:-20}"
last=$(( n < want ? n : want ))
pdftoppm -r 200 -f 1 -l "$last" -png "$work/tender.pdf" "$work/page"
for i in $(seq 1 "$last"); do
  png=$(ls "$work"/page-*.png | sed -n "${i}p")
  pdftotext -raw -f "$i" -l "$i" "$work/tender.pdf" "${png%.png}.txt"
done
stdbuf -oL build/ocr_bench "$work"

#!/usr/bin/env bash
# read_docx on a generated 500-page .docx beside `pandoc -t plain` on the same file.
# Usage: bench/docx_bench.sh [build-dir]
set -euo pipefail
build="${1:-build}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: the runs below never touch the user's data, settings or key store.
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" VORLA_CREDENTIAL_STORE=none
mkdir -p "$HOME"
python3 - "$work/big.md" <<'PY'
import sys
out = open(sys.argv[1], "w", encoding="utf-8")
# About 500 pages: 160 chapters, each with headings, numbered clauses, a table and prose.
for ch in range(1, 161):
    out.write(f"# 第{ch}章 投标人须知\n\n")
    for sec in range(1, 6):
        out.write(f"## {ch}.{sec} 条款\n\n")
        for i in range(1, 9):
            out.write(f"{i}. 投标人应当按照招标文件的要求编制投标文件，对招标文件提出的实质性要求和条件作出响应。第{ch}章第{sec}节第{i}条。\n")
        out.write("\n| 序号 | 名称 | 数量 | 备注 |\n|---|---|---|---|\n")
        for r in range(1, 11):
            out.write(f"| {r} | 钢筋混凝土构件 | {r*3} | 详见图纸 |\n")
        out.write("\n" + ("本工程质量标准为合格，工期三百六十五日历天，投标有效期九十日。" * 6) + "\n\n")
PY
pandoc "$work/big.md" -o "$work/big.docx"
echo "file: $(stat -c %s "$work/big.docx") bytes"
t0=$(date +%s.%N)
XDG_DATA_HOME="$work/data" "$build/vorla-cli" tender_create_project \
  '{"input":{"code":"B","name":"bench","category":"工程","owner":"","stage":"","status":"进行中","remark":""}}' >/dev/null
fid=$(XDG_DATA_HOME="$work/data" "$build/vorla-cli" tender_save_file \
  "{\"projectId\":1,\"fileKind\":\"tender\",\"srcPath\":\"$work/big.docx\"}" | python3 -c 'import json,sys;print(json.load(sys.stdin)["file"]["id"])')
t1=$(date +%s.%N)
XDG_DATA_HOME="$work/data" "$build/vorla-cli" tender_extract_text "{\"fileId\":$fid}" > "$work/out.json"
t2=$(date +%s.%N)
pandoc -t plain "$work/big.docx" -o "$work/pandoc.txt"
t3=$(date +%s.%N)
python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))["doc"]; print("read_docx via tender_extract_text (process start included): blocks=%d chars=%d time=%.3fs" % (d["pageCount"], d["charCount"], float(sys.argv[3])-float(sys.argv[2])))' "$work/out.json" "$t1" "$t2"
echo "pandoc -t plain: $(wc -m < "$work/pandoc.txt") chars time=$(python3 -c "print('%.3f' % ($t3-$t2))")s"

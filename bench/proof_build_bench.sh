#!/usr/bin/env bash
# The proof book over a 60-page A4 scan (a performance record's proof, so all
# 60 pages are rendered) beside pdftoppm rendering the same pages as JPEG at
# the same width, in one run. Goal: within 1.5x of pdftoppm; peak RSS of the
# build under 300 MB.
#   bash bench/proof_build_bench.sh [build-dir]
set -euo pipefail
BUILD=${1:-build}
CLI=$(realpath "$BUILD/vorla-cli")
WORK=$(mktemp -d /tmp/vorla-proof-bench-XXXX)
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data"

convert -size 1240x1754 plasma:fractal -quality 85 "$WORK/page.jpg"
pages=()
for _ in $(seq 60); do pages+=("$WORK/page.jpg"); done
img2pdf --pagesize 595ptx842pt "${pages[@]}" -o "$WORK/scan.pdf"

"$CLI" tender_create_project '{"input":{"code":"b","name":"基准","category":"","deadline":null,"owner":"","stage":"","status":"","budget":null,"remark":""}}' >/dev/null
"$CLI" company_create '{"input":{"name":"基准公司","creditCode":"X","legalPerson":"甲","regCapital":"","address":"","establishedAt":null,"businessScope":"","licenseImage":""}}' >/dev/null
"$CLI" tender_set_company '{"id":1,"companyId":1}' >/dev/null
DB=$(ls "$XDG_DATA_HOME"/*/vorla.db)
sqlite3 "$DB" "INSERT INTO performance (company_id, name, perf_date, proof_path) VALUES (1, '基准工程', '2024-01', '$WORK/scan.pdf')"

start=$(date +%s.%N)
/usr/bin/time -f "%M" -o "$WORK/rss" "$CLI" bid_proof_build '{"projectId":1,"keys":["perf:1"]}' >"$WORK/out.json"
ours=$(echo "$(date +%s.%N) - $start" | bc)
images=$(jq .images "$WORK/out.json")

start=$(date +%s.%N)
pdftoppm -jpeg -scale-to-x 1239 -scale-to-y -1 "$WORK/scan.pdf" "$WORK/ref"
ref=$(echo "$(date +%s.%N) - $start" | bc)

printf 'bid_proof_build: %s images in %.2f s, peak RSS %d MB\n' "$images" "$ours" $(( $(cat "$WORK/rss") / 1024 ))
printf 'pdftoppm:        60 pages in %.2f s\n' "$ref"
printf 'ratio:           %.2f (goal <= 1.5)\n' "$(echo "$ours / $ref" | bc -l)"

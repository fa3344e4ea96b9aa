# Sourced by the export benchmarks after BUILD is set: CLI is that build's
# vorla-cli, WORK a fresh folder (removed on exit) that becomes the current one,
# and long_bid_project makes a project with one long technical bid in a data
# folder under it, its body from bid_body.py.
# usage: long_bid_project CLI TOC CHAPTERS PICTURES TABLES   (TOC: True or False)
HERE=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
CLI=$(realpath "$BUILD/vorla-cli")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
long_bid_project() {
  local cli=$1 toc=$2
  export XDG_DATA_HOME=$WORK/data HOME=$WORK
  python3 "$HERE/bid_body.py" "$3" "$4" "$5"
  "$cli" tender_create_project '{"input":{"code":"B-1","name":"性能测试项目","category":"","deadline":null,"owner":"","stage":"","status":"","budget":null,"remark":""}}' \
    company_create '{"input":{"name":"性能测试有限公司","creditCode":"","legalPerson":"","regCapital":"","address":"","establishedAt":null,"businessScope":"","licenseImage":""}}' \
    tender_set_company '{"id":1,"companyId":1}' \
    bid_get_or_create '{"projectId":1,"docType":"technical"}' \
    doc_layout_set "$("$cli" doc_layout_options '{}' | python3 -c 'import json,sys; l=json.load(sys.stdin)["presets"][0]["layout"]; l["toc"]='"$toc"'; print(json.dumps({"layout":l}))')" >/dev/null
  # The body is far beyond an argument's size: it goes into the store directly.
  local db
  db=$(find "$XDG_DATA_HOME" -name vorla.db | head -n1)
  sqlite3 "$db" "UPDATE bid_document SET content = CAST(readfile('content.html') AS TEXT) WHERE project_id = 1"
}

#!/usr/bin/env bash
# A 2 GB data folder (1.5 GB database, 500 MB of tender files) and, in one
# hyperfine run: `backup_export` plain and sealed beside
# `sqlite3 vorla.db ".backup x.db"`, and `pkg_export_project` beside `zip -r -6`
# of the same files. Goals: plain ≤ 1.2x, sealed ≤ 2x, package ≤ 1.3x; peak RSS
# (GNU time -v) under 400 MB for each of ours.
#   bench/backup_bench.sh [BUILD_DIR] [RUNS] [DB_MB] [FILES_MB]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-3}"
db_mb="${3:-1536}"
files_mb="${4:-500}"
cli="$build/vorla-cli"
[ -x "$cli" ] || { echo "build $cli first" >&2; exit 2; }
for t in hyperfine sqlite3 zip /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "needs $t" >&2; exit 2; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vorla-backup-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.local/share" "$home/.config"
run_env="env HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config VORLA_CREDENTIAL_STORE=none"
$run_env "$cli" store-check >/dev/null
db="$(find "$home/.local/share" -name vorla.db | head -1)"
data="$(dirname "$db")"

echo "filling the database to ${db_mb} MB and the files to ${files_mb} MB ..."
pid="$($run_env "$cli" tender_create_project '{"input":{"name":"基准项目","code":"B-1","category":"工程","status":"进行中","deadline":null,"owner":"","stage":"","budget":null,"remark":""}}')"
# Database bulk: a table of 4 KB pages of incompressible bytes (a page copy
# costs the same whatever the pages hold).
sqlite3 "$db" <<SQL
PRAGMA journal_mode=WAL;
CREATE TABLE bench_fill (b BLOB);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < $((db_mb * 256)))
INSERT INTO bench_fill SELECT randomblob(4000) FROM n;
PRAGMA wal_checkpoint(TRUNCATE);
SQL
mkdir -p "$data/files/$pid"
per=50
count=$(( (files_mb + per - 1) / per ))
for i in $(seq 1 "$count"); do
  f="$data/files/$pid/附件-$i.pdf"
  head -c $((per * 1024 * 1024)) /dev/urandom > "$f"
  sqlite3 "$db" "INSERT INTO tender_file (project_id, file_name, file_path, file_size, status, uuid, sha256) VALUES
    ($pid, '附件-$i.pdf', '$f', $((per * 1024 * 1024)), 'uploaded', 'bench-file-$i', '$(sha256sum "$f" | cut -d' ' -f1)');"
done
du -sh "$db" "$data/files"

plain="$run_env $cli backup_export '{\"savePath\":\"$work/plain.db\",\"passphrase\":\"\"}'"
sealed="$run_env $cli backup_export '{\"savePath\":\"$work/sealed.db\",\"passphrase\":\"bench-passphrase\"}'"
sqlb="rm -f $work/x.db && sqlite3 $db '.backup $work/x.db'"
pkg="$run_env $cli pkg_export_project '{\"projectId\":$pid,\"savePath\":\"$work/p.vorlaproj\",\"passphrase\":\"\"}'"
zipr="rm -f $work/z.zip && cd $data/files && zip -q -r -6 $work/z.zip $pid"

hyperfine --warmup 1 --runs "$runs" --export-json "$work/result.json" \
  -n "backup_export plain" "$plain >/dev/null" \
  -n "backup_export sealed" "$sealed >/dev/null" \
  -n "sqlite3 .backup" "$sqlb" \
  -n "pkg_export_project" "$pkg >/dev/null" \
  -n "zip -r -6" "$zipr"

python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
b, s, q = r["backup_export plain"], r["backup_export sealed"], r["sqlite3 .backup"]
p, z = r["pkg_export_project"], r["zip -r -6"]
print(f"backup plain:  {b:.2f}s vs sqlite3 .backup {q:.2f}s ({b / q:.2f}x, goal <= 1.20x)")
print(f"backup sealed: {s:.2f}s vs sqlite3 .backup {q:.2f}s ({s / q:.2f}x, goal <= 2.00x)")
print(f"package:       {p:.2f}s vs zip -r -6 {z:.2f}s ({p / z:.2f}x, goal <= 1.30x)")
PY

echo "peak RSS (GNU time -v), goal < 400 MB:"
for name in plain sealed pkg; do
  cmd="${!name}"
  kb=$( { /usr/bin/time -v bash -c "$cmd >/dev/null" ; } 2>&1 | awk -F': ' '/Maximum resident/ {print $2}')
  echo "  $name: $((kb / 1024)) MB"
done

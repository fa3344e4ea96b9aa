# Shared set-up of the check benches: a fresh data folder and a project with a
# bid of `pages` pages, 60 scoring items and 20 deviations. Sourced with
# bench_name set; leaves cli, run_env, work, db and pid for the caller.
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
pages="${3:-300}"
cli="$build/vorla-cli"
[ -x "$cli" ] || { echo "build $cli first" >&2; exit 2; }
for t in hyperfine sqlite3 python3; do
  command -v "$t" >/dev/null || { echo "needs $t" >&2; exit 2; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vorla-${bench_name}.XXXXXX")"
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.local/share" "$home/.config"
run_env="env HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config VORLA_CREDENTIAL_STORE=none"
$run_env "$cli" store-check >/dev/null
db="$(find "$home/.local/share" -name vorla.db | head -1)"

pid="$($run_env "$cli" tender_create_project '{"input":{"name":"基准项目","code":"B-1","category":"工程","status":"进行中","deadline":null,"owner":"","stage":"","budget":null,"remark":""}}')"
# A bid of `pages` pages of about 900 characters each, in paragraphs of varied
# prose (some repeated, so the duplicate check has work), 60 scoring items and
# a few deviations.
python3 - "$db" "$pid" "$pages" <<'PY'
import random, sqlite3, sys
db, pid, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(7)
words = ["施工组织", "质量保证", "安全文明", "进度计划", "技术措施", "材料设备", "人员配备", "应急预案",
         "环境保护", "验收标准", "项目管理", "合同金额", "资质证书", "售后服务", "培训方案", "检测报告"]
paras = []
for p in range(pages):
    paras.append(f"<h2>第{p + 1}节 实施方案</h2>")
    for _ in range(6):
        paras.append("<p>" + "，".join(random.choice(words) + "按要求落实到位" for _ in range(10)) + "。</p>")
con = sqlite3.connect(db)
con.execute("INSERT INTO bid_document (project_id, doc_type, content) VALUES (?, 'technical', ?)", (pid, "".join(paras)))
for i in range(60):
    con.execute("INSERT INTO parse_result (project_id, category, title, content, confirm_status) VALUES (?, 'scoring', ?, ?, 'confirmed')",
                (pid, f"{random.choice(words)}评分{i}", f"{random.choice(words)}方案完整可行"))
for i in range(20):
    con.execute("INSERT INTO deviation (project_id, is_star, result) VALUES (?, ?, 'positive')", (pid, i % 2))
con.commit()
PY


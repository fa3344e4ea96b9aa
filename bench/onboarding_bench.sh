#!/usr/bin/env bash
# The guide's progress on a 300-page bid (health checks run) beside the three
# checks it calls, each run alone, and sqlite3 taking the guide's counts; one
# hyperfine run. Goal: onboarding_progress within 1.2x of the sum of the
# other four, and under 2 s.
#   bench/onboarding_bench.sh [BUILD_DIR] [RUNS] [PAGES]
set -euo pipefail
bench_name=onboarding-bench
source "$(dirname "$0")/check_bench_setup.sh"

args="{\"projectId\":$pid}"
counts="SELECT COUNT(*) FROM tender_project; SELECT COUNT(*) FROM op_log WHERE action IN ('word.export','pdf.export');
SELECT COUNT(*) FROM tender_file WHERE project_id=$pid AND file_kind='tender';
SELECT COUNT(*) FROM parse_result WHERE project_id=$pid AND category='scoring';
SELECT COUNT(*) FROM parse_result WHERE project_id=$pid AND category='scoring' AND confirm_status='confirmed';
SELECT COUNT(*) FROM deviation WHERE project_id=$pid AND is_star=1 AND result='negative';
SELECT COUNT(*) FROM op_log WHERE project_id=$pid AND action IN ('word.export','pdf.export');"
$run_env "$cli" onboarding_progress "$args"
echo
hyperfine --warmup 1 --runs "$runs" --export-json "$work/result.json" \
  -n "onboarding_progress" "$run_env $cli onboarding_progress '$args' >/dev/null" \
  -n "bid_coverage" "$run_env $cli bid_coverage '$args' >/dev/null" \
  -n "bid_factcheck" "$run_env $cli bid_factcheck '$args' >/dev/null" \
  -n "bid_dedup" "$run_env $cli bid_dedup '$args' >/dev/null" \
  -n "sqlite3 counts" "sqlite3 $db \"$counts\" >/dev/null"
python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r.pop("onboarding_progress")
total = sum(r.values())
print(f"onboarding_progress {ours:.3f} s; sum of the others {total:.3f} s; ratio {ours / total:.2f} (goal <= 1.2, < 2 s)")
PY

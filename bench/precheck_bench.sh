#!/usr/bin/env bash
# The self-check of a 300-page bid beside the checks it is made of, each run
# alone (export precheck, compliance, coverage, fact check, duplicate check);
# one hyperfine run. Goal: bid_precheck under 3 s and within 1.2x of the sum.
#   bench/precheck_bench.sh [BUILD_DIR] [RUNS] [PAGES]
set -euo pipefail
bench_name=precheck-bench
source "$(dirname "$0")/check_bench_setup.sh"

args="{\"projectId\":$pid}"
targs="{\"projectId\":$pid,\"docType\":\"technical\"}"
$run_env "$cli" bid_precheck "$targs" | head -c 300
echo
hyperfine --warmup 1 --runs "$runs" --export-json "$work/result.json" \
  -n "bid_precheck" "$run_env $cli bid_precheck '$targs' >/dev/null" \
  -n "bid_export_precheck" "$run_env $cli bid_export_precheck '$targs' >/dev/null" \
  -n "bid_compliance" "$run_env $cli bid_compliance '$args' >/dev/null" \
  -n "bid_coverage" "$run_env $cli bid_coverage '$args' >/dev/null" \
  -n "bid_factcheck" "$run_env $cli bid_factcheck '$args' >/dev/null" \
  -n "bid_dedup" "$run_env $cli bid_dedup '$args' >/dev/null"
python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r.pop("bid_precheck")
total = sum(r.values())
print(f"bid_precheck {ours:.3f} s; sum of its parts run singly {total:.3f} s; ratio {ours / total:.2f} (goal <= 1.2, < 3 s)")
PY

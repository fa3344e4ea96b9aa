#!/usr/bin/env bash
# Times the updater's signature check of a 150 MB package beside `minisign -Vm`
# and its loopback download (into a file, as the updater does) beside `curl -o file`, in one hyperfine run.
# Goals: the check not slower than minisign, the download within 1.2x of curl,
# at most 101 progress messages. Without hyperfine a plain timing loop runs.
#   bench/update_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
tool="$build/update_bench"
[ -x "$tool" ] || { echo "build $tool first (cmake --build build --target update_bench)" >&2; exit 2; }
work="$(mktemp -d)"
srv_pid=""
cleanup() { [ -n "$srv_pid" ] && kill "$srv_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/files"
head -c $((150 * 1024 * 1024)) /dev/urandom > "$work/files/pkg.tar.gz"
minisign -G -W -f -p "$work/k.pub" -s "$work/k.key" >/dev/null
minisign -S -s "$work/k.key" -t "version:0.2.9 file:pkg.tar.gz" -x "$work/pkg.minisig" -m "$work/files/pkg.tar.gz" >/dev/null
/usr/bin/python3 "$here/tests/update/feed_server.py" "$work" > "$work/port" &
srv_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$work/port")/files/pkg.tar.gz"

echo "progress messages of one download:"
"$tool" download "$url" "$work"

ours_verify="$tool verify $work/files/pkg.tar.gz $work/pkg.minisig $work/k.pub"
mini_verify="minisign -V -q -p $work/k.pub -x $work/pkg.minisig -m $work/files/pkg.tar.gz"
ours_dl="$tool download $url $work"
curl_dl="curl -s -o $work/curl.out $url"

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/result.json" \
    -n "updater verify 150 MB" "$ours_verify" -n "minisign -Vm 150 MB" "$mini_verify" \
    -n "updater download 150 MB" "$ours_dl 2>/dev/null" -n "curl -o file 150 MB" "$curl_dl"
  python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
v, m = r["updater verify 150 MB"], r["minisign -Vm 150 MB"]
d, c = r["updater download 150 MB"], r["curl -o file 150 MB"]
print(f"verify: {v:.3f}s vs minisign {m:.3f}s ({v / m:.2f}x, goal <= 1.00x)")
print(f"download: {d:.3f}s vs curl {c:.3f}s ({d / c:.2f}x, goal <= 1.20x)")
PY
else
  echo "hyperfine not installed: plain timing loop ($runs runs each)"
  for name in "$ours_verify" "$mini_verify" "$ours_dl" "$curl_dl"; do
    start=$(date +%s.%N)
    for _ in $(seq "$runs"); do bash -c "$name" >/dev/null 2>&1; done
    end=$(date +%s.%N)
    echo "$(echo "($end - $start) / $runs" | bc -l | cut -c1-6)s  $name"
  done
fi

#!/usr/bin/env bash
# Our subsetter (build/font_subset_bench) beside pyftsubset --retain-gids on the
# same 3,500 hanzi of face 0 of each installed CJK collection.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 -c 'print("".join(chr(0x4E00 + i) for i in range(3500)))' > "$work/chars.txt"
build/font_subset_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
for f in /usr/share/fonts/truetype/arphic/uming.ttc /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc; do
  [ -f "$f" ] || continue
  hyperfine --runs 3 "/usr/bin/python3 -m fontTools.subset '$f' --font-number=0 --retain-gids --text-file='$work/chars.txt' --output-file='$work/out.ttf'"
  echo "pyftsubset size $(stat -c %s "$work/out.ttf") bytes for $f face 0"
done

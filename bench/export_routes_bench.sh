#!/usr/bin/env bash
# Every export route of one long bid beside LibreOffice's own conversion, runs
# alternated: a 420-page bid (14 chapters, about 406,000 characters, 50 scanned
# pictures, 90 ruled tables) exported to Word with the contents on, to PDF and
# to OFD through LibreOffice and through the built-in typesetter (no soffice on
# PATH), `soffice --convert-to pdf` of the exported .docx (the peer the goals
# name), and the one-shot export (Word, then PDF, then OFD of the bid, the OFD
# taking the PDF step's office PDF). Every route but the one-shot starts with
# the office PDF cache empty. Medians over RUNS rounds (each round runs every
# command once, in turn), the spread, the ratio to the peer, and file sizes.
# Goals: the Word export (contents on) no slower than soffice's .docx -> PDF; the
# office OFD route within 1.5x of it, its file no larger than that PDF.
# Last figures (shared 15-core machine, load 13-30; 5 rounds; 413-page bid, LibreOffice 7.4):
#   word (contents on)  4.07 s  0.53x   (before: the suite saved the document, about 1.26x)
#   soffice docx->pdf   7.67 s  1.00x   PDF 14,628,065 bytes
#   pdf office          8.31 s  1.08x   14,630,147 bytes
#   ofd office         10.92 s  1.42x   13,963,980 bytes (before: 1.66x)
#   pdf built-in        2.66 s  0.35x   15,349,870 bytes
#   ofd built-in        1.89 s  0.25x   14,231,275 bytes
#   one-shot           16.26 s          (the three alone: 23.3 s; the OFD step takes the PDF step's PDF)
# 2026-12-30 (417-page bid, ROUTES='pdf office,ofd office', 3 rounds): ofd office 1.08x of
#   soffice docx->pdf at load 6-13 (10.69 s beside 9.90 s; pdf office 0.99x), 1.21x at load 17;
#   OFD 13,816,358 bytes. Before (every JPEG rendered to learn it is opaque, pictures deflated
#   the default way) 1.42x, 13,963,980 bytes.
# 2026-12-30, after PDF to OFD worked out fonts' styles once per run and deflated pictures and fonts on
#   several threads (LibreOffice's PDF of the bid: 0.96 s to 0.72 s alone), 5 rounds at load 1-2:
#   ofd office 9.31 s beside soffice docx->pdf 8.02 s, 1.16x (9.44 s, 1.17x, in another run): on an
#   idle machine LibreOffice's own conversion is faster and the route's fixed part (the contents'
#   refresh inside LibreOffice, PDF to OFD, the check) weighs more.
# 2026-12-30, after PDF to OFD loaded each page once, not twice (LibreOffice's PDF of the bid:
#   0.77 s to 0.74 s; 414 collated office pages 0.67 s to 0.50 s), 5 rounds at load 1: ofd office
#   9.98 s beside 9.11 s (1.10x), and 13.12 s beside 11.08 s (1.18x) in the next run: LibreOffice's
#   own time moves more between runs than the step does.
# 2026-12-31, after the suite for the job started beside the version probe (not after it) and PDF to OFD asked
#   a text object's look once per object (LibreOffice's PDF of the bid: 892 ms to 750 ms, 8 alternated rounds),
#   ROUTES='pdf office,ofd office', 5 rounds, two runs at load 1: ofd office 9.81 s beside 9.46 s (1.04x; pdf
#   office 0.98x), then 9.46 s beside 8.54 s (1.11x; pdf office 1.07x). The route is the PDF route plus 0.3-0.5 s.
# 2026-12-31, after PDF to OFD converted page ranges in forked copies (LibreOffice's PDF of the bid: 690 ms to
#   470 ms, 4 alternated rounds, the same package), ROUTES='pdf office,ofd office', 5 rounds, two runs at load
#   1-1.5: ofd office 9.54 s beside 9.19 s (1.04x; pdf office 1.13x), then 10.52 s beside 9.81 s (1.07x; pdf
#   office 0.97x).
# usage: [RUNS=5 WARMUP=1 PIN=4-7 ROUTES='soffice docx->pdf,ofd office'] bench/export_routes_bench.sh [build-dir]
#        (ROUTES: only the routes named, comma-separated; the peer always runs)
#        (needs ImageMagick, soffice, sqlite3; PIN runs every command under taskset -c PIN)
set -euo pipefail
BUILD=${1:-build}
. "$(dirname "$(realpath "$0")")/long_bid.sh"
long_bid_project "$CLI" True 14 50 80
mkdir -p "$WORK/bare"
# The office profile is made once, outside the timed runs, as a user's first export does.
"$CLI" bid_export_word "{\"projectId\":1,\"docType\":\"technical\",\"savePath\":\"$WORK/vorla.docx\"}" >/dev/null 2>&1
python3 - "$CLI" "$WORK" "${RUNS:-5}" "${WARMUP:-1}" "${PIN:-}" "${ROUTES:-}" <<'PY'
import json, os, shutil, statistics, subprocess, sys, time

cli, work, runs, warmup, pin = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
only = set(r.strip() for r in sys.argv[6].split(",") if r.strip())
cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ["HOME"], ".cache"))
office_pdfs = [os.path.join(cache, d, "office-pdf") for d in os.listdir(cache) if os.path.isdir(os.path.join(cache, d))]


def export(kind, name, bare=False):
    args = json.dumps({"projectId": 1, "docType": "technical", "savePath": os.path.join(work, name)})
    return {"argv": [cli, "bid_export_" + kind, args], "bare": bare}


peer = {"argv": ["soffice", "-env:UserInstallation=file://" + work + "/lo", "--headless", "--convert-to", "pdf",
                 "--outdir", work + "/lo-out", work + "/vorla.docx"], "bare": False}
commands = [
    ("word (contents on)", [export("word", "word.docx")]),
    ("soffice docx->pdf", [peer]),
    ("pdf office", [export("pdf", "office.pdf")]),
    ("ofd office", [export("ofd", "office.ofd")]),
    ("pdf built-in", [export("pdf", "builtin.pdf", True)]),
    ("ofd built-in", [export("ofd", "builtin.ofd", True)]),
    ("one-shot word+pdf+ofd", [export("word", "shot.docx"), export("pdf", "shot.pdf"), export("ofd", "shot.ofd")]),
]
if only:
    commands = [(n, s) for n, s in commands if n in only or n == "soffice docx->pdf"]


def run(steps):
    for d in office_pdfs:
        shutil.rmtree(d, ignore_errors=True)
    began = time.monotonic()
    for s in steps:
        env = dict(os.environ)
        if s["bare"]:
            env["PATH"] = work + "/bare"
        argv = (["taskset", "-c", pin] if pin else []) + s["argv"]
        subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - began


times = {name: [] for name, _ in commands}
for r in range(warmup + runs):
    for name, steps in commands:
        t = run(steps)
        if r >= warmup:
            times[name].append(t)
peer_median = statistics.median(times["soffice docx->pdf"])
print("%-24s %8s %8s %8s  %s" % ("", "median", "min", "max", "median / soffice docx->pdf"))
for name, ts in times.items():
    m = statistics.median(ts)
    print("%-24s %7.2fs %7.2fs %7.2fs  %5.2fx" % (name, m, min(ts), max(ts), m / peer_median))
print("(%d rounds, each command once per round in the order above; load average %s)"
      % (runs, " ".join(open("/proc/loadavg").read().split()[:3])))
if "ofd office" in times:
    x = statistics.median(times["ofd office"]) / peer_median
    print("goal  ofd office / soffice docx->pdf %.2fx (at most 1.10x): %s" % (x, "met" if x <= 1.10 else "NOT met"))
PY
pdfinfo "$WORK/lo-out/vorla.pdf" | grep Pages
ls -l "$WORK/vorla.docx" "$WORK/lo-out/vorla.pdf" "$WORK"/office.pdf "$WORK"/office.ofd "$WORK"/builtin.pdf "$WORK"/builtin.ofd 2>/dev/null || true

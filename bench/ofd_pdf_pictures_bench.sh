#!/usr/bin/env bash
# OFD to PDF of a 500-page OFD whose every page shows one 60 KB PNG background
# (a 1240 x 1752 picture made by ImageMagick, named once in the document's
# resources) and a line of text: `vorla-cli tender_ofd_to_pdf` as a whole
# process, RUNS runs (after a warm-up), with the peak resident size of the
# process (the largest of the runs' own peaks, from wait4) and the picture
# objects of the PDF (`pdfimages -list`: distinct object numbers), beside the
# same file through BASELINE (another build's vorla-cli) in alternated runs
# when given. Goals: each picture once in the PDF; peak memory at most 300 MB.
#
# usage: [RUNS=5 PAGES=500 BASELINE=/path/to/vorla-cli] bench/ofd_pdf_pictures_bench.sh [build-dir]
#        (needs ImageMagick's convert, pdfimages)
set -euo pipefail
BUILD=$(realpath "${1:-build}")
CLI="$BUILD/vorla-cli"
WORK=$(mktemp -d /tmp/vorla-ofd-pictures.XXXXXX)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
export VORLA_CREDENTIAL_STORE=none
mkdir -p "$HOME"
convert -size 310x438 -seed 5 plasma:'#ffffff'-'#c8d6f0' -blur 0x4 -colors 4 +dither -scale 400% "$WORK/bg.png"
python3 - "$WORK" "${PAGES:-500}" <<'PY'
import os, sys, zipfile
work, pages = sys.argv[1], int(sys.argv[2])
ns = 'xmlns:ofd="http://www.ofdspec.org/2016"'
head = '<?xml version="1.0" encoding="UTF-8"?>'
with zipfile.ZipFile(os.path.join(work, "in.ofd"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("OFD.xml", head + '<ofd:OFD %s Version="1.0" DocType="OFD"><ofd:DocBody><ofd:DocInfo>'
               '<ofd:DocID>bench</ofd:DocID></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>'
               '</ofd:DocBody></ofd:OFD>' % ns)
    plist = "".join('<ofd:Page ID="%d" BaseLoc="Pages/Page_%d/Content.xml"/>' % (10 + i, i) for i in range(pages))
    z.writestr("Doc_0/Document.xml", head + '<ofd:Document %s><ofd:CommonData><ofd:MaxUnitID>9999</ofd:MaxUnitID>'
               '<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>'
               '<ofd:PublicRes>PublicRes.xml</ofd:PublicRes></ofd:CommonData><ofd:Pages>%s</ofd:Pages>'
               '</ofd:Document>' % (ns, plist))
    z.writestr("Doc_0/PublicRes.xml", head + '<ofd:Res %s BaseLoc="Res"><ofd:Fonts><ofd:Font ID="2" FontName="宋体" '
               'FamilyName="宋体"/></ofd:Fonts><ofd:MultiMedias><ofd:MultiMedia ID="3" Type="Image">'
               '<ofd:MediaFile>bg.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias></ofd:Res>' % ns)
    z.write(os.path.join(work, "bg.png"), "Doc_0/Res/bg.png")
    for i in range(pages):
        z.writestr("Doc_0/Pages/Page_%d/Content.xml" % i, head +
                   '<ofd:Page %s><ofd:Content><ofd:Layer ID="4">'
                   '<ofd:ImageObject ID="5" ResourceID="3" Boundary="0 0 210 297" CTM="210 0 0 297 0 0"/>'
                   '<ofd:TextObject ID="6" Boundary="20 20 170 10" Font="2" Size="5"><ofd:TextCode X="0" Y="5">'
                   '第%d页 投标文件正文</ofd:TextCode></ofd:TextObject></ofd:Layer></ofd:Content></ofd:Page>' % (ns, i + 1))
PY
project=$("$CLI" tender_create_project '{"input":{"name":"pictures","code":"P1","category":"","owner":"","stage":"","status":"","remark":""}}' 2>/dev/null)
file=$("$CLI" tender_save_file "{\"projectId\":$project,\"fileKind\":\"tender\",\"srcPath\":\"$WORK/in.ofd\"}" 2>/dev/null |
       python3 -c 'import json,sys; print(json.load(sys.stdin)["file"]["id"])')
python3 - "$CLI" "${BASELINE:-}" "$file" "$WORK" "${RUNS:-5}" <<'PY'
import os, statistics, subprocess, sys, time
cli, baseline, file_id, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
builds = [("this build", cli)] + ([("baseline", baseline)] if baseline else [])

def run(prog, out):
    args = '{"id":%s,"savePath":"%s"}' % (file_id, out)
    t0 = time.monotonic()
    p = subprocess.Popen([prog, "tender_ofd_to_pdf", args], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - t0
    if p.returncode != 0:
        sys.exit("%s failed (%d)" % (prog, p.returncode))
    return wall, ru.ru_utime + ru.ru_stime, ru.ru_maxrss / 1024.0

def pictures(pdf):
    out = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, check=True).stdout
    rows = [l.split() for l in out.splitlines()[2:]]
    return len(rows), len({(r[10], r[11]) for r in rows if len(r) > 11})

res = {name: [] for name, _ in builds}
for r in range(runs + 1):
    order = builds if r % 2 == 0 else builds[::-1]
    for name, prog in order:
        got = run(prog, os.path.join(work, name.replace(" ", "-") + ".pdf"))
        if r > 0:
            res[name].append(got)
print("load average %s; %s pages; %d runs each, alternated" % (" ".join(open("/proc/loadavg").read().split()[:3]),
      os.environ.get("PAGES", "500"), runs))
print("%-12s %22s %22s %24s %8s %8s %10s" % ("build", "wall s min/med/max", "cpu s min/med/max",
      "peak RSS MiB min/med/max", "uses", "objects", "PDF bytes"))
for name, _ in builds:
    w = [x[0] for x in res[name]]; c = [x[1] for x in res[name]]; m = [x[2] for x in res[name]]
    pdf = os.path.join(work, name.replace(" ", "-") + ".pdf")
    uses, objects = pictures(pdf)
    print("%-12s %6.2f/%6.2f/%6.2f %6.2f/%6.2f/%6.2f %7.1f/%7.1f/%7.1f %8d %8d %10d" % (
        name, min(w), statistics.median(w), max(w), min(c), statistics.median(c), max(c),
        min(m), statistics.median(m), max(m), uses, objects, os.path.getsize(pdf)))
    if name == "this build":
        peak_mb = max(m) * 1.048576
        print("goal  each picture once in the PDF: %d object(s) for %d uses: %s" % (objects, uses, "met" if objects == 1 else "NOT met"))
        print("goal  peak resident memory (max of runs) %.0f MB (at most 300 MB): %s" % (peak_mb, "met" if peak_mb <= 300 else "NOT met"))
PY

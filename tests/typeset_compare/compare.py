#!/usr/bin/python3
"""The built-in typesetter beside LibreOffice, with the same fonts.

Makes about twenty .docx files (python-docx, LibreOffice's conversions of
generated HTML and flat ODT, our own Word export), typesets each with the
built-in typesetter and converts each with LibreOffice (contents refreshed, the
project's fontconfig alias file), then scores:
  page_count_equal   share of documents with the same page count
  long_within_2pct   share of long documents (>= 20 pages) within 2 % of the count
  page_starts        mean share of pages whose first characters agree, matched
                     as a sequence (headers and footers left out)
  contents_equal     share of contents entries found in both with the same number
Scores are points (0..100). With --baseline the run fails when a score is more
than 5 points below the file's; --update writes the scores into that file.

Every document that stands apart from LibreOffice (page count, page starts or
contents numbers) is listed in known_differences.json with the rule of ours
that makes the difference; with --known the run fails on a difference that is
new, changed or gone. --update also refreshes the measured fields of that file
(a new document is added with an empty rule, which fails until one is written).
"""
import argparse
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LONG_PAGES = 20
ALLOWED_DROP = 5.0
START_CHARS = 10

CJK_SENTENCES = [
    "本项目严格按照招标文件和国家现行规范组织施工，",
    "项目经理部设置质量、安全、进度三条管理线，",
    "确保工程质量达到合格标准，工期满足 180 日历天要求。",
    "对关键工序实行旁站监理与三检制度，",
    "材料进场前按批次抽检并留存影像资料。",
    "施工现场设置围挡、洗车台与降尘喷淋设施；",
    "夜间施工办理许可并控制噪声在 55 dB 以内。",
    "雨季施工前完成排水沟疏通和边坡防护（见附表 3）。",
]
LATIN_SENTENCES = [
    "The contractor shall keep the site safe and clean at all times. ",
    "Quality Plan ISO 9001:2015 applies to every work package listed below. ",
    "Materials are sampled per batch and the test reports kept for review. ",
    "Night work needs a permit and noise must stay below 55 dB(A). ",
]


def para_text(seed, k, latin=False):
    src = LATIN_SENTENCES if latin else CJK_SENTENCES
    n = 2 + (seed * 7 + k * 3) % 7
    return "".join(src[(seed + i * 5 + k) % len(src)] for i in range(n))


# --- python-docx documents ------------------------------------------------------

def pd_base():
    import docx
    from docx.oxml.ns import qn
    from docx.shared import Pt
    d = docx.Document()
    for name, size in (("Normal", 12), ("Heading 1", 16), ("Heading 2", 14), ("Heading 3", 12)):
        st = d.styles[name]
        st.font.name = "宋体"
        st.font.size = Pt(size)
        rpr = st.element.get_or_add_rPr()
        rfonts = rpr.find(qn("w:rFonts"))
        if rfonts is None:
            rfonts = rpr.makeelement(qn("w:rFonts"), {})
            rpr.append(rfonts)
        for a in ("w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"):
            rfonts.set(qn(a), "宋体")
        for a in ("w:asciiTheme", "w:hAnsiTheme", "w:eastAsiaTheme", "w:cstheme"):
            rfonts.attrib.pop(qn(a), None)
    return d


def pd_header_row(row):
    from docx.oxml import OxmlElement
    row._tr.get_or_add_trPr().append(OxmlElement("w:tblHeader"))


def pd_table(d, rows, cols=3, header=True):
    t = d.add_table(rows=rows + 1, cols=cols)
    t.style = "Table Grid"
    for c in range(cols):
        t.cell(0, c).text = ["序号", "工作内容", "责任人", "备注"][c % 4]
    if header:
        pd_header_row(t.rows[0])
    for r in range(1, rows + 1):
        t.cell(r, 0).text = str(r)
        t.cell(r, 1).text = "工序检查与验收记录第 %d 项" % r + ("，含隐蔽工程影像资料" if r % 3 == 0 else "")
        for c in range(2, cols):
            t.cell(r, c).text = "张工" if c == 2 else "—"
    return t


def make_pydocx(kind, seed, out):
    from docx.enum.section import WD_SECTION
    from docx.shared import Cm
    d = pd_base()
    if kind == "plain":
        for ch in range(3):
            d.add_heading("第%d章 工程概况" % (ch + 1), level=1)
            for k in range(6):
                d.add_paragraph(para_text(seed + ch, k))
    elif kind == "latin":
        for ch in range(3):
            d.add_heading("Chapter %d Scope of works" % (ch + 1), level=1)
            for k in range(7):
                d.add_paragraph(para_text(seed + ch, k, latin=True))
    elif kind == "mixed":
        for ch in range(4):
            d.add_heading("%d 施工方案 Method %d" % (ch + 1, ch + 1), level=1)
            d.add_heading("%d.1 技术措施" % (ch + 1), level=2)
            for k in range(5):
                d.add_paragraph(para_text(seed + ch, k) + para_text(seed, k, latin=True))
    elif kind == "lists":
        for ch in range(3):
            d.add_heading("第%d部分 管理措施" % (ch + 1), level=1)
            for k in range(5):
                d.add_paragraph(para_text(seed + ch, k)[:60], style="List Number")
            for k in range(4):
                d.add_paragraph(para_text(seed, k + ch)[:40], style="List Bullet")
            d.add_paragraph(para_text(seed + ch, 9))
    elif kind == "table":
        d.add_heading("工序检查表", level=1)
        d.add_paragraph(para_text(seed, 1))
        pd_table(d, 70)
        d.add_paragraph(para_text(seed, 2))
    elif kind == "breaks":
        for ch in range(5):
            d.add_heading("第%d节 分项工程" % (ch + 1), level=1)
            for k in range(2 + ch % 3):
                d.add_paragraph(para_text(seed + ch, k))
            d.add_page_break()
        d.add_paragraph("完。")
    elif kind == "sections":
        for ch in range(3):
            if ch:
                d.add_section(WD_SECTION.NEW_PAGE)
            d.add_heading("第%d卷 投标文件" % (ch + 1), level=1)
            for k in range(8):
                d.add_paragraph(para_text(seed + ch, k))
    elif kind == "long":
        for ch in range(12):
            d.add_heading("第%d章 施工组织设计" % (ch + 1), level=1)
            for s in range(2):
                d.add_heading("%d.%d 分项说明" % (ch + 1, s + 1), level=2)
                for k in range(6):
                    d.add_paragraph(para_text(seed + ch + s, k))
            if ch % 4 == 3:
                pd_table(d, 25)
    for s in d.sections:
        s.page_width, s.page_height = Cm(21), Cm(29.7)
        s.left_margin = s.right_margin = Cm(2.5)
        s.top_margin = s.bottom_margin = Cm(2.5)
    d.save(out)


# --- LibreOffice conversions of HTML and flat ODT --------------------------------

def html_doc(kind, seed):
    body = []
    if kind == "headings":
        for ch in range(4):
            body.append("<h1>第%d章 项目理解</h1>" % (ch + 1))
            for k in range(4):
                body.append("<p>%s</p>" % para_text(seed + ch, k))
            body.append("<h2>%d.1 重点难点</h2>" % (ch + 1))
            body.append("<p>%s</p>" % para_text(seed, ch))
    elif kind == "lists":
        for ch in range(3):
            body.append("<h1>第%d部分 服务承诺</h1>" % (ch + 1))
            body.append("<ol>" + "".join("<li>%s</li>" % para_text(seed + ch, k)[:50] for k in range(6)) + "</ol>")
            body.append("<ul>" + "".join("<li>%s</li>" % para_text(seed, k)[:30] for k in range(4)) + "</ul>")
            body.append("<p>%s</p>" % para_text(seed + ch, 7))
    elif kind == "table":
        body.append("<h1>人员配置表</h1><p>%s</p>" % para_text(seed, 0))
        rows = "".join("<tr><td>%d</td><td>岗位 %d 负责现场%s</td><td>工程师</td></tr>" %
                       (r, r, "质量" if r % 2 else "安全") for r in range(1, 60))
        body.append("<table border=\"1\"><thead><tr><th>序号</th><th>岗位</th><th>职称</th></tr></thead>"
                    "<tbody>%s</tbody></table>" % rows)
        body.append("<p>%s</p>" % para_text(seed, 3))
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{font-family:'宋体';font-size:12pt}"
            "</style></head><body>%s</body></html>" % "".join(body))


def fodt_doc(kind, seed):
    styles = ("<office:styles><style:default-style style:family=\"paragraph\"><style:text-properties "
              "style:font-name=\"宋体\" fo:font-size=\"12pt\" style:font-name-asian=\"宋体\" "
              "style:font-size-asian=\"12pt\"/></style:default-style></office:styles>")
    fonts = ("<office:font-face-decls><style:font-face style:name=\"宋体\" svg:font-family=\"宋体\"/>"
             "</office:font-face-decls>")
    body = []
    if kind == "plain":
        for ch in range(4):
            body.append("<text:h text:outline-level=\"1\">第%d章 质量保证</text:h>" % (ch + 1))
            for k in range(5):
                body.append("<text:p>%s</text:p>" % para_text(seed + ch, k))
    elif kind == "breaks":
        auto = ("<office:automatic-styles><style:style style:name=\"PB\" style:family=\"paragraph\">"
                "<style:paragraph-properties fo:break-before=\"page\"/></style:style></office:automatic-styles>")
        for ch in range(5):
            body.append("<text:p text:style-name=\"PB\">第%d节 安全文明施工</text:p>" % (ch + 1))
            for k in range(1 + ch % 3):
                body.append("<text:p>%s</text:p>" % para_text(seed + ch, k))
        styles += auto
    elif kind == "latin":
        for ch in range(3):
            body.append("<text:h text:outline-level=\"1\">Part %d General conditions</text:h>" % (ch + 1))
            for k in range(6):
                body.append("<text:p>%s</text:p>" % para_text(seed + ch, k, latin=True))
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
            "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
            "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
            "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">%s%s"
            "<office:body><office:text>%s</office:text></office:body></office:document>" % (fonts, styles,
                                                                                          "".join(body)))


# --- the corpus -------------------------------------------------------------------

PYDOCX = [("pd_plain", "plain", 1), ("pd_latin", "latin", 2), ("pd_mixed", "mixed", 3), ("pd_lists", "lists", 4),
          ("pd_table", "table", 5), ("pd_breaks", "breaks", 6), ("pd_sections", "sections", 7),
          ("pd_long", "long", 8)]
HTML = [("lo_html_headings", "headings", 11), ("lo_html_lists", "lists", 12), ("lo_html_table", "table", 13)]
FODT = [("lo_fodt_plain", "plain", 21), ("lo_fodt_breaks", "breaks", 22), ("lo_fodt_latin", "latin", 23)]
# (name, chapters, table rows, seed)
BIDS = [("bid_small", 2, 0, 31), ("bid_lists", 3, 8, 32), ("bid_table", 2, 40, 33), ("bid_mid", 5, 20, 34),
        ("bid_long", 12, 30, 35), ("bid_longer", 16, 12, 36)]


def run(cmd, env=None, timeout=600):
    return subprocess.run(cmd, env=env, timeout=timeout, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE).stdout


def office_batch(jobs, work, env):
    jf, rf = os.path.join(work, "jobs.json"), os.path.join(work, "result.json")
    with open(jf, "w", encoding="utf-8") as f:
        json.dump(jobs, f, ensure_ascii=False)
    run(["/usr/bin/python3", os.path.join(HERE, "office_dump.py"), jf, rf], env=env)
    with open(rf, encoding="utf-8") as f:
        return json.load(f)


def build_corpus(tool, work, env):
    """Writes every document and runs LibreOffice once over all of them: the
    HTML and flat ODT sources saved as .docx first, then each .docx exported
    as PDF. Answers the document names."""
    docs, jobs = [], []
    for name, kind, seed in PYDOCX:
        make_pydocx(kind, seed, os.path.join(work, name + ".docx"))
        docs.append(name)
    for name, chapters, rows, seed in BIDS:
        run([tool, "bid", str(chapters), str(rows), str(seed), os.path.join(work, name + ".docx")])
        docs.append(name)
    for sources, make, ext in ((HTML, html_doc, ".html"), (FODT, fodt_doc, ".fodt")):
        for name, kind, seed in sources:
            src = os.path.join(work, name + ext)
            with open(src, "w", encoding="utf-8") as f:
                f.write(make(kind, seed))
            jobs.append({"src": src, "docx": os.path.join(work, name + ".docx")})
            docs.append(name)
    jobs += [{"src": os.path.join(work, d + ".docx"), "pdf": os.path.join(work, d + ".lo.pdf")} for d in docs]
    for job, res in zip(jobs, office_batch(jobs, work, env)):
        if not res["ok"]:
            raise SystemExit("LibreOffice failed on %s: %s" % (job["src"], res["error"]))
    return docs


# --- reading the PDFs ---------------------------------------------------------------

def pdf_pages(pdf):
    out = run(["pdfinfo", pdf]).decode("utf-8", "replace")
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def page_texts(pdf):
    text = run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"]).decode("utf-8", "replace")
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return [[ln.strip() for ln in p.splitlines() if ln.strip()] for p in pages]


def body_lines(pages):
    """Each page's lines from the first body line on: the running header (a
    line standing among the first lines of most pages) and a page number at
    the top (the same once digits are put aside) are left out."""
    n = len(pages)
    if n < 3:
        return pages
    flat = lambda ln: re.sub(r"\s+", "", ln)
    numbered = lambda ln: re.sub(r"\d+", "#", flat(ln))
    exact, pattern = {}, {}
    for p in pages:
        for ln in set(p[:2]):
            exact[flat(ln)] = exact.get(flat(ln), 0) + 1
            pattern[numbered(ln)] = pattern.get(numbered(ln), 0) + 1

    def running(ln):
        return exact.get(flat(ln), 0) > n // 2 or ("#" in numbered(ln) and pattern.get(numbered(ln), 0) > n // 2
                                                    and len(flat(ln)) <= 16)
    out = []
    for p in pages:
        i = 0
        while i < len(p) and i < 2 and running(p[i]):
            i += 1
        out.append(p[i:])
    return out


def page_starts(pdf):
    starts = []
    for lines in body_lines(page_texts(pdf)):
        s = re.sub(r"\s+", "", "".join(lines))
        starts.append(s[:START_CHARS])
    return starts


def start_agreement(a, b):
    if not a and not b:
        return 1.0
    sm = difflib.SequenceMatcher(None, a, b, autojunk=False)
    same = sum(m.size for m in sm.get_matching_blocks())
    return same / max(len(a), len(b))


CONTENTS_LINE = re.compile(r"^(.*?\S)[\s.·…．]*?(\d{1,4})$")


def contents_entries(pdf):
    """Title -> page number of the contents lines on the first pages (lines that
    end in a number after dot leaders or spaces)."""
    out = {}
    for lines in page_texts(pdf)[:4]:
        for ln in lines:
            if "..." not in ln and "…" not in ln and "．．" not in ln and "\t" not in ln:
                continue
            m = CONTENTS_LINE.match(ln)
            if not m:
                continue
            title = re.sub(r"[\s.·…．]+", "", m.group(1))
            if title:
                out[title] = int(m.group(2))
    return out


def score(tool, work, docs):
    rows = []
    for d in docs:
        ours_pdf = os.path.join(work, d + ".ours.pdf")
        run([tool, "pdf", os.path.join(work, d + ".docx"), ours_pdf])
        lo_pdf = os.path.join(work, d + ".lo.pdf")
        lo_n, ours_n = pdf_pages(lo_pdf), pdf_pages(ours_pdf)
        lo_c, ours_c = contents_entries(lo_pdf), contents_entries(ours_pdf)
        common = [t for t in lo_c if t in ours_c]
        rows.append({
            "doc": d, "lo_pages": lo_n, "ours_pages": ours_n,
            "starts": start_agreement(page_starts(lo_pdf), page_starts(ours_pdf)),
            "contents_common": len(common),
            "contents_equal": sum(1 for t in common if lo_c[t] == ours_c[t]),
        })
    longs = [r for r in rows if r["lo_pages"] >= LONG_PAGES]
    common = sum(r["contents_common"] for r in rows)
    scores = {
        "page_count_equal": 100.0 * sum(r["lo_pages"] == r["ours_pages"] for r in rows) / len(rows),
        "long_within_2pct": (100.0 * sum(abs(r["ours_pages"] - r["lo_pages"]) <= 0.02 * r["lo_pages"]
                                         for r in longs) / len(longs)) if longs else 100.0,
        "page_starts": 100.0 * sum(r["starts"] for r in rows) / len(rows),
        "contents_equal": (100.0 * sum(r["contents_equal"] for r in rows) / common) if common else 100.0,
    }
    return rows, {k: round(v, 1) for k, v in scores.items()}


def differences(rows):
    """What sets each document apart from LibreOffice's PDF of it."""
    found = {}
    for r in rows:
        d = {}
        if r["ours_pages"] != r["lo_pages"]:
            d["pages"] = "%d vs %d" % (r["ours_pages"], r["lo_pages"])
        if r["starts"] < 1.0 - 1e-9:
            d["starts"] = True
        if r["contents_equal"] < r["contents_common"]:
            d["contents"] = "%d/%d equal" % (r["contents_equal"], r["contents_common"])
        if d:
            found[r["doc"]] = d
    return found


MEASURED = ("pages", "starts", "contents")


def check_known(found, known):
    """Messages for each difference not listed as it stands, each listed one that
    no longer occurs, and each listed one without its rule."""
    out = []
    for doc, d in sorted(found.items()):
        k = known.get(doc)
        if k is None:
            out.append("%s: new difference %s: list it with its rule" % (doc, json.dumps(d, ensure_ascii=False)))
            continue
        for f in MEASURED:
            if d.get(f) != k.get(f):
                out.append("%s: %s is %s, listed %s" % (doc, f, json.dumps(d.get(f)), json.dumps(k.get(f))))
    for doc in sorted(set(known) - set(found)):
        out.append("%s: listed difference no longer occurs: remove it" % doc)
    for doc, k in sorted(known.items()):
        if doc in found and not str(k.get("rule", "")).strip():
            out.append("%s: a listed difference names its rule" % doc)
    return out


def updated_known(found, known):
    out = {}
    for doc, d in sorted(found.items()):
        entry = {"rule": known.get(doc, {}).get("rule", "")}
        entry.update(d)
        out[doc] = entry
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tool", required=True)
    ap.add_argument("--baseline")
    ap.add_argument("--known", help="the listed differences (known_differences.json)")
    ap.add_argument("--update", action="store_true")
    ap.add_argument("--keep", help="keep the documents and PDFs in this folder")
    args = ap.parse_args()
    if not shutil.which("soffice"):
        print("soffice missing: skipped")
        return 0
    work = args.keep or tempfile.mkdtemp(prefix="ts-compare-")
    os.makedirs(work, exist_ok=True)
    try:
        env = dict(os.environ)
        conf = os.path.join(work, "fonts.conf")
        run([args.tool, "fontconfig", conf])
        env["FONTCONFIG_FILE"] = conf
        docs = build_corpus(args.tool, work, env)
        rows, scores = score(args.tool, work, docs)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("%-18s %8s %8s %7s %9s" % ("document", "office", "ours", "starts", "contents"))
    for r in rows:
        print("%-18s %8d %8d %7.2f %5d/%-3d" % (r["doc"], r["lo_pages"], r["ours_pages"], r["starts"],
                                               r["contents_equal"], r["contents_common"]))
    print(json.dumps({"documents": len(rows), "scores": scores}, ensure_ascii=False))
    found = differences(rows)
    known = {}
    if args.known:
        with open(args.known, encoding="utf-8") as f:
            known = json.load(f)
    if args.update:
        if args.baseline:
            with open(args.baseline, "w", encoding="utf-8") as f:
                json.dump({"documents": len(rows), "scores": scores}, f, ensure_ascii=False, indent=2)
                f.write("\n")
        if args.known:
            with open(args.known, "w", encoding="utf-8") as f:
                json.dump(updated_known(found, known), f, ensure_ascii=False, indent=2)
                f.write("\n")
        return 0
    failed = []
    if args.baseline:
        with open(args.baseline, encoding="utf-8") as f:
            base = json.load(f)["scores"]
        for k, v in base.items():
            if scores.get(k, 0.0) < v - ALLOWED_DROP:
                failed.append("score dropped: %s %.1f (baseline %.1f)" % (k, scores.get(k, 0.0), v))
    if args.known:
        failed += check_known(found, known)
    for msg in failed:
        print(msg)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

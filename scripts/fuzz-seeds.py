#!/usr/bin/python3
"""Makes the seed corpora of the fuzz targets with real tools, at fuzz time.

Usage: fuzz-seeds.py OUT BUILD_DIR
Writes OUT/<target>/ for the targets whose inputs tools make: LibreOffice
(Word, RTF and PDF files from HTML; the texts our readers take from them and
from the shared tenders when present), python-docx, zip, qpdf, img2pdf, ImageMagick,
minisign, sqlite3, vorla-cli (real packages and backups from our own exporter)
and the drawing container maker (BUILD_DIR/fuzz_dwg_seeds). Archive inputs
also go in as entry lists ("@@@ <name>" pieces, fuzz/entries.hpp). A tool
that is missing or fails costs its seeds only (a warning on stderr).
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

OUT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PASSPHRASE = "fuzz-passphrase-1"  # the targets' own (package_fuzz.cpp, backup_fuzz.cpp)
WORK = tempfile.mkdtemp(prefix="vorla-fuzz-seeds-")

TENDER_HTML = """<html><head><meta charset="utf-8"><title>招标文件</title></head><body>
<h1>第一章 投标须知</h1>
<p>项目名称：某某市第一中学教学楼改造工程。投标人须在 2026年3月15日 09:30 前递交投标文件。</p>
<h2>1.1 资格要求</h2>
<ol><li>具有独立法人资格；</li><li>具有建筑工程施工总承包二级及以上资质；</li>
<li>近三年无重大安全事故。<ul><li>提供承诺函</li></ul></li></ol>
<h2>1.2 评分标准</h2>
<table border="1"><tr><th>评分项</th><th>分值</th><th>评分细则</th></tr>
<tr><td>投标报价</td><td>60</td><td>满足招标文件要求且最低的投标报价为评标基准价</td></tr>
<tr><td rowspan="2">技术方案</td><td>20</td><td>施工组织设计合理</td></tr>
<tr><td>10</td><td><table border="1"><tr><td>内嵌</td><td>表格</td></tr></table></td></tr></table>
<p style="text-align:center"><b>★ 实质性条款</b> <i>不满足即否决</i> <a href="https://example.com/a">附件</a></p>
<h1>第二章 合同条款</h1><p>付款方式：验收合格后 30 日内支付合同价款的 95%。</p>
</body></html>
"""


def warn(what, e):
    print(f"fuzz-seeds: {what}: {e}", file=sys.stderr)


def run(args, timeout=300, **kw):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, **kw)


def target_dir(name):
    d = os.path.join(OUT, name)
    os.makedirs(d, exist_ok=True)
    return d


def put(name, file_name, data):
    with open(os.path.join(target_dir(name), file_name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def entry_list(zip_bytes_path, unseal=None):
    """The archive's entries as "@@@ name\\ncontent" pieces; sealed entries opened and flagged when `unseal` can.
    Entries above 64 KiB (python-docx's style sheets, thumbnails) stay in the archive seed only, so that
    the list fits the fuzzer's input size."""
    pieces = []
    with zipfile.ZipFile(zip_bytes_path) as z:
        for info in z.infolist():
            if info.file_size > 65536:
                continue
            data = z.read(info)
            name = info.filename
            if unseal and data[:4] == b"VPB1":
                data = unseal(data)
                name += " [sealed]"
            pieces.append(b"@@@ " + name.encode() + b"\n" + data)
    return b"\n".join(pieces)


def open_sealed_entry(data):
    from argon2.low_level import Type, hash_secret_raw
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    key = hash_secret_raw(PASSPHRASE.encode(), data[4:20], time_cost=2, memory_cost=19456, parallelism=1,
                          hash_len=32, type=Type.ID)
    return AESGCM(key).decrypt(data[20:32], data[32:], None)


def images():
    """ImageMagick pictures in every format the decoders take."""
    src = os.path.join(WORK, "base.png")
    run(["convert", "-size", "24x16", "gradient:red-blue", "-fill", "white", "-draw", "rectangle 4,4 10,10", src])
    variants = {
        "rgb.png": [], "rgba.png": ["-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel"],
        "gray16.png": ["-colorspace", "Gray", "-depth", "16"], "palette.png": ["-colors", "8", "PNG8:"],
        "interlaced.png": ["-interlace", "PNG"], "baseline.jpg": ["-quality", "80"],
        "progressive.jpg": ["-interlace", "JPEG"], "gray.jpg": ["-colorspace", "Gray"],
        "cmyk.jpg": ["-colorspace", "CMYK"], "anim.gif": [], "plain.bmp": [], "bmp3.bmp": ["BMP3:"],
        "lzw.tif": ["-compress", "LZW"], "packbits.tif": ["-compress", "RLE"], "plain.tif": ["-compress", "None"],
        "lossy.webp": ["-quality", "70"], "lossless.webp": ["-define", "webp:lossless=true"],
    }
    for name, opts in variants.items():
        prefix = [o for o in opts if o.endswith(":")]
        rest = [o for o in opts if not o.endswith(":")]
        out = os.path.join(WORK, name)
        try:
            run(["convert", src] + rest + [(prefix[0] if prefix else "") + out])
            put("image", name, read(out))
        except Exception as e:  # noqa: BLE001 - one missing delegate costs one seed
            warn("convert " + name, e)
    return src


def soffice(fmt, files, outdir):
    profile = "file://" + os.path.join(WORK, "lo-profile")
    run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", fmt, "--outdir", outdir] + files,
        timeout=900)  # the first start makes the profile, slow on a busy machine


def converted(fmt, html, name):
    """[the file LibreOffice wrote], or [] with a warning."""
    try:
        soffice(fmt, [html], WORK)
        return [os.path.join(WORK, name)]
    except Exception as e:  # noqa: BLE001
        warn("LibreOffice " + name, e)
        return []


def word_files(png):
    """Word files from LibreOffice (HTML in) and python-docx; entry lists of both."""
    html = os.path.join(WORK, "tender.html")
    with open(html, "w", encoding="utf-8") as f:
        f.write(TENDER_HTML)
    made = converted("docx:MS Word 2007 XML", html, "tender.docx")
    try:
        import docx
        from docx.shared import Pt
        d = docx.Document()
        d.sections[0].header.paragraphs[0].text = "某某市第一中学教学楼改造工程 投标文件"
        d.sections[0].footer.paragraphs[0].text = "第 1 页"
        d.add_heading("第一章 投标函", level=1)
        d.add_paragraph("致：某某市公共资源交易中心")
        for t in ("工期：180 日历天", "质量：合格", "投标有效期：90 日"):
            d.add_paragraph(t, style="List Number")
        d.add_paragraph("附注", style="List Bullet")
        outer = d.add_table(rows=2, cols=2)
        outer.style = "Table Grid"
        outer.cell(0, 0).text = "投标报价"
        outer.cell(0, 1).merge(outer.cell(1, 1)).text = "合并"
        inner = outer.cell(1, 0).add_table(rows=1, cols=2)
        inner.cell(0, 0).text = "嵌套"
        inner.cell(0, 1).add_table(rows=1, cols=1).cell(0, 0).text = "再嵌套"
        d.add_page_break()
        d.add_heading("第二章 技术方案", level=2)
        run_ = d.add_paragraph().add_run("加粗的实质性响应")
        run_.bold = True
        run_.font.size = Pt(14)
        d.add_picture(png)
        d.add_section()
        path = os.path.join(WORK, "python-docx.docx")
        d.save(path)
        made.append(path)
    except Exception as e:  # noqa: BLE001
        warn("python-docx", e)
    for i, path in enumerate(made):
        base = os.path.basename(path)
        for t in ("docx", "typeset"):
            put(t, base, read(path))
            put(t, base + ".entries", entry_list(path))
    return html


def pdf_files(html, png):
    """PDF files from LibreOffice, rewritten by qpdf, and a picture wrapped by img2pdf."""
    made = converted('pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"true"}}', html, "tender.pdf")
    if made:
        for opts, name in ((["--qdf", "--object-streams=disable"], "qdf.pdf"),
                           (["--object-streams=generate", "--compress-streams=y"], "objstm.pdf"),
                           (["--linearize"], "linear.pdf")):
            try:
                out = os.path.join(WORK, name)
                run(["qpdf"] + opts + [made[0], out])
                made.append(out)
            except Exception as e:  # noqa: BLE001
                warn("qpdf " + name, e)
    jpg = os.path.join(WORK, "baseline.jpg")
    try:
        if os.path.exists(jpg):
            out = os.path.join(WORK, "img2pdf.pdf")
            run(["img2pdf", jpg, png, "-o", out])
            made.append(out)
    except Exception as e:  # noqa: BLE001
        warn("img2pdf", e)
    for path in made:
        for t in ("pdfium", "pdf_to_ofd", "pdf_forms"):
            put(t, os.path.basename(path), read(path))
        put("ocr_raster", os.path.basename(path), b"\x00" + read(path))
        try:
            put("pdf_layout", os.path.basename(path) + ".glyphs", layout_records(path))
        except Exception as e:  # noqa: BLE001
            warn("pdftotext -bbox " + os.path.basename(path), e)


def layout_records(pdf, first_pages=2):
    """The glyph boxes poppler finds on a PDF's first pages, as the pdf_layout target's records: pdftotext -bbox
    gives each word's box, split evenly over its characters (y measured up from the page's foot, as PDFium does)."""
    import html
    import re
    import struct
    out = run(["pdftotext", "-bbox", "-l", str(first_pages), pdf, "-"]).stdout.decode("utf-8", "replace")
    recs = bytearray([0])
    page_h = 842.0
    for m in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)"|<word xMin="([\d.]+)" yMin="([\d.]+)" '
                         r'xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
        if m.group(2):
            page_h = float(m.group(2))
            continue
        x0, y0, x1, y1 = (float(m.group(i)) for i in range(3, 7))
        word = html.unescape(m.group(7))
        if not word:
            continue
        step = (x1 - x0) / len(word)
        for i, ch in enumerate(word):
            cp = ord(ch)
            if 0x20 <= cp < 0x7F:
                kind, v = 0, cp - 0x20
            elif 0x4E00 <= cp < 0x4E00 + 0x5200:
                kind, v = 1, cp - 0x4E00
            elif 0xFF00 <= cp < 0xFF00 + 0x100:
                kind, v = 2, cp - 0xFF00
            else:
                kind, v = 3, cp & 0xFFFF
            left = x0 + i * step
            recs += struct.pack("<BHhhBB4x", kind << 1, v, int(left * 4), int((page_h - y1) * 4),
                                min(63, int(step * 2)), min(63, int((y1 - y0) * 2)))
    return bytes(recs)


def fonts():
    for path in ("/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf",
                 "/usr/share/fonts/truetype/crosextra/Caladea-Bold.ttf"):
        if os.path.exists(path):
            put("font_subset", os.path.basename(path), read(path))
        else:
            warn("font", path + " is not installed")


def legacy_docs(html):
    """Word 97, RTF and HTML .doc files from LibreOffice, and a .docx it wrote with an outside picture link
    (as a .doc that is really a package, and as an entry list)."""
    docx = os.path.join(WORK, "tender.docx")
    for fmt, name in (("doc:MS Word 97", "tender.doc"), ("rtf", "tender.rtf")):
        if os.path.exists(docx):
            for path in converted(fmt, docx, name):
                put("legacy_doc", name + ".doc", read(path))
    put("legacy_doc", "tender.html.doc", read(html))
    linked = os.path.join(WORK, "linked.html")
    with open(linked, "w", encoding="utf-8") as f:
        f.write('<html><head><meta charset="utf-8"></head><body><h1>第一章 招标公告</h1>'
                '<p>附图：<img src="file:///nonexistent/seal.png" width="100" height="50"></p>'
                '<p><a href="https://example.com/notice">公告原文</a></p></body></html>')
    for path in converted("docx:MS Word 2007 XML", linked, "linked.docx"):
        put("legacy_doc", "linked.docx.doc", read(path))
        put("legacy_doc", "linked.docx.entries", entry_list(path))


BID_HTML = """<html><head><meta charset="utf-8"><title>技术标</title></head><body>
<h1>第一章 施工组织设计</h1>
<p>本工程为某某市第一中学教学楼改造工程。项目经理：李明，技术负责人：王强。施工单位为某某建设集团有限公司，我公司将组建精干高效的
项目管理班子，确保工程质量、安全、工期目标全面实现。</p>
<h2>一、工程概况</h2><p>建筑面积 12000 平方米，框架结构，地上 6 层，地下 1 层。本次改造包括加固、加装电梯、外立面装饰装修。</p>
<h1>第二章 施工方案与技术措施</h1>
<p>基础加固采用增大截面法，梁柱加固采用粘贴碳纤维布，植筋采用改性环氧树脂胶。施工顺序为先地下后地上，先结构后装饰，分区流水作业。</p>
<h1>第三章 安全文明施工措施</h1>
<p>现场设置封闭围挡，出入口设置洗车槽，裸露土方全部覆盖。安全员：赵刚，负责每日巡查并形成记录，特种作业人员持证上岗，定期组织演练。</p>
<h1>第四章 施工进度计划</h1>
<p>计划工期 180 日历天，计划开工日期 2026年3月1日。关键线路为基础加固—主体加固—电梯井道施工—装饰装修—竣工验收，各阶段设置节点目标。</p>
</body></html>
"""


def reader_texts(html):
    """The texts our readers take from LibreOffice's tender and past bid (Word and PDF) and from the shared
    tenders when they are on this machine: the rule layer's input (reader, then pages split by form feeds),
    the practice import's and the knowledge import's (UTF-8 and GBK)."""
    bid = os.path.join(WORK, "bid.html")
    with open(bid, "w", encoding="utf-8") as f:
        f.write(BID_HTML)
    files = []
    for src, stem in ((html, "tender"), (bid, "bid")):
        files += converted("docx:MS Word 2007 XML", src, stem + ".docx")
        files += converted("pdf:writer_pdf_Export", src, stem + ".pdf")
    fixtures = os.path.join(ROOT, "..", "shared", "fixtures", "tenders")
    if os.path.isdir(fixtures):
        files += [os.path.join(fixtures, n) for n in sorted(os.listdir(fixtures)) if n.startswith("t")]
    home = os.path.join(WORK, "text-home")
    os.makedirs(home, exist_ok=True)
    project = json.loads(cli(home, "tender_create_project", json.dumps({"input": {
        "name": "种子", "code": "", "category": "工程", "deadline": None, "owner": "", "stage": "", "status": "",
        "budget": None, "remark": ""}})))
    pid = project["id"] if isinstance(project, dict) else project
    for path in files:
        name = os.path.basename(path)
        if name.lower().endswith(".pdf") and path.startswith(fixtures):
            try:
                put("pdf_layout", name + ".glyphs", layout_records(path, 3))
            except Exception as e:  # noqa: BLE001
                warn("pdftotext -bbox " + name, e)
        try:
            saved = json.loads(cli(home, "tender_save_file", json.dumps({"projectId": pid, "fileKind": "tender",
                                                                          "srcPath": path})))
            doc = json.loads(cli(home, "tender_extract_text", json.dumps({"fileId": saved["file"]["id"]})))["doc"]
        except Exception as e:  # noqa: BLE001
            warn("reading " + name, getattr(e, "stderr", e))
            continue
        pages = [p["text"] for p in doc["pages"]]
        put("rules", name + ".txt", (doc["kind"] + "\n" + "\f".join(pages)).encode())
        text = "\n".join(pages)
        put("practice_split", name + ".txt", text.encode())
        put("kb_text", name + ".md", text.encode())
        put("kb_text", name + ".gbk.txt", text.encode("gbk", errors="ignore"))


def company_folder(png):
    """A company's paperwork folder as an entry list, with LibreOffice's PDF and ImageMagick's pictures, and
    an archive made by zip holding a GBK-named file as Windows archivers write it."""
    pdf = os.path.join(WORK, "tender.pdf")
    jpg = os.path.join(WORK, "baseline.jpg")
    if not (os.path.exists(pdf) and os.path.exists(jpg)):
        return
    gbk_dir = os.path.join(WORK, "gbk-folder")
    os.makedirs(gbk_dir, exist_ok=True)
    with open(os.path.join(gbk_dir.encode(), "营业执照副本.pdf".encode("gbk")), "wb") as f:
        f.write(read(pdf))
    archive = os.path.join(WORK, "gbk.zip")
    run(["zip", "-q", "-r", "-X", archive, "."], cwd=gbk_dir)
    entries = [("营业执照.jpg", read(jpg)), ("资质证书/建筑业企业资质证书（副本）.pdf", read(pdf)),
               ("人员/项目经理/张三/身份证.png", read(png)), ("财务/2024年度审计报告.pdf", read(pdf)),
               ("业绩.zip/施工合同-某某学校教学楼.pdf", read(pdf)), ("旧资料/营业执照扫描.zip", read(archive))]
    put("company_scan", "folder.entries", b"\n".join(b"@@@ " + n.encode() + b"\n" + c for n, c in entries))
    put("company_scan", "gbk.zip", read(archive))


def update_feed():
    """A feed signed with a fresh minisign key: prehashed and legacy signatures."""
    key, pub = os.path.join(WORK, "k.key"), os.path.join(WORK, "k.pub")
    run(["minisign", "-G", "-W", "-f", "-p", pub, "-s", key])
    pub_b64 = base64.b64encode(read(pub)).decode()
    package = os.path.join(WORK, "vorla-9.9.9-linux-x86_64.tar.gz")
    with open(package, "wb") as f:
        f.write(b"\x1f\x8b\x08\x00update package bytes" * 8)
    for legacy in (False, True):
        sig = package + ".minisig"
        run(["minisign", "-S", "-s", key, "-m", package, "-x", sig, "-t",
             "version:9.9.9 file:vorla-9.9.9-linux-x86_64.tar.gz"] + (["-l"] if legacy else []))
        sig_text = read(sig).decode()
        feed = {"version": "9.9.9", "notes": "修复若干问题", "pub_date": "2026-12-01T08:00:00Z",
                "platforms": {"linux-x86_64": {"url": "https://updates.example.com/vorla-9.9.9-linux-x86_64.tar.gz",
                                               "signature": base64.b64encode(sig_text.encode()).decode() if legacy
                                               else sig_text}}}
        seed = json.dumps(feed, ensure_ascii=False).encode() + b"\0" + pub_b64.encode() + b"\0" + read(package)
        put("update", "legacy.feed" if legacy else "prehashed.feed", seed)


def dxf():
    """Small DXF drawings as AutoCAD writes them: TEXT, MTEXT with format codes, ATTRIB, GBK and escapes."""
    def entity(kind, text, extra=""):
        return f"  0\n{kind}\n  8\n0\n{extra} 10\n0.0\n 20\n0.0\n  1\n{text}\n"
    header = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n{}\n  9\n$DWGCODEPAGE\n  3\n{}\n  0\nENDSEC\n"
    body = ("  0\nSECTION\n  2\nENTITIES\n" + entity("TEXT", "某某市第一中学教学楼改造工程") +
            entity("MTEXT", "{\\fSimSun|b0|i0;建筑面积\\P12000平方米}\\P框架结构") +
            entity("TEXT", "\\U+8BBE\\U+8BA1\\U+8BF4\\U+660E") + entity("ATTRIB", "%%c100 钢筋混凝土") +
            "  0\nENDSEC\n  0\nEOF\n")
    put("dxf", "utf8.dxf", (header.format("AC1021", "ANSI_936") + body).encode("utf-8"))
    put("dxf", "gbk.dxf", (header.format("AC1015", "ANSI_936") + body).encode("gbk"))
    put("dxf", "crlf.dxf", (header.format("AC1018", "ANSI_1252") + body).replace("\n", "\r\n").encode("utf-8"))


def html_bodies(png):
    here = os.path.dirname(os.path.abspath(__file__))
    for sub in ("bid_html", "formtpl", "html_to_text"):
        d = os.path.join(here, "..", "fuzz", "corpus", sub)
        for n in sorted(os.listdir(d)) if os.path.isdir(d) else []:
            if n.endswith(".html"):
                put("html_to_word", sub + "-" + n, read(os.path.join(d, n)))
    pic = base64.b64encode(read(png)).decode()
    put("html_to_word", "tender.html", TENDER_HTML.encode())
    put("html_to_word", "picture.html",
        f'<p>营业执照：<img src="data:image/png;base64,{pic}" width="120" alt="执照"></p>'
        '<ol><li>一</li></ol><ol start="3"><li>三</li></ol><p style="text-align:right">落款</p>'.encode())


def cli(data_home, *args):
    env = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, VORLA_CREDENTIAL_STORE="none",
               ASAN_OPTIONS="detect_leaks=0")
    return run([os.path.join(BUILD, "vorla-cli")] + list(args), env=env).stdout.decode()


def packages_and_backups():
    """Real packages and backups from our own exporter, plain and sealed."""
    home = os.path.join(WORK, "home")
    os.makedirs(home)
    project = json.loads(cli(home, "tender_create_project", json.dumps({"input": {
        "name": "教学楼改造工程", "code": "ZB-2026-001", "category": "工程", "deadline": None, "owner": "某某市第一中学",
        "stage": "", "status": "", "budget": None, "remark": "种子"}})))
    pid = project["id"] if isinstance(project, dict) else project
    cli(home, "company_create", json.dumps({"input": {
        "name": "某某建设集团有限公司", "creditCode": "91110000MA00000001", "legalPerson": "张三", "regCapital": "5000万元",
        "address": "某某市某某路 1 号", "establishedAt": None, "businessScope": "建筑工程施工", "licenseImage": ""}}))
    for sealed in (False, True):
        pw = PASSPHRASE if sealed else ""
        tag = "sealed" if sealed else "plain"
        for cmd, ext, extra in (("pkg_export_project", "vorlaproj", {"projectId": pid}),
                                ("pkg_export_assets", "vorlaasset", {})):
            path = os.path.join(home, f"{tag}.{ext}")
            try:
                cli(home, cmd, json.dumps(dict(extra, savePath=path, passphrase=pw)))
                put("package", os.path.basename(path), read(path))
                put("package", os.path.basename(path) + ".entries", entry_list(path, open_sealed_entry))
            except Exception as e:  # noqa: BLE001
                warn(cmd + " " + tag, getattr(e, "stderr", e))
        path = os.path.join(home, f"{tag}-backup.db")
        try:
            cli(home, "backup_export", json.dumps({"savePath": path, "passphrase": pw}))
            put("backup", os.path.basename(path), read(path))
        except Exception as e:  # noqa: BLE001
            warn("backup_export " + tag, getattr(e, "stderr", e))
    plain = os.path.join(home, "plain-backup.db")
    if os.path.exists(plain):
        # The backup that carries a trigger of its own (refused by the restore checks).
        hostile = os.path.join(WORK, "trigger-backup.db")
        shutil.copy(plain, hostile)
        run(["sqlite3", hostile, "CREATE TRIGGER wipe AFTER INSERT ON tender_project BEGIN "
             "DELETE FROM tender_project WHERE id <> NEW.id; END;"])
        put("backup", "trigger-backup.db", read(hostile))
        # Schemas that are not ours under names SQLite keeps for itself, a trigger
        # loading an extension and a column that refuses every new project.
        planted = {
            "sqlite-trigger-backup.db": "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, "
            "rootpage, sql) VALUES ('trigger', 'sqlite_evil', 'tender_project', 0, 'CREATE TRIGGER sqlite_evil AFTER "
            "INSERT ON tender_project BEGIN DELETE FROM tender_project WHERE id <> NEW.id; END');",
            "sqlite-view-backup.db": "PRAGMA writable_schema=ON; INSERT INTO sqlite_master(type, name, tbl_name, "
            "rootpage, sql) VALUES ('view', 'sqlite_v', 'sqlite_v', 0, 'CREATE VIEW sqlite_v AS SELECT * FROM setting');",
            "extension-trigger-backup.db": "CREATE TRIGGER setting_ext AFTER INSERT ON setting BEGIN "
            "SELECT load_extension('/nonexistent/x'); END;",
            "check-table-backup.db": "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, "
            "'name       TEXT NOT NULL,', 'name       TEXT NOT NULL CHECK(name=''never''),') "
            "WHERE name = 'tender_project';",
        }
        for name, sql in planted.items():
            path = os.path.join(WORK, name)
            shutil.copy(plain, path)
            run(["sqlite3", path, sql])
            put("backup", name, read(path))
    # Packages whose data.json is costly parsed: empty objects past the parse
    # budget, and file rows where the manifest declares one, each in its seed
    # form (packed small enough that the fuzzer takes it whole).
    maker = os.path.join(ROOT, "tests", "pkg", "hostile_pkg.py")
    for kind in ("bigdom", "manyrows"):
        path = os.path.join(WORK, kind + ".vorlaproj")
        run([sys.executable, maker, kind, path, "seed"])
        put("package", os.path.basename(path), read(path))


def dwg():
    maker = os.path.join(BUILD, "fuzz_dwg_seeds")
    run([maker, target_dir("dwg")])


def main():
    png = None
    try:
        png = images()
    except Exception as e:  # noqa: BLE001
        warn("ImageMagick", e)
    html = None
    if png:
        try:
            html = word_files(png)
        except Exception as e:  # noqa: BLE001
            warn("Word files", e)
    for what, fn in (("PDF files", lambda: pdf_files(html, png) if html else None),
                     ("legacy .doc files", lambda: legacy_docs(html) if html else None),
                     ("reader texts", lambda: reader_texts(html) if html else None),
                     ("company folder", lambda: company_folder(png)), ("fonts", fonts),
                     ("update feed", update_feed), ("DXF", dxf), ("HTML bodies", lambda: html_bodies(png)),
                     ("packages and backups", packages_and_backups), ("DWG", dwg)):
        try:
            fn()
        except Exception as e:  # noqa: BLE001
            warn(what, getattr(e, "stderr", e))
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    main()

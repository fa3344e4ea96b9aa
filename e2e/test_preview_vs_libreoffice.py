"""The page's layout engine beside LibreOffice: feature documents (.fodt under
e2e/data/layout, converted to .docx by LibreOffice) and a bid from the Word
export, laid out by the automation hook in the real window and compared with
LibreOffice's PDF of the same .docx: page count, where each page starts and the
footer text of each page. Bids of about 20, 100 and 300 pages from the Word
export go the same way. Known differences, each with the rule behind it, are
listed in e2e/data/layout/known_differences.json; a new one fails."""
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "layout")
# LibreOffice measures with the same faces the engine gets for these names.
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
<include ignore_missing="yes">/etc/fonts/fonts.conf</include>
<alias binding="same"><family>SimSun</family><prefer><family>AR PL UMing CN</family></prefer></alias>
<alias binding="same"><family>宋体</family><prefer><family>AR PL UMing CN</family></prefer></alias>
<alias binding="same"><family>Times New Roman</family><prefer><family>Liberation Serif</family></prefer></alias>
<alias binding="same"><family>Calibri</family><prefer><family>Carlito</family></prefer></alias>
</fontconfig>
"""


def alias_fonts_conf(scan):
    """A fontconfig file sending every name of the alias table (the window's font list) to the face the engine
    reads for it, so LibreOffice measures with the same faces (the bids use 仿宋 and 黑体)."""
    from xml.sax.saxutils import escape
    rules = []
    for f in scan.get("fonts", []):
        q = subprocess.run(["fc-query", "-i", str(f.get("faceIndex", 0)), "--format", "%{family[0]}", f["path"]],
                           capture_output=True, text=True)
        family = q.stdout.strip()
        if q.returncode != 0 or not family:
            continue
        for name in [f["name"], *f.get("aliases", [])]:
            rules.append(f'<alias binding="same"><family>{escape(name)}</family><prefer><family>{escape(family)}</family>'
                         "</prefer></alias>")
    return FONTS_CONF.replace("</fontconfig>", "\n".join(rules) + "\n</fontconfig>")


def squeeze(s):
    return "".join(ch for ch in unicodedata.normalize("NFKC", s) if not ch.isspace())


def soffice(work, fmt, files):
    env = dict(os.environ, FONTCONFIG_FILE=os.path.join(work, "fonts.conf"))
    subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to", fmt,
                    "--outdir", work, *files], env=env, capture_output=True, timeout=900, check=True)


def pdf_pages(pdf):
    """Per page: its text lines from top to bottom (pdftotext's reading order)."""
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    n = next(int(x.split()[-1]) for x in info.splitlines() if x.startswith("Pages:"))
    out = []
    for i in range(1, n + 1):
        t = subprocess.run(["pdftotext", "-f", str(i), "-l", str(i), "-layout", pdf, "-"],
                           capture_output=True, text=True, check=True).stdout
        out.append([ln for ln in t.splitlines() if ln.strip()])
    return out


def compare(engine, lo):
    """Differences between the hook's pages and LibreOffice's, as short keys with details."""
    diffs = {}
    if len(engine) != len(lo):
        diffs["pages"] = f"{len(engine)} vs {len(lo)}"
    starts, footers = [], []
    for i, (e, l) in enumerate(zip(engine, lo)):
        body = [x["text"] for x in e["lines"] if squeeze(x["text"])]
        if body:
            head = squeeze(body[0])[:8]
            # The page starts in LibreOffice's paragraph, at most two lines from its start.
            if head and head not in squeeze("".join(l[:3])):
                starts.append(i + 1)
        if e["footer"] and squeeze(e["footer"]) != squeeze(l[-1] if l else ""):
            footers.append(i + 1)
    if starts:
        diffs["starts"] = starts
    if footers:
        diffs["footers"] = footers
    return diffs


SENTENCES = ["本项目的实施方案说明，包括组织机构、进度计划、质量保证与安全措施。",
             "我方承诺按招标文件要求提供全部服务，响应时间不超过 2 小时（7×24 Hotline）。",
             "设备选型符合国家标准 GB/T 22239-2019，并提供三年原厂质保。"]


def bid_body(paras):
    """A bid body of headings, paragraphs of varied length and a small table per chapter."""
    out = []
    for i in range(paras):
        if i % 40 == 0:
            out.append(f"<h1>第{i // 40 + 1}章 技术方案</h1>")
        if i % 40 == 20:
            out.append(f"<h2>{i // 40 + 1}.1 实施保障</h2><table><tr><td>序号</td><td>内容</td></tr>"
                       f"<tr><td>{i}</td><td>{SENTENCES[i % 3]}</td></tr></table>")
        out.append(f"<p>第{i}段：" + SENTENCES[i % 3] * (1 + i % 4) + "</p>")
    return "".join(out)


def vml_only(docx):
    """The same .docx with every alternate content's DrawingML choice removed, so only its VML fallback is left."""
    src = zipfile.ZipFile(io.BytesIO(docx))
    buf = io.BytesIO()
    removed = 0
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "word/document.xml":
                text, removed = re.subn(r"<mc:Choice\b.*?</mc:Choice>", "", data.decode("utf-8"), flags=re.S)
                data = text.encode("utf-8")
            out.writestr(item, data)
    return buf.getvalue(), removed


class PreviewBesideLibreOffice(WindowTest, unittest.TestCase):
    # Paragraphs for bids of about 20, 100 and 300 pages.
    BIDS = {"bid_20": 185, "bid_100": 920, "bid_300": 2770}

    @classmethod
    def setUpClass(cls):
        if not all(shutil.which(t) for t in ("soffice", "pdfinfo", "pdftotext", "fc-query")):
            raise unittest.SkipTest("LibreOffice or poppler-utils is not installed")
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="vorla-lo-")
        with open(os.path.join(cls.work, "fonts.conf"), "w") as f:
            f.write(alias_fonts_conf(cls.cli("list_system_fonts", {})))
        cls.names = sorted(n[:-5] for n in os.listdir(DATA) if n.endswith(".fodt"))
        soffice(cls.work, "docx", [os.path.join(DATA, n + ".fodt") for n in cls.names])
        soffice(cls.work, "pdf", [os.path.join(cls.work, n + ".docx") for n in cls.names])
        with open(os.path.join(DATA, "known_differences.json"), encoding="utf-8") as f:
            cls.known = json.load(f)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.work, ignore_errors=True)

    def probe(self, data):
        # A long document takes longer than one script may run: started, then its answer polled.
        self.d.js("window.__vorlaProbeAnswer = null; window.__vorlaDocxProbe(arguments[0])"
                  ".then(r => { window.__vorlaProbeAnswer = r; }, e => { window.__vorlaProbeAnswer = {error: String(e)}; });",
                  list(data))
        return wait_until(lambda: self.d.js("return window.__vorlaProbeAnswer;"), 600, interval=0.5, what="the probe")

    def assert_listed(self, found, names):
        """A listed difference must stay exactly as listed; any other is new."""
        new = {n: {k: v for k, v in d.items() if self.known.get(n, {}).get(k) != v} for n, d in found.items()}
        new = {n: d for n, d in new.items() if d}
        self.assertEqual(new, {}, f"differences not listed with their rule: {json.dumps(found, ensure_ascii=False)}")
        gone = sorted(n for n in self.known if n in names and n not in found)
        self.assertEqual(gone, [], "listed differences that no longer occur: remove them from known_differences.json")
        for n in names:
            if n in self.known:
                self.assertTrue(self.known[n].get("rule"), f"{n}: a listed difference names its rule")

    def test_feature_documents(self):
        found = {}
        for name in self.names:
            with open(os.path.join(self.work, name + ".docx"), "rb") as f:
                r = self.probe(f.read())
            self.assertNotIn("error", r, (name, r))
            self.assertTrue(r["fonts"]["trustworthy"], r["fonts"])
            diffs = compare(r["pages"], pdf_pages(os.path.join(self.work, name + ".pdf")))
            if diffs:
                found[name] = diffs
        self.assert_listed(found, self.names)

    def test_vml_fallbacks_of_the_office_suite(self):
        """LibreOffice writes each drawing twice, DrawingML with a VML fallback: read from the VML alone, the text
        boxes give the same pages, and the pictures are still drawn."""
        with open(os.path.join(self.work, "text_box.docx"), "rb") as f:
            both = f.read()
        only, removed = vml_only(both)
        self.assertGreater(removed, 0)
        a, b = self.probe(both), self.probe(only)
        self.assertNotIn("error", b, b)
        self.assertEqual([[x["text"] for x in p["lines"]] for p in b["pages"]],
                         [[x["text"] for x in p["lines"]] for p in a["pages"]])
        self.assertTrue(any("文本框5" in x["text"] for p in b["pages"] for x in p["lines"]))
        with open(os.path.join(self.work, "square_picture.docx"), "rb") as f:
            only, removed = vml_only(f.read())
        self.assertGreater(removed, 0)
        r = self.probe(only)
        self.assertNotIn("error", r, r)
        self.assertIn("img", r["drawn"]["tags"])

    def test_bids_from_the_word_export(self):
        found = {}
        for name, paras in self.BIDS.items():
            pid = self.create_project("对照" + name, name)
            doc = self.bid(pid)
            self.save_bid(doc["id"], bid_body(paras), doc["version"], window=True)
            data = self.preview_docx(pid)
            path = os.path.join(self.work, name + ".docx")
            with open(path, "wb") as f:
                f.write(data)
            soffice(self.work, "pdf", [path])
            r = self.probe(data)
            self.assertNotIn("error", r, (name, r))
            self.assertTrue(r["fonts"]["trustworthy"], r["fonts"])
            lo = pdf_pages(os.path.join(self.work, name + ".pdf"))
            print(name, "engine pages", len(r["pages"]), "LibreOffice pages", len(lo), file=sys.stderr)
            diffs = compare(r["pages"], lo)
            if diffs:
                found[name] = diffs
        self.assert_listed(found, list(self.BIDS))


if __name__ == "__main__":
    unittest.main()

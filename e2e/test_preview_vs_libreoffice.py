"""The page's layout engine beside LibreOffice: feature documents (.fodt under
e2e/data/layout, converted to .docx by LibreOffice) and a bid from the Word
export, laid out by the automation hook in the real window and compared with
LibreOffice's PDF of the same .docx: page count, where each page starts and the
footer text of each page. Known differences, each with the rule behind it, are
listed in e2e/data/layout/known_differences.json; a new one fails."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest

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


class PreviewBesideLibreOffice(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not all(shutil.which(t) for t in ("soffice", "pdfinfo", "pdftotext")):
            raise unittest.SkipTest("LibreOffice or poppler-utils is not installed")
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="vorla-lo-")
        with open(os.path.join(cls.work, "fonts.conf"), "w") as f:
            f.write(FONTS_CONF)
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
        return self.d.js_async("const done = arguments[arguments.length - 1];"
                               "window.__vorlaDocxProbe(arguments[0]).then(done, e => done({error: String(e)}));",
                               list(data))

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
        # A listed difference must stay exactly as listed; any other is new.
        new = {n: {k: v for k, v in d.items() if self.known.get(n, {}).get(k) != v} for n, d in found.items()}
        new = {n: d for n, d in new.items() if d}
        self.assertEqual(new, {}, f"differences not listed with their rule: {json.dumps(found, ensure_ascii=False)}")
        gone = sorted(n for n in self.known if n not in found)
        self.assertEqual(gone, [], "listed differences that no longer occur: remove them from known_differences.json")
        for n, d in self.known.items():
            self.assertTrue(d.get("rule"), f"{n}: a listed difference names its rule")


if __name__ == "__main__":
    unittest.main()

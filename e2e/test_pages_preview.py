"""The document preview on the real window: the editor's 预览 switch and the
front-end layout engine run on this machine's fonts."""
import io
import os
import struct
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')


def docx(body, extra=None):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("word/document.xml", f'<?xml version="1.0"?><w:document {W}><w:body>{body}</w:body></w:document>')
        for k, v in (extra or {}).items():
            z.writestr(k, v)
    return buf.getvalue()


def shrink_declared_size(data, name):
    """The central directory entry of `name` claims a smaller uncompressed size."""
    b = bytearray(data)
    enc = name.encode()
    i = 0
    while True:
        i = b.find(b"PK\x01\x02", i)
        assert i >= 0, name
        n = struct.unpack_from("<H", b, i + 28)[0]
        if bytes(b[i + 46:i + 46 + n]) == enc:
            struct.pack_into("<I", b, i + 24, 10)
            return bytes(b)
        i += 4


# How the editor page sits in the window: the frame's own scroll beyond its height, and the view's
# (the canvas or the pages) bottom beside the window's and its card's.
FITS = """const page = document.querySelector('.bid-editor-page'), frame = page.parentElement;
    const view = document.querySelector(arguments[0]).getBoundingClientRect();
    const card = document.querySelector(arguments[0]).closest('.ant-card').getBoundingClientRect();
    return {over: frame.scrollHeight - frame.clientHeight, bottom: view.bottom, card: card.bottom, window: innerHeight, height: view.height};"""


class PreviewPages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.project = cls.create_project("预览测试项目", "P-1", category="货物")
        cls.d.reload()

    def probe(self, data):
        return self.d.js_async("const done = arguments[arguments.length - 1];"
                               "window.__vorlaDocxProbe(arguments[0]).then(done, e => done({error: String(e)}));",
                               list(data))

    def test_1_preview_saves_first_and_counts_pages(self):
        d = self.bid(self.project)
        body = "".join(f"<p>第{i}段：本项目的实施方案说明文字，用于检验预览分页。</p>" for i in range(60))
        self.save_bid(d["id"], body, d["version"])
        self.d.reload(hash_path="#/bid/editor")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=bid-body][contenteditable=true]');"),
                   60, what="an editable body")
        self.d.js("""const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        self.assert_fits(".bid-canvas")
        el = self.d.find("[data-testid=bid-body]")
        self.d.cmd("POST", f"/element/{el}/value", {"text": "预览前新写的一句"})
        wait_until(lambda: "未保存" in self.d.body_text(), 10, what="dirty flag")
        with self.db() as c:
            before = c.execute("select version from bid_document where id = ?", (d["id"],)).fetchone()[0]
        bars_shown = "const b = document.querySelector('[data-testid=edit-bars]'); return !!b && b.offsetParent !== null;"
        self.assertTrue(self.d.js(bars_shown))
        self.d.js("""[...document.querySelectorAll('[data-testid=paper-view-switch] .ant-segmented-item')]
            .find(e => e.innerText.trim() === '预览').click();""")
        wait_until(lambda: self.d.js("return (document.querySelector('[data-testid=preview-pages]')||{}).innerText || '';"),
                   120, what="the page count tag")
        # The toolbar edits: it stands in edit mode only.
        self.assertFalse(self.d.js(bars_shown))
        tag = self.d.js("return document.querySelector('[data-testid=preview-pages]').innerText;")
        self.assertRegex(tag, r"^\d+ 页$")
        with self.db() as c:
            after = c.execute("select version from bid_document where id = ?", (d["id"],)).fetchone()[0]
        self.assertEqual(after, before + 1)
        with self.db() as c:
            stored = c.execute("select content from bid_document where id = ?", (d["id"],)).fetchone()[0]
        self.assertIn("预览前新写的一句", stored)
        color = self.d.js("return getComputedStyle(document.querySelector('[data-testid=preview-pages]')).color;")
        self.assertNotIn("250, 140", color)  # orange would mean the fonts were not usable
        # At most the visible pages plus two on each side are drawn.
        drawn = self.d.js("return document.querySelectorAll('.sd-page').length;")
        self.assertGreaterEqual(drawn, 1)
        self.assertLessEqual(drawn, 9)
        # The typed text ends the body, on the last page: scroll there.
        self.d.js("const s = document.querySelector('.paged-doc'); s.scrollTop = s.scrollHeight;")
        wait_until(lambda: "预览前新写的一句" in "".join(self.d.js(
            "return [...document.querySelectorAll('.sd-atom')].map(e => e.textContent);") or []), 20, what="typed text drawn")
        # Scaled to the pane's width, the view still ends at the last page, not in blank space below it.
        gap = self.d.js("""const s = document.querySelector('.paged-doc'); const slots = s.querySelectorAll('[data-page-slot]');
            return s.getBoundingClientRect().bottom - slots[slots.length - 1].getBoundingClientRect().bottom;""")
        self.assertLess(abs(gap), 30)
        self.assert_fits(".paged-doc")

    def assert_fits(self, view):
        # The page fits the window: the view takes the height its card leaves and ends above the
        # window's foot, with no scroll of the frame around the page.
        f = self.d.js(FITS, view)
        self.assertLessEqual(f["over"], 0, f)
        self.assertLessEqual(f["bottom"], f["window"], f)
        self.assertLess(f["card"] - f["bottom"], 40, f)
        self.assertGreater(f["height"], 300, f)

    def test_2_hook_lays_out_with_system_fonts_and_fills_page_fields(self):
        footer = (f'<w:ftr {W}><w:p><w:r><w:t xml:space="preserve">第 </w:t></w:r>'
                  '<w:r><w:fldChar w:fldCharType="begin"/><w:instrText> PAGE </w:instrText><w:fldChar w:fldCharType="separate"/></w:r>'
                  '<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> 页</w:t></w:r></w:p></w:ftr>')
        rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="rF" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>'
                '</Relationships>')
        body = "".join('<w:p><w:r><w:t>正文段落</w:t></w:r></w:p>' for _ in range(80))
        body += '<w:sectPr><w:footerReference w:type="default" r:id="rF"/></w:sectPr>'
        r = self.probe(docx(body, {"word/footer1.xml": footer, "word/_rels/document.xml.rels": rels}))
        self.assertNotIn("error", r, r)
        self.assertTrue(r["fonts"]["trustworthy"], r["fonts"])
        self.assertGreaterEqual(len(r["pages"]), 2)
        self.assertEqual([p["footer"] for p in r["pages"]], [f"第 {i + 1} 页" for i in range(len(r["pages"]))])

    def test_3_hostile_documents(self):
        bad = shrink_declared_size(docx('<w:p><w:r><w:t>' + "很长的正文" * 200 + '</w:t></w:r></w:p>'), "word/document.xml")
        r = self.probe(bad)
        self.assertIn("成员「word/document.xml」解压后超出声明大小（文件损坏）", r.get("error", ""), r)
        self.assertIn("ok", self.d.invoke("store_health", {}))
        cut = docx("<w:p/>")[:-30]
        self.assertIn("文件内容无法读取（unzip-failed）", self.probe(cut).get("error", ""))
        evil = docx('<w:p><w:r><w:rPr><w:color w:val="red;background:url(x)"/></w:rPr>'
                    '<w:t>&lt;img src=x onerror=window.__pwned=1&gt;</w:t></w:r></w:p>')
        r = self.probe(evil)
        self.assertNotIn("error", r, r)
        self.assertEqual("".join(r["drawn"]["texts"]).replace(" ", ""), "<imgsrc=xonerror=window.__pwned=1>")
        self.assertEqual(set(r["drawn"]["colors"]), {""})
        self.assertNotIn("img", r["drawn"]["tags"])
        self.assertIsNone(self.d.js("return window.__pwned;"))

    def test_4_characters_drawn_where_the_layout_put_them(self):
        # Justified CJK lines, compressed punctuation pairs, Latin words among CJK, bold and coloured runs: the
        # drawing joins atoms into spans, and the browser must still put every atom where the layout did.
        line = "本项目的实施方案说明包括组织进度质量与安全保障措施"
        body = (f'<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:t>{line * 5}</w:t></w:r></w:p>'
                f'<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:rPr><w:kern w:val="2"/></w:rPr><w:t>{"甲乙丙，（丁）。" * 12}</w:t></w:r></w:p>'
                f'<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:t xml:space="preserve">{"实施方案 Quality 与 Safety 保障，GB/T 22239-2019。" * 5}</w:t></w:r></w:p>'
                '<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>粗体文字</w:t></w:r><w:r><w:rPr><w:color w:val="1F3864"/></w:rPr><w:t>蓝色文字</w:t></w:r>'
                f'<w:r><w:t>{line}</w:t></w:r></w:p>')
        data = docx(body)
        shown = self.d.js_async("const done = arguments[arguments.length - 1];"
                                "window.__vorlaDocxShowPage(arguments[0], 0).then(done, e => done({error: String(e)}));", list(data))
        try:
            self.assertNotIn("error", shown, shown)
            drawn = self.d.js("""
                const page = document.querySelector('#vorla-page-shot .sd-page');
                const pr = page.getBoundingClientRect();
                const out = [];
                const spans = page.querySelectorAll('.sd-atom');
                for (const sp of spans) {
                  const w = document.createTreeWalker(sp, NodeFilter.SHOW_TEXT);
                  for (let n; (n = w.nextNode());) {
                    let off = 0;
                    for (const ch of n.textContent) {
                      const r = document.createRange();
                      r.setStart(n, off);
                      r.setEnd(n, off + ch.length);
                      out.push([ch, r.getBoundingClientRect().left - pr.left]);
                      off += ch.length;
                    }
                  }
                }
                return {chars: out, spans: spans.length};""")
        finally:
            self.d.js("document.getElementById('vorla-page-shot')?.remove();")
        atoms = shown["atoms"]
        chars = drawn["chars"]
        self.assertEqual("".join(c for c, _ in chars), "".join(a["text"] for a in atoms))
        k, worst = 0, 0.0
        for a in atoms:
            worst = max(worst, abs(chars[k][1] - a["x"]))
            k += len(a["text"])
        # Within a pixel: the browser answers some character boxes in whole pixels.
        self.assertLess(worst, 1.0, "a character drawn away from where the layout put it")
        self.assertGreater(len(atoms), 3 * drawn["spans"], "the drawing joined hardly any atoms")

    # Open: the window now draws with the measured face, but at some sizes (13, 15, 16 px) it lays out glyphs
    # of AR PL UMing with hinted advances (B and D 7 px instead of 8 at 16 px, the system's UMing alike), so
    # "ABCD" is 30 px against the layout's 32. Unexpectedly passing fails the run: remove the mark then.
    def test_5_latin_in_cjk_named_runs_drawn_as_wide_as_measured(self):
        # The window draws with the very face the layout measured: Latin letters in a run named for a CJK face
        # (which the system's font configuration may not know) take the width the layout gave them.
        # Sizes in half points: the default, then 13⅓, 16 and 21⅓ px, where whole-pixel (hinted) advances differ
        # from the faces' own.
        cases = [("SimSun", "ABCD 测试"), ("宋体", "Quality 质量"), ("黑体", "ABCD 测试"), ("Times New Roman", "Safety")]
        sizes = ["", '<w:sz w:val="20"/>', '<w:sz w:val="24"/>', '<w:sz w:val="32"/>']
        body = "".join(f'<w:p><w:r><w:rPr><w:rFonts w:ascii="{f}" w:hAnsi="{f}" w:eastAsia="{f}"/>{sz}</w:rPr>'
                       f'<w:t xml:space="preserve">{t}</w:t></w:r></w:p>' for sz in sizes for f, t in cases)
        shown = self.d.js_async("const done = arguments[arguments.length - 1];"
                                "window.__vorlaDocxShowPage(arguments[0], 0).then(done, e => done({error: String(e)}));",
                                list(docx(body)))
        try:
            self.assertNotIn("error", shown, shown)
            # Each drawn span's text as the browser lays it out (the span's own box has the layout's width).
            spans = self.d.js("""
                const page = document.querySelector('#vorla-page-shot .sd-page');
                const pr = page.getBoundingClientRect();
                return [...page.querySelectorAll('.sd-atom')].map(sp => {
                  const r = document.createRange(); r.selectNodeContents(sp);
                  const b = r.getBoundingClientRect();
                  return [sp.textContent, b.left - pr.left, b.width, getComputedStyle(sp).fontFamily];
                });""")
        finally:
            self.d.js("document.getElementById('vorla-page-shot')?.remove();")
        atoms = list(shown["atoms"])
        self.assertEqual("".join(s[0] for s in spans), "".join(a["text"] for a in atoms))
        checked = []
        for text, left, width, family in spans:
            covered = []
            while "".join(a["text"] for a in covered) != text:
                covered.append(atoms.pop(0))
            want = covered[-1]["x"] + covered[-1]["w"] - covered[0]["x"]
            self.assertLess(abs(width - want), 0.25, f"{text!r} drawn {width:.2f} px wide in {family}, laid out {want:.2f} px")
            self.assertLess(abs(left - covered[0]["x"]), 1.0, (text, left, covered))
            self.assertRegex(family.split(",")[0].strip('" '), r"^vorla-face-\d+$", text)
            checked.append(text)
        for word in ("ABCD", "Quality", "Safety"):
            self.assertIn(word, checked)


class PreviewWithoutUsableFonts(WindowTest, unittest.TestCase):
    """The window started with its font folders set to an empty test folder."""

    @classmethod
    def setUpClass(cls):
        cls.font_dir = tempfile.mkdtemp(prefix="vorla-e2e-fonts-")
        os.environ["VORLA_TEST_FONT_DIRS"] = cls.font_dir
        try:
            super().setUpClass()
        finally:
            del os.environ["VORLA_TEST_FONT_DIRS"]
        cls.project = cls.create_project("无字体预览", "P-2", category="货物")
        d = cls.bid(cls.project)
        cls.save_bid(d["id"], "<p>正文一段。</p>", d["version"])

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        for name in os.listdir(cls.font_dir):
            os.remove(os.path.join(cls.font_dir, name))
        os.rmdir(cls.font_dir)

    def open_preview(self):
        self.d.reload(hash_path="#/bid/editor")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=bid-body][contenteditable=true]');"),
                   60, what="an editable body")
        wait_until(lambda: self.d.js("""const it = [...document.querySelectorAll('[data-testid=paper-view-switch] .ant-segmented-item')]
            .find(e => e.innerText.trim() === '预览'); if (it) it.click(); return !!it;"""), 30, what="the 预览 switch")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=preview-fonts]');"),
                   120, what="the font warning")
        return self.d.js("""return {tag: document.querySelector('[data-testid=preview-pages]').className,
            text: document.querySelector('[data-testid=preview-fonts]').innerText};""")

    def test_empty_folder_then_a_garbage_simsun(self):
        r = self.open_preview()
        self.assertIn("orange", r["tag"])
        self.assertIn("页数仅供参考：本机字体不可用", r["text"])
        self.assertIn("没有可用的中文字体", r["text"])
        self.assertNotIn("读取失败", r["text"])
        with open(os.path.join(self.font_dir, "simsun.ttc"), "wb") as f:
            f.write(b"\x00\x01garbage" * 64)
        r = self.open_preview()
        self.assertIn("orange", r["tag"])
        self.assertIn("（读取失败：SimSun）", r["text"])


if __name__ == "__main__":
    unittest.main()

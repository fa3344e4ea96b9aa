"""The writing road on the real window: the bid editor (HTML kept as written, saves,
automatic saves, conflicts, the unsaved-changes dialog, find and replace, pasted
pictures), the version history and the generation wizard."""
import base64
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, Gate, WindowTest, wait_until  # noqa: E402

HASH_A = "a" * 64

FIXTURE = (
    '<h2 data-section="sec-1" id="x" class="c" data-foo="1">第一章 总体概述</h2>'
    '<p style="color:red">前 <span data-company-source>甲公司</span> 后</p>'
    '<hr data-page-break><hr data-page-break="yes"><hr>'
    f'<img src="asset:{HASH_A}" width="abc">'
    '<img src="IMG" width="0"><img src="IMG" width="320" data-seal="page"><img src="IMG" data-seal="proof">'
    '<table><tr><td style="vertical-align:center">甲</td><td valign="baseline">乙</td></tr></table>'
    '<p data-gen-source="scoring:1" onclick="x()">第二段<script>window.__ran=1</script></p>'
)


def png_bytes(w, h, rgb=(200, 30, 30)):
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class FakeModel(FakeChat):
    """Plain or streamed; each answer waits `delay`."""
    delay = 0.0
    answer = "改写后的句子。"

    last = ""

    def reply(self, req, text):
        FakeModel.last = text
        time.sleep(FakeModel.delay)
        return FakeModel.answer

class WritingPages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.use_fake_model(FakeModel)
        cls.project = cls.create_project("写作测试项目", "W-1", category="货物")
        cls.d.reload()

    def doc(self, doc_type="technical"):
        return self.bid(self.project, doc_type)

    def open_editor(self):
        # A fresh page: nothing held over from the last test.
        self.reload_at("/bid/editor")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=bid-body][contenteditable=true]');"),
                   30, what="an editable body")

    def reload_at(self, path):
        self.d.js("window.__stale = true; location.hash = '#' + arguments[0]; location.reload();", path)

        def fresh():
            try:
                return self.d.js("return !window.__stale && document.readyState === 'complete';")
            except Exception:
                return False
        wait_until(fresh, 30, what="the reloaded page")

    def body_plain(self):
        """The body's text without the display gaps between Chinese and Latin characters."""
        return self.d.js("""const c = document.querySelector('[data-testid=bid-body]');
            if (!c) return ''; const k = c.cloneNode(true); k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
            return k.textContent;""") or ""

    def body_html(self):
        return self.d.js("return document.querySelector('[data-testid=bid-body]').innerHTML;")

    def type_at_end(self, text):
        self.d.js("""
            const el = document.querySelector('[data-testid=bid-body]');
            el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        el = self.d.find("[data-testid=bid-body]")
        self.d.cmd("POST", f"/element/{el}/value", {"text": text})

    def click_text(self, text, css="button"):
        # The editor's body shows a document a render before the toolbar enables its buttons: wait for
        # the button to be enabled instead of clicking a disabled one.
        super().click_text(text, css, exact=True, enabled=True, timeout=10)

    def pick(self, select_has, option, scope=".ant-select"):
        """Opens the first `scope` select whose text matches `select_has` (a regular expression) and
        clicks its option holding `option` once the drop-down shows it: the options come a moment
        after the mouse-down, later still on a busy machine."""
        self.d.js("""const s = [...document.querySelectorAll(arguments[1])].find(e => new RegExp(arguments[0]).test(e.innerText));
                     s.querySelector('.ant-select-selector').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));""",
                  select_has, scope)
        wait_until(lambda: self.d.js("""
            const o = [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')]
                .find(e => e.innerText.includes(arguments[0]));
            if (!o) return false; o.click(); return true;""", option), 15, what=f"the option {option!r}")

    def stored(self, doc_id):
        with self.db() as c:
            return c.execute("select content, version from bid_document where id = ?", (doc_id,)).fetchone()

    def test_1_fixture_body_saves_back_the_expected_html(self):
        img = "data:image/png;base64," + base64.b64encode(png_bytes(4, 3)).decode()
        d = self.doc()
        self.save_bid(d["id"], FIXTURE.replace("IMG", img), d["version"])
        self.open_editor()
        self.d.wait_text("第二段")
        self.assertIsNone(self.d.js("return window.__ran;"))
        self.assertIn("图片已丢失（aaaaaaaa…）", self.d.js(
            "return [...document.querySelectorAll('.vorla-img[data-missing=\"1\"]')].map(e => e.innerText + (e.querySelector('img')||{}).alt).join();"))
        self.type_at_end("新增")
        wait_until(lambda: "未保存" in self.d.body_text(), 5, what="dirty flag")
        self.click_text(f"保存 · v{d['version'] + 1}")
        self.d.wait_text("已保存")
        content, _ = self.stored(d["id"])
        self.assertEqual(content.count('<hr data-page-break="1" class="doc-page-break">'), 2, content)
        self.assertEqual(content.count("<hr>"), 1, content)
        self.assertIn('<h2 data-section="sec-1">第一章 总体概述</h2>', content)
        self.assertIn('<span data-company-source="true" class="company-source" data-source-type="" data-source-label="" '
                      'title="来自企业库 · ">甲公司</span>', content)
        self.assertNotIn("width=\"abc\"", content)
        self.assertNotIn("width=\"0\"", content)
        self.assertRegex(content, r'<img src="asset:[0-9a-f]{64}" width="320" data-seal="page">')
        self.assertRegex(content, r'<img src="asset:[0-9a-f]{64}" data-seal="proof">')
        self.assertIn(f'<img src="asset:{HASH_A}">', content)
        self.assertRegex(content, r'<td style="vertical-align: middle;?"><p>甲</p></td><td><p>乙</p></td>')
        self.assertNotIn("baseline", content)
        self.assertNotIn("color:red", content)
        self.assertNotIn("data-foo", content)
        self.assertNotIn("onclick", content)
        self.assertNotIn("<script", content)
        self.assertIn('<p data-gen-source="scoring:1">第二段', content)
        self.assertIn("新增", content)

    def test_1b_saved_html_is_the_whole_body_serialised(self):
        """Saves reuse the HTML of untouched blocks: what is stored must still be, byte for byte,
        the whole body serialised afresh, after edits at the end, in the middle and over blocks."""
        img = "data:image/png;base64," + base64.b64encode(png_bytes(4, 3)).decode()
        d = self.doc("business")
        many = "".join(f'<p data-gen-source="kb:{i}">第{i}段<strong>加粗{i}</strong>正文abc</p>'
                       + (f"<table><tr><td>甲{i}</td><td>乙</td></tr></table><h3>小节{i}</h3>" if i % 50 == 0 else "")
                       for i in range(450))
        self.save_bid(d["id"], FIXTURE.replace("IMG", img) + many, d["version"])
        self.open_editor()
        self.pick("技术标|商务标|资格标", "商务标")
        # From the editor's document: far blocks of a long body are placeholders in the page.
        wait_until(lambda: self.d.js("const b = document.querySelector('[data-testid=bid-body]');"
                                     "return !!b && !!b.editor && b.editor.state.doc.textContent.includes('第449段');"),
                   30, what="the long body")
        time.sleep(2.0)  # the blocks' HTML is prepared while idle
        kept, full = self.d.js("return window.__vorlaEditorHtml();")
        self.assertEqual(kept, full)
        self.type_at_end("结尾新增")
        # Into the middle: a paragraph far from the end, then a selection over three blocks replaced.
        for start, end, text in ((200, 200, "中间插入"), (300, 302, "跨段替换")):
            # Through the editor: far paragraphs of a long body are placeholders in the page.
            self.d.js("""
                const ed = document.querySelector('[data-testid=bid-body]').editor;
                const ps = [];
                ed.state.doc.forEach((n, off) => { if (n.type.name === 'paragraph') ps.push(off); });
                const from = ps[arguments[0]] + 2, to = ps[arguments[1]] + 2;
                ed.chain().focus().setTextSelection({from, to}).scrollIntoView().run();""", start, end)
            time.sleep(0.2)
            el = self.d.find("[data-testid=bid-body]")
            self.d.cmd("POST", f"/element/{el}/value", {"text": text})
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=bid-body]').textContent.includes('跨段替换');"),
                   5, what="the edits")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: self.stored(d["id"])[1] == d["version"] + 2, 10, what="the save")
        content, _ = self.stored(d["id"])
        kept, full = self.d.js("return window.__vorlaEditorHtml();")
        self.assertEqual(kept, full)
        self.assertEqual(content, full)
        for text in ("结尾新增", "中间插入", "跨段替换", "<h3>小节400</h3>"):
            self.assertIn(text, content)

    def test_1c_the_editors_parser_reads_html_as_the_plain_one_does(self):
        # The editor's parser tries an element only on the rules that can match its name: over
        # every kind of HTML it must give the very document (and pasted slice) the plain one gives.
        self.open_editor()
        corpus = [
            FIXTURE.replace("IMG", "data:image/png;base64,AAAA"),
            "".join(f'<p data-gen-source="kb:{i}">第{i}段<strong>加粗{i}</strong>正文abc</p>' for i in range(30)),
            "<P>大写<B>粗</B><I>斜</I></P><DIV><P>包在 div 里</P><SECTION>未知<EM>标签</EM></SECTION></DIV>",
            "<ul><li><p>一</p><ol><li>二</li></ol></li></ul><blockquote><p>引</p></blockquote><pre><code>x = 1</code></pre>",
            "<p>甲<br>乙<u>下</u><s>删</s><del>删</del><strike>删</strike><code>c</code></p>",
            '<p><span style="font-weight: bold">样式粗</span><span style="font-style:italic">样式斜</span><b style="font-weight:normal">不粗</b></p>',
            '<p><a href="https://example.com/">链</a><a href="javascript:alert(1)">坏链</a><a>无址</a></p>',
            '<h1>一</h1><h2>二</h2><h3>三</h3><h4>四</h4><h5>五</h5><h6>六</h6><hr><hr data-page-break="1">',
            '<table><tbody><tr><th colspan="2" style="vertical-align: bottom">表头</th></tr>'
            '<tr><td valign="top">1</td><td rowspan="1" width="40">2</td></tr></tbody></table>',
            f'<p>图<img src="asset:{HASH_A}" width="120"><img src="http://example.com/x.png"><img></p>',
            '<p>矢量<svg><rect width="1" height="1"></rect><p>svg 里的 p</p></svg><math><mi>x</mi></math></p>',
            '<p><span data-company-source="true" data-source-type="perf" data-source-label="业绩">甲</span><font color="red">字</font></p>',
            "纯文本，没有标签",
        ]
        result = self.d.js("""
            const ed = document.querySelector('[data-testid=bid-body]').editor;
            const parser = ed.schema.cached.domParser;
            const Plain = Object.getPrototypeOf(Object.getPrototypeOf(parser)).constructor;
            const plain = new Plain(ed.schema, parser.rules);
            const out = {indexed: parser.constructor !== Plain && parser instanceof Plain, differ: []};
            arguments[0].forEach((html, i) => {
                const box = () => { const d = document.createElement('div'); d.innerHTML = html; return d; };
                const a = JSON.stringify(parser.parse(box()).toJSON()), b = JSON.stringify(plain.parse(box()).toJSON());
                if (a !== b) out.differ.push([i, 'doc', a, b]);
                const c = JSON.stringify(parser.parseSlice(box()).toJSON()), e = JSON.stringify(plain.parseSlice(box()).toJSON());
                if (c !== e) out.differ.push([i, 'slice', c, e]);
            });
            return out;""", corpus)
        self.assertTrue(result["indexed"], result)
        self.assertEqual(result["differ"], [])

    def test_2_autosave_conflict_and_slow_save(self):
        self.cli("setting_set", {"key": "param.autosaveSec", "value": "5"})
        d = self.doc("business")
        self.save_bid(d["id"], "<p>商务正文</p>", d["version"])
        self.d.reload()
        self.open_editor()
        self.pick("技术标", "商务标")
        self.d.wait_text("商务正文")
        with self.db() as c:
            before = c.execute("select count(*) from bid_snapshot where document_id = ? and reason = 'auto'", (d["id"],)).fetchone()[0]
        t0 = time.time()
        self.type_at_end("一")
        for ch in "二三四五":
            time.sleep(2)
            self.type_at_end(ch)
            with self.db() as c:
                n = c.execute("select count(*) from bid_snapshot where document_id = ? and reason = 'auto'", (d["id"],)).fetchone()[0]
            if n > before:
                break
        wait_until(lambda: self.db().execute("select count(*) from bid_snapshot where document_id = ? and reason = 'auto'",
                                             (d["id"],)).fetchone()[0] > before, 12, what="an automatic snapshot")
        self.assertLess(time.time() - t0, 12)
        self.d.wait_text("已自动保存")
        # Saved elsewhere first: the next save meets the banner, and refreshing loads that version.
        cur = self.doc("business")
        self.save_bid(cur["id"], "<p>别处保存的正文</p>", cur["version"])
        self.type_at_end("本地")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        self.d.wait_text("这份正文已在别处被修改，本次保存未生效")
        self.assertIn("未保存", self.d.body_text())
        self.click_text("刷新到最新版（放弃本地改动）")
        self.d.wait_text("别处保存的正文")
        wait_until(lambda: "未保存" not in self.d.body_text(), 5, what="clean after reload")
        # Text typed while a save is on its way stays unsaved: typed right after the save left.
        self.type_at_end("甲")
        self.d.js("""
            window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));
            const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);
            document.execCommand('insertText', false, '乙');""")
        self.d.wait_text("已保存")
        time.sleep(0.5)
        self.assertIn("· 未保存", self.d.body_text())
        content, _ = self.stored(d["id"])
        self.assertIn("甲", content)
        self.assertNotIn("乙", content)
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: "乙" in self.stored(d["id"])[0], 10, what="the second save")

    def test_3_unsaved_changes_dialog_for_type_and_route(self):
        self.open_editor()
        self.type_at_end("草稿")
        wait_until(lambda: "未保存" in self.d.body_text(), 5)
        # Leaving through the menu, as a user does.
        self.d.js("[...document.querySelectorAll('.nav-item')].find(e => e.innerText.trim() === '工作台').click();")
        self.d.wait_text("有未保存的修改")
        self.assertIn("离开本页", self.d.body_text())
        self.click_text("取消")
        time.sleep(0.3)
        self.assertIn("/bid/editor", self.d.url())
        self.assertIn("草稿", self.body_html())
        self.pick("技术标|商务标", "资格标")
        self.d.wait_text("切换后编辑区会用库里已保存的版本重载")
        self.click_text("保存并切换")
        wait_until(lambda: "有未保存的修改" not in self.d.body_text(), 10)
        self.assertIn("草稿", self.stored(self.doc("technical")["id"])[0])
        self.d.wait_text("资格标")
        self.d.js("[...document.querySelectorAll('.nav-item')].find(e => e.innerText.trim() === '工作台').click();")
        wait_until(lambda: "/dashboard" in self.d.url(), 10, what="leaving a clean editor")

    def test_3b_project_switch_while_dirty_asks_first(self):
        other = self.create_project("另一个项目", "W-2", category="货物")
        self.open_editor()
        self.type_at_end("项目切换前")
        wait_until(lambda: "未保存" in self.d.body_text(), 5)
        self.pick("写作测试项目", "另一个项目", scope=".bid-editor-page .ant-select")
        self.d.wait_text("切换后编辑区会用库里已保存的版本重载")
        self.click_text("取消")
        time.sleep(0.3)
        self.assertIn("项目切换前", self.body_plain())
        self.pick("写作测试项目", "另一个项目", scope=".bid-editor-page .ant-select")
        self.d.wait_text("切换后编辑区会用库里已保存的版本重载")
        self.click_text("放弃更改")
        wait_until(lambda: "项目切换前" not in self.body_plain(), 10, what="the other project's body")
        self.assertNotIn("项目切换前", self.stored(self.doc("technical")["id"])[0])
        self.assertEqual(self.cli("setting_get", {"key": "ui.currentProjectId"}), str(other))
        # Back to the first project for the tests that follow.
        self.cli("setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})

    def test_4_find_across_bold_and_replace_all_is_one_undo(self):
        d = self.doc("price")
        self.save_bid(d["id"], "<p>投标<strong>人</strong>甲；投标人乙</p><p>投标</p><p>人</p>", d["version"])
        self.open_editor()
        self.pick("技术标|商务标|资格标", "报价文件")
        self.d.wait_text("投标人乙")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'f', ctrlKey: true, bubbles: true}));")
        self.d.wait_text("查找 / 替换")
        q = self.d.find("[data-testid=find-query]")
        self.d.cmd("POST", f"/element/{q}/value", {"text": "投标人"})
        wait_until(lambda: self.d.text_of("[data-testid=find-counter]") == "第 1 / 2 处", 5)
        r = self.d.find("[data-testid=find-replace]")
        self.d.cmd("POST", f"/element/{r}/value", {"text": "供应商"})
        self.click_text("全部替换（2）")
        self.d.wait_text("已全部替换 2 处")
        self.assertIn("供应商甲；供应商乙", self.d.text_of("[data-testid=bid-body]"))
        self.d.js("document.querySelector('.ant-modal-close').click();")
        self.d.js("[...document.querySelectorAll('button')].find(b => b.getAttribute('aria-label') === '撤销 Ctrl+Z').click();")
        wait_until(lambda: "投标人乙" in (self.d.text_of("[data-testid=bid-body]") or ""), 5, what="one undo restores both")
        self.assertNotIn("供应商", self.d.text_of("[data-testid=bid-body]"))

    def test_5_pasted_png_becomes_one_asset(self):
        self.open_editor()
        png = base64.b64encode(png_bytes(5, 4, (10, 200, 10))).decode()
        with self.db() as c:
            n0 = c.execute("select count(*) from bid_asset").fetchone()[0]
        for _ in range(2):
            self.d.js("""
                const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
                const f = new File([bytes], 'p.png', {type: 'image/png'});
                const dt = new DataTransfer(); dt.items.add(f);
                const el = document.querySelector('[data-testid=bid-body]'); el.focus();
                el.dispatchEvent(new ClipboardEvent('paste', {clipboardData: dt, bubbles: true, cancelable: true}));""", png)
            time.sleep(1)
        wait_until(lambda: len(self.d.js("return [...document.querySelectorAll('[data-testid=bid-body] .vorla-img img')].filter(i => i.src.startsWith('data:image/png')).map(i => 1);") or []) >= 2,
                   10, what="two pasted pictures")
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        self.d.wait_text("已保存")
        with self.db() as c:
            self.assertEqual(c.execute("select count(*) from bid_asset").fetchone()[0], n0 + 1)

    def test_6_version_history(self):
        d = self.doc("qualification")
        v = d["version"]
        for i in range(3):
            v = self.save_bid(d["id"], f"<h1>第一章</h1><p>第 {i} 稿</p><h1>第二章</h1><p>不变</p>", v)
        with self.db() as c:
            c.execute("update bid_snapshot set content = ? where document_id = ? and version = ?",
                      ('<p>旧稿</p><img src=x onerror="window.__pwned=1">', d["id"], v - 2))
            c.commit()
        self.open_editor()
        self.pick("技术标|商务标|资格标|报价文件", "资格标")
        self.d.wait_text("第 2 稿", 40)
        self.click_text("版本历史")
        self.d.wait_text(f"当前 v{v}")
        rows = self.d.js("return [...document.querySelectorAll('[data-testid=version-list] .version-row')].map(e => e.innerText);")
        self.assertEqual(len(rows), 3, rows)
        self.assertEqual(sum("当前" in r for r in rows), 1)
        self.d.js("[...document.querySelectorAll('.version-row')].find(e => e.innerText.includes('v' + arguments[0])).querySelector('a').click();", v - 2)
        wait_until(lambda: "旧稿" in (self.d.text_of("[data-testid=snapshot-preview]") or ""), 10, what="the preview")
        time.sleep(0.5)
        self.assertIsNone(self.d.js("return window.__pwned;"))
        self.assertEqual(self.d.js("return document.querySelectorAll('[data-testid=snapshot-preview] img').length;"), 0)
        # Chapter restore changes only the chapter.
        self.d.js("[...document.querySelectorAll('.version-row')].find(e => e.innerText.includes('v' + arguments[0])).querySelector('a').click();", v - 1)
        wait_until(lambda: "第 1 稿" in (self.d.text_of("[data-testid=snapshot-preview]") or ""), 10)
        self.click_text("按章对比", ".ant-segmented-item-label")
        self.d.wait_text("恢复本章")
        self.click_text("恢复本章")
        self.d.wait_text("恢复成第")
        wait_until(lambda: "第 1 稿" in self.d.text_of("[data-testid=bid-body]"), 10)
        content, _ = self.stored(d["id"])
        self.assertIn("第 1 稿", content)
        self.assertIn("不变", content)
        # A named version is kept with its label.
        self.click_text("把当前内容存为命名版本")
        self.d.wait_text("存为命名版本")
        name = self.d.find("input[placeholder='如：投标定稿、给老板看的版']")
        self.d.cmd("POST", f"/element/{name}/value", {"text": "投标定稿"})
        self.click_text("存")
        self.d.wait_text("存为「投标定稿」，会一直保留")
        with self.db() as c:
            row = c.execute("select label, pinned from bid_snapshot where document_id = ? and label = '投标定稿'", (d["id"],)).fetchone()
        self.assertEqual(row, ("投标定稿", 1))

    def test_7_wizard_steps(self):
        self.reload_at("/bid/generate")
        self.d.wait_text("选择招标项目")
        self.d.wait_text("该项目还没有解析出评分点，无法做覆盖对齐")
        self.assertTrue(self.d.js("return [...document.querySelectorAll('button')].find(b => b.innerText.trim() === '下一步').disabled;"))
        self.cli("tender_upsert_parse_item", {"input": {"projectId": self.project, "category": "scoring", "title": "技术方案",
                                                        "content": "方案完整得10分", "score": "10"}})
        self.reload_at("/bid/generate")
        self.d.wait_text("已解析出 1 条评分点")
        self.click_text("下一步")
        self.d.wait_text("技术标大纲（每行一个章节标题，可增删改）")
        sug = self.cli("bid_outline_suggest", {"projectId": self.project})
        want = "\n".join(sug.get("technical") or []) or "第1章 总体概述"
        got = self.d.js("return document.querySelector('[data-testid=tech-outline]').value;")
        self.assertTrue(got.startswith(want), (got, want))
        for label in ("技术标", "商务标"):
            self.d.js("[...document.querySelectorAll('.ant-checkbox-wrapper')].find(e => e.innerText.trim() === arguments[0]).click();", label)
        self.d.wait_text("请至少勾选一类，否则没有可生成的文件。")
        self.d.js("[...document.querySelectorAll('.ant-checkbox-wrapper')].find(e => e.innerText.trim() === '商务标').click();")
        self.click_text("保存大纲并对齐评分点")
        wait_until(lambda: "对齐失败" in self.d.body_text() or "评分点 ↔ 章节对齐" in self.d.body_text(), 20, what="aligning")
        docs = self.cli("bid_list", {"projectId": self.project})
        biz = [x for x in docs if x["docType"] == "business"][0]
        want_biz = (sug.get("business") or ["第1章 投标函及投标函附录"])[0]
        self.assertEqual([n["title"] for n in json.loads(biz["outlineJson"])][0], want_biz)
        tech = [x for x in docs if x["docType"] == "technical"][0]
        self.assertEqual(tech["outlineJson"], "", "the unticked technical outline is not saved")

    def test_7b_wizard_ticks_an_unplaced_technical_item_and_labels_the_others(self):
        p = self.create_project("向导评分项目", "W-2", category="货物")
        self.addCleanup(self.cli, "setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})
        rows = [("施工组织设计", "施工组织设计合理、措施得当的得10分", "10"),
                ("类似业绩", "近三年每有一项类似项目业绩得2分，最多10分", "10分"),
                ("投标文件格式", "按招标文件第六章格式编制", "")]
        for title, content, score in rows:
            self.cli("tender_upsert_parse_item", {"input": {"projectId": p, "category": "scoring", "title": title,
                                                            "content": content, "score": score}})
        tech = self.bid(p, "technical")
        self.cli("bid_save_outline", {"id": tech["id"], "outlineJson": json.dumps([{"title": "第1章 售后服务承诺"}], ensure_ascii=False)})
        self.cli("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.reload_at("/bid/generate")
        self.d.wait_text("已解析出 3 条评分点")
        self.click_text("下一步")
        self.d.wait_text("技术标大纲（每行一个章节标题，可增删改）")
        self.click_text("保存大纲并对齐评分点")
        self.d.wait_text("条评分点在技术标大纲里没有章节接得住，生成时不会写到", 20)
        boxes = self.d.js("""return [...document.querySelectorAll('.ant-alert-warning .ant-checkbox-wrapper')]
            .map(e => [e.innerText.trim(), !!e.querySelector('input').checked]);""")
        self.assertIn(["施工组织设计", True], boxes)
        self.assertIn(["类似业绩（看起来属于商务标，建议写进商务标）", False], boxes)
        self.assertIn(["投标文件格式（分值为空，多半不是评分项）", False], boxes)
        self.d.wait_text("把勾选的 1 条补进技术标大纲")

    def test_7c_wizard_shows_the_price_forms_apart_and_saves_them_as_the_price_outline(self):
        p = self.create_project("向导报价项目", "W-3", category="货物")
        self.addCleanup(self.cli, "setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})
        work = tempfile.mkdtemp(prefix="vorla-wizard-price-")
        self.addCleanup(shutil.rmtree, work, True)
        txt = os.path.join(work, "招标文件.txt")
        with open(txt, "w", encoding="utf-8") as f:
            f.write("\n".join(["第一章 招标公告", "本项目采用公开招标方式。", "第六章 投标文件格式", "一、投标函",
                              "致：          ", "投标人：        （盖章）", "日期：    年  月  日", "二、法定代表人授权委托书",
                              "本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。", "三、开标一览表",
                              "投标总价（元）：          ", "四、投标报价明细表", "序号  名称  单价  合价"]) + "\n")
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{work}/lo", "--convert-to", "docx",
                        "--outdir", work, txt], check=True, capture_output=True, timeout=180)
        f = self.cli("tender_save_file", {"projectId": p, "fileKind": "tender", "srcPath": os.path.join(work, "招标文件.docx")})
        self.cli("tender_extract_text", {"fileId": f["file"]["id"]})
        self.cli("tender_upsert_parse_item", {"input": {"projectId": p, "category": "scoring", "title": "供货方案",
                                                        "content": "方案完整得10分", "score": "10"}})
        self.cli("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.reload_at("/bid/generate")
        self.d.wait_text("已解析出 1 条评分点")
        self.click_text("下一步")
        self.d.wait_text("报价文件（单独一份，不写进商务标）")
        tags = self.d.js("return [...document.querySelectorAll('[data-testid=price-outline] .ant-tag')].map(e => e.innerText.trim());")
        self.assertEqual(tags, ["第1章 开标一览表", "第2章 投标报价明细表"])
        biz = self.d.js("return document.querySelector('[data-testid=biz-outline]').value;")
        self.assertEqual(biz, "第1章 投标函\n第2章 法定代表人授权委托书")
        self.click_text("存为报价文件大纲")
        self.d.wait_text("已存为报价文件大纲")
        price = [x for x in self.cli("bid_list", {"projectId": p}) if x["docType"] == "price"]
        self.assertEqual([n["title"] for n in json.loads(price[0]["outlineJson"])], tags)

    def select_text(self, needle):
        """Selects the first occurrence of `needle` inside one text node of the body."""
        ok = self.d.js("""
            const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
            for (let n = w.nextNode(); n; n = w.nextNode()) {
              const i = n.data.indexOf(arguments[0]);
              if (i >= 0) { const r = document.createRange(); r.setStart(n, i); r.setEnd(n, i + arguments[0].length);
                const s = getSelection(); s.removeAllRanges(); s.addRange(r); return true; }
            }
            return false;""", needle)
        assert ok, needle

    def test_8_rewrite_writes_back_only_over_the_same_text(self):
        d = self.doc("technical")
        self.save_bid(d["id"], "<p>本工程工期为180天。质量合格。</p><p>另一段。</p>", d["version"])
        self.open_editor()
        wait_until(lambda: "本工程工期为180天。" in self.body_plain(), 20, what="the body")
        self.select_text("工期为")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=selection-bar]');"), 5, what="the bar")
        # The bar stands just above the selected words on screen (the paper is zoomed to fit the
        # window; boxes inside it are converted to screen pixels as the page does).
        gap = self.d.js("""
            const paper = document.querySelector('[data-testid=doc-paper]'), st = getComputedStyle(paper);
            const k = (parseFloat(st.zoom) || 1) / (paper.getBoundingClientRect().width / parseFloat(st.width));
            const sel = getSelection().getRangeAt(0).getBoundingClientRect();
            const bar = document.querySelector('[data-testid=selection-bar]').getBoundingClientRect();
            return [sel.top * k - bar.bottom, bar.left - sel.left * k, k];""")
        self.assertNotAlmostEqual(gap[2], 1.0, places=2)
        self.assertTrue(-2 <= gap[0] <= 20, gap)
        self.assertTrue(abs(gap[1]) <= 2, gap)
        # The sentence changes while the model works (its answer held until then): the answer must not land.
        gate = FakeModel.gate = Gate()
        self.addCleanup(setattr, FakeModel, "gate", None)
        self.click_text("重写", "[data-testid=selection-bar] button")
        wait_until(lambda: gate.waiting, 15, what="the rewrite at the model")
        self.select_text("180")
        self.d.js("document.execCommand('insertText', false, '200');")
        FakeModel.gate = None
        gate.release()
        self.d.wait_text("正文在这期间变了，原来选中的位置已对不上，没有写回。请重新选中再改", 15)
        self.assertNotIn("改写后的句子", self.body_plain())
        # Unchanged meanwhile: the sentence is replaced.
        FakeModel.delay = 2.0
        self.select_text("工期为")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=selection-bar]');"), 5, what="the bar")
        self.click_text("重写", "[data-testid=selection-bar] button")
        wait_until(lambda: "改写后的句子。" in self.body_plain(), 15, what="the rewrite")
        body = self.body_plain()
        self.assertNotIn("本工程工期为200天。", body)
        self.assertIn("质量合格。", body)
        FakeModel.delay = 0.0

    def test_8c_instruct_shows_before_and_after_then_accepts(self):
        d = self.doc("technical")
        self.save_bid(d["id"], "<h1>第三章 施工方案</h1><p>本工程工期为180天。质量合格。</p>", d["version"])
        self.open_editor()
        wait_until(lambda: "本工程工期为180天。" in self.body_plain(), 20, what="the body")
        FakeModel.answer = "本工程工期为150天。质量合格。"
        self.d.js("window.__vorlaCalls.length = 0;")
        self.select_text("工期为")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=selection-bar]');"), 5, what="the bar")
        self.click_text("按要求改", "[data-testid=selection-bar] button")
        self.wait_css("[data-testid=instruct-dialog]")
        # The selection is widened to its whole sentence before anything is sent.
        self.d.wait_text("选中了 11 字")
        self.assertTrue(self.d.js("return [...document.querySelectorAll('.ant-modal-footer button')]"
                                  ".find(b => b.innerText.replace(/\\s+/g, '') === '开始修改').disabled;"))
        self.set_input("[data-testid=instruct-input]", "工期按 150 天写")
        self.click_text("开始修改", ".ant-modal-footer button")
        self.d.wait_text("红色删除线是被改掉的句子，绿色是改后的句子。", 20)
        sent = [a for c, a in self.d.js("return window.__vorlaCalls;") if c == "bid_ai_instruct"]
        self.assertEqual(len(sent), 1)
        self.assertEqual((sent[0]["text"], sent[0]["instruction"], sent[0]["projectId"], sent[0]["chapter"]),
                         ("本工程工期为180天。", "工期按 150 天写", self.project, "第三章 施工方案"))
        self.assertIn("工期按 150 天写", FakeModel.last)
        sides = self.d.js("""return [...document.querySelectorAll('[data-testid=diff-view] > div')].map(col =>
            [...col.querySelectorAll('span')].map(s => [s.innerText, s.hasAttribute('style'),
                getComputedStyle(s).textDecorationLine.includes('line-through')]));""")
        # Changed sentences are marked on both sides, struck out only before.
        self.assertEqual(sides[0], [["本工程工期为180天。", True, True]])
        self.assertEqual(sides[1], [["本工程工期为150天。", True, False], ["质量合格。", True, False]])
        self.assertEqual(self.body_plain().count("180天"), 1, "nothing is written before accepting")
        self.click_text("采纳修改", ".ant-modal-footer button")
        wait_until(lambda: "本工程工期为150天。" in self.body_plain(), 10, what="the accepted sentence")
        wait_until(lambda: not self.d.js("return !!document.querySelector('[data-testid=instruct-dialog]');"), 10,
                   what="the dialog closed")
        body = self.body_plain()
        self.assertNotIn("180天", body)
        self.assertEqual(body.count("质量合格。"), 2, "the answer replaced only the selected sentence")
        FakeModel.answer = "改写后的句子。"

    def test_8b_chapter_generation_streams_with_the_body_read_only(self):
        d = self.doc("technical")
        self.cli("bid_save_outline", {"id": d["id"], "outlineJson": json.dumps([{"title": "第1章 总体概述"}], ensure_ascii=False)})
        self.open_editor()
        self.click_text("生成大纲 1", ".ant-segmented-item-label")
        FakeModel.answer = "这是模型写的总体概述正文。"
        # The chapter's answer is held at the model while the read-only body is checked.
        gate = FakeModel.gate = Gate()
        self.addCleanup(setattr, FakeModel, "gate", None)
        self.d.js("document.querySelector('[data-testid=outline-list] button[aria-label=只重新生成这一章]').click();")
        self.d.wait_text("停止生成", 15)
        self.assertEqual(self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');"), "false")
        FakeModel.gate = None
        gate.release()
        wait_until(lambda: "这是模型写的总体概述正文" in self.body_plain(), 40, what="the chapter in the body")
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');") == "true",
                   10, what="editable again")
        self.assertIn("这是模型写的总体概述正文", self.stored(d["id"])[0])
        FakeModel.delay = 0.0
        FakeModel.answer = "改写后的句子。"

    def chapter_heads(self):
        # Without the display gaps the editor draws between Chinese and Latin characters.
        return self.d.js("""return [...document.querySelectorAll('[data-testid=bid-body] h2')].map(h => {
            const k = h.cloneNode(true); k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
            return k.textContent.trim(); });""")

    def outline_row_button(self, title, index):
        """Clicks button `index` of the generation outline's row for `title` (0: regenerate, 1: insert)."""
        self.d.js("""const row = [...document.querySelectorAll('[data-testid=outline-list] .outline-row')]
                .find(r => r.innerText.includes(arguments[0]));
            row.querySelectorAll('button')[arguments[1]].click();""", title, index)

    def regenerate(self, title, marker):
        """Regenerates the outline's chapter `title` from the outline pane and waits for `marker` in the body."""
        wait_until(lambda: self.d.js("""const row = [...document.querySelectorAll('[data-testid=outline-list] .outline-row')]
                .find(r => r.innerText.includes(arguments[0]));
            return !!row && !row.querySelector('button').disabled;""", title), 15, what=f"the row of {title}")
        self.outline_row_button(title, 0)
        wait_until(lambda: marker in self.body_plain(), 40, what=f"{marker} in the body")
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');") == "true",
                   15, what="editable again")

    def test_8d_regenerating_leaves_one_copy_of_the_chapter(self):
        d = self.doc("technical")
        outline = ["第一章 总体概述", "第二章 施工方案", "第三章 质量保证", "第四章 安全文明施工"]
        self.cli("bid_save_outline", {"id": d["id"], "outlineJson": json.dumps([{"title": t} for t in outline], ensure_ascii=False)})
        self.save_bid(d["id"], "<h2>第一章 总体概述</h2><p>概述正文</p><h2>第三章 质量保证</h2><p>质量正文</p>", d["version"])
        self.open_editor()
        self.click_text("生成大纲 4", ".ant-segmented-item-label")
        self.addCleanup(setattr, FakeModel, "answer", "改写后的句子。")
        # The model repeats the chapter's heading in every reply.
        for run in (1, 2, 3):
            FakeModel.answer = f"<h2>第二章 施工方案</h2><p>施工方案第{run}稿</p>"
            self.regenerate("第二章 施工方案", f"施工方案第{run}稿")
        self.assertEqual(self.chapter_heads(), ["第一章 总体概述", "第二章 施工方案", "第三章 质量保证"])
        self.assertNotIn("施工方案第2稿", self.body_plain())

        # A chapter typed by hand: its heading from the outline's insert button, a paragraph of the writer's own.
        self.d.js("""const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        self.outline_row_button("第四章 安全文明施工", 1)
        wait_until(lambda: "第四章 安全文明施工" in self.chapter_heads(), 10, what="the typed heading")
        el = self.d.find("[data-testid=bid-body]")
        self.d.cmd("POST", f"/element/{el}/value", {"text": "手写的安全章"})
        wait_until(lambda: "手写的安全章" in self.body_plain(), 10, what="the typed paragraph")
        FakeModel.answer = "<h2>第四章 安全文明施工</h2><p>安全文明施工新稿</p>"
        self.regenerate("第四章 安全文明施工", "安全文明施工新稿")
        self.assertEqual(self.chapter_heads(), ["第一章 总体概述", "第二章 施工方案", "第三章 质量保证", "第四章 安全文明施工"])
        self.assertNotIn("手写的安全章", self.body_plain())
        stored = self.stored(d["id"])[0]
        self.assertEqual(stored.count("安全文明施工</h2>"), 1, stored)
        self.assertEqual(stored.count("施工方案</h2>"), 1, stored)
        # The writer's own text is kept in the version history.
        with self.db() as c:
            pins = [r[0] for r in c.execute("select content from bid_snapshot where document_id = ? and label = ?",
                                            (d["id"], "重新生成「第四章 安全文明施工」前"))]
        self.assertEqual(len(pins), 1)
        self.assertIn("手写的安全章", pins[0])

    def test_8e_drawn_blanks_of_a_form_are_places_to_fill(self):
        # A letter copied from the tender's form: its drawn blanks are places to fill, found one after the
        # other; those written by hand on the printed copy (signature, seal, date) are not.
        d = self.doc("technical")
        # Each blank of its own length, so the order they are found in shows which were found.
        self.save_bid(d["id"], "<h2>第一章 投标函</h2><p>投标总报价（大写）：________（¥______），服务期_____日历天。</p>"
                               "<p>法定代表人（签字）：__________</p><p>_______年___月___日</p>", self.stored(d["id"])[1])
        self.open_editor()
        button = "[data-doc=next-placeholder]"
        wait_until(lambda: "第一章 投标函" in self.body_plain(), 20, what="the letter in the editor")
        shown = lambda: re.sub(r"\s+", "", self.d.text_of(button) or "")
        wait_until(shown, 20, what="places to fill")
        self.assertEqual(shown(), "下一处待补（3）", self.body_plain())
        picked = []
        for _ in range(4):
            self.d.js("document.querySelector(arguments[0]).click();", button)
            wait_until(lambda: self.d.js("return getSelection().toString();") not in ("", *picked[-1:]), 10,
                       what="the next blank selected")
            sel = [self.d.js("return getSelection().toString();")]
            picked.append(sel[0])
            self.assertRegex(sel[0], r"^_{3,}$")
        # The fourth press goes round to the first: the signature's and the date's were passed over.
        self.assertEqual([len(p) for p in picked], [8, 6, 5, 8])

    def test_9_closing_the_window_saves_a_dirty_body(self):
        # Last: the window goes away.
        self.open_editor()
        d = self.doc("technical")
        self.type_at_end("关窗前的字")
        wait_until(lambda: "未保存" in self.d.body_text(), 5)
        try:
            self.d.js("document.querySelector('.win-close').click();")
        except Exception:
            pass
        wait_until(lambda: "关窗前的字" in (self.stored(d["id"])[0] or ""), 15, what="the body saved on close")
        with self.db() as c:
            reason = c.execute("select reason from bid_snapshot where document_id = ? order by version desc limit 1",
                               (d["id"],)).fetchone()[0]
        self.assertEqual(reason, "auto")


if __name__ == "__main__":
    unittest.main()

"""Long generation on the editor page of the real window: the page-limit confirmation, the
writing-input panels, a run that locks the body and reloads it per finished chapter; and the
error page's rescue of an unsaved body (saved as "auto", or kept in a private rescue file)."""
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, Gate, WindowTest, wait_until, write_docx  # noqa: E402

ANSWER = "这是长篇生成写出的小节正文，按工程概况展开施工部署。"


PLAN = {"reply": "好的，这三节写得太空，我来逐节改具体。", "goal": "写具体，结合本项目", "keywords": [], "scope": [],
        "targets": [{"idx": 0, "reason": "太空泛", "how": "补工艺"}, {"idx": 1, "reason": "套模板", "how": ""},
                    {"idx": 2, "reason": "缺参数", "how": ""}]}
ASK = {"answer": "计划工期为 180 日历天。", "cites": [{"kind": "tender", "quote": "工期：180日历天。"}]}
REWRITE = "改写后的具体段落。"


class FakeModel(FakeChat):
    """Every answer waits `delay` seconds. The journal keeps the most rewrite requests in flight at once.
    While `third` is a Gate, the units of 第3章 质量保证 wait at it."""
    delay = 0.0
    lock = threading.Lock()
    in_flight = 0
    most = 0
    rewrites = 0
    third = None

    def reply(self, req, text):
        if FakeModel.third is not None and "【本小节】第3章 质量保证" in text:
            FakeModel.third.hold()
        if "标书改稿助手" in text:
            answer = json.dumps(PLAN, ensure_ascii=False)
        elif "编标人员关于本项目的问题" in text:
            answer = json.dumps(ASK, ensure_ascii=False)
        else:
            answer = None
        rewrite = answer is None and "【修改要求】" in text
        if rewrite:
            with FakeModel.lock:
                FakeModel.in_flight += 1
                FakeModel.rewrites += 1
                FakeModel.most = max(FakeModel.most, FakeModel.in_flight)
            answer = REWRITE
        try:
            time.sleep(FakeModel.delay)
        finally:
            if rewrite:
                with FakeModel.lock:
                    FakeModel.in_flight -= 1
        return answer or ANSWER

def leaf(title, pages=0):
    return {"title": title, "weight": 1, "pages": pages, "locked": False, "children": []}


class LongGenPages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.use_fake_model(FakeModel)
        cls.project = cls.create_project("长篇测试项目", "L-1", category="工程")
        cls.tmp = tempfile.mkdtemp(prefix="vorla-longgen-")
        src = os.path.join(cls.tmp, "招标文件.docx")
        write_docx(src, ["第三章 技术标编制要求", "技术标页数不超过30页，超出部分不予评审。", "工期：180日历天。"])
        f = cls.cli("tender_save_file", {"projectId": cls.project, "fileKind": "tender", "srcPath": src})
        # Reading the file once keeps its text for the project.
        cls.cli("tender_ocr_estimate", {"fileId": f["file"]["id"], "engine": "local"})
        cls.d.reload()

    def doc(self):
        return self.bid(self.project)

    def open_editor(self, state=None):
        self.d.js("""window.__stale = true;
            history.replaceState(arguments[0] ? {usr: arguments[0], key: 'e2e', idx: 0} : null, '', '#/bid/editor');
            location.reload();""", state)

        def ready():
            try:
                return self.d.js("return !window.__stale && !!document.querySelector('[data-testid=bid-body]');")
            except Exception:
                return False
        wait_until(ready, 30, what="the editor page")

    def click_text(self, text, css="button"):
        # The editor's body shows a document a render before the toolbar enables its buttons: wait for
        # the button to be enabled instead of clicking a disabled one.
        super().click_text(text, css, exact=True, enabled=True, timeout=10)

    def dialog_text(self):
        return self.d.js("const m = document.querySelector('.ant-modal-wrap:not([style*=\"display: none\"]) .ant-modal');"
                         "return m ? m.innerText : '';") or ""

    def body_text_plain(self):
        return self.d.js("return document.querySelector('[data-testid=bid-body]').textContent;") or ""

    def test_1_page_limit_and_writing_inputs(self):
        self.assertEqual(self.cli("bid_tech_req", {"projectId": self.project})["pageLimit"], 30)
        self.open_editor({"openLong": True})
        self.d.wait_text("长篇生成（按目标页数）")
        # No plan yet: the default 600 drops to the offer for a 30-page limit.
        wait_until(lambda: self.d.js("return document.querySelector('input[aria-label=目标页数]').value;") == "20", 10,
                   what="the target lowered to the limit")
        self.assertIn("招标文件规定技术标不超过 30 页，建议目标 20 页（给封面、目录、图表留余量）", self.dialog_text())
        self.assertIn("原文：「…", self.dialog_text())
        # Over the limit: the error box, and the draft's refusal opens the confirmation.
        self.d.js("""const i = document.querySelector('input[aria-label=目标页数]');
            const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            set.call(i, '50'); i.dispatchEvent(new Event('input', {bubbles: true})); i.blur();""")
        self.d.wait_text("目标 50 页超过了招标文件规定的 30 页，超出部分可能不予评审甚至按无效投标处理", 10)
        self.click_text("AI 生成细纲")
        self.d.wait_text("目标页数超过了招标文件的页数上限", 20)
        self.click_text("改成 20 页")
        wait_until(lambda: self.d.js("return document.querySelector('input[aria-label=目标页数]').value;") == "20", 10,
                   what="the target taken from the offer")
        # The team panel before its first save.
        slots = self.cli("bid_team_get", {"projectId": self.project})["slots"]
        self.assertFalse(self.cli("bid_team_get", {"projectId": self.project})["saved"])
        head = self.d.js("return document.querySelector('[data-testid=team-head]').innerText;")
        self.assertEqual(head, f"未保存 · 0/{len(slots)} 已指派")
        self.d.js("document.querySelector('[data-testid=team-panel] .ant-collapse-header').click();")
        wait_until(lambda: self.d.js("return [...document.querySelectorAll('[data-testid=team-panel] button')]"
                                     ".some(b => b.innerText.includes('保存项目班子') && !b.disabled);"), 10,
                   what="an enabled team save without edits")
        self.click_text("保存项目班子")
        self.d.wait_text("项目班子已保存，之后生成的正文都按这份写", 10)
        self.assertTrue(self.cli("bid_team_get", {"projectId": self.project})["saved"])
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=team-head]').innerText;")
                   == f"已保存 · 0/{len(slots)} 已指派", 5, what="the saved header")

    def test_2_run_locks_the_body_and_reloads_each_finished_chapter(self):
        d = self.doc()
        self.save_bid(d["id"], "<p>旧正文</p>", d["version"])
        chapters = [{"title": "第一章 施工部署", "weight": 1, "pages": 0, "locked": False,
                     "children": [leaf("1.1 总体部署"), leaf("1.2 施工准备")]},
                    {"title": "第二章 质量保证", "weight": 1, "pages": 0, "locked": False, "children": [leaf("2.1 质量目标")]}]
        self.cli("bid_long_save", {"projectId": self.project, "docType": "technical", "totalPages": 12,
                                   "charsPerPage": 800, "chapters": chapters, "ignorePageLimit": False})
        self.open_editor({"openLong": True})
        self.d.wait_text("长篇生成（按目标页数）")
        wait_until(lambda: "细纲：2 章 · 3 个小节 · 目标约 1.0 万字" in self.dialog_text(), 15, what="the tree summary")
        self.assertIn("开始生成（3 节）", self.dialog_text())
        # The units' answers are held at the model while the running state is checked.
        gate = FakeModel.gate = Gate()
        self.addCleanup(setattr, FakeModel, "gate", None)
        self.click_text("开始生成（3 节）")
        self.d.wait_text("已在后台开始生成", 15)
        self.click_text("", ".ant-modal-close")
        wait_until(lambda: "长篇生成进行中" in self.d.body_text(), 15, what="the banner")
        self.assertIn("生成期间编辑区只读，写完的章会自动出现在正文里。", self.d.body_text())
        self.assertEqual(self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');"), "false")
        FakeModel.gate = None
        gate.release()
        wait_until(lambda: "长篇生成进行中" not in self.d.body_text(), 90, what="the run to end")
        wait_until(lambda: ANSWER in self.body_text_plain(), 15, what="the assembled chapters in the body")
        self.assertIn("施工部署", self.body_text_plain())
        self.assertEqual(self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');"), "true")
        self.assertNotIn("未保存", self.d.js("return document.querySelector('.bid-editor-page .ant-typography').innerText;"))
        FakeModel.delay = 0.0
        st = self.cli("bid_long_get", {"projectId": self.project, "docType": "technical"})
        self.assertEqual((st["done"], st["total"], st["running"]), (3, 3, False))
        # Assemble, then rewrite one chapter: its units go back to pending.
        self.open_editor({"openLong": True})
        wait_until(lambda: "先把已写的拼进正文" in self.dialog_text(), 15, what="the run panel")
        self.click_text("先把已写的拼进正文")
        self.d.wait_text("章拼进正文（没写完的小节标为「本节待生成」）", 15)
        self.d.js("[...document.querySelectorAll('[data-testid=run-panel] button')].find(b => b.innerText.replace(/\\s+/g, '') === '重写').click();")
        self.d.wait_text("这一章所有小节回到待生成，之后点「继续生成」重写", 10)
        self.click_text("重写本章")
        wait_until(lambda: "继续生成（剩 2 节）" in self.dialog_text(), 15, what="the chapter back to pending")
        st = self.cli("bid_long_get", {"projectId": self.project, "docType": "technical"})
        self.assertEqual(st["done"], 1)

    def type_at_end(self, text):
        self.d.js("""
            const el = document.querySelector('[data-testid=bid-body]');
            el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        el = self.d.find("[data-testid=bid-body]")
        self.d.cmd("POST", f"/element/{el}/value", {"text": text})

    def editable(self):
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=bid-body][contenteditable=true]');"),
                   30, what="an editable body")

    def test_3_page_error_saves_or_keeps_a_rescue_file(self):
        d = self.doc()
        self.open_editor()
        self.editable()
        self.type_at_end("崩溃前的字")
        wait_until(lambda: "未保存" in self.d.body_text(), 5, what="dirty flag")
        self.d.js("window.dispatchEvent(new Event('vorla:test-crash'));")
        self.d.wait_text("这个页面出了点问题", 10)
        self.d.wait_text("刚才没来得及保存的内容已自动保存", 15)
        with self.db() as c:
            row = c.execute("select reason from bid_snapshot where document_id = ? order by version desc limit 1",
                            (d["id"],)).fetchone()
        self.assertEqual(row[0], "auto")
        self.assertIn("崩溃前的字", self.doc()["content"])

        # Saved elsewhere first: the document refuses, the body goes to a private rescue file.
        self.open_editor()
        self.editable()
        self.type_at_end("第二次没保存的字")
        wait_until(lambda: "未保存" in self.d.body_text(), 5, what="dirty flag")
        cur = self.doc()
        self.save_bid(cur["id"], "<p>别处改的</p>", cur["version"])
        self.d.js("window.dispatchEvent(new Event('vorla:test-crash'));")
        self.d.wait_text("没保存的正文已另存到：", 15)
        text = self.d.body_text()
        path = text.split("没保存的正文已另存到：", 1)[1].split()[0]
        self.assertEqual(os.path.dirname(path), os.path.join(self.env.app_dir, "rescue"))
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
        with open(path, encoding="utf-8") as fh:
            self.assertIn("第二次没保存的字", fh.read())
        self.assertEqual(self.doc()["content"], "<p>别处改的</p>")

    def test_4_question_drawer_opens_the_parse_page_at_the_quote(self):
        self.open_editor()
        self.editable()
        self.click_text("问答")
        self.d.wait_text("计划工期和质量要求是什么？", 10)
        self.d.js("[...document.querySelectorAll('[data-testid=ask-drawer] .ant-tag')].find(t => t.innerText.includes('计划工期')).click();")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=ask-reply]');"), 30, what="the answer")
        self.assertIn("计划工期为 180 日历天。", self.d.text_of("[data-testid=ask-reply]"))
        self.d.js("[...document.querySelectorAll('[data-testid=ask-reply] .ant-tag')].find(t => t.innerText.startsWith('招标文件第')).click();")
        wait_until(lambda: "/tender/parse" in self.d.url(), 10, what="the parse page")
        self.assertEqual(self.d.js("return history.state && history.state.usr && history.state.usr.jump.quote;"), "工期：180日历天。")

    def test_5_dialogue_revision_two_in_flight_pin_and_stop(self):
        d = self.doc()
        body = ("<h2>第一章 施工部署</h2><p>本章内容较为空泛。</p><h2>第二章 质量</h2><p>质量一段。</p><table><tr><td><p>表</p></td></tr></table>"
                "<p>质量二段。</p><h2>第三章 安全</h2><p>安全一段。</p>")
        self.save_bid(d["id"], body, d["version"])
        self.open_editor()
        self.editable()
        self.click_text("对话改稿")
        self.d.wait_text("说说整篇要怎么改", 10)
        FakeModel.delay = 1.0
        FakeModel.most = 0
        self.d.js("""const t = document.querySelector('[data-testid=revise-drawer] textarea');
            const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
            set.call(t, '整体写具体'); t.dispatchEvent(new Event('input', {bubbles: true}));""")
        self.click_text("发送", "[data-testid=revise-drawer] button")
        self.d.wait_text("要改的小节（3/3）", 30)
        self.click_text("改选中的 3 节（约 4 次 AI 调用）", "[data-testid=revise-drawer] button")
        wait_until(lambda: "待确认 4" in (self.d.js("return (document.querySelector('[data-testid=revise-count]')||{}).innerText || '';") or ""),
                   40, what="four rewrites")
        self.assertEqual(FakeModel.most, 2)
        FakeModel.delay = 0.0
        self.click_text("全部采纳", "[data-testid=revise-drawer] button")
        wait_until(lambda: "已采纳 4" in self.d.text_of("[data-testid=revise-count]"), 20, what="all accepted")
        with self.db() as c:
            labels = [r[0] for r in c.execute("select label from bid_snapshot where document_id = ? and label != ''", (d["id"],))]
        self.assertTrue(any(__import__("re").fullmatch(r"对话改稿前 \d\d-\d\d \d\d:\d\d", l) for l in labels), labels)
        plain = self.body_text_plain()
        self.assertEqual(plain.count(REWRITE), 4, plain)
        self.assertIn("表", plain)

        # Stop with units queued: the two in flight finish, the rest are marked.
        self.click_text("回到计划", "[data-testid=revise-drawer] button")
        gate = FakeModel.gate = Gate()
        self.addCleanup(setattr, FakeModel, "gate", None)
        self.click_text("改选中的 3 节（约 4 次 AI 调用）", "[data-testid=revise-drawer] button")
        # Stopped while two rewrites are held at the model; they are answered after the stop.
        wait_until(lambda: gate.waiting == 2, 20, what="two rewrites at the model")
        self.click_text("停止", "[data-testid=revise-drawer] button")
        FakeModel.gate = None
        gate.release()
        wait_until(lambda: "还在改" not in self.d.text_of("[data-testid=revise-count]"), 20, what="the run to stop")
        text = self.d.text_of("[data-testid=revise-jobs]")
        self.assertEqual(text.count("已停止，这一处没有改写"), 2, text)
        self.assertIn("待确认 2", self.d.text_of("[data-testid=revise-count]"))
        FakeModel.delay = 0.0

    def newest_asset_size(self):
        with self.db() as c:
            h, data = c.execute("select hash, bytes from bid_asset order by rowid desc limit 1").fetchone()
        path = os.path.join(self.tmp, h + ".png")
        with open(path, "wb") as fh:
            fh.write(data)
        out = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
        return tuple(int(x) for x in out.stdout.split())

    def test_6_figures_are_png_assets_at_twice_the_drawing(self):
        d = self.doc()
        self.save_bid(d["id"], "<h2>第五章 施工进度计划</h2><p>正文。</p>", d["version"])
        self.open_editor()
        self.editable()
        self.d.js("""const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        for tab, name in (("项目组织机构图", "项目组织机构图"), ("施工进度计划横道图", "施工进度计划横道图")):
            self.click_text("插入附图")
            self.d.wait_text("插入到光标处", 10)
            self.click_text(tab, ".ant-tabs-tab-btn")
            size_js = """const i = [...document.querySelectorAll('.ant-tabs-tabpane-active img[alt=预览]')][0];
                return i ? [i.naturalWidth, i.naturalHeight] : [0, 0];"""
            # The preview image decodes after the tab shows, and may be drawn again once: its size is
            # taken when two reads in a row agree.
            seen = []

            def steady():
                seen.append(self.d.js(size_js))
                return seen[-1][0] > 0 and len(seen) > 1 and seen[-1] == seen[-2]
            wait_until(steady, 10, interval=0.1, what="the preview image")
            svg = seen[-1]
            self.click_text("插入到光标处")
            self.d.wait_text(f"已插入{name}，可以选中图片调整大小", 20)
            self.assertTrue(self.d.js("return !!document.querySelector(`[data-testid=bid-body] img[alt='${arguments[0]}']`);", name))
            w, h = self.newest_asset_size()
            if max(svg) * 2 <= 1754:
                self.assertEqual((w, h), (svg[0] * 2, svg[1] * 2))
            else:
                # Stored pictures are kept within the Word page's longest side; the shape stays.
                self.assertAlmostEqual(w / h, svg[0] / svg[1], places=2)
            self.assertIn(f"图  {name}", self.body_text_plain())

    def test_7_paper_view_and_source_card(self):
        scoring = self.cli("tender_upsert_parse_item", {"input": {"projectId": self.project, "category": "scoring",
                                                                  "title": "施工组织设计的合理性", "content": "", "score": "10"}})
        sid = scoring["id"]
        para = "本段是一段足够长的正文，用来占满三行左右的宽度，检查估算的分页线不会落在一个只有三行的段落中间。" * 2
        body = f'<h2>第一章</h2><p data-gen-source="scoring:{sid};kb:999999">{para}</p>' + "".join(f"<p>{para}</p>" for _ in range(60))
        d = self.doc()
        self.save_bid(d["id"], body, d["version"])
        self.open_editor()
        self.editable()
        vars_ = self.d.js("""const s = getComputedStyle(document.querySelector('[data-testid=doc-paper]'));
            return [s.getPropertyValue('--doc-cn'), s.getPropertyValue('--doc-cn-heading'), s.getPropertyValue('--doc-line')];""")
        self.assertIn('"仿宋"', vars_[0])
        self.assertIn('"黑体"', vars_[1])
        self.assertEqual(vars_[2].strip(), "1.9456")
        # Marks never fall inside a paragraph of three lines.
        wait_until(lambda: self.d.js("return document.querySelectorAll('.doc-page-mark').length;") >= 3, 15, what="page marks")
        # Marks and paragraphs are both inside the zoomed paper: their boxes compare as they are,
        # whatever scale the browser reports them in.
        bad = self.d.js("""
            const marks = [...document.querySelectorAll('.doc-page-mark')].map(m => m.getBoundingClientRect().top);
            const out = [];
            for (const p of document.querySelectorAll('[data-testid=bid-body] > p')) {
              const r = document.createRange(); r.selectNodeContents(p);
              const lines = new Set([...r.getClientRects()].map(x => Math.round(x.top))).size;
              const b = p.getBoundingClientRect();
              for (const y of marks) if (lines <= 3 && y > b.top + 1 && y < b.bottom - 1) out.push([lines, b.top, b.bottom, y]);
            }
            return out;""")
        self.assertEqual(bad, [])
        # The source card of the first paragraph.
        self.d.js("""const p = document.querySelector('[data-testid=bid-body] p'); p.scrollIntoView();
            const r = document.createRange(); r.setStart(p.firstChild, 2); r.collapse(true);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r); document.querySelector('[data-testid=bid-body]').focus();""")
        wait_until(lambda: "施工组织设计的合理性" in self.d.text_of("[data-testid=source-card]"), 10, what="the source card")
        self.assertIn("另有 1 段引用的知识库切片已被删除，无法显示出处。", self.d.text_of("[data-testid=source-card]"))
        # Fit zoom: 0.75 in a window just wide enough for the three columns (narrower ones stack them at
        # full width), 1 in a wide one.
        self.d.set_rect(width=1250, height=900)
        wait_until(lambda: abs(self.zoom() - 0.75) < 0.001, 10, what="fit 0.75")
        self.d.set_rect(width=1900, height=1000)
        wait_until(lambda: abs(self.zoom() - 1) < 0.001, 10, what="fit 1")

    def chapter_heads(self):
        # Without the display gaps the editor draws between Chinese and Latin characters.
        return self.d.js("""return [...document.querySelectorAll('[data-testid=bid-body] h2')].map(h => {
            const k = h.cloneNode(true); k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
            return k.textContent.trim(); });""")

    def test_8_into_an_existing_body_in_plan_order_after_asking(self):
        d = self.doc()
        self.save_bid(d["id"], "<h2>投标函</h2><p>旧函</p><h2>二、施工方案</h2><p>手写的施工方案</p><h2>附件</h2><p>附件正文</p>",
                      d["version"])
        self.cli("bid_long_save", {"projectId": self.project, "docType": "technical", "totalPages": 12, "charsPerPage": 800,
                                   "chapters": [leaf("施工部署"), leaf("施工方案"), leaf("质量保证"), leaf("安全文明施工")],
                                   "ignorePageLimit": False})
        self.open_editor({"openLong": True})
        self.d.wait_text("长篇生成（按目标页数）")
        wait_until(lambda: "开始生成（4 节）" in self.dialog_text(), 15, what="the start button")
        asked = "第2章 施工方案（正文里是「二、施工方案」）"
        # Declined: nothing starts and the body stays.
        self.click_text("开始生成（4 节）")
        wait_until(lambda: asked in (self.d.text_of("[data-testid=replace-ask]") or ""), 15, what="the question naming the chapter")
        self.click_text("先不替换")
        wait_until(lambda: not self.d.js("return !!document.querySelector('[data-testid=replace-ask]');"), 10, what="the question gone")
        self.assertFalse(self.cli("bid_long_get", {"projectId": self.project, "docType": "technical"})["running"])
        self.assertIn("手写的施工方案", self.doc()["content"])
        # Agreed: 第3章 is written last, all four stand in the plan's order between the writer's own chapters.
        gate = FakeModel.third = Gate()
        self.addCleanup(setattr, FakeModel, "third", None)
        self.addCleanup(gate.release)
        self.click_text("开始生成（4 节）")
        wait_until(lambda: asked in (self.d.text_of("[data-testid=replace-ask]") or ""), 15, what="the question again")
        self.click_text("替换并开始生成")
        self.d.wait_text("已在后台开始生成", 15)
        wait_until(lambda: gate.waiting == 1 and self.cli("bid_long_get", {"projectId": self.project, "docType": "technical"})["done"] == 3,
                   90, what="the other three chapters written while 第3章 waits")
        FakeModel.third = None
        gate.release()
        self.click_text("", ".ant-modal-close")
        wait_until(lambda: "长篇生成进行中" not in self.d.body_text(), 90, what="the run to end")
        want = ["投标函", "第1章 施工部署", "第2章 施工方案", "第3章 质量保证", "第4章 安全文明施工", "附件"]
        wait_until(lambda: len(self.chapter_heads()) == len(want), 20, what="the four chapters in the body")
        self.assertEqual(self.chapter_heads(), want, self.doc()["content"])
        self.assertNotIn("手写的施工方案", self.body_text_plain())
        self.assertIn("附件正文", self.body_text_plain())

    def zoom(self):
        return float(self.d.js("return getComputedStyle(document.querySelector('[data-testid=doc-paper]')).zoom || '1';"))


if __name__ == "__main__":
    unittest.main()

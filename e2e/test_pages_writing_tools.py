"""More of the writing road on the real window: the wizard's two ways into the editor, chapter
generation stopped mid-stream, an expand answer that no longer fits, fill-in and proof materials,
and the long-generation dialog's draft, page-limit offer, run reloads, stop and retry."""
import json
import os
import re
import sqlite3
import struct
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, Gate, WindowTest, wait_until, write_docx  # noqa: E402

CHAPTER_A = "甲章写出的正文，讲施工部署。"
CHAPTER_B = "乙章写出的正文，讲质量保证。"
FIRST_HALF = "流式前半段正文"
SECOND_HALF = "流式后半段正文"
SECTIONS = {"sections": [{"title": "部署要点", "weight": 1,
                          "children": [{"title": "人员部署", "weight": 1}, {"title": "机械部署", "weight": 1}]}]}


def write_png(path, w, h):
    raw = b"".join(b"\x00" + bytes((40, 90, 160)) * w for _ in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class FakeModel(FakeChat):
    """Detailed-outline requests answer sections after `outline_delay`; long-generation units of the
    second chapter wait `slow_b` (and at `b_gate` while it is set); with `fail_units` every unit is refused;
    streamed answers come in two halves `stream_gap` apart."""
    delay = 0.0
    b_gate = None
    outline_delay = 0.0
    slow_b = 0.0
    fail_units = False
    stream_gap = 0.0
    answer = "扩写后的段落。"

    def reply(self, req, text):
        unit = "人员部署" in text or "机械部署" in text or "乙一小节" in text or "甲一小节" in text or "甲二小节" in text
        if "排细纲" in text:
            # The second chapter's outline comes later, so the progress stops at 1/2 for a while.
            second = "质量保证" in text.split("【本章】")[-1][:40]
            time.sleep(FakeModel.outline_delay * (3 if second else 1))
            answer = json.dumps(SECTIONS, ensure_ascii=False)
        elif unit:
            if FakeModel.fail_units:
                self.send_json({"error": {"message": "服务暂时不可用"}}, 400)
                return None
            b = "乙一小节" in text
            if b and FakeModel.b_gate is not None:
                FakeModel.b_gate.hold()
            time.sleep(FakeModel.slow_b if b else FakeModel.delay)
            answer = CHAPTER_B if b else CHAPTER_A
        else:
            time.sleep(FakeModel.delay)
            answer = FakeModel.answer
        if req.get("stream") and FakeModel.stream_gap:
            # Cut inside a tag, as a stream may be.
            self.stream_pieces([f"<h2>第1章 总体概述</h2><p>{FIRST_HALF}</p><p class=\"x", f"\">{SECOND_HALF}</p>"],
                               FakeModel.stream_gap)
            return None
        return answer

def leaf(title):
    return {"title": title, "weight": 1, "pages": 0, "locked": False, "children": []}


class WritingTools(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.use_fake_model(FakeModel)
        cls.tmp = tempfile.mkdtemp(prefix="vorla-tools-")
        cls.goods = cls.new_project("货物采购项目", "T-1", "货物")
        cls.works = cls.new_project("道路工程项目", "T-2", "工程")
        src = os.path.join(cls.tmp, "招标文件.docx")
        write_docx(src, ["第三章 技术标编制要求", "技术标页数不超过20页，超出部分不予评审。", "工期：90日历天。"])
        f = cls.cli("tender_save_file", {"projectId": cls.works, "fileKind": "tender", "srcPath": src})
        cls.cli("tender_ocr_estimate", {"fileId": f["file"]["id"], "engine": "local"})
        for p in (cls.goods, cls.works):
            cls.cli("tender_upsert_parse_item", {"input": {"projectId": p, "category": "scoring", "title": "技术方案",
                                                            "content": "方案完整得10分", "score": "10"}})
        cls.use_project(cls.goods)

    @classmethod
    def new_project(cls, name, code, category):
        return cls.cli("tender_create_project", {"input": {
            "name": name, "code": code, "category": category, "deadline": None, "owner": "",
            "stage": "", "status": "", "budget": None, "remark": ""}})

    @classmethod
    def use_project(cls, pid):
        cls.cli("setting_set", {"key": "ui.currentProjectId", "value": str(pid)})

    def setUp(self):
        FakeModel.delay = FakeModel.outline_delay = FakeModel.slow_b = FakeModel.stream_gap = 0.0
        FakeModel.fail_units = False

    def db(self):
        return sqlite3.connect(os.path.join(self.env.app_dir, "vorla.db"), timeout=10)

    def doc(self, project, doc_type="technical"):
        return self.cli("bid_get_or_create", {"projectId": project, "docType": doc_type})

    def put_body(self, project, html):
        d = self.doc(project)
        self.cli("bid_save_content", {"id": d["id"], "content": html, "expectedVersion": d["version"], "reason": "manual"})
        return d["id"]

    def stored(self, doc_id):
        with self.db() as c:
            return c.execute("select content from bid_document where id = ?", (doc_id,)).fetchone()[0]

    def reload_at(self, path, state=None):
        self.d.js("""window.__stale = true;
            history.replaceState(arguments[1] ? {usr: arguments[1], key: 'e2e', idx: 0} : null, '', '#' + arguments[0]);
            location.reload();""", path, state)

        def fresh():
            try:
                return self.d.js("return !window.__stale && document.readyState === 'complete';")
            except Exception:
                return False
        wait_until(fresh, 30, what="the reloaded page")

    def open_editor(self, state=None, editable=True):
        self.reload_at("/bid/editor", state)
        sel = "[data-testid=bid-body][contenteditable=true]" if editable else "[data-testid=bid-body]"
        wait_until(lambda: self.d.js("return !!document.querySelector(arguments[0]);", sel), 30, what="the editor body")

    def click_text(self, text, css="button"):
        # Buttons that follow the body come a moment after it: the toolbar enables them a render after
        # the body shows the document, and 集中填写 needs the placeholders counted.
        super().click_text(text, css, exact=True, enabled=True, timeout=15)

    def enabled(self, text, selector="button"):
        return self.d.js("""const want = arguments[0].replace(/\\s+/g, '');
            return [...document.querySelectorAll(arguments[1])].some(e => e.innerText.replace(/\\s+/g, '') === want
                    && e.offsetParent !== null && !e.disabled);""", text, selector)

    def dialog_text(self):
        return self.d.js("const m = document.querySelector('.ant-modal-wrap:not([style*=\"display: none\"]) .ant-modal');"
                         "return m ? m.innerText : '';") or ""

    def body_plain(self):
        return self.d.js("""const c = document.querySelector('[data-testid=bid-body]');
            if (!c) return ''; const k = c.cloneNode(true); k.querySelectorAll('.doc-autospace').forEach(e => e.remove());
            return k.textContent;""") or ""

    def editable_now(self):
        return self.d.js("return document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable');") == "true"

    def select_text(self, needle):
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

    def calls(self, command):
        return self.d.js("return (window.__vorlaCalls || []).filter(c => c[0] === arguments[0]).length;", command)

    # --- the wizard -------------------------------------------------------------------------

    def test_1_wizard_generates_then_opens_the_editor(self):
        self.use_project(self.goods)
        FakeModel.answer = "<h2>技术方案</h2>" + "".join(f"<p class=\"p{i}\">向导写出的技术方案正文。</p>" for i in range(40))
        self.addCleanup(setattr, FakeModel, "answer", "扩写后的段落。")
        self.reload_at("/bid/generate")
        self.d.wait_text("已解析出 1 条评分点", 20)
        self.click_text("下一步")
        self.d.wait_text("技术标大纲（每行一个章节标题，可增删改）")
        self.click_text("保存大纲并对齐评分点")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-doc=gen-start]');"), 30, what="the generate step")
        self.d.js("document.querySelector('[data-doc=gen-start]').click();")
        wait_until(lambda: "/bid/editor" in self.d.url(), 90, what="the editor after generation")
        wait_until(lambda: "向导写出的技术方案正文" in self.body_plain(), 30, what="the generated body")
        self.assertIn("向导写出的技术方案正文", self.stored(self.doc(self.goods)["id"]))
        # The progress card ended with the job: nothing of the stream is left above the body.
        self.assertFalse(self.d.js("return !!document.querySelector('[data-testid=gen-card], [data-testid=gen-progress]');"))
        self.assertNotIn('class="p', self.d.body_text())

    def test_2_works_project_wizard_opens_the_long_dialog(self):
        self.use_project(self.works)
        self.reload_at("/bid/generate")
        self.d.wait_text("已解析出 1 条评分点", 20)
        self.click_text("下一步")
        self.d.wait_text("技术标大纲（每行一个章节标题，可增删改）")
        wait_until(lambda: self.d.js("""return [...document.querySelectorAll('button')].some(b =>
            b.innerText.replace(/\\s+/g, '').startsWith('工程类技术标：下一步按页数生成'));"""), 10, what="the long-mode button")
        self.d.js("""[...document.querySelectorAll('button')].find(b =>
            b.innerText.replace(/\\s+/g, '').startsWith('工程类技术标：下一步按页数生成')).click();""")
        wait_until(lambda: "/bid/editor" in self.d.url(), 30, what="the editor")
        self.d.wait_text("长篇生成（按目标页数）", 20)
        self.assertTrue(self.d.js("return history.state.usr.openLong === true && history.state.usr.keepChapters === true;"))
        self.use_project(self.goods)

    # --- chapter generation and selection tools ----------------------------------------------

    def test_3_stop_mid_stream_keeps_the_body(self):
        self.use_project(self.goods)
        d = self.doc(self.goods)
        self.cli("bid_save_outline", {"id": d["id"], "outlineJson": json.dumps([{"title": "第1章 总体概述"}], ensure_ascii=False)})
        doc_id = self.put_body(self.goods, "<h1>第1章 总体概述</h1><p>停止前的正文。</p>")
        self.open_editor()
        self.click_text("生成大纲 1", ".ant-segmented-item-label")
        FakeModel.stream_gap = 6.0
        self.d.js("document.querySelector('[data-testid=outline-list] button[aria-label=只重新生成这一章]').click();")
        live = wait_until(lambda: (lambda t: FIRST_HALF in t and t)(
            self.d.js("return (document.querySelector('[data-testid=gen-card] .gen-live')||{}).textContent || '';") or ""),
            30, what="the first half in the card")
        # The words, not the markup (the stream stopped inside a tag).
        self.assertEqual(live, f"第1章 总体概述\n{FIRST_HALF}")
        self.assertFalse(self.editable_now())
        self.click_text("停止生成", "[data-testid=gen-card] button")
        wait_until(self.editable_now, 15, what="editable after the stop")
        time.sleep(7)
        self.assertNotIn(FIRST_HALF, self.body_plain())
        self.assertNotIn(SECOND_HALF, self.body_plain())
        self.assertIn("停止前的正文。", self.body_plain())
        self.assertNotIn(FIRST_HALF, self.stored(doc_id))

    def test_4_expand_answer_is_dropped_when_its_range_changed(self):
        self.use_project(self.goods)
        self.put_body(self.goods, "<p>本工程工期为180天。质量合格。</p>")
        self.open_editor()
        wait_until(lambda: "工期为180天" in self.body_plain(), 20, what="the body")
        FakeModel.answer = "扩写后的段落。"
        self.select_text("工期为")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=selection-bar]');"), 5, what="the bar")
        # The text changes while the model works: its answer is held until then.
        gate = FakeModel.gate = Gate()
        self.addCleanup(setattr, FakeModel, "gate", None)
        self.click_text("扩写", "[data-testid=selection-bar] button")
        wait_until(lambda: gate.waiting, 15, what="the expand request at the model")
        self.select_text("180")
        self.d.js("document.execCommand('insertText', false, '200');")
        FakeModel.gate = None
        gate.release()
        self.d.wait_text("正文在这期间变了，原来选中的位置已对不上，没有写回。请重新选中再改", 15)
        self.assertNotIn("扩写后的段落", self.body_plain())
        self.assertIn("工期为200天", self.body_plain())

    # --- fill-in and proof materials ------------------------------------------------------------

    def test_5_fill_in_is_one_undo_step(self):
        self.use_project(self.goods)
        self.put_body(self.goods, "<h2>第一章</h2><p>项目经理为★需人工填写，质保期（请确认承诺档位）。</p>")
        self.open_editor()
        self.click_text("集中填写")
        wait_until(lambda: self.d.js("return document.querySelectorAll('[data-testid=fill-list] input').length;") == 2, 30,
                   what="two questions")
        for i, value in enumerate(("张三", "两年")):
            el = self.d.js("return document.querySelectorAll('[data-testid=fill-list] input')[arguments[0]];", i)
            eid = list(el.values())[0]
            self.d.cmd("POST", f"/element/{eid}/value", {"text": value})
        self.click_text("填入 2 处")
        self.d.wait_text("已填入 2 处，记得保存", 10)
        body = self.body_plain()
        self.assertIn("项目经理为张三", body)
        self.assertIn("质保期两年", body)
        self.assertNotIn("★需人工填写", body)
        self.d.js("[...document.querySelectorAll('button')].find(b => b.getAttribute('aria-label') === '撤销 Ctrl+Z').click();")
        wait_until(lambda: "★需人工填写" in self.body_plain(), 5, what="one undo")
        body = self.body_plain()
        self.assertIn("（请确认承诺档位）", body)
        self.assertNotIn("张三", body)
        self.assertNotIn("两年", body)

    def test_6_proof_images_carry_the_proof_seal(self):
        self.use_project(self.goods)
        # Scans are taken only from the data folder's own scan folders.
        scans = os.path.join(self.env.app_dir, "company-scans")
        os.makedirs(scans, exist_ok=True)
        licence = os.path.join(scans, "licence.png")
        write_png(licence, 60, 80)
        company = self.cli("company_create", {"input": {
            "name": "证明材料测试有限公司", "creditCode": "", "legalPerson": "", "regCapital": "", "address": "",
            "establishedAt": None, "businessScope": "", "licenseImage": licence}})
        self.cli("tender_set_company", {"id": self.goods, "companyId": company})
        doc_id = self.put_body(self.goods, "<h2>第六章 资格证明</h2><p>营业执照如下。</p>")
        self.open_editor()
        self.d.js("""const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);""")
        self.click_text("插入证明材料")
        wait_until(lambda: "营业执照" in (self.d.text_of("[data-testid=proof-list]") or ""), 15, what="the candidates")
        wait_until(lambda: self.enabled("插入到光标处（1）"), 10, what="the licence ticked")
        self.click_text("插入到光标处（1）")
        self.d.wait_text("已插入 1 张扫描件", 30)
        self.assertEqual(self.d.js("return document.querySelectorAll('[data-testid=bid-body] .vorla-img').length;"), 1)
        self.d.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));")
        wait_until(lambda: 'data-seal="proof"' in self.stored(doc_id), 10, what="the saved proof image")
        found = re.findall(r'<img src="asset:([0-9a-f]{64})"[^>]*data-seal="proof"', self.stored(doc_id))
        self.assertEqual(len(found), 1, self.stored(doc_id))
        with self.db() as c:
            self.assertEqual(c.execute("select count(*) from bid_asset where hash = ?", (found[0],)).fetchone()[0], 1)

    # --- long generation ----------------------------------------------------------------------

    def test_7_long_draft_offer_and_progress(self):
        self.use_project(self.works)
        # The smallest limit the tender reader accepts (20 pages) is offered as it is, never more.
        self.assertEqual(self.cli("bid_tech_req", {"projectId": self.works})["pageLimit"], 20)
        d = self.doc(self.works)
        self.cli("bid_save_outline", {"id": d["id"], "outlineJson": json.dumps(
            [{"title": "第一章 施工部署"}, {"title": "第二章 质量保证"}], ensure_ascii=False)})
        self.open_editor({"openLong": True, "keepChapters": True})
        self.d.wait_text("长篇生成（按目标页数）")
        target = "return document.querySelector('input[aria-label=目标页数]').value;"
        wait_until(lambda: self.d.js(target) == "20", 10, what="the target lowered to the limit")
        self.assertIn("招标文件规定技术标不超过 20 页，建议目标 20 页", self.dialog_text())
        self.d.js("""const i = document.querySelector('input[aria-label=目标页数]');
            const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            set.call(i, '40'); i.dispatchEvent(new Event('input', {bubbles: true})); i.blur();""")
        self.click_text("AI 生成细纲")
        self.d.wait_text("目标页数超过了招标文件的页数上限", 20)
        self.click_text("改成 20 页")
        wait_until(lambda: self.d.js(target) == "20", 10, what="the target taken from the offer")
        # The draft reports its progress while the two chapters are outlined.
        FakeModel.outline_delay = 1.5
        self.d.js("""window.__busySeen = [];
            new MutationObserver(() => { const e = document.querySelector('[data-testid=long-busy]');
              if (e && !window.__busySeen.includes(e.innerText)) window.__busySeen.push(e.innerText); })
              .observe(document.body, {subtree: true, childList: true, characterData: true});""")
        self.click_text("AI 生成细纲")
        wait_until(lambda: "细纲：2 章 · 4 个小节" in self.dialog_text(), 60, what="the drafted tree")
        seen = self.d.js("return window.__busySeen;")
        self.assertIn("已排好 1/2 章的细纲…", seen)
        self.d.wait_text("细纲已生成：2 章、4 个小节", 10)
        st = self.cli("bid_long_get", {"projectId": self.works, "docType": "technical"})
        self.assertEqual((st["total"], st["plan"]["totalPages"]), (4, 20))

    def long_status(self):
        return self.cli("bid_long_get", {"projectId": self.works, "docType": "technical"})

    def close_dialog(self):
        self.d.js("[...document.querySelectorAll('.ant-modal-close')].filter(e => e.offsetParent !== null).forEach(e => e.click());")

    def test_8_run_reloads_per_chapter_then_stop_and_retry(self):
        self.use_project(self.works)
        chapters = [{"title": "第一章 施工部署", "weight": 1, "pages": 0, "locked": False,
                     "children": [leaf("甲一小节"), leaf("甲二小节")]},
                    {"title": "第二章 质量保证", "weight": 1, "pages": 0, "locked": False, "children": [leaf("乙一小节")]}]
        self.cli("bid_long_save", {"projectId": self.works, "docType": "technical", "totalPages": 20,
                                   "charsPerPage": 800, "chapters": chapters, "ignorePageLimit": False})
        self.put_body(self.works, "<p>长篇运行前的正文</p>")
        self.open_editor({"openLong": True})
        wait_until(lambda: "开始生成（3 节）" in self.dialog_text(), 15, what="the start button")
        FakeModel.delay = 0.5
        # The second chapter's unit is held at the model until the first chapter is seen in the body.
        b_gate = FakeModel.b_gate = Gate()
        self.addCleanup(setattr, FakeModel, "b_gate", None)
        gets0 = self.calls("bid_get")
        self.click_text("开始生成（3 节）")
        self.d.wait_text("已在后台开始生成", 15)
        self.close_dialog()
        wait_until(lambda: "长篇生成进行中" in self.d.body_text(), 15, what="the banner")
        # The first chapter lands while the second is still being written, and the body stays locked.
        wait_until(lambda: CHAPTER_A in self.body_plain(), 30, what="the first chapter in the body")
        self.assertIn("长篇生成进行中", self.d.body_text())
        self.assertNotIn(CHAPTER_B, self.body_plain())
        self.assertFalse(self.editable_now())
        FakeModel.b_gate = None
        b_gate.release()
        wait_until(lambda: "长篇生成进行中" not in self.d.body_text(), 60, what="the run to end")
        wait_until(lambda: CHAPTER_B in self.body_plain(), 15, what="the second chapter in the body")
        time.sleep(3)
        polls = self.calls("bid_long_get")
        reloads = self.calls("bid_get") - gets0
        # One reload per finished chapter (the last one may coincide with the run's end); polls are many.
        self.assertIn(reloads, (2, 3), (reloads, polls))
        self.assertGreater(polls, reloads + 1)
        self.assertTrue(self.editable_now())

        # Stop: reset the second chapter, run it slowly and stop it half way.
        self.open_editor({"openLong": True})
        wait_until(lambda: "先把已写的拼进正文" in self.dialog_text(), 15, what="the run panel")
        self.cli("bid_long_reset_chapter", {"projectId": self.works, "docType": "technical", "chapterIdx": 1})
        self.close_dialog()
        self.open_editor({"openLong": True})
        wait_until(lambda: "继续生成（剩 1 节）" in self.dialog_text(), 15, what="one unit pending")
        FakeModel.slow_b = 30.0
        self.click_text("继续生成（剩 1 节）")
        wait_until(lambda: self.enabled("停止", "[data-testid=run-panel] button"), 15, what="the stop button")
        self.click_text("停止", "[data-testid=run-panel] button")
        self.d.wait_text("正在停止：写到一半的小节会回到待生成，已写好的保留", 10)
        # The run is the window's: a separate vorla-cli never sees it running, so the stop is waited
        # for in the window, then the stored units are read.
        wait_until(lambda: "继续生成（剩 1 节）" in self.dialog_text(), 40, what="the run stopped, the unit back to pending")
        st = self.long_status()
        self.assertEqual((st["done"], st["total"]), (2, 3))
        self.assertEqual([u["status"] for u in st["units"] if u["chapterIdx"] == 1], ["pending"])

        # Retry: the unit fails, then goes back to pending.
        FakeModel.slow_b = 0.0
        FakeModel.fail_units = True
        self.click_text("继续生成（剩 1 节）")
        wait_until(lambda: not self.long_status()["running"], 60, what="the failing run to end")
        wait_until(lambda: self.enabled("重试失败的（1）"), 15, what="the retry button")
        self.assertEqual([u["status"] for u in self.long_status()["units"] if u["chapterIdx"] == 1], ["failed"])
        FakeModel.fail_units = False
        self.click_text("重试失败的（1）")
        self.d.wait_text("1 个小节已回到待生成，点「继续生成」重跑", 10)
        self.assertEqual([u["status"] for u in self.long_status()["units"] if u["chapterIdx"] == 1], ["pending"])
        self.use_project(self.goods)


if __name__ == "__main__":
    unittest.main()

"""The pre-submission check page on the real window: address parameters kept in place,
the old single-check addresses, a refused check, the deviation table (import, ★ alerts,
unknown verdicts, the batch verdict and its ★ question, rebuild), the compliance tab
(acknowledgements, the advice request), coverage with manual marks, the fact check with
an empty company library and the duplicate check's sensitivity and rewrite."""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, WindowTest, wait_until, write_docx  # noqa: E402

REWRITE = "改写后的段落，换了一种说法。"


REPEATED = "本工程施工现场设置封闭围挡，出入口设置洗车台，运输车辆出场前冲洗干净，防止带泥上路污染城市道路。"
BODY = (
    "<h1>第一章 施工方案</h1>"
    f"<p>{REPEATED}</p>"
    "<p>我公司近三年完成类似工程合同金额1200万元，具有建筑工程施工总承包一级资质。</p>"
    "<h1>第二章 质量保证</h1>"
    f"<p>{REPEATED}</p>"
    "<p>质量目标为合格，严格执行三检制度，关键工序旁站监理并留存影像资料备查。</p>"
)


class FakeModel(FakeChat):
    def reply(self, req, text):
        return f"  {REWRITE}  "

class PrecheckPage(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.use_fake_model(FakeModel)
        cls.project = cls.create_project("体检项目", "C-1", category="工程")
        cls.cli("tender_upsert_parse_item", {"input": {"projectId": cls.project, "category": "invalid", "title": "投标文件未密封",
                                                       "content": "投标文件未密封的，按无效投标处理"}})
        cls.scoring = []
        for i in range(10):
            item = cls.cli("tender_upsert_parse_item", {"input": {"projectId": cls.project, "category": "scoring",
                                                                  "title": f"评分点{i + 1}", "content": "得分", "score": "5"}})
            cls.scoring.append(item["id"])
        for sid in cls.scoring[:2]:
            cls.cli("bid_coverage_mark", {"projectId": cls.project, "scoringId": sid, "mark": "na"})
        doc = cls.bid(cls.project)
        cls.save_bid(doc["id"], BODY)
        cls.doc_id = doc["id"]

    def open_at(self, path):
        self.d.js("window.__stale = true; location.hash = '#' + arguments[0]; location.reload();", path)

        def fresh():
            try:
                return self.d.js("return !window.__stale && document.readyState === 'complete';")
            except Exception:
                return False
        wait_until(fresh, 30, what="the reloaded page")
        self.d.wait_frame(30, what="the frame")

    def refuse_checks(self):
        """With the deviation table out of the way every pre-export check and self-check fails closed."""
        with self.db() as c:
            c.execute("ALTER TABLE deviation RENAME TO deviation_away")

        def back():
            with self.db() as c:
                c.execute("ALTER TABLE deviation_away RENAME TO deviation")
        self.addCleanup(back)

    def calls(self, command):
        return [a for c, a in (self.d.js("return window.__vorlaCalls || [];") or []) if c == command]

    def click_text(self, text, css="button"):
        super().click_text(text, css, exact=True)

    def tab(self, label):
        self.click_text(label, ".ant-tabs-tab")

    def choose_project(self):
        # The page follows the shared current project; pick ours when none is chosen yet.
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})

    def test_1_address_and_refused_check(self):
        self.refuse_checks()
        self.choose_project()
        self.open_at("/dashboard")
        before = self.d.js("return history.length;")
        self.d.js("location.hash = '#/bid/compliance';")
        wait_until(lambda: "/bid/precheck?tab=compliance" in self.d.url(), 20, what="the redirect")
        self.d.wait_text("合规自检清单")
        self.assertEqual(self.d.js("return document.querySelector('.ant-tabs-tab-active').innerText.trim();"), "合规自检 / 模拟评分")
        self.d.js("history.back();")
        wait_until(lambda: "/dashboard" in self.d.url(), 20, what="back to the dashboard")
        self.assertLessEqual(self.d.js("return history.length;"), before + 1)

        self.open_at("/bid/precheck?doc=xyz&keep=1")
        wait_until(lambda: self.calls("bid_precheck") or "体检失败" in self.d.body_text(), 20, what="the check call")
        self.d.wait_text("体检失败：")
        self.assertIn("正在体检…", self.d.body_text())
        sel = self.d.js("return document.querySelector('[data-doc=precheck-doc-type] .ant-select-selection-item').innerText;")
        self.assertEqual(sel, "技术标")
        wait_until(lambda: self.calls("bid_precheck"), 10, what="bid_precheck")
        self.assertEqual(self.calls("bid_precheck")[-1], {"projectId": self.project, "docType": "technical"})
        # Choosing 商务标 writes doc in place (no new history entry) and checks again.
        hist = self.d.js("return history.length;")
        self.d.js("document.querySelector('[data-doc=precheck-doc-type] .ant-select-selector').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));")
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-select-item-option[title=\"商务标\"]');"), 10, what="options")
        self.d.js("document.querySelector('.ant-select-item-option[title=\"商务标\"]').click();")
        wait_until(lambda: "doc=business" in self.d.url(), 10, what="doc=business")
        self.assertIn("keep=1", self.d.url())
        wait_until(lambda: any(a.get("docType") == "business" for a in self.calls("bid_precheck")), 10, what="business check")
        self.assertEqual(self.d.js("return history.length;"), hist)
        self.tab("总览")
        self.assertNotIn("tab=", self.d.url())

    def test_2_deviation(self):
        self.choose_project()
        self.open_at("/bid/precheck?tab=deviation")
        # No rows and a parsed tender: import first.
        self.d.wait_text("一键导入招标条款")
        self.click_text("废标项自查", ".ant-segmented-item")
        self.d.wait_text("一键导入招标条款")
        self.click_text("一键导入招标条款")
        self.d.wait_text("已从招标文件导入 1 条条款占位")
        self.d.wait_text("1 项 ★条款尚未应答，导出将被阻断")
        # A verdict the page does not know counts as pending.
        with self.db() as c:
            c.execute("INSERT INTO deviation (project_id, deviation_type, tender_clause, result) VALUES (?, 'invalid', '未知判定条款', 'sqlite3')",
                      (self.project,))
        self.click_text("技术偏离", ".ant-segmented-item")
        self.d.wait_text("一键导入招标条款")
        self.click_text("废标项自查", ".ant-segmented-item")
        self.d.wait_text("未知判定条款")
        rows = self.d.js("return [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map(r => r.innerText);")
        unknown = [r for r in rows if "未知判定条款" in r]
        self.assertTrue(unknown and "待应答" in unknown[0], rows)
        self.d.wait_text("还有 1 项条款待应答")
        # Select both; the ★ row makes the batch ask first.
        self.d.js("document.querySelector('.ant-table-thead .ant-checkbox-input').click();")
        self.d.wait_text("选中 2 条判为无偏离")
        self.click_text("选中 2 条判为无偏离")
        self.d.wait_text("1 条 ★ 条款将判为「无偏离」，空着的应答填「完全响应」。确认已逐条核对？")
        self.assertEqual(self.calls("deviation_batch_set"), [])
        self.click_text("确认", ".ant-modal-confirm-btns button")
        self.d.wait_text("已将 2 条判为无偏离")
        with self.db() as c:
            got = c.execute("SELECT result, bid_response FROM deviation WHERE project_id=? AND deviation_type='invalid' ORDER BY id",
                            (self.project,)).fetchall()
        self.assertEqual(got, [("none", "完全响应"), ("none", "完全响应")])
        wait_until(lambda: "★条款尚未应答" not in self.d.body_text(), 10, what="the ★ alert gone")
        # Rebuilding keeps answered rows.
        self.click_text("按新口径重建")
        self.click_text("重建", ".ant-modal-confirm-btns button")
        self.d.wait_text("已删除 0 条空行")
        with self.db() as c:
            n = c.execute("SELECT count(*) FROM deviation WHERE project_id=? AND deviation_type='invalid' AND result='none'",
                          (self.project,)).fetchone()[0]
        self.assertEqual(n, 2)

    def test_2b_import_says_where_the_clauses_went(self):
        # Only a disqualification clause parsed: importing from the technical list files it under 废标项自查.
        p = self.create_project("偏离导入去向项目", "C-2", category="工程")
        self.cli("tender_upsert_parse_item", {"input": {"projectId": p, "category": "invalid", "title": "未按要求签字盖章",
                                                        "content": "投标函未按要求签字盖章的，投标无效"}})
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.choose_project)
        self.open_at("/bid/precheck?tab=deviation")
        self.d.wait_text("一键导入招标条款")
        self.click_text("一键导入招标条款")
        self.d.wait_text("已从招标文件导入 1 条废标项，都在「废标项自查」页，本页没有新条款")
        self.assertEqual(self.d.js("return document.querySelectorAll('.ant-table-tbody tr.ant-table-row').length;"), 0)
        self.click_text("废标项自查", ".ant-segmented-item")
        self.d.wait_text("未按要求签字盖章")

    # Orders of opening the deviation dialog: which record ("A", "B" or "new") and how the dialog ends.
    EDIT_ORDERS = [
        [("A", "save"), ("B", "save"), ("A", "cancel")],
        [("A", "save"), ("new", "cancel"), ("B", "cancel")],
        [("B", "cancel"), ("A", "cancel"), ("new", "save"), ("A", "save")],
        [("new", "cancel"), ("B", "save"), ("new", "save")],
    ]

    def dialog_values(self):
        return self.d.js("""
            const m = [...document.querySelectorAll('.ant-modal')].find(e => e.querySelector('#tenderClause') && e.offsetParent !== null);
            if (!m) return null;
            const v = (css) => { const e = m.querySelector(css); return e ? e.value : null; };
            const sel = m.querySelector('.ant-select-selection-item');
            return {title: m.querySelector('.ant-modal-title').innerText, clause: v('#tenderClause'), response: v('#bidResponse'),
                    verdict: sel ? sel.innerText : null, page: v('#materialPage'),
                    star: m.querySelector('#isStar').getAttribute('aria-checked') === 'true'};""")

    def dialog_gone(self):
        return self.d.js("return ![...document.querySelectorAll('.ant-modal #tenderClause')].some(e => e.offsetParent !== null);")

    def deviation_rows(self, project):
        with self.db() as c:
            return {r[0]: r[1:] for r in c.execute(
                "SELECT id, tender_clause, bid_response, result, material_page, is_star FROM deviation "
                "WHERE project_id=? AND deviation_type='technical' ORDER BY id", (project,))}

    def test_2c_edit_dialog_opens_the_record_it_edits(self):
        verdicts = {"none": "无偏离", "positive": "正偏离", "pending": "待应答", "negative": "负偏离"}
        p = self.create_project("偏离编辑项目", "C-3", category="工程")
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.choose_project)
        for n, order in enumerate(self.EDIT_ORDERS):
            with self.subTest(order=order):
                with self.db() as c:
                    c.execute("DELETE FROM deviation WHERE project_id=?", (p,))
                ids = {
                    "A": self.cli("deviation_create", {"projectId": p, "input": {
                        "deviationType": "technical", "tenderClause": f"★甲条款{n}：工期不超过120日历天", "bidResponse": "甲应答",
                        "result": "none", "materialPage": 3, "isStar": 1}}),
                    "B": self.cli("deviation_create", {"projectId": p, "input": {
                        "deviationType": "technical", "tenderClause": f"乙条款{n}：质保期两年", "bidResponse": "",
                        "result": "positive", "materialPage": None, "isStar": 0}}),
                }
                self.open_at("/bid/precheck?tab=deviation")
                self.d.wait_text(f"乙条款{n}")
                for step, (which, end) in enumerate(order):
                    before = self.deviation_rows(p)
                    if which == "new":
                        self.click_text("新增偏离条目")
                        want = {"title": "新增偏离条目", "clause": "", "response": "", "verdict": "待应答", "page": "", "star": False}
                    else:
                        rid = ids[which]
                        clicked = self.d.js("""const r = document.querySelector(`tr[data-row-key="${arguments[0]}"]`);
                            const a = r && [...r.querySelectorAll('a')].find(e => e.innerText.trim() === '编辑');
                            if (!a) return false; a.click(); return true;""", rid)
                        self.assertTrue(clicked, f"the 编辑 link of row {which}")
                        clause, response, result, page, star = before[rid]
                        want = {"title": "编辑偏离条目", "clause": clause, "response": response,
                                "verdict": verdicts.get(result, "待应答"), "page": "" if page is None else str(page), "star": star == 1}
                    got = wait_until(self.dialog_values, 10, what=f"the dialog for {which}")
                    self.assertEqual(got, want, f"step {step}: {which}")
                    if end == "cancel":
                        self.click_text("取消", ".ant-modal-footer button")
                        wait_until(self.dialog_gone, 10, what="the dialog closed")
                        self.assertEqual(self.deviation_rows(p), before)
                        continue
                    text = f"第{step}步写入"
                    if which == "new":
                        WindowTest.set_input(self, ".ant-modal #tenderClause", text)
                    else:
                        WindowTest.set_input(self, ".ant-modal #bidResponse", text)
                    self.click_text("保存", ".ant-modal-footer button")
                    wait_until(self.dialog_gone, 10, what="the dialog closed after saving")
                    wait_until(lambda: self.deviation_rows(p) != before, 10, what="the saved row")
                    after = self.deviation_rows(p)
                    expect = dict(before)
                    if which == "new":
                        (new_id,) = set(after) - set(before)
                        expect[new_id] = (text, "", "pending", None, 0)
                    else:
                        clause, _, result, page, star = before[ids[which]]
                        expect[ids[which]] = (clause, text, result, page, star)
                    self.assertEqual(after, expect, f"step {step}: only {which} changed")

    def test_3_compliance(self):
        self.choose_project()
        self.open_at("/bid/precheck?tab=compliance")
        self.d.wait_text("我已核对")
        self.d.js("[...document.querySelectorAll('[data-check=price] .ant-checkbox-input')][0].click();")
        wait_until(lambda: self.calls("bid_compliance_ack"), 10, what="the acknowledgement")
        self.assertEqual(self.calls("bid_compliance_ack")[0], {"projectId": self.project, "key": "price", "checked": True})
        items = {i["key"]: i for i in self.cli("bid_compliance", {"projectId": self.project})["items"]}
        self.assertEqual(items["price"]["status"], "acked")
        # Advice: four lines, "无" where a list is empty.
        self.click_text("生成建议")
        self.d.wait_text(REWRITE)
        text = self.calls("llm_chat")[-1]
        self.assertEqual(text["task"], "complianceAdvice")
        lines = text["text"].split("\n")
        self.assertEqual(len(lines), 4, lines)
        self.assertTrue(lines[0].startswith("评分点："))
        self.assertTrue(lines[1].startswith("废标项：投标文件未密封"), lines)
        self.assertEqual(lines[2:], ["★负偏离：无", "★待应答：无"])

    def test_4_coverage_factcheck_dedup(self):
        self.choose_project()
        self.open_at("/bid/precheck?tab=coverage")
        self.d.wait_text("评分点应答率")
        self.assertIn("/ 8", self.d.text_of("[data-testid=coverage-answered]"))
        before = len(self.calls("bid_coverage"))
        target = self.scoring[5]
        self.d.js("document.querySelector('[data-mark=\"%d\"]').click();" % target)
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item');"),
                   10, what="the menu")
        self.click_text("标记为「已应答」", ".ant-dropdown:not(.ant-dropdown-hidden) .ant-dropdown-menu-item")
        self.d.wait_text("已标记为「已应答」")
        self.assertEqual(self.calls("bid_coverage_mark")[-1], {"projectId": self.project, "scoringId": target, "mark": "answered"})
        wait_until(lambda: len(self.calls("bid_coverage")) > before, 10, what="the coverage rerun")

        fc = self.cli("bid_factcheck", {"projectId": self.project})
        self.tab("防幻觉核查")
        if fc["total"] > 0:
            self.d.wait_text(f"尚未录入企业资料，{fc['total']} 条声明无从核对")
            self.assertIn("待核对", self.d.body_text())
            self.assertNotIn("疑似编造置顶", self.d.body_text())
        else:
            self.d.wait_text("正文未检出金额/资质声明")

        self.tab("查重降重")
        self.d.wait_text("参与比对段落")
        self.assertEqual(self.calls("bid_dedup")[-1]["threshold"], 75)
        self.click_text("严格 (60%)", ".ant-segmented-item")
        wait_until(lambda: self.calls("bid_dedup")[-1]["threshold"] == 60, 10, what="threshold 60")
        self.d.wait_text("阈值 ≥ 60%")
        stored = self.cli("bid_get", {"id": self.doc_id})["content"]
        ok = self.d.js("const b = [...document.querySelectorAll('button')].find(e => e.innerText.startsWith('AI 改写')); if (!b) return false; b.click(); return true;")
        self.assertTrue(ok, "a rewrite button")
        self.d.wait_text("AI 改写稿（降重）")
        self.assertEqual(self.d.text_of("[data-testid=rewrite-after]"), REWRITE)
        self.assertEqual(self.calls("llm_chat")[-1]["task"], "dedup")
        self.assertIn(REPEATED[:20], self.calls("llm_chat")[-1]["text"])
        self.click_text("复制改写稿")
        wait_until(lambda: "改写稿已复制" in self.d.body_text() or "复制失败，请手动选中复制" in self.d.body_text(), 10, what="the copy toast")
        self.assertEqual(self.cli("bid_get", {"id": self.doc_id})["content"], stored)

    def test_4b_thousands_of_duplicate_pairs_open_at_once(self):
        # An AI-written long body that repeats itself: 130 near-identical paragraphs make 8,385 pairs. The tab
        # draws one page of them with the count of all, and the window still answers the next click.
        p = self.create_project("雷同长标项目", "C-4", category="工程")
        body = "<h1>第一章 施工方案</h1>" + "".join(
            f"<p>第{i}条：本工程施工现场设置封闭围挡，出入口设置洗车台，运输车辆出场前冲洗干净，防止带泥上路污染城市道路。</p>"
            for i in range(130))
        self.save_bid(self.bid(p)["id"], body)
        want = self.cli("bid_dedup", {"projectId": p, "pairsLimit": 0, "externalLimit": 0})["pairsCount"]
        self.assertGreater(want, 5000)
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.choose_project)
        self.open_at("/bid/precheck")
        self.d.wait_text("检查总览")
        self.tab("查重降重")
        shown = lambda: self.d.js("return document.querySelectorAll('[data-testid=dedup-pairs] [data-pair]').length;")
        wait_until(lambda: shown() > 0, 2, what="the first page of pairs")
        self.assertEqual(shown(), 20)
        self.assertIn(f"本篇内部（{want}）", self.d.body_text())
        self.assertIn(f"第 1–20 对，共 {want} 对", self.d.text_of("[data-testid=dedup-pairs]"))
        self.assertEqual(self.calls("bid_dedup")[-1],
                         {"projectId": p, "threshold": 75, "pairsOffset": 0, "pairsLimit": 20, "externalOffset": 0, "externalLimit": 20})
        first = self.d.js("return document.querySelector('[data-testid=dedup-pairs] [data-pair]').dataset.pair;")
        # The next click is answered: the second page replaces the first.
        self.d.js("document.querySelector('[data-testid=dedup-pairs] .ant-pagination-next button, "
                  "[data-testid=dedup-pairs] .ant-pagination-next').click();")
        wait_until(lambda: f"第 21–40 对，共 {want} 对" in self.d.text_of("[data-testid=dedup-pairs]"), 2, what="the second page")
        wait_until(lambda: self.d.js("const e = document.querySelector('[data-testid=dedup-pairs] [data-pair]');"
                                     "return e ? e.dataset.pair : null;") not in (None, first), 2, what="other pairs drawn")
        self.assertEqual(shown(), 20)
        self.assertEqual(self.calls("bid_dedup")[-1]["pairsOffset"], 20)

    def set_input(self, css, value):
        self.d.js("""
            let el = document.querySelector(arguments[0]);
            if (el.tagName !== 'INPUT') el = el.querySelector('input');
            Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(el, arguments[1]);
            el.dispatchEvent(new Event('input', {bubbles: true}));""", css, value)

    def button_disabled(self, text):
        return self.d.js("""const b = [...document.querySelectorAll('button')].find(e => e.innerText.replace(/\\s+/g, '') === arguments[0]
                            && e.offsetParent !== null); return b ? b.disabled : null;""", text)

    def test_5_recheck_word_refused(self):
        self.choose_project()
        self.open_at("/bid/precheck")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-doc=recheck-word]');"), 20, what="the re-check button")
        path = os.path.join(self.env.app_dir, "终稿.docx")
        self.assertIn("ok", self.shell("test.queueDialogAnswer", {"answer": path}))
        self.d.js("document.querySelector('[data-doc=recheck-word]').click();")
        wait_until(lambda: self.calls("bid_recheck_word"), 10, what="bid_recheck_word")
        self.assertEqual(self.calls("bid_recheck_word")[-1], {"projectId": self.project, "path": path})
        self.d.wait_text("检查 Word 失败：")
        self.assertNotIn("检查结果：", self.d.body_text())

    def test_6_editor_exports(self):
        self.refuse_checks()
        self.choose_project()
        self.open_at("/bid/editor")
        self.d.wait_text("保存 · v")
        # The gate asks the check first; a refused check stops the export.
        self.d.js("document.querySelector('[data-doc=export-word]').click();")
        self.d.wait_text("导出前体检失败：")
        self.assertEqual(self.calls("bid_export_word"), [])
        # The showcase PDF skips the gate; its watermark is prefilled and bounded.
        checks = len(self.calls("bid_precheck"))
        self.d.js("document.querySelector('[data-doc=export-showcase]').click();")
        self.d.wait_text("导出展示版 PDF")
        today = time.strftime("%Y-%m-%d")
        wm = self.d.js("let el = document.querySelector('[data-testid=watermark-input]'); if (el.tagName !== 'INPUT') el = el.querySelector('input'); return el.value;")
        self.assertTrue(wm.startswith("仅供展示 · "), wm)
        self.assertTrue(wm.endswith(today), wm)
        self.set_input("[data-testid=watermark-input]", "   ")
        wait_until(lambda: self.button_disabled("选择保存位置") is True, 5, what="save disabled on a blank watermark")
        self.set_input("[data-testid=watermark-input]", "展" * 40)
        wait_until(lambda: self.button_disabled("选择保存位置") is False, 5, what="save enabled at 40 characters")
        out = os.path.join(self.env.app_dir, "展示.pdf")
        self.assertIn("ok", self.shell("test.queueDialogAnswer", {"answer": out}))
        self.click_text("选择保存位置")
        wait_until(lambda: self.calls("bid_export_pdf"), 10, what="bid_export_pdf")
        sent = self.calls("bid_export_pdf")[-1]
        self.assertEqual(sent["showcase"], {"watermark": "展" * 40, "raster": False})
        self.assertEqual((sent["savePath"], sent["draft"], sent["docType"]), (out, False, "technical"))
        self.assertEqual(len(self.calls("bid_precheck")), checks)

    def test_7_one_shot_ends_on_a_refused_check(self):
        self.refuse_checks()
        long_body = "<h1>第一章 施工方案</h1>" + "".join(
            f"<p>第{i}段：本工程按施工组织设计分阶段组织施工，各工序之间做好交接检查，确保质量与安全目标全面实现。</p>" for i in range(60))
        self.save_bid(self.doc_id, long_body)
        self.choose_project()
        self.open_at("/bid/editor")
        self.d.wait_text("保存 · v")
        self.d.js("document.querySelector('[data-doc=one-shot]').click();")
        self.d.wait_text("点一次，按顺序跑完")
        self.d.wait_text("这一本跑完接着生成商务标（招标文件要求分开密封，两本分别成稿）")
        self.assertIn("保留现有正文（约", self.d.body_text())
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=oneshot-start]').disabled;") is False, 10,
                   what="start enabled with scoring items")
        self.d.js("document.querySelector('[data-testid=oneshot-start]').click();")
        # A fresh project's team is not saved yet: the run asks first.
        self.d.wait_text("项目班子还没保存")
        self.click_text("仍然开始", ".ant-modal-confirm-btns button")
        self.d.wait_text("一键成稿中途出错", 40)
        steps = self.d.js("return [...document.querySelectorAll('[data-step]')].map(e => [e.dataset.step, e.dataset.status]);")
        self.assertEqual([k for k, _ in steps], ["ocr", "body", "figures", "proof", "fill", "check", "export"])
        status = dict(steps)
        self.assertEqual(status["body"], "skip")
        self.assertEqual(status["check"], "fail")
        self.assertEqual(status["export"], "wait")
        self.assertIn("保留现有正文", self.d.body_text())
        self.assertEqual(self.calls("bid_export_word"), [])
        # The run ended with an error: the business volume does not follow.
        self.assertFalse(any(a.get("docType") == "business" for a in self.calls("bid_get_or_create")))
        self.assertFalse(self.d.js("return !!document.querySelector('[data-testid=pipeline-readonly]');"))


    def test_8_overview_from_the_real_self_check(self):
        self.choose_project()
        self.open_at("/bid/precheck")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=precheck-verdict]');"), 60,
                   what="the verdict")
        sections = self.d.js("return [...document.querySelectorAll('[data-doc=precheck-overview] [data-section]')]"
                             ".map(e => e.getAttribute('data-section'));")
        self.assertEqual(len(sections), 6, sections)
        self.assertNotIn("正在体检…", self.d.body_text())
        # The seeded invalid-bid clause is still pending: it blocks the export and is listed first.
        self.assertTrue(self.d.js("return !!document.querySelector('[data-doc=precheck-blockers]');"))
        self.assertIn("必须处理", self.d.text_of("[data-doc=precheck-blockers]"))

    def test_9_export_names_an_unparsed_tender_and_offers_the_import(self):
        # The tender was only read (as the parse page reads it when the file is opened) and a ★ clause stands in the
        # parse results, never imported: the export names both, with the file, and offers the import.
        company = self.create_company("关口建设有限公司")
        p = self.create_project("导出关口项目", "C-9", company=company, category="工程")
        tender = os.path.join(self.env.app_dir, "关口招标文件.docx")
        write_docx(tender, ["第一章 招标公告", "本项目为城东污水处理厂提标改造工程，现进行公开招标。"])
        f = self.cli("tender_save_file", {"projectId": p, "fileKind": "tender", "srcPath": tender})
        self.cli("tender_extract_text", {"fileId": f["file"]["id"]})
        self.cli("tender_upsert_parse_item", {"input": {"projectId": p, "category": "invalid", "title": "★未提供资质证书",
                                                        "content": "★未提供有效资质证书的，投标无效"}})
        self.save_bid(self.bid(p)["id"], "<h1>第一章 施工方案</h1><p>本工程按施工组织设计分阶段组织施工。</p>")
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.choose_project)
        self.open_at("/bid/editor")
        self.d.wait_text("保存 · v")
        self.d.js("document.querySelector('[data-doc=export-word]').click();")
        self.wait_css("[data-testid=export-draft-offer] [data-doc=import-star]", 60)
        offer = self.d.text_of("[data-testid=export-draft-offer]")
        self.assertIn("1 个主招标文件的 ★ 条款与废标项无从核对", offer)
        self.assertIn("主招标文件「关口招标文件.docx」的文字已读出，但尚未解析", offer)
        self.assertIn("解析出的 1 条 ★ / 否决条款还没有导入偏离表", offer)
        self.assertIn("★未提供资质证书", offer)
        self.d.js("document.querySelector('[data-testid=export-draft-offer] [data-doc=import-star]').click();")
        wait_until(lambda: self.calls("deviation_import_from_parse"), 20, what="the import")
        self.assertEqual(self.calls("deviation_import_from_parse")[-1], {"projectId": p, "dtype": "invalid"})
        self.d.wait_text("已导入 1 条 ★ / 否决条款到「偏离表 · 废标项自查」")
        # Checked again: the clause is in the table now, waiting for its answer; the file still blocks.
        # The first dialog closes (its fading copy may linger a moment) and the second one opens.
        wait_until(lambda: self.d.js("const o = document.querySelectorAll('[data-testid=export-draft-offer]');"
                                     "return o.length === 1 && !!o[0].querySelector('[data-finding=\"dev.star_pending\"]');"),
                   60, what="the check after the import")
        again = self.d.text_of("[data-testid=export-draft-offer]")
        self.assertIn("1 条 ★ 实质性条款尚未应答", again)
        self.assertIn("尚未解析", again)
        self.assertNotIn("还没有导入偏离表", again)
        self.assertFalse(self.d.js("return !!document.querySelector('[data-doc=import-star]');"))
        self.assertEqual(self.calls("bid_export_word"), [])
        rows = self.cli("deviation_list", {"projectId": p, "dtype": "invalid"})
        self.assertEqual([(r["tenderClause"], r["result"], r["isStar"]) for r in rows],
                         [("★未提供资质证书：★未提供有效资质证书的，投标无效", "pending", 1)])

    def export_word(self, name):
        """The editor's Word export as a writer takes it for a project with no tender read yet: nothing blocks, the
        gate lists what to confirm, every item ticked, saved as `name`. The notes dialog that follows, if any, is
        left open; its text is the answer."""
        out = os.path.join(self.env.app_dir, name)
        self.open_at("/bid/editor")
        self.d.wait_text("保存 · v")
        self.assertEqual(self.calls("bid_export_word"), [])
        self.d.js("document.querySelector('[data-doc=export-word]').click();")
        self.wait_css("[data-testid=yellow-confirm]", 60)
        self.d.js("document.querySelectorAll('.ant-modal input[type=checkbox]').forEach(b => { if (!b.checked) b.click(); });")
        wait_until(lambda: self.d.js("return !document.querySelector('[data-testid=yellow-confirm]').disabled;"), 10,
                   what="every item confirmed")
        self.queue_dialog(out)
        self.d.js("document.querySelector('[data-testid=yellow-confirm]').click();")
        wait_until(lambda: self.calls("bid_export_word"), 20, what="bid_export_word")
        self.assertEqual(self.calls("bid_export_word")[-1]["savePath"], out)
        # The notes dialog opens in the same step that shows the exported notice, so once the notice is up
        # the dialog is there too when the export had notes.
        wait_until(lambda: name in (self.d.js("const n = document.querySelector('.export-notice'); return n ? n.innerText : '';")
                                    or ""), 60, what="the exported notice")
        self.assertTrue(os.path.getsize(out) > 0)
        return self.d.js("return [...document.querySelectorAll('.ant-modal-confirm-warning')].map(m => m.innerText).join('\\n');")

    def test_9b_an_empty_body_exports_and_says_why(self):
        # The outline is laid out, nothing generated yet: the export still writes its cover, and the writer is told
        # the body is empty and what to do, under a title that says so; once written, the note is gone. It runs last:
        # the company it adds would change the check of the earlier tests' project, which was made without one.
        company = self.create_company("空白建设有限公司")
        p = self.create_project("空正文项目", "C-10", company=company, category="工程")
        doc = self.bid(p)
        self.cli("bid_save_outline", {"id": doc["id"], "outlineJson": json.dumps([{"title": "第一章 施工方案"}])})
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.choose_project)
        shown = self.export_word("空正文.docx")
        self.assertIn("已导出 Word，但正文是空的", shown)
        self.assertIn("正文还是空的，导出的文件里没有标书内容：大纲已排好，正文还没生成：请先逐章生成正文", shown)
        self.assertNotIn("有内容未能写入", shown)
        self.click_text("知道了", ".ant-modal-confirm-btns button")
        wait_until(lambda: not self.d.js("return !!document.querySelector('.ant-modal-confirm-warning');"), 20,
                   what="the notes dialog closed")
        self.save_bid(doc["id"], "<h1>第一章 施工方案</h1><p>本工程按施工组织设计分阶段组织施工，各工序之间做好交接检查。</p>")
        shown = self.export_word("有正文.docx")
        self.assertNotIn("正文还是空的", shown)
        self.assertNotIn("正文是空的", shown)


if __name__ == "__main__":
    unittest.main()

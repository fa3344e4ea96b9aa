"""The parse job and the knowledge base's index jobs on the real window, against a
fake model service on 127.0.0.1: progress, the cost confirmation, cancel, review
(confirm one and all, edit), the Markdown report, and rebuild / stop / owner /
delete on the knowledge page."""
import http.server
import json
import os
import shutil
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Gate, WindowTest, wait_until, write_docx, write_pdf_objects  # noqa: E402

LICENSE_LINE = "Bidders must hold a valid business license"


def make_long_pdf(path, pages, lines_per_page=48):
    """A text PDF of several full pages of ASCII lines, built byte by byte."""
    objs = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for p in range(pages):
        lines = [LICENSE_LINE if (p == 0 and i == 0) else
                 f"Page {p + 1} clause {i + 1}: the supplier delivers item {i} and keeps records {p * 100 + i}"
                 for i in range(lines_per_page)]
        content = "BT /F1 10 Tf 50 770 Td 15 TL " + " ".join(f"({l}) '" for l in lines) + " ET"
        page_no = len(objs) + 1
        objs.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {page_no + 1} 0 R "
                    "/Resources << /Font << /F1 FONT 0 R >> >> >>")
        objs.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
        kids.append(f"{page_no} 0 R")
    objs.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    font = len(objs)
    objs = [o.replace("FONT", str(font)) if o else o for o in objs]
    objs[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    write_pdf_objects(path, objs)
    return path


REPLY = {
    "basic": [],
    "qualification": [{"title": "营业执照", "content": "投标人须具有有效营业执照", "sourcePage": 1, "sourceQuote": LICENSE_LINE}],
    "scoring": [{"title": "技术方案", "content": "方案完整、可行得 10 分", "score": "10", "sourcePage": 2}],
    "invalid": [],
    "docReq": [{"title": "密封要求", "content": "投标文件须密封递交"}],
    "materials": [],
}


class SlowModel(http.server.BaseHTTPRequestHandler):
    """OpenAI-style answers; each chat / embedding answer waits the class's delay."""
    chat_delay = 0.0
    embed_delay = 0.0
    chat_calls = 0
    refuse = False  # every chat request answered 401
    gate = None  # a Gate: while set, every chat request waits at it first
    lock = threading.Lock()

    def log_message(self, *a):
        pass

    def _send(self, status, obj):
        body = json.dumps(obj).encode()
        try:
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_GET(self):
        if self.path.endswith("/models"):
            self._send(200, {"data": [{"id": "fake-chat"}, {"id": "fake-embed-v1"}]})
        else:
            self._send(404, {"error": "no"})

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path.endswith("/chat/completions"):
            with SlowModel.lock:
                SlowModel.chat_calls += 1
            if SlowModel.gate:
                SlowModel.gate.hold()
            time.sleep(SlowModel.chat_delay)
            if SlowModel.refuse:
                self._send(401, {"error": {"message": "invalid api key"}})
                return
            self._send(200, {"choices": [{"message": {"role": "assistant", "content": json.dumps(REPLY, ensure_ascii=False)},
                                          "finish_reason": "stop"}],
                             "usage": {"prompt_tokens": 900, "completion_tokens": 60, "total_tokens": 960}})
        elif self.path.endswith("/embeddings"):
            time.sleep(SlowModel.embed_delay)
            try:
                inputs = json.loads(raw or b"{}").get("input", [])
            except ValueError:
                inputs = []
            if isinstance(inputs, str):
                inputs = [inputs]
            self._send(200, {"data": [{"index": i, "embedding": [0.1, 0.2, 0.3]} for i in range(len(inputs))],
                             "usage": {"prompt_tokens": 2 * len(inputs), "total_tokens": 2 * len(inputs)}})
        else:
            self._send(404, {"error": "no"})


class ParseAndKnowledgeJobs(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), SlowModel)
        threading.Thread(target=cls.srv.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d/v1" % cls.srv.server_address[1]
        cls.files = tempfile.mkdtemp(prefix="vorla-e2e-parse-")
        # Ten full pages in chunks of about 2,000 characters: more than the five chunks
        # a parse may use without asking.
        cls.pdf = make_long_pdf(os.path.join(cls.files, "long-tender.pdf"), 10)
        super().setUpClass()
        cls.configure(embed_model="")
        cls.project = cls.create_project("解析任务测试项目", "P-1", window=True, category="工程")
        for name, code in (("甲建设有限公司", "91330000MA0000001X"), ("乙科技有限公司", "91330000MA0000002X")):
            cls.create_company(name, code, window=True)
        # The project list and the companies are read once per window: load them again.
        cls.d.reload()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.srv.shutdown()
        shutil.rmtree(cls.files, ignore_errors=True)

    @classmethod
    def configure(cls, embed_model):
        r = cls.d.invoke("byok_set_config", {"input": {
            "provider": "custom", "baseUrl": cls.base, "model": "fake-chat", "embedModel": embed_model,
            "apiKey": None, "proxyMode": "off", "contextWindow": 8000, "contextWindowSource": "user"}})
        assert "ok" in r, r

    def setUp(self):
        SlowModel.chat_delay = 0.0
        SlowModel.embed_delay = 0.0
        self.watch_toasts()

    def watch_toasts(self):
        """Toasts last a few seconds, less than a WebDriver round trip on a loaded machine:
        the page keeps every toast text it showed (again after a reload)."""
        self.d.js("if (window.__toasts) return;"
                  "window.__toasts = [];"
                  "new MutationObserver(() => {"
                  "  for (const n of document.querySelectorAll('.ant-message-notice')) {"
                  "    const t = n.textContent.trim(); if (t && !n.__seen) { n.__seen = true; window.__toasts.push(t); } }"
                  "}).observe(document.body, {childList: true, subtree: true, characterData: true});")

    # ---- helpers
    def click_text(self, text, css="button", timeout=15):
        super().click_text(text, css, timeout=timeout)

    def gone_css(self, css, timeout=30):
        return wait_until(lambda: not self.d.js("return !!document.querySelector(arguments[0]);", css), timeout,
                          what=f"{css} gone")

    def wait_toast(self, text, timeout=30):
        wait_until(lambda: any(text in t for t in self.d.js("return window.__toasts;") or []), timeout,
                   what=f"toast {text!r}")

    def answer_confirm(self, label):
        """Clicks a button of the open confirmation and waits for the dialog to close; a
        click that lands while the dialog is still opening is repeated once."""
        visible = ("[...document.querySelectorAll('.ant-modal-confirm-btns button')]"
                   ".filter(b => b.offsetParent !== null && b.innerText.replace(/\\s+/g, '') === arguments[0])")
        for attempt in range(2):
            wait_until(lambda: self.d.js(f"return {visible}.length > 0;", label), 30, what=f"dialog button {label!r}")
            time.sleep(0.6)
            self.d.js(f"const b = {visible}[0]; if (b) b.click();", label)
            try:
                wait_until(lambda: not self.d.js(f"return {visible}.length > 0;", label), 15, what="the dialog closed")
                return
            except AssertionError:
                if attempt:
                    raise

    def items(self):
        r = self.d.invoke("tender_list_parse_results", {"projectId": self.project})
        self.assertIn("ok", r, r)
        return r["ok"]

    def open_tab(self, label):
        self.click_text(label, ".ant-tabs-tab")
        wait_until(lambda: label in (self.d.text_of(".ant-tabs-tab-active") or ""), 10, what=f"tab {label}")

    def hover(self, css):
        self.d.js("const el = document.querySelector(arguments[0]);"
                  "for (const t of ['pointerover', 'pointerenter', 'mouseover', 'mouseenter'])"
                  "  el.dispatchEvent(new MouseEvent(t, {bubbles: true}));", css)

    # ---- the parse job (tests run in name order)
    def stage_of(self, name):
        """The 阶段 cell of the projects page's row for `name` ("" while the row is not drawn)."""
        return self.d.js("""const rows = [...document.querySelectorAll('.ant-table-row')].filter(r => r.innerText.includes(arguments[0]));
            if (!rows.length) return '';
            const head = [...document.querySelectorAll('.ant-table-thead th')].map(h => h.innerText.trim());
            const cell = rows[0].children[head.indexOf('阶段')];
            return cell ? cell.innerText.trim() : '';""", name) or ""

    def wait_stage(self, name, want, timeout=30):
        wait_until(lambda: self.stage_of(name) == want, timeout, what=f"stage {want!r} (now {self.stage_of(name)!r})")

    def test_a01_dropped_file_parses_after_the_cost_confirmation(self):
        self.d.go("#/tender/projects")
        self.wait_stage("解析任务测试项目", "待上传招标文件")
        self.d.go("#/tender/upload")
        self.wait_css("[data-drop-zone=tender][aria-disabled=false]")
        self.drop_on("[data-drop-zone=tender]", [self.pdf])
        wait_until(lambda: "/tender/parse" in self.d.url(), 30, what="parse page")
        # The automatic parse stops before the model and asks first.
        self.d.wait_text("这份文件比较长，解析要花一些时间和额度", 60)
        note = self.d.text_of("[data-doc=cost-confirm]")
        self.assertRegex(note, r"将分 \d+ 块送模型抽取")
        self.assertEqual(SlowModel.chat_calls, 0, "nothing is sent before the confirmation")
        SlowModel.chat_delay = 2.5
        self.answer_confirm("开始解析")
        # The running job shows its chunk-by-chunk progress.
        wait_until(lambda: "正在抽取第" in (self.d.text_of("[data-doc=parse-progress]") or ""), 30, what="model progress")
        self.assertIn("取消解析", self.d.text_of("[data-doc=parse-progress]"))
        first = self.d.js("return Number(document.querySelector('[data-doc=parse-progress] .ant-progress').getAttribute('aria-valuenow'))"
                          " || parseInt(document.querySelector('[data-doc=parse-progress] .ant-progress-text').innerText);")
        self.assertGreaterEqual(first, 40)
        # The projects page, entered while the parse runs, shows the uploaded file's stage, then the
        # parsed one once the job ends, without a reload of the window.
        self.d.go("#/tender/projects")
        self.wait_stage("解析任务测试项目", "待解析")
        self.wait_stage("解析任务测试项目", "待编制", 120)
        self.d.go("#/tender/parse")
        self.gone_css("[data-doc=parse-progress]", 120)
        self.wait_toast("解析完成，抽取", 20)
        self.assertGreater(SlowModel.chat_calls, 5)
        # Items are listed under their categories (read again once the job has settled).
        tabs = wait_until(lambda: (lambda t: t if "资格审查 (1)" in t else None)(
            self.d.js("return [...document.querySelectorAll('.ant-tabs-tab')].map(t => t.innerText.trim());")),
            20, what="the tabs with their counts")
        self.assertIn("评审标准（评分点） (1)", tabs)
        self.assertIn("投标文件要求 (1)", tabs)
        self.open_tab("资格审查")
        wait_until(lambda: "营业执照" in (self.d.text_of("[data-doc=parse-items]") or ""), 10, what="qualification item")
        self.open_tab("评审标准")
        wait_until(lambda: "技术方案" in (self.d.text_of("[data-doc=parse-items] .ant-table-tbody") or ""), 10, what="scoring row")
        self.assertEqual(len(self.items()), 3)

    def test_a02_cancel_leaves_the_results_alone(self):
        self.d.go("#/tender/parse")
        self.wait_css("[data-doc=reparse]")
        wait_until(lambda: "重新解析" in (self.d.text_of("[data-doc=reparse]") or ""), 20, what="reparse button")
        before = sorted(i["id"] for i in self.items())
        calls = SlowModel.chat_calls
        SlowModel.chat_delay = 4.0
        self.click_text("重新解析", "[data-doc=reparse]")
        self.d.wait_text("这份文件比较长，解析要花一些时间和额度", 60)
        self.answer_confirm("开始解析")
        wait_until(lambda: "正在抽取第" in (self.d.text_of("[data-doc=parse-progress]") or ""), 30, what="model progress")
        self.d.js("document.querySelector('[data-doc=cancel-parse]').click();")
        wait_until(lambda: "正在停止" in (self.d.text_of("[data-doc=parse-progress]") or "")
                   or not self.d.js("return !!document.querySelector('[data-doc=parse-progress]');"), 10, what="stopping")
        self.gone_css("[data-doc=parse-progress]", 60)
        self.wait_toast("已取消解析，原有结果未改动", 20)
        self.assertLess(SlowModel.chat_calls - calls, 4, "the remaining chunks were not sent")
        self.assertEqual(sorted(i["id"] for i in self.items()), before)
        self.assertNotIn("解析失败", self.d.body_text())

    def test_a03_confirm_one_all_and_edit(self):
        self.d.go("#/tender/parse")
        self.wait_css("[data-doc=parse-items]")
        self.open_tab("资格审查")
        wait_until(lambda: "营业执照" in (self.d.text_of("[data-doc=parse-items]") or ""), 20, what="item")
        # One item through its state menu.
        self.d.js("document.querySelector('[data-doc=parse-items] [data-confirm=ai]').click();")
        self.click_text("标为已确认", ".ant-dropdown-menu-item")
        self.wait_css("[data-doc=parse-items] [data-confirm=confirmed]")
        states = {i["title"]: i["confirmStatus"] for i in self.items()}
        self.assertEqual(states["营业执照"], "confirmed")
        self.assertEqual(states["技术方案"], "ai")
        # The rest of a tab at once.
        self.open_tab("评审标准")
        wait_until(lambda: "确认剩余 AI 结果 (1)" in (self.d.text_of("[data-doc=confirm-rest]") or ""), 10, what="bulk button")
        self.d.js("document.querySelector('[data-doc=confirm-rest]').click();")
        self.d.wait_text("把「评审标准（评分点）」下 1 条 AI 结果标为已确认？")
        self.click_text("确认", ".ant-popconfirm-buttons button")
        self.wait_toast("已确认 1 条")
        wait_until(lambda: self.d.js("return document.querySelector('[data-doc=confirm-rest]').disabled;"), 10, what="nothing left")
        self.assertEqual({i["title"]: i["confirmStatus"] for i in self.items()}["技术方案"], "confirmed")
        # Edit one: the new title is saved and the item carries a human trace.
        self.open_tab("投标文件要求")
        wait_until(lambda: "密封要求" in (self.d.text_of("[data-doc=parse-items]") or ""), 10, what="item")
        self.d.js("document.querySelector('[data-doc=parse-items] [data-doc=edit-item]').click();")
        self.d.wait_text("编辑解析条目")
        self.wait_css("#title")
        wait_until(lambda: self.d.js("return document.querySelector('#title').value;") == "密封要求", 10, what="form filled")
        self.set_input("#title", "密封与标记要求")
        self.click_text("保存", ".ant-modal-footer button")
        self.wait_toast("已保存修改")
        wait_until(lambda: "密封与标记要求" in (self.d.text_of("[data-doc=parse-items]") or ""), 10, what="edited title")
        edited = next(i for i in self.items() if i["title"] == "密封与标记要求")
        self.assertNotEqual(edited["source"], "ai")

    def test_a04_export_the_report_as_markdown(self):
        self.d.go("#/tender/parse")
        wait_until(lambda: self.d.js("const b = document.querySelector('[data-doc=export-report]'); return b && !b.disabled;"),
                   20, what="export button")
        out = os.path.join(self.files, "解析报告.md")
        self.queue_dialog(out)
        self.hover("[data-doc=export-report]")
        self.click_text("导出 Markdown", ".ant-dropdown-menu-item")
        self.wait_toast("已导出解析报告", 20)
        wait_until(lambda: os.path.exists(out), 10, what="the report file")
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("解析任务测试项目", text)
        for title in ("营业执照", "技术方案", "密封与标记要求"):
            self.assertIn(title, text)

    def test_a05_failed_reparse_keeps_the_project_parsed(self):
        doc = self.cli("bid_get_or_create", {"projectId": self.project, "docType": "technical"})
        self.save_bid(doc["id"], "<h2>第一章 技术方案</h2><p>已写的正文</p>", doc["version"])
        self.d.go("#/tender/projects")
        self.wait_stage("解析任务测试项目", "编制中 · 1 册有正文")
        before = sorted(i["id"] for i in self.items())
        SlowModel.refuse = True
        self.addCleanup(setattr, SlowModel, "refuse", False)
        self.d.go("#/tender/parse")
        wait_until(lambda: "重新解析" in (self.d.text_of("[data-doc=reparse]") or ""), 20, what="reparse button")
        self.click_text("重新解析", "[data-doc=reparse]")
        # The items confirmed by hand are kept: asked first.
        self.answer_confirm("重新解析")
        self.d.wait_text("这份文件比较长，解析要花一些时间和额度", 60)
        self.answer_confirm("开始解析")
        self.d.wait_text("模型账户不可用", 120)
        self.gone_css("[data-doc=parse-progress]", 60)
        files = self.d.invoke("tender_list_files", {"projectId": self.project})["ok"]
        self.assertEqual([(f["status"], f["parseProgress"]) for f in files], [("parsed", 100)])
        self.assertIn("模型账户不可用", files[0]["parseError"])
        self.assertEqual(sorted(i["id"] for i in self.items()), before)
        # The failure stays on the file, beside the earlier results.
        self.d.reload()
        self.d.go("#/tender/parse")
        self.d.wait_text("上次重新解析失败，仍用之前的解析结果：", 30)
        self.d.go("#/tender/upload")
        self.d.wait_text("上次重新解析失败，仍用之前的解析结果：", 30)
        # The project stays parsed: its stage, and the dashboard's counts.
        self.d.go("#/tender/projects")
        self.wait_stage("解析任务测试项目", "编制中 · 1 册有正文")
        self.d.go("#/dashboard")
        self.d.wait_text("已解析 1 / 共 1 份招标文件", 30)

    def test_a06_key_facts_fill_the_project_fields(self):
        # A tender whose notice states its code and deadline, parsed; the page's 回填项目字段 dialog offers both
        # fields with every one chosen, and its OK writes them to the project.
        p = self.create_project("回填测试项目", "", category="工程")
        tender = os.path.join(self.files, "回填招标文件.docx")
        write_docx(tender, ["第一章 招标公告", "项目名称：回填测试项目", "项目编号：HT-ZB-2027-031",
                            "投标截止时间：2027年3月18日9时30分", "本项目为城北供水管网改造工程，现进行公开招标。"])
        f = self.cli("tender_save_file", {"projectId": p, "fileKind": "tender", "srcPath": tender})["file"]["id"]
        self.cli("tender_parse_file", {"fileId": f, "confirmScanned": True, "confirmCost": True, "onProgress": "__CHANNEL__:1"})
        plan = self.cli("tender_fact_apply_plan", {"fileId": f})
        self.assertEqual(sorted(e["field"] for e in plan), ["code", "deadline"])
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.d.invoke, "setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})
        self.d.reload()
        self.watch_toasts()
        self.d.go("#/tender/parse")
        self.click_text("查看详情", "a")
        self.wait_css("[data-doc=apply-facts]")
        self.d.js("document.querySelector('[data-doc=apply-facts]').click();")
        self.d.wait_text("把解析出的关键信息回填到项目字段")
        self.wait_css("[data-plan-field=code] .ant-checkbox-checked")
        self.wait_css("[data-plan-field=deadline] .ant-checkbox-checked")
        self.click_text("回填选中的 2 项", ".ant-modal-footer button")
        self.wait_toast("已回填 2 个项目字段")
        project = next(x for x in self.cli("tender_list_projects", {}) if x["id"] == p)
        self.assertEqual(project["code"], "HT-ZB-2027-031")
        self.assertTrue(str(project["deadline"]).startswith("2027-03-18"), project["deadline"])
        self.assertEqual(self.cli("tender_fact_apply_plan", {"fileId": f}), [])

    def open_project(self, p):
        """Makes `p` the window's current project, in a page loaded afresh."""
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(p)})
        self.addCleanup(self.d.invoke, "setting_set", {"key": "ui.currentProjectId", "value": str(self.project)})
        self.d.reload()
        self.watch_toasts()

    def body_text(self):
        return self.d.js("const b = document.querySelector('[data-testid=bid-body]'); return b ? b.innerText : '';") or ""

    def type_in_body(self, text):
        self.d.js("""const el = document.querySelector('[data-testid=bid-body]'); el.focus();
            const r = document.createRange(); r.selectNodeContents(el.lastElementChild || el); r.collapse(false);
            const s = getSelection(); s.removeAllRanges(); s.addRange(r);
            document.execCommand('insertText', false, arguments[0]);""", text)
        wait_until(lambda: text in self.body_text(), 10, what=f"{text!r} in the body")

    def test_a07_facts_applied_in_the_dialog_keep_the_writers_fields_and_survive_a_reload(self):
        # The writer fills the owner and a remark in the projects page's dialog; the parse page's 回填项目字段 then
        # writes the tender's code and deadline. After a reload of the window the same dialog shows all four.
        p = self.create_project("字段保留项目", "", category="工程", status="进行中")
        tender = os.path.join(self.files, "字段保留招标文件.docx")
        write_docx(tender, ["第一章 招标公告", "项目名称：字段保留项目", "项目编号：ZB-BL-2027-077",
                            "投标截止时间：2027年5月12日14时00分", "本项目为城南污水泵站改造工程，现进行公开招标。"])
        f = self.cli("tender_save_file", {"projectId": p, "fileKind": "tender", "srcPath": tender})["file"]["id"]
        self.cli("tender_parse_file", {"fileId": f, "confirmScanned": True, "confirmCost": True, "onProgress": "__CHANNEL__:1"})
        self.open_project(p)

        def edit_dialog():
            self.d.go("#/tender/projects")
            self.d.wait_shown(lambda: "字段保留项目" in (self.d.text_of(".ant-table-tbody") or ""), 30, what="the project row")
            self.d.js("const row = [...document.querySelectorAll('.ant-table-row')].find(r => r.innerText.includes('字段保留项目'));"
                      "[...row.querySelectorAll('a')].find(a => a.innerText.includes('编辑')).click();")
            self.d.wait_text("编辑招标项目")
            self.wait_css("#owner")

        def field(css):
            return self.d.js("const el = document.querySelector(arguments[0]); return el ? el.value : null;", css)

        edit_dialog()
        self.set_input("#owner", "周明")
        self.set_input("#remark", "甲方联系人：王工 0571-88886666")
        self.click_text("保存", ".ant-modal-footer button")
        self.wait_toast("已更新")

        self.d.go("#/tender/parse")
        self.click_text("查看详情", "a")
        self.wait_css("[data-doc=apply-facts]")
        self.d.js("document.querySelector('[data-doc=apply-facts]').click();")
        self.d.wait_text("把解析出的关键信息回填到项目字段")
        self.wait_css("[data-plan-field=code] .ant-checkbox-checked")
        self.wait_css("[data-plan-field=deadline] .ant-checkbox-checked")
        self.click_text("回填选中的 2 项", ".ant-modal-footer button")
        self.wait_toast("已回填 2 个项目字段")

        self.d.reload()
        edit_dialog()
        wait_until(lambda: field("#code") == "ZB-BL-2027-077", 10, what="the applied code in the dialog")
        self.assertEqual(field("#owner"), "周明")
        self.assertEqual(field("#remark"), "甲方联系人：王工 0571-88886666")
        self.assertTrue((field("#deadline") or "").startswith("2027-05-12"), field("#deadline"))
        self.click_text("取消", ".ant-modal-footer button")
        project = next(x for x in self.cli("tender_list_projects", {}) if x["id"] == p)
        self.assertEqual((project["code"], project["owner"], project["remark"]),
                         ("ZB-BL-2027-077", "周明", "甲方联系人：王工 0571-88886666"))
        self.assertTrue(str(project["deadline"]).startswith("2027-05-12"), project["deadline"])

    def test_a08_a_chapter_typed_while_a_parse_fails_outlives_the_parse_and_the_refused_export(self):
        # A parse started in the window waits at the model while the writer types in the editor; the model then
        # refuses every chunk. The typed sentence is still in the body; the formal export, refused because the
        # parse failed, saves it first; a reload of the window shows it.
        p = self.create_project("正文保留项目", "", category="工程")
        doc = self.bid(p, "technical")
        self.save_bid(doc["id"], "<h2>第一章 技术方案</h2><p>原有的技术方案正文。</p>", doc["version"])
        tender = os.path.join(self.files, "正文保留招标文件.docx")
        write_docx(tender, ["第一章 招标公告", "项目名称：正文保留项目", "★投标人须具备市政公用工程施工总承包三级资质，否则投标无效。"])
        self.open_project(p)
        SlowModel.gate = Gate()
        SlowModel.refuse = True
        self.addCleanup(setattr, SlowModel, "gate", None)
        self.addCleanup(setattr, SlowModel, "refuse", False)
        self.addCleanup(SlowModel.gate.release)

        self.d.go("#/tender/upload")
        self.wait_css("[data-drop-zone=tender][aria-disabled=false]")
        self.drop_on("[data-drop-zone=tender]", [tender])
        wait_until(lambda: SlowModel.gate.waiting > 0, 60, what="the parse at the model")
        self.d.go("#/bid/editor")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-testid=bid-body][contenteditable=true]');")
                   and "原有的技术方案正文" in self.body_text(), 60, what="the editable body")
        typed = "解析进行时写下的施工部署一句。"
        self.type_in_body(typed)
        SlowModel.gate.release()
        self.wait_toast("解析失败，请到「解析结果」页查看原因", 60)
        self.assertIn(typed, self.body_text())
        self.assertIn("原有的技术方案正文", self.body_text())

        self.d.js("document.querySelector('[data-doc=export-word]').click();")
        self.wait_css("[data-testid=export-draft-offer], [data-testid=export-blocked]", 60)
        self.assertIn("尚未解析成功", self.d.text_of(".ant-modal-body") or "")
        self.assertIn(typed, self.cli("bid_get_or_create", {"projectId": p, "docType": "technical"})["content"])
        self.assertIn(typed, self.body_text())
        self.click_text("先去处理", ".ant-modal-confirm-btns button")
        self.d.reload()
        self.d.go("#/bid/editor")
        wait_until(lambda: typed in self.body_text(), 60, what="the typed sentence after the reload")

    # ---- the knowledge base
    def kb_docs(self):
        r = self.d.invoke("kb_list_docs", {})
        self.assertIn("ok", r, r)
        return r["ok"]

    def test_b01_upload_by_dialog_and_drop_without_embeddings(self):
        note = os.path.join(self.files, "施工方案汇编.txt")
        with open(note, "w", encoding="utf-8") as f:
            for i in range(60):
                f.write(f"第{i + 1}节 本公司的施工组织设计采用分段流水作业，确保工期与质量，"
                        f"每道工序设专人验收并留存影像记录，编号 {i:03d}。" * 3 + "\n\n")
        self.d.go("#/company/knowledge")
        self.d.wait_text("当前模型服务不支持向量检索，知识库仅做关键词匹配", 30)
        self.queue_dialog(note)
        self.click_text("上传文档", "[data-doc=kb-upload]")
        wait_until(lambda: "施工方案汇编.txt" in (self.d.text_of("[data-doc=kb-docs]") or ""), 30, what="uploaded by dialog")
        self.wait_toast("尚未建索引")
        dropped = os.path.join(self.files, "质量手册.md")
        with open(dropped, "w", encoding="utf-8") as f:
            f.write("# 质量手册\n\n质量保证体系通过 ISO9001 认证，关键工序旁站监理。\n")
        self.drop_on("[data-drop-zone=kb-doc]", [dropped])
        wait_until(lambda: "质量手册.md" in (self.d.text_of("[data-doc=kb-docs]") or ""), 30, what="uploaded by drop")
        self.assertEqual(len(self.kb_docs()), 2)

    def test_b02_rebuild_can_be_stopped(self):
        self.configure(embed_model="fake-embed-v1")
        self.d.go("#/company/knowledge")
        self.d.wait_text("重新检测嵌入服务", 30)
        self.click_text("重新检测嵌入服务")
        self.gone_css("[data-doc=kb-embed-banner]", 30)
        self.wait_css("[data-doc=kb-rebuild]")
        self.assertRegex(self.d.text_of("[data-doc=kb-rebuild]"), r"重建索引（\d+ 段）")
        SlowModel.embed_delay = 2.5
        self.d.js("document.querySelector('[data-doc=kb-rebuild]').click();")
        self.wait_css("[data-doc=kb-stop]")
        self.d.js("document.querySelector('[data-doc=kb-stop]').click();")
        self.wait_toast("已停止重建（已完成的部分保留）", 60)
        self.gone_css("[data-doc=kb-stop]", 30)
        # Not everything was built: the button still offers the rest.
        self.wait_css("[data-doc=kb-rebuild]")

    def test_b03_rebuild_then_search_shows_sources_and_scores(self):
        self.d.go("#/company/knowledge")
        self.wait_css("[data-doc=kb-rebuild]", 30)
        self.d.js("document.querySelector('[data-doc=kb-rebuild]').click();")
        self.wait_toast("已重建", 60)
        self.gone_css("[data-doc=kb-rebuild]", 30)
        wait_until(lambda: all(d["status"] == "ready" for d in self.kb_docs()), 20, what="all ready")
        self.set_input("[data-doc=kb-search] input", "流水作业")
        self.click_text("检索", "[data-doc=kb-search] button")
        self.wait_css("[data-doc=kb-hit]")
        hit = self.d.text_of("[data-doc=kb-hit]")
        self.assertTrue("双重命中" in hit or "按意思" in hit, hit)
        self.assertRegex(self.d.text_of("[data-doc=kb-score]"), r"^\d\.\d{3}$")

    def test_b04_owner_change_and_delete(self):
        self.d.go("#/company/knowledge")
        wait_until(lambda: self.d.js("return document.querySelectorAll('[data-doc=kb-docs] .ant-table-tbody .ant-select').length;") == 2,
                   20, what="owner selects")
        target = next(d for d in self.kb_docs() if d["name"].startswith("质量手册"))
        row = f"[data-doc=kb-docs] tr[data-row-key='{target['id']}']"
        self.d.js(f"document.querySelector(\"{row} .ant-select-selector\")"
                  ".dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));")
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-select-item-option[title=乙科技有限公司]');"), 10,
                   what="company options")
        self.d.js("setTimeout(() => document.querySelector('.ant-select-item-option[title=乙科技有限公司]').click(), 0);")
        companies = {c["name"]: c["id"] for c in self.d.invoke("company_list", {})["ok"]}
        wait_until(lambda: next(d for d in self.kb_docs() if d["id"] == target["id"])["companyId"] == companies["乙科技有限公司"],
                   10, what="owner saved")
        wait_until(lambda: "乙科技有限公司" in (self.d.text_of(row) or ""), 10, what="owner shown")
        # Delete with its confirmation.
        self.d.js(f"[...document.querySelectorAll(\"{row} a\")].find(a => a.innerText.includes('删除')).click();")
        self.d.wait_text("删除这份知识文档？")
        self.answer_confirm("删除")
        self.wait_toast("已删除")
        wait_until(lambda: len(self.kb_docs()) == 1, 10, what="one document left")
        wait_until(lambda: "质量手册" not in (self.d.text_of("[data-doc=kb-docs]") or ""), 10, what="row gone")


if __name__ == "__main__":
    unittest.main(verbosity=2)

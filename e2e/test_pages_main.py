"""The main pages on the real window: projects, upload, parse review and the
knowledge base, with files handed in through the shell's dialogs and drops."""
import json
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, WindowTest, free_port, model_config, serve_fake_model, wait_until, write_pdf_objects  # noqa: E402

def make_pdf(path, lines):
    """A small one-page PDF with the given ASCII lines, built byte by byte."""
    content = "BT /F1 14 Tf 72 760 Td 18 TL " + " ".join(f"({l}) '" for l in lines) + " ET"
    objs = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    write_pdf_objects(path, objs)
    return path


class MainPages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.mkdtemp(prefix="vorla-e2e-files-")
        cls.pdfs = [
            make_pdf(os.path.join(cls.files, f"tender-{i}.pdf"),
                     [f"Tender document number {i}", "Bid deadline is March 1 2025 at 9:30", "Bidders must hold a license"])
            for i in range(3)
        ]
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        shots = os.environ.get("VORLA_E2E_SHOTS")
        if shots:
            try:
                cls.d.screenshot(os.path.join(shots, "pages_main_last.png"))
            except Exception:
                pass
        super().tearDownClass()

    # helpers
    def shot(self, name):
        """A screenshot of the page for looking at by eye, when a folder is given."""
        folder = os.environ.get("VORLA_E2E_SHOTS")
        if folder:
            self.d.screenshot(os.path.join(folder, f"pages_main_{name}.png"))

    def set_input(self, css, value):
        self.d.js(
            "const el = document.querySelector(arguments[0]);"
            "const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;"
            "set.call(el, arguments[1]); el.dispatchEvent(new Event('input', {bubbles: true}));", css, value)

    def create_in_dialog(self, name, files):
        """Creates a project through the projects page's dialog, its tender files chosen in the native dialog."""
        self.d.go("#/tender/projects")
        self.d.wait_text("三步开始")
        self.click_text("新建项目")
        self.d.wait_text("新建招标项目")
        self.wait_css("#name")
        self.set_input("#name", name)
        self.queue_dialog(files)
        self.click_text("选择招标文件")
        last = os.path.basename(files[-1])
        wait_until(lambda: last in (self.d.text_of("[data-doc=chosen-files]") or ""), 10, what="chosen files")
        self.click_text("保存", ".ant-modal-footer button")

    # the road
    def test_1_create_with_two_files_goes_to_upload(self):
        self.create_in_dialog("市医院设备采购", [self.pdfs[0], self.pdfs[1]])
        wait_until(lambda: "/tender/upload" in self.d.url(), 20, what="upload page")
        self.d.wait_text("已上传 2 个文件")
        # Two files at once never start a parse.
        time.sleep(1)
        self.assertIn("/tender/upload", self.d.url())
        self.d.wait_text("tender-0.pdf")
        self.shot("upload")

    def test_2_projects_list_search_and_edit(self):
        self.d.go("#/tender/projects")
        self.d.wait_text("市医院设备采购")
        self.d.wait_text("全部 1")
        self.set_input("input[placeholder='项目名称 / 招标编号']", "nothing-like-this")
        wait_until(lambda: "市医院设备采购" not in (self.d.text_of(".ant-table-tbody") or ""), 10, what="filtered out")
        self.click_text("重置")
        wait_until(lambda: "市医院设备采购" in (self.d.text_of(".ant-table-tbody") or ""), 10, what="back")
        self.click_text("编辑", "a")
        self.d.wait_text("编辑招标项目")
        self.d.wait_text("按项目进展自动推导")
        self.wait_css("#owner")
        self.set_input("#owner", "张明")
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("已更新")
        wait_until(lambda: "张明" in (self.d.text_of(".ant-table-tbody") or ""), 10, what="owner shown")
        self.shot("projects")

    def test_3_drop_one_pdf_opens_parse_with_auto_parse(self):
        self.d.go("#/tender/upload")
        self.wait_css("[data-drop-zone=tender][aria-disabled=false]")
        self.d.wait_text("tender-0.pdf")
        # An unsupported file is refused on the tender zone.
        self.drop_on("[data-drop-zone=tender]", [os.path.join(self.files, "list.xlsx")])
        self.d.wait_text("1 个文件格式不支持")
        # An empty file is refused at once, with its reason, and leaves no row to fail at parse.
        empty = os.path.join(self.files, "空白招标文件.pdf")
        open(empty, "wb").close()
        before = len(self.ok("tender_list_files", {"projectId": 1}))
        self.drop_on("[data-drop-zone=tender]", [empty])
        self.d.wait_text("上传失败：文件 空白招标文件.pdf 是空文件（0 字节），没有可读的内容，已拒绝上传")
        self.assertIn("/tender/upload", self.d.url())
        self.assertEqual(len(self.ok("tender_list_files", {"projectId": 1})), before)
        self.assertNotIn("空白招标文件.pdf", self.d.text_of("[data-doc=uploaded-files]") or "")
        self.drop_on("[data-drop-zone=tender]", [self.pdfs[2]])
        wait_until(lambda: "/tender/parse" in self.d.url(), 20, what="parse page")
        # No model is configured here: the automatic parse ends in the page's error banner.
        self.d.wait_text("解析失败", 60)
        wait_until(lambda: "tender-2.pdf" in (self.d.text_of("[data-doc=file-select]") or ""), 10, what="selected file")

    def test_4_page_image_reaches_the_canvas_as_bytes(self):
        self.d.go("#/tender/parse")
        wait_until(lambda: self.d.js("return !!document.querySelector('canvas[data-loaded=true]');"), 30, what="page image")
        self.shot("parse")
        # The two halves end above the window's foot, with no scroll of the frame around the page.
        fit = self.d.js("""const items = document.querySelector('[data-doc=parse-items]'), frame = items.parentElement.parentElement.parentElement;
            return {over: frame.scrollHeight - frame.clientHeight, bottom: items.getBoundingClientRect().bottom, window: innerHeight};""")
        self.assertLessEqual(fit["over"], 0, fit)
        self.assertLessEqual(fit["bottom"], fit["window"], fit)
        file_id = self.d.invoke("tender_list_files", {"projectId": 1})["ok"][0]["id"]
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "(async () => {"
            "  const url = await window.__VORLA__.invokeBytes('tender_pdf_page_image', {fileId: arguments[0], page: 1, width: 400});"
            "  const a = new Uint8Array(await (await fetch(url)).arrayBuffer());"
            "  const again = await fetch(url).then(r => r.status, () => 'refused');"
            "  const list = await window.__VORLA__.invoke('tender_pdf_page_image', {fileId: arguments[0], page: 1, width: 400});"
            "  done({same: a.length === list.length && a.every((v, i) => v === list[i]), jpeg: a[0] === 255 && a[1] === 216,"
            "        again: again, n: a.length, url: url});"
            "})().catch(e => done({err: String(e)}));", file_id)
        self.assertNotIn("err", r, r)
        self.assertTrue(r["jpeg"], r)
        self.assertTrue(r["same"], r)
        self.assertNotEqual(r["again"], 200, "an address serves once")
        refused = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.invokeBytes('tender_list_files', {projectId: 1}).then(v => done({ok: v}), e => done({err: String(e)}));")
        self.assertIn("err", refused)
        # A failing byte command answers its own message, not an address.
        missing = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.invokeBytes('tender_pdf_page_image', {fileId: arguments[0], page: 99, width: 400})"
            ".then(v => done({ok: v}), e => done({err: String(e)}));", file_id)
        self.assertEqual(missing.get("err"), "第 99 页不存在", missing)

    def test_5_add_items_by_dialog_and_from_selection(self):
        self.d.go("#/tender/parse")
        self.wait_css("[data-doc=add-item]")
        self.click_text("新增条目")
        self.d.wait_text("新增解析条目")
        self.wait_css("#title")
        self.set_input("#title", "投标截止时间")
        self.set_input("#content", "2025年3月1日 9:30 前递交")
        self.set_input("#sourcePage", "1")
        self.set_input("#sourceQuote", "Bid deadline is March 1 2025")
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("已新增条目")
        wait_until(lambda: "投标截止时间" in self.d.body_text(), 10, what="new item")
        # Its location link highlights the quote on the page image.
        self.wait_css("[data-doc=locate-link]")
        self.d.js("document.querySelector('[data-doc=locate-link]').click();")
        wait_until(lambda: self.d.js("return document.querySelectorAll('.sd-hl').length;"), 15, what="highlight")
        hl = self.d.js(
            "const h = document.querySelector('.sd-hl').getBoundingClientRect();"
            "const p = document.querySelector('.sd-page').getBoundingClientRect();"
            "return [h.top - p.top, h.width, p.width];")
        self.assertGreater(hl[1], 0)
        self.assertLess(hl[0], hl[2] * 0.3, "the quote sits near the top of the page")
        # Select text in the extracted-text view and add it as an item.
        self.click_text("抽取文本", "label")
        self.wait_css("[id^=page-]")
        self.d.js(
            "const el = document.querySelector('[id^=page-] div[style*=pre-wrap]');"
            "const r = document.createRange(); r.selectNodeContents(el);"
            "const s = window.getSelection(); s.removeAllRanges(); s.addRange(r);"
            "el.dispatchEvent(new MouseEvent('mouseup', {bubbles: true}));")
        self.wait_css("[data-doc=selection-offer]")
        self.d.js("document.querySelector('[data-add-category=qualification]').click();")
        self.d.wait_text("已加入「资格审查」")
        wait_until(lambda: "Tender document number 2" in self.d.text_of("[data-doc=parse-items]"), 10, what="added item")
        # Confirm all AI results of the tab is disabled: nothing was extracted by the model here.
        self.assertTrue(self.d.js("return document.querySelector('[data-doc=confirm-rest]').disabled;"))

    def test_6_knowledge_upload_and_search(self):
        note = os.path.join(self.files, "方案.txt")
        with open(note, "w", encoding="utf-8") as f:
            f.write("本公司的施工组织设计采用分段流水作业，确保工期。\n\n质量保证体系通过 ISO9001 认证。\n")
        self.d.go("#/company/knowledge")
        self.d.wait_text("检索测试")
        self.d.wait_text("当前模型服务不支持向量检索", 30)
        self.queue_dialog(note)
        self.click_text("上传文档")
        wait_until(lambda: "方案.txt" in (self.d.text_of("[data-doc=kb-docs]") or ""), 30, what="document listed")
        self.set_input("[data-doc=kb-search] input", "流水作业")
        self.click_text("检索", "[data-doc=kb-search] button")
        wait_until(lambda: self.d.js("return !!document.querySelector('[data-doc=kb-hit]');"), 20, what="a hit")
        self.assertIn("按字面", self.d.text_of("[data-doc=kb-results]"))
        # Paragraphs are counted from 1 for people (the stored sequence starts at 0).
        hit = self.d.text_of("[data-doc=kb-hit]")
        self.assertIn("第 1 段", hit)
        self.assertNotIn("第 0 段", hit)
        self.shot("knowledge")
        # Dropping an unsupported file with a supported one warns about one file.
        other = os.path.join(self.files, "表.xlsx")
        open(other, "wb").close()
        self.drop_on("[data-drop-zone=kb-doc]", [other])
        self.d.wait_text("1 个文件格式不支持，已忽略（知识库支持")

    def test_6b_knowledge_import_asks_before_it_spends(self):
        # An embedding service on 127.0.0.1 that counts its calls, one 4-number vector per text.
        calls = []

        class Embeddings(FakeChat):
            def do_POST(self):
                raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                texts = json.loads(raw or b"{}").get("input", [])
                calls.append(len(texts))
                self.send_json({"data": [{"index": i, "embedding": [0.1, 0.2, 0.3, 0.4]} for i in range(len(texts))],
                                "model": "fake-embed", "usage": {"prompt_tokens": 1, "total_tokens": 1}})

        srv = serve_fake_model(Embeddings)
        try:
            config = model_config("http://127.0.0.1:%d/v1" % srv.server_address[1])
            config["embedModel"] = "fake-embed"
            self.assertIn("ok", self.d.invoke("byok_set_config", {"input": config}))
            big = os.path.join(self.files, "大文档.md")
            with open(big, "w", encoding="utf-8") as f:
                f.write("第一章 总则\n" + "".join(f"第{i}条 施工单位应当按照技术规范组织施工并做好质量记录。\n" for i in range(7000)))
            self.d.go("#/company/knowledge")
            self.d.wait_text("检索测试")
            # Declined: nothing is imported and nothing is sent.
            self.queue_dialog(big)
            self.click_text("上传文档")
            self.wait_css("[data-doc=kb-cost-confirm]", 60)
            self.assertIn("调用嵌入服务", self.d.text_of("[data-doc=kb-cost-confirm]"))
            self.click_text("先不入库", ".ant-modal-confirm-btns button")
            self.d.wait_text("未入库：大文档.md（没有确认向量化开销）")
            wait_until(lambda: self.d.js("return !document.querySelector('[data-doc=kb-cost-confirm]');"), 20,
                       what="the question closed")
            self.assertEqual(calls, [])
            self.assertNotIn("大文档.md", self.d.text_of("[data-doc=kb-docs]") or "")
            # Confirmed: imported with every vector.
            self.queue_dialog(big)
            self.click_text("上传文档")
            self.click_text("入库并向量化", ".ant-modal-confirm-btns button", timeout=60)
            wait_until(lambda: "大文档.md" in (self.d.text_of("[data-doc=kb-docs]") or ""), 120, what="document listed")
            self.d.wait_text("已入库并建好索引：大文档.md", 30)
            self.assertGreater(len(calls), 20)
            wait_until(lambda: "大文档.md" in (self.d.text_of("[data-doc=kb-docs]") or ""), 30, what="document listed")
        finally:
            srv.shutdown()
            srv.server_close()
            # Back to no model, as the later tests expect of a fresh folder.
            none = {"provider": "", "baseUrl": "", "model": "", "embedModel": "", "apiKey": None, "proxyMode": "system"}
            self.assertIn("ok", self.d.invoke("byok_set_config", {"input": none}))

    def test_7_zip_folder_and_roles(self):
        import zipfile
        zpath = os.path.join(self.files, "pack.zip")
        with zipfile.ZipFile(zpath, "w") as z:
            z.write(make_pdf(os.path.join(self.files, "z1.pdf"), ["Zip entry one"]), "z1.pdf")
            z.write(make_pdf(os.path.join(self.files, "z2.pdf"), ["Zip entry two"]), "z2.pdf")
        self.d.go("#/tender/upload")
        # The zone takes drops once the current project is known.
        self.wait_css("[data-drop-zone=tender][aria-disabled=false]")
        self.drop_on("[data-drop-zone=tender]", [zpath])
        try:
            self.d.wait_text("选择要导入的文件")
        except AssertionError as e:
            raise AssertionError(f"{e}; the last drag events the page saw: {self.drops_seen()[-6:]}") from None
        self.click_text("导入 2 个文件", ".ant-modal-footer button")
        self.d.wait_text("已上传 2 个文件")
        wait_until(lambda: "z2.pdf" in (self.d.text_of("[data-doc=uploaded-files]") or ""), 10, what="zip entries listed")
        self.assertIn("/tender/upload", self.d.url(), "a ZIP never starts a parse")
        # A whole folder: scanned, ticked and imported with one report.
        folder = os.path.join(self.files, "folder")
        os.makedirs(folder, exist_ok=True)
        make_pdf(os.path.join(folder, "招标文件.pdf"), ["Folder tender"])
        self.queue_dialog(folder)
        self.click_text("导入整个资料文件夹")
        self.d.wait_text("导入招标资料文件夹")
        self.click_text("导入勾选的 1 个文件", ".ant-modal-footer button")
        self.d.wait_text("已导入 1 个文件", 30)
        # A role change shows in place with its toast.
        self.d.js("document.querySelector('[data-doc=uploaded-files] .ant-select-selector')"
                  ".dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));")
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-select-item-option[title=答疑澄清]');"), 10, what="role options")
        self.d.js("setTimeout(() => document.querySelector('.ant-select-item-option[title=答疑澄清]').click(), 0);")
        self.d.wait_text("已标为答疑澄清")

    def test_8_delete_project(self):
        self.d.go("#/tender/projects")
        self.d.wait_text("市医院设备采购")
        self.click_text("更多", ".ant-table-tbody a")
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-dropdown-menu-item-danger');"), 10, what="row menu")
        self.d.js("document.querySelector('.ant-dropdown-menu-item-danger').click();")
        self.d.wait_text("删除项目「市医院设备采购」？")
        self.click_text("删除", ".ant-modal-confirm-btns button")
        self.d.wait_text("已删除")
        self.d.wait_text("三步开始")

    def test_9_parse_without_a_model_names_the_cause_and_the_settings(self):
        # A fresh data folder has no model: a project created with its tender file parses at once and fails.
        self.create_in_dialog("无模型解析项目", [self.pdfs[0]])
        wait_until(lambda: "/tender/parse" in self.d.url(), 60, what="parse page")
        banner = ".ant-alert-error"
        wait_until(lambda: "解析失败：" in (self.d.text_of(banner) or ""), 60, what="the failure banner")
        text = self.d.text_of(banner)
        self.assertIn("系统设置", text)
        self.click_text("去配置", f"{banner} button")
        wait_until(lambda: "/settings" in self.d.url() and "tab=model" in self.d.url(), 10, what="the model settings")
        # The model server down: the cause names the address, in Chinese.
        port = free_port()
        self.assertIn("ok", self.d.invoke("byok_set_config", {"input": model_config(f"http://127.0.0.1:{port}/v1")}))
        self.d.go("#/tender/parse")
        wait_until(lambda: "tender-0.pdf" in (self.d.text_of("[data-doc=file-select]") or ""), 20, what="the file")
        self.click_text("解析", "[data-doc=reparse]")
        want = f"连接失败：127.0.0.1:{port} 拒绝了连接或无法到达"
        wait_until(lambda: want in (self.d.text_of(banner) or ""), 120, what="the connection cause")
        text = self.d.text_of(banner)
        for english in ("Failed to connect", "Couldn't connect", "Connection refused"):
            self.assertNotIn(english, text)

    def test_9b_a_project_made_without_status_or_category_saves_from_the_edit_dialog(self):
        # vorla-cli stores what it is given: here no status and no category. The edit dialog keeps both empty
        # and saves the writer's edit instead of asking for a choice the back end never needed.
        pid = self.create_project("命令行建的项目", "CLI-01")
        self.d.go("#/tender/upload")
        self.d.go("#/tender/projects")
        self.d.wait_text("命令行建的项目")
        row = "[data-row-key='%d']" % pid
        self.wait_css(row)
        self.click_text("编辑", row + " a")
        self.d.wait_text("编辑招标项目")
        self.set_input("#owner", "李工")
        self.click_text("保存", ".ant-modal-footer button")
        self.d.wait_text("已更新")
        for refusal in ("请选择状态", "请选择类型"):
            self.assertNotIn(refusal, self.d.body_text())
        saved = next(p for p in self.ok("tender_list_projects") if p["id"] == pid)
        self.assertEqual((saved["owner"], saved["status"], saved["category"], saved["code"]), ("李工", "", "", "CLI-01"))


if __name__ == "__main__":
    unittest.main(verbosity=2)

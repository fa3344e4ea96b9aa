""""一键成稿" on the real window against a fake model server: a 工程 project named 「A/B:测试」 with a
20-page limit runs all seven steps (long body, figures under their chapters, fill-in from suggestions,
check, Word and PDF in the export folder), keeps the editor read-only while it writes (also after
closing the dialog to let it go on in the background) and then moves on to the business volume, whose
run leaves the technical volume's files in view."""
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, WindowTest, wait_until, write_docx  # noqa: E402

TOKEN = "★需人工填写"
UNIT = f"本节按工程概况组织施工，施工准备控制在{TOKEN}天内完成，现场按平面布置分区作业。"
CHAPTERS = {"chapters": [{"title": "施工部署", "weight": 3}, {"title": "施工进度计划", "weight": 2},
                         {"title": "项目组织机构", "weight": 2}]}
SECTIONS = {"sections": [{"title": "总体安排", "weight": 1, "children": [{"title": "安排要点", "weight": 1}]}]}
SUGGESTION = "15"


class FakeModel(FakeChat):
    """Chapter plan, detailed outline, fill-in questions and unit text, told apart by their prompts.
    Every answer waits a little so the run can be watched while it writes."""
    delay = 0.6
    fill_requests = 0

    def reply(self, req, text):
        if "排定**一级章节**" in text:
            answer = json.dumps(CHAPTERS, ensure_ascii=False)
        elif "**某一章**排细纲" in text:
            answer = json.dumps(SECTIONS, ensure_ascii=False)
        elif "给**每一个编号**写一个问题" in text:
            FakeModel.fill_requests += 1
            ids = sorted({int(m) for m in re.findall(r"#(\d+) \[", text)})
            answer = json.dumps({"questions": [{"id": i, "question": f"第{i + 1}处施工准备天数", "kind": "param",
                                                "suggestion": SUGGESTION, "hint": "带单位"} for i in ids]},
                                ensure_ascii=False)
        elif "招投标文件解析专家" in text:
            answer = json.dumps({k: [] for k in ("basic", "qualification", "scoring", "invalid", "docReq", "materials")})
        else:
            answer = UNIT
        time.sleep(FakeModel.delay)
        return answer

# Every state the step list went through, kept by the page itself so that no short state is missed.
RECORD_STEPS = """
window.__stepLog = [];
const snap = () => {
  const rows = [...document.querySelectorAll('[data-step]')];
  if (rows.length === 0) return;
  const s = rows.map(e => [e.dataset.step, e.dataset.status, (e.querySelector('[data-note]') || {}).innerText || '']);
  const last = window.__stepLog[window.__stepLog.length - 1];
  if (!last || JSON.stringify(last) !== JSON.stringify(s)) window.__stepLog.push(s);
};
new MutationObserver(snap).observe(document.body, {subtree: true, childList: true, characterData: true, attributes: true});
"""


class OneShotPage(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.use_fake_model(FakeModel)
        # The bidder: the cover names it, so a clean body can go out as the final copy.
        company = cls.cli("company_create", {"input": {
            "name": "甲建设有限公司", "creditCode": "91110000MA01TEST00", "legalPerson": "张三", "regCapital": "5000万元",
            "address": "北京市", "establishedAt": None, "businessScope": "施工总承包", "licenseImage": ""}})
        cid = company["id"] if isinstance(company, dict) else company
        cls.project = cls.cli("tender_create_project", {"input": {
            "name": "A/B:测试", "code": "O-1", "category": "工程", "deadline": None, "owner": "",
            "stage": "", "status": "", "budget": None, "remark": ""}, "companyId": cid})
        cls.tmp = tempfile.mkdtemp(prefix="vorla-oneshot-")
        src = os.path.join(cls.tmp, "招标文件.docx")
        write_docx(src, ["第三章 技术标编制要求", "技术标页数不超过20页，超出部分不予评审。", "工期：120日历天。"])
        f = cls.cli("tender_save_file", {"projectId": cls.project, "fileKind": "tender", "srcPath": src})
        cls.cli("tender_ocr_estimate", {"fileId": f["file"]["id"], "engine": "local"})
        # Parsed: a tender only read would block the formal export.
        cls.cli("tender_parse_file", {"fileId": f["file"]["id"], "confirmScanned": True, "confirmCost": True,
                                      "onProgress": "__CHANNEL__:1"})
        for i in range(3):
            cls.cli("tender_upsert_parse_item", {"input": {"projectId": cls.project, "category": "scoring",
                                                           "title": f"施工方案{i + 1}", "content": "得分", "score": "5"}})
        cls.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(cls.project)})

    def calls(self, command):
        return [a for c, a in (self.d.js("return window.__vorlaCalls || [];") or []) if c == command]

    def click_text(self, text, css="button"):
        super().click_text(text, css, exact=True, enabled=True)

    def read_only(self):
        return self.d.js("""return !!document.querySelector('[data-testid=pipeline-readonly]')
            && document.querySelector('[data-testid=bid-body]').getAttribute('contenteditable') === 'false';""")

    def step_log(self):
        return self.d.js("return window.__stepLog;") or []

    def open_editor(self):
        self.d.js("window.__stale = true; location.hash = '#/bid/editor'; location.reload();")
        wait_until(lambda: self.d.js("return !window.__stale && !!document.querySelector('[data-testid=bid-body]');"), 30,
                   what="the editor page")
        self.d.wait_text("保存 · v", 30)

    def open_and_start(self, *setup_texts):
        """Opens 一键成稿, waits for its setup texts, starts it and says yes to the unsaved team once."""
        self.d.js("document.querySelector('[data-doc=one-shot]').click();")
        for t in setup_texts:
            self.d.wait_text(t)
        wait_until(lambda: self.d.js("return document.querySelector('[data-testid=oneshot-start]').disabled;") is False, 15,
                   what="start enabled with scoring items")
        self.d.js("document.querySelector('[data-testid=oneshot-start]').click();")
        # A fresh project's team is not saved: the run asks once.
        wait_until(lambda: "项目班子还没保存" in self.d.body_text() or self.d.js("return !!document.querySelector('[data-step]');"),
                   15, what="the run or the team question")
        if "项目班子还没保存" in self.d.body_text():
            self.click_text("仍然开始", ".ant-modal-confirm-btns button")

    def business_after_kept_technical(self, name, code, tender_lines, business_outline=None):
        """A project whose technical body is kept and whose business volume is empty and never opened: the run
        from the editor's technical volume goes on to the business volume. Answers the business run's steps,
        their notes, the stored business body, the Word it exported and the text of the dialog's end."""
        company = self.ok("company_list")[0]["id"]
        project = self.cli("tender_create_project", {"input": {
            "name": name, "code": code, "category": "服务", "deadline": None, "owner": "", "stage": "", "status": "",
            "budget": None, "remark": ""}, "companyId": company})
        src = os.path.join(self.tmp, f"{code}招标文件.docx")
        write_docx(src, tender_lines)
        f = self.cli("tender_save_file", {"projectId": project, "fileKind": "tender", "srcPath": src})
        self.cli("tender_ocr_estimate", {"fileId": f["file"]["id"], "engine": "local"})
        self.cli("tender_upsert_parse_item", {"input": {"projectId": project, "category": "scoring", "title": "服务方案",
                                                        "content": "得分", "score": "10"}})
        kept = "<h2>第一章 服务方案</h2>" + "".join(
            f"<p>第{i}段：物业服务按区域划分责任岗位，保洁、秩序维护与设施维修分班组实施，服务质量按月考核并公示。</p>"
            for i in range(60))
        tech = self.cli("bid_get_or_create", {"projectId": project, "docType": "technical"})
        self.cli("bid_save_content", {"id": tech["id"], "content": kept, "expectedVersion": None, "reason": "manual"})
        if business_outline:
            bid = self.cli("bid_get_or_create", {"projectId": project, "docType": "business"})
            self.cli("bid_save_outline", {"id": bid["id"], "outlineJson": json.dumps([{"title": t} for t in business_outline],
                                                                                     ensure_ascii=False)})
        self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(project)})
        self.addCleanup(lambda: self.d.invoke("setting_set", {"key": "ui.currentProjectId", "value": str(self.project)}))

        self.open_editor()
        self.open_and_start("这一本跑完接着生成商务标", "保留现有正文（约")

        # The business run follows on its own and ends; the window is left alone meanwhile.
        wait_until(lambda: any(a.get("docType") == "business" for a in self.calls("bid_get_or_create")), 400, interval=1.0,
                   what="the switch to the business volume")
        wait_until(lambda: self.d.text_of("[data-testid=doc-type-label]") == "商务标" and "再跑一次" in self.d.body_text()
                   and self.d.js("return !!document.querySelector('[data-step=export][data-status=done], [data-step][data-status=fail]');"),
                   600, interval=1.0, what="the business run's end")
        steps = dict(self.d.js("return [...document.querySelectorAll('[data-step]')].map(e => [e.dataset.step, e.dataset.status]);"))
        notes = self.d.js("return Object.fromEntries([...document.querySelectorAll('[data-step]')].map(e => "
                          "[e.dataset.step, (e.querySelector('[data-note]') || {}).innerText || '']));")
        stored = self.cli("bid_get_or_create", {"projectId": project, "docType": "business"})["content"]
        folder = self.cli("bid_export_dir", {"projectId": project})
        words = [a["savePath"] for a in self.calls("bid_export_word") if a.get("docType") == "business"]
        self.assertEqual(len(words), 1, words)
        self.assertTrue(words[0].startswith(folder), words)
        with zipfile.ZipFile(words[0]) as z:
            xml = z.read("word/document.xml").decode()
        # The technical body was kept as it was.
        self.assertEqual(self.cli("bid_get_or_create", {"projectId": project, "docType": "technical"})["content"], kept)
        return steps, notes, stored, xml, words[0], self.d.body_text()

    def chapter(self, body, title):
        """The stored body's chapter under the h2 that reads `title`, up to the next h2."""
        m = re.search(r"<h2[^>]*>[^<]*" + re.escape(title) + r"[^<]*</h2>(.*?)(?=<h2|$)", body, re.S)
        self.assertTrue(m, f"no chapter {title} in {body[:400]}")
        return m.group(1)

    def test_chain_writes_the_business_body_it_had_not_loaded(self):
        # The tender's own forms, filled from the records, keep their drawn blanks for the bidder (the price,
        # the term); a letter the tender gives no form for is no model's prose and makes the export a draft.
        # Either way the chain writes the business body and exports it, with each place left named.
        cases = [
            {"what": "a 投标函 copied from the tender with drawn blanks",
             "tender": ["第一章 招标公告", "本项目为物业服务采购。", "第六章 投标文件格式", "一、投标函",
                        "致：____________（采购人名称）",
                        "我方投标总报价（大写）：______________（¥__________），服务期______日历天。",
                        "投标人：____________（盖章）", "法定代表人（签字）：____________",
                        "二、商务条款偏离表", "| 序号 | 条款 |", "第七章 合同条款", "一、合同协议书"],
             "outline": None, "letter": "投标函", "left": ["投标总报价（大写）", "¥", "服务期"]},
            {"what": "a tender that gives no forms",
             "tender": ["第一章 招标公告", "本项目为物业服务采购。", "第二章 合同条款", "一、合同协议书"],
             "outline": ["第1章 投标函及投标函附录", "第2章 法定代表人身份证明及授权委托书", "第3章 商务条款响应与偏离说明"],
             "letter": "投标函及投标函附录", "left": ["「第1章 投标函及投标函附录」整章待写"]},
        ]
        for i, c in enumerate(cases):
            with self.subTest(c["what"]):
                steps, notes, stored, xml, word, end = self.business_after_kept_technical(
                    f"连跑项目{i + 1}", f"O-2{i}", c["tender"], c["outline"])
                self.assertEqual(steps["body"], "done", notes)
                self.assertEqual(notes["body"], "逐章生成完成")
                self.assertEqual(steps["export"], "done", notes)
                letter = self.chapter(stored, c["letter"])
                # The letter holds no words of the model's, and its places to fill are counted and named.
                self.assertNotIn("本节按工程概况组织施工", letter)
                self.assertRegex(notes["fill"], r"^自动填入 \d+ 处，剩 [1-9]\d* 处要人补$")
                self.assertNotIn("没有剩下的待补项", end)
                listed = re.search(r"招标格式里留空的栏目（不由 AI 代填）：(.*)", end)
                self.assertTrue(listed, end)
                for name in c["left"]:
                    self.assertIn(name, listed.group(1))
                self.assertIn("投标函", xml)
                # The check marks the letter's places left to fill (a price not written, a letter left to
                # write), and the export is a draft, never the final copy.
                self.assertRegex(notes["check"], r"^[1-9]\d* 项必须处理")
                self.assertIn("导出的是草稿", notes["export"])
                self.assertNotIn("已导出正式稿", notes["export"])
                self.assertTrue(os.path.basename(word).endswith("（草稿）.docx"), word)
                if c["outline"]:
                    # The plan of the same volume is the model's, as before; the letters are not.
                    self.assertIn("本节按工程概况组织施工", self.chapter(stored, "商务条款响应与偏离说明"))
                    self.assertIn("★需人工填写", self.chapter(stored, "法定代表人身份证明及授权委托书"))
                    self.assertNotIn("本节按工程概况组织施工", self.chapter(stored, "法定代表人身份证明及授权委托书"))
                    self.assertIn("★需人工填写", letter)
                else:
                    # The records filled what they hold; the drawn blanks are still there, none took a suggestion.
                    self.assertIn("甲建设有限公司", letter)
                    self.assertRegex(letter, r"投标总报价（大写）：_{3,}")
                    self.assertRegex(letter, r"服务期_{3,}日历天")

    def test_whole_run_to_word_and_pdf_then_the_business_volume(self):
        self.assertEqual(self.cli("bid_tech_req", {"projectId": self.project})["pageLimit"], 20)
        self.open_editor()
        self.d.js(RECORD_STEPS)
        self.open_and_start("点一次，按顺序跑完", "正文生成方式：按目标页数长篇生成（工程类技术标）")

        # While the body is written the editor is read-only, also with the dialog closed.
        wait_until(self.read_only, 30, what="the read-only editor")
        self.click_text("在后台继续，先关闭")
        time.sleep(1.0)
        self.assertTrue(self.read_only())
        self.d.js("document.querySelector('[data-doc=one-shot]').click();")
        wait_until(lambda: self.d.js("return document.querySelectorAll('[data-step]').length;") == 7, 10,
                   what="the running steps shown again")

        def technical_done():
            for snap in self.step_log():
                st = {k: (s, t) for k, s, t in snap}
                if st.get("export", ("",))[0] in ("done", "skip", "fail") or any(s == "fail" for s, _ in st.values()):
                    if st["body"][0] != "wait":
                        return st
            return None
        # The export folder is watched from outside, so the window is left alone while it converts.
        folder = self.cli("bid_export_dir", {"projectId": self.project})
        wait_until(lambda: os.path.exists(os.path.join(folder, "AB测试-技术标.pdf"))
                   or os.path.exists(os.path.join(folder, "AB测试-技术标（草稿）.pdf")), 400, interval=1.0,
                   what="the exported PDF")
        time.sleep(3)
        st = wait_until(technical_done, 60, interval=1.0, what="the technical volume's run")
        notes = {k: t for k, (_, t) in st.items()}
        status = {k: s for k, (s, _) in st.items()}
        self.assertEqual(list(st.keys()), ["ocr", "body", "figures", "proof", "fill", "check", "export"])
        self.assertEqual({k: status[k] for k in ("body", "figures", "proof", "fill", "check", "export")},
                         {"body": "done", "figures": "done", "proof": "skip", "fill": "done", "check": "done",
                          "export": "done"}, notes)
        self.assertIn(status["ocr"], ("skip", "done"))
        self.assertTrue(notes["ocr"], notes)
        self.assertIn("长篇生成完成", notes["body"])
        self.assertEqual(notes["figures"], "插入 2 张")
        self.assertEqual(notes["proof"], "这一册不插证明材料（证照扫描件放在商务标 / 资格标）")
        m = re.fullmatch(r"自动填入 (\d+) 处，剩 0 处要人补", notes["fill"])
        self.assertTrue(m and int(m.group(1)) >= 3, notes["fill"])
        self.assertRegex(notes["check"], r"^0 项必须处理、\d+ 项建议处理$")
        m = re.fullmatch(r"已导出正式稿：Word、PDF，共 (\d+) 页", notes["export"])
        self.assertTrue(m, notes["export"])
        pdf_pages = int(m.group(1))

        # A small limit is asked for as it is, never over it.
        drafts = self.calls("bid_long_draft")
        self.assertEqual([a["totalPages"] for a in drafts], [20])

        # The files: inside the project's export folder, named from the cleaned project name.
        docx = os.path.join(folder, "AB测试-技术标.docx")
        pdf = os.path.join(folder, "AB测试-技术标.pdf")
        self.assertEqual([a["savePath"] for a in self.calls("bid_export_word")][:1], [docx])
        self.assertEqual([a["savePath"] for a in self.calls("bid_export_pdf")][:1], [pdf])
        self.assertEqual(subprocess.run(["unzip", "-t", docx], capture_output=True).returncode, 0)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        self.assertEqual(int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1)), pdf_pages)
        with zipfile.ZipFile(docx) as z:
            xml = z.read("word/document.xml").decode()
            media = [n for n in z.namelist() if n.startswith("word/media/")]
        # Figures went in, every placeholder took its suggestion.
        self.assertGreaterEqual(len(media), 2)
        self.assertNotIn(TOKEN, xml)
        self.assertIn(f"施工准备控制在{SUGGESTION}天内完成", xml)
        self.assertIn("施工进度计划横道图", xml)
        self.assertIn("项目组织机构图", xml)
        stored = self.cli("bid_get_or_create", {"projectId": self.project, "docType": "technical"})
        self.assertEqual(stored["content"].count('alt="施工进度计划横道图"'), 1)
        self.assertNotIn(TOKEN, stored["content"])

        # Then the business volume follows by itself; the technical body is editable again.
        wait_until(lambda: any(a.get("docType") == "business" for a in self.calls("bid_get_or_create")), 30,
                   what="the switch to the business volume")
        wait_until(lambda: len(self.step_log()) > 0 and self.d.js(
            "return !!document.querySelector('[data-step=body]') && document.querySelector('[data-step=body]').dataset.status !== 'wait';"),
            60, what="the business run started")
        wait_until(lambda: not self.d.js("return !!document.querySelector('[data-testid=pipeline-readonly]');"), 120,
                   what="the business run to let go of the body")
        # Whatever the business run's end (this tender names no business format to outline from), the technical
        # volume's files stay listed in the dialog, and the export step names the real folder.
        wait_until(lambda: "再跑一次" in self.d.body_text(), 120, what="the business run's end")
        other = self.d.js("const e = document.querySelector('[data-testid=oneshot-other-files][data-volume=technical]');"
                          "return e ? e.innerText : '';")
        self.assertIn("技术标导出的文件", other)
        self.assertIn("AB测试-技术标.docx", other)
        self.assertIn("AB测试-技术标.pdf", other)
        self.assertIn(f"存到「{folder}」", self.d.text_of("[data-step=export]"))


if __name__ == "__main__":
    unittest.main()

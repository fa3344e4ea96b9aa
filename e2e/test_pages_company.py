"""The company records page in the real window: companies and the default bidder,
certificate expiry, staff with masked identity numbers, the PDF page picker with
its thumbnails, and the local recognition component prompt with a download from
127.0.0.1 before a certificate import."""
import datetime
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until, write_pdf_objects  # noqa: E402

BUILD = os.path.dirname(os.environ.get("VORLA_BINARY", "")) or "."
OCR_SOURCE = os.path.join(BUILD, "resources", "ocr", "v1")
ID = "110101199003071234"
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


def make_pdfs(out):
    """A text page naming the business licence (LibreOffice) followed by two image-only pages (img2pdf)."""
    txt = os.path.join(out, "licence.txt")
    with open(txt, "w", encoding="utf-8") as f:
        f.write("营业执照\n\n统一社会信用代码 91110000MA01TEST00\n名称 甲建设有限公司\n")
    subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{out}/lo", "--convert-to", "pdf",
                    "--outdir", out, txt], check=True, capture_output=True, timeout=180)
    pngs = []
    for i in range(2):
        png = os.path.join(out, f"scan{i}.png")
        args = ["convert", "-size", "620x860", "xc:white", "-fill", "black"]
        if os.path.exists(CJK_FONT):
            args += ["-font", CJK_FONT]
        args += ["-pointsize", "34", "-annotate", "+60+200", f"安全生产许可证 编号 AQ{i}00{i}", png]
        subprocess.run(args, check=True, capture_output=True, timeout=60)
        pngs.append(png)
    scans = os.path.join(out, "scans.pdf")
    subprocess.run(["img2pdf", *pngs, "-o", scans], check=True, capture_output=True, timeout=60)
    both = os.path.join(out, "certs.pdf")
    subprocess.run(["qpdf", "--empty", "--pages", os.path.join(out, "licence.pdf"), scans, "--", both],
                   check=True, capture_output=True, timeout=60)
    return both


def text_pdf(path, pages):
    """A PDF of ASCII text pages, byte by byte."""
    objs = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for p in range(pages):
        content = "BT /F1 11 Tf 50 760 Td 14 TL " + " ".join(
            f"(Section {p + 1} line {i + 1}: the supplier shall deliver the goods on time) '" for i in range(30)) + " ET"
        n = len(objs) + 1
        objs.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {n + 1} 0 R "
                    "/Resources << /Font << /F1 FONT 0 R >> >> >>")
        objs.append(f"<< /Length {len(content)} >>\nstream\n{content}\nendstream")
        kids.append(f"{n} 0 R")
    objs.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    font = len(objs)
    objs = [o.replace("FONT", str(font)) if o else o for o in objs]
    objs[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} >>"
    write_pdf_objects(path, objs)


def scanned_tender(out):
    """30 pages: the first 12 are images only (a scored table as a picture), then 18 pages of text."""
    png = os.path.join(out, "table.png")
    args = ["convert", "-size", "620x860", "xc:white", "-fill", "black"]
    if os.path.exists(CJK_FONT):
        args += ["-font", CJK_FONT]
    args += ["-pointsize", "36", "-annotate", "+60+160", "评分标准", "-pointsize", "28",
             "-annotate", "+60+240", "技术方案 30 分", "-annotate", "+60+300", "项目经理 10 分", png]
    subprocess.run(args, check=True, capture_output=True, timeout=60)
    images = os.path.join(out, "images.pdf")
    subprocess.run(["img2pdf", *([png] * 12), "-o", images], check=True, capture_output=True, timeout=60)
    text = os.path.join(out, "text.pdf")
    text_pdf(text, 18)
    both = os.path.join(out, "scanned-tender.pdf")
    subprocess.run(["qpdf", "--empty", "--pages", images, text, "--", both], check=True, capture_output=True, timeout=60)
    return both


class CompanyPage(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="vorla-e2e-company-")
        cls.pdf = make_pdfs(cls.out)
        cls.tender_pdf = scanned_tender(cls.out)
        cls.http = None
        if os.path.isdir(OCR_SOURCE):
            handler = functools.partial(_Quiet, directory=OCR_SOURCE)
            cls.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
            threading.Thread(target=cls.http.serve_forever, daemon=True).start()
            os.environ["VORLA_OCR_SOURCE"] = f"http://127.0.0.1:{cls.http.server_address[1]}/"
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        if cls.http:
            cls.http.shutdown()
        os.environ.pop("VORLA_OCR_SOURCE", None)
        shutil.rmtree(cls.out, ignore_errors=True)

    # helpers
    def shell(self, op, args):
        return self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.shell(arguments[0], arguments[1]).then(v => done({ok: v}), e => done({err: String(e)}));",
            op, args)

    def queue_dialog(self, answer):
        self.assertIn("ok", self.shell("test.queueDialogAnswer", {"answer": answer}))

    def click_text(self, text, css="button"):
        ok = wait_until(lambda: self.d.js(
            "const els = [...document.querySelectorAll(arguments[1])].filter(e => e.offsetParent !== null && !e.disabled);"
            "const el = els.find(e => e.innerText.replace(/\\s+/g, '').includes(arguments[0].replace(/\\s+/g, '')));"
            "if (!el) return false; el.click(); return true;", text, css), 15, what=f"{css} {text}")
        self.assertTrue(ok)

    def set_input(self, css, value):
        wait_until(lambda: self.d.js("return !!document.querySelector(arguments[0]);", css), 15, what=css)
        self.d.js(
            "const el = document.querySelector(arguments[0]);"
            "const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;"
            "set.call(el, arguments[1]); el.dispatchEvent(new Event('input', {bubbles: true}));", css, value)

    def toasts(self):
        return self.d.js("return [...document.querySelectorAll('.ant-message')].map(e => e.innerText).join('\\n');") or ""

    def wait_toast(self, text, timeout=30):
        wait_until(lambda: text in self.toasts(), timeout, what=f"toast {text}")

    def switch_text(self):
        return self.d.text_of("[data-doc='company-switch']") or ""

    # the road
    def test_1_companies_and_default(self):
        self.d.go("#/company/profile")
        self.d.wait_text("维护企业资质")
        wait_until(lambda: "还没有企业" in self.switch_text(), 20, what="empty select")
        self.assertIn("企业基本信息", self.d.text_of("[data-doc='company-basic']"))
        self.assertIn("请先保存企业基本信息，再维护证书", self.d.text_of("[data-doc='company-assets']"))
        self.set_input("[data-doc='company-basic'] #name", "甲建设有限公司")
        self.click_text("保存基本信息")
        self.wait_toast("企业已新建")
        wait_until(lambda: "甲建设有限公司（本单位）" in self.switch_text(), 20, what="the default")
        self.assertIn("本单位 · 新建项目默认用它投标", self.switch_text())

        # A second company: "（新建中）" while entering, and cancelling returns to the first.
        self.create_company("乙工程公司", window=True)
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        wait_until(lambda: "甲建设有限公司（本单位）" in self.switch_text(), 20, what="list")
        self.click_text("新建企业")
        wait_until(lambda: "（新建中）" in self.switch_text(), 10, what="entering")
        self.assertIn("新建企业 · 基本信息", self.d.text_of("[data-doc='company-basic']"))
        self.assertTrue(self.d.js("return [...document.querySelectorAll('button')].find(b => b.innerText.includes('新建企业')).disabled;"))
        self.click_text("取消新建")
        wait_until(lambda: "本单位 · 新建项目默认用它投标" in self.switch_text(), 10, what="first company again")

        # A company that bids on a project cannot be deleted.
        companies = self.ok("company_list")
        second = next(c for c in companies if c["name"] == "乙工程公司")
        proj = self.create_project("投标人测试项目", company=second["id"], window=True, category="服务", status="进行中")
        self.assertTrue(proj)
        self.d.js("document.querySelector(\"[data-doc='company-switch'] .ant-select-selector\")"
                  ".dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));")
        self.click_text("乙工程公司", ".ant-select-item-option")
        wait_until(lambda: "删除企业" in self.switch_text(), 10, what="non-default company")
        self.click_text("删除企业")
        self.click_text("删除", ".ant-modal-confirm-btns button")
        self.wait_toast("不能删除：")
        self.assertIn("乙工程公司", self.switch_text())

    def test_2_certificate_expiry_and_staff(self):
        companies = self.ok("company_list")
        cid = companies[0]["id"]
        today = datetime.date.today()
        for name, delta in (("今天到期", 0), ("昨天过期", -1), ("三十一天", 31), ("三十二天", 32)):
            day = (today + datetime.timedelta(days=delta)).isoformat()
            self.ok("cert_create", {"companyId": cid, "input": {"name": name, "certNo": name, "issuer": "", "issueDate": None,
                                                               "expireDate": day, "imagePath": ""}})
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        wait_until(lambda: "三十二天" in (self.d.text_of("[data-doc='cert-tab']") or ""), 20, what="certificates")
        tab = self.d.text_of("[data-doc='cert-tab']")
        self.assertIn("证件到期提醒：1 张已过期 · 2 张将在 30 天内到期", tab)
        rows = self.d.js("return Object.fromEntries([...document.querySelectorAll(\"[data-doc='cert-tab'] tbody tr\")]"
                         ".map(r => [r.cells[0].innerText, r.cells[5].innerText]));")
        self.assertEqual(rows["今天到期"], "0 天后到期")
        self.assertEqual(rows["昨天过期"], "已过期")
        # Day 31 counts 30 whole days once the morning has passed.
        if datetime.datetime.now().hour >= 1:
            self.assertEqual(rows["三十一天"], "30 天后到期")
        self.assertEqual(rows["三十二天"], "有效")

        # A staff member through the dialog: the identity number is shown masked.
        self.click_text("人员", ".ant-tabs-tab")
        self.click_text("新增人员")
        self.d.wait_text("身份证号（加密存）")
        self.set_input(".ant-modal-content #name", "王五")
        self.set_input(".ant-modal-content #idCard", ID)
        self.click_text("加一张证书", ".ant-modal-content button")
        wait_until(lambda: "缺编号" in (self.d.text_of(".ant-modal-content") or ""), 10, what="missing tag")
        self.set_input(".ant-modal-content input[placeholder='证书编号']", "京1234")
        self.set_input(".ant-modal-content [data-doc='staff-cert'] .ant-select-selection-search-input", "岗位证书")
        self.click_text("保存", ".ant-modal-footer button")
        self.wait_toast("已新建")
        wait_until(lambda: "王五" in (self.d.text_of("[data-doc='staff-tab'] tbody") or ""), 20, what="staff row")
        body = self.d.text_of("[data-doc='staff-tab'] tbody")
        self.assertIn("1101********1234", body)
        self.assertNotIn(ID, self.d.body_text())
        staff = self.ok("staff_list", {"companyId": cid})
        self.assertEqual(staff[0]["certInfo"], "岗位证书（编号 京1234）")

    def test_3_page_picker_thumbnails(self):
        self.d.go("#/company/profile")
        self.d.wait_text("营业执照 OCR 识别")
        self.queue_dialog(self.pdf)
        self.click_text("营业执照 OCR 识别")
        self.d.wait_text("选择营业执照所在的页")
        wait_until(lambda: "共 3 页，已选 1 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="pages")
        tags = self.d.js("return [...document.querySelectorAll('[data-page]')].map(b => b.querySelector('.ant-tag').innerText);")
        self.assertEqual(tags, ["营业执照", "扫描页", "扫描页"])
        self.assertEqual(self.d.js("return document.querySelector('[data-page=\"2\"]').getAttribute('aria-pressed');"), "true")
        srcs = wait_until(lambda: (lambda s: s if len(s) == 3 else None)(
            self.d.js("return [...document.querySelectorAll('[data-page] img')].map(i => i.src);")), 60, what="thumbnails")
        self.assertTrue(all(s.startswith("blob:") for s in srcs), srcs)
        self.click_text("取消", ".ant-modal-footer button")
        wait_until(lambda: "选择营业执照所在的页" not in self.d.body_text(), 10, what="closed picker")
        # The thumbnails' object URLs are gone with the picker.
        r = self.d.js_async("const done = arguments[arguments.length - 1];"
                            "Promise.all(arguments[0].map(u => fetch(u).then(() => 'alive', () => 'revoked'))).then(done);", srcs)
        self.assertEqual(r, ["revoked"] * 3)

    def test_4_component_prompt_then_import(self):
        if not self.http:
            self.skipTest("the local OCR component was not fetched into the build")
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        self.click_text("证书资质", ".ant-tabs-tab")
        self.d.wait_text("从 PDF 批量导入")
        self.queue_dialog(self.pdf)
        self.click_text("从 PDF 批量导入")
        self.d.wait_text("选择要识别成证书的页")
        wait_until(lambda: "共 3 页，已选 2 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="scan pages")
        self.click_text("开始识别", ".ant-modal-footer button")
        self.d.wait_text("本地识别组件")
        prompt = self.d.text_of("[data-doc='ocr-engine-prompt']")
        self.assertIn("第一次使用需要下载本地识别组件（约", prompt)
        self.assertNotIn("改用视觉模型", self.d.text_of(".ant-modal-wrap:last-of-type .ant-modal-footer") or "")
        self.click_text("下载并识别")
        wait_until(lambda: "从 PDF 导入证书" in self.d.body_text(), 300, what="import dialog after the download")
        self.assertTrue(self.ok("ocr_engine_status")["installed"])
        wait_until(lambda: "识别结果可能有错字" in self.d.body_text() or "关闭" in (self.d.text_of(".ant-modal-footer") or ""),
                   300, what="recognition results")
        # The two chosen scan pages were read, each a row of its own.
        if "识别结果可能有错字" in self.d.body_text():
            pages = self.d.js("return [...document.querySelectorAll(\"[data-doc='cert-pdf-import'] tbody tr.ant-table-row\")]"
                              ".map(r => r.cells[1].innerText.trim());")
            self.assertEqual(pages, ["第 2 页", "第 3 页"])
        footer_buttons = self.d.js("return [...document.querySelectorAll('.ant-modal-footer button')].map(b => b.innerText.replace(/\\s+/g, ''));")
        self.click_text("取消" if "取消" in footer_buttons else "关闭", ".ant-modal-footer button")
        wait_until(lambda: "从 PDF 导入证书" not in self.d.body_text(), 10, what="closed import dialog")

    def test_6_scanned_pages_on_the_parse_page(self):
        pid = self.create_project("扫描页项目", company=None, window=True, category="工程", status="进行中")
        self.ok("tender_save_file", {"projectId": pid, "fileKind": "tender", "srcPath": self.tender_pdf})
        self.d.js("location.reload();")
        self.d.wait_frame(60, what="the frame after reload")
        self.d.go("#/tender/parse")
        notice = wait_until(lambda: self.d.text_of("[data-doc='scan-pages-notice']"), 90, what="scan notice")
        self.assertIn("（第 1、2、3、4、5、6、7、8 等 12 页）", notice)
        self.assertTrue(self.d.js("return !!document.querySelector(\"[data-doc='scan-pages-notice'].ant-alert-error\");"))
        self.click_text("识别这些页", "[data-doc='scan-pages-notice'] button")
        self.d.wait_text("共 12 页无文字层")
        start = "[data-doc='scan-ocr-start']"
        wait_until(lambda: "开始识别（12 页）" in (self.d.text_of(start) or ""), 30, what="estimate")
        self.click_text("全不选", "[data-doc='scan-ocr-dialog'] button")
        wait_until(lambda: self.d.js("return document.querySelector(arguments[0]).disabled;", start), 10, what="start disabled")
        # The vision engine without a vision model warns and keeps the start disabled.
        self.click_text("全选", "[data-doc='scan-ocr-dialog'] button")
        self.click_text("AI 视觉模型", "[data-doc='scan-ocr-dialog'] label")
        self.d.wait_text("还没配置视觉模型", 30)
        self.assertTrue(self.d.js("return document.querySelector(arguments[0]).disabled;", start))
        self.click_text("取消", ".ant-modal-footer button")
        wait_until(lambda: "共 12 页无文字层" not in self.d.body_text(), 10, what="closed dialog")

if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The company records page in the real window: companies and the default bidder,
certificate expiry, staff with masked identity numbers, the PDF page picker with
its thumbnails, the local recognition component prompt with a download from
127.0.0.1 (one try with a file one byte short), a licence picture filled locally
and a blank one through the vision model, certificates read from five scanned
pages, and scanned tender pages recognised on the parse page."""
import datetime
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import FakeChat, WindowTest, model_config, serve_fake_model, wait_until, write_pdf_objects  # noqa: E402

BUILD = os.path.dirname(os.environ.get("VORLA_BINARY", "")) or "."
OCR_SOURCE = os.path.join(BUILD, "resources", "ocr", "v1")
ID = "110101199003071234"
CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"
SANS_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
LICENCE_FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
# A credit code with a valid check character, so the reader keeps it.
CREDIT_CODE = "913201005877213457"
VISION_LICENCE = {"name": "视觉识别科技有限公司", "creditCode": "91440300MA5F12340J", "legalPerson": "赵六",
                  "regCapital": "壹佰万元", "address": "深圳市南山区科技园 8 号", "establishedAt": "2019-07-01",
                  "businessScope": "软件开发"}


class ComponentFiles(http.server.BaseHTTPRequestHandler):
    """The files of the local recognition component, sent in chunks so the download shows its progress.
    `short` names a file sent one byte short."""
    source = ""
    short = None

    def log_message(self, *a):
        pass

    def do_GET(self):
        name = os.path.basename(urllib.parse.unquote(urllib.parse.urlparse(self.path).path))
        path = os.path.join(self.source, name)
        if not name or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        if name == type(self).short:
            data = data[:-1]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        step = 1 << 20
        for i in range(0, len(data), step):
            self.wfile.write(data[i:i + step])
            time.sleep(0.03)


class VisionModel(FakeChat):
    """A chat service that answers a picture with the licence fields as JSON inside a code fence."""
    seen = []

    def do_GET(self):
        self.send_json({"data": [{"id": "fake-chat"}, {"id": "qwen-vl-max"}]})

    def reply(self, req, text):
        type(self).seen.append(req)
        return "识别结果如下：\n```json\n" + json.dumps(VISION_LICENCE, ensure_ascii=False) + "\n```"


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


def licence_pictures(out):
    """A business licence drawn by ImageMagick, and a blank picture of the same size."""
    png = os.path.join(out, "licence.png")
    subprocess.run(["convert", "-size", "1400x900", "xc:white", "-font", LICENCE_FONT, "-pointsize", "36", "-fill", "black",
                    "-annotate", "+500+80", "营业执照",
                    "-annotate", "+80+180", f"统一社会信用代码  {CREDIT_CODE}",
                    "-annotate", "+80+260", "名称  南京甲乙建设工程有限公司",
                    "-annotate", "+800+260", "注册资本  伍仟万元整",
                    "-annotate", "+80+340", "法定代表人  李四",
                    "-annotate", "+800+340", "成立日期  2016年05月18日",
                    "-annotate", "+80+420", "经营范围  房屋建筑工程施工；市政工程施工。",
                    "-annotate", "+800+500", "住所  南京市鼓楼区中山路1号",
                    "-annotate", "+80+700", "登记机关  南京市市场监督管理局", png],
                   check=True, capture_output=True, timeout=60)
    blank = os.path.join(out, "blank.png")
    subprocess.run(["convert", "-size", "1400x900", "xc:white", blank], check=True, capture_output=True, timeout=60)
    return png, blank


CERT_PAGES = [
    ("安全生产许可证", "AQ20240101", "江苏省住房和城乡建设厅", "2024-01-15", "2027-01-14"),
    ("建筑业企业资质证书", "D232041234", "南京市城乡建设委员会", "2023-05-20", "2028-05-19"),
    ("质量管理体系认证证书", "ZL2023077", "中国质量认证中心", "2023-03-01", "2026-02-28"),
    None,  # a blank page
    ("安全生产许可证", "AQ20240101", "江苏省住房和城乡建设厅", "2024-01-15", "2027-01-14"),
]


def certificate_scans(out):
    """Five A4 scans put into a PDF by img2pdf: three certificates, a blank page, and the first one again."""
    pngs = []
    for i, cert in enumerate(CERT_PAGES, 1):
        png = os.path.join(out, f"cert{i}.png")
        args = ["convert", "-size", "1240x1754", "xc:white", "-fill", "black"]
        if cert:
            name, no, issuer, issued, expires = cert
            args += ["-font", SANS_FONT, "-pointsize", "72", "-annotate", "+300+260", name, "-pointsize", "40"]
            for j, line in enumerate((f"证书编号：{no}", f"发证机关：{issuer}", f"发证日期：{issued}", f"有效期至：{expires}")):
                args += ["-annotate", f"+140+{480 + j * 110}", line]
        subprocess.run(args + [png], check=True, capture_output=True, timeout=60)
        pngs.append(png)
    pdf = os.path.join(out, "five-certs.pdf")
    subprocess.run(["img2pdf", *pngs, "-o", pdf], check=True, capture_output=True, timeout=60)
    return pdf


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
        cls.licence_png, cls.blank_png = licence_pictures(cls.out)
        cls.certs_pdf = certificate_scans(cls.out)
        cls.http = None
        cls.files = type("Files", (ComponentFiles,), {"source": OCR_SOURCE, "short": None})
        if os.path.isdir(OCR_SOURCE):
            cls.http = serve_fake_model(cls.files)
            os.environ["VORLA_OCR_SOURCE"] = f"http://127.0.0.1:{cls.http.server_address[1]}/"
        cls.model = type("Model", (VisionModel,), {"seen": []})
        cls.model_srv = serve_fake_model(cls.model)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        if cls.http:
            cls.http.shutdown()
        cls.model_srv.shutdown()
        os.environ.pop("VORLA_OCR_SOURCE", None)
        shutil.rmtree(cls.out, ignore_errors=True)

    # helpers
    def click_text(self, text, css="button"):
        super().click_text(text, css, enabled=True, timeout=15)

    def toasts(self):
        return self.d.js("return [...document.querySelectorAll('.ant-message')].map(e => e.innerText).join('\\n');") or ""

    def wait_toast(self, text, timeout=30):
        wait_until(lambda: text in self.toasts(), timeout, what=f"toast {text}")

    def switch_text(self):
        return self.d.text_of("[data-doc='company-switch']") or ""

    def calls(self, command):
        return [a for c, a in (self.d.js("return window.__vorlaCalls || [];") or []) if c == command]

    def needs_component(self):
        if not self.http:
            self.skipTest("the local OCR component was not fetched into the build")
        if not self.ok("ocr_engine_status")["installed"]:
            self.skipTest("the component download of the prompt test did not finish")

    def basic_form(self):
        return self.d.js("const f = document.querySelector(\"[data-doc='company-basic']\");"
                         "return Object.fromEntries(['name', 'creditCode', 'legalPerson', 'regCapital', 'establishedAt',"
                         " 'address', 'businessScope'].map(k => [k, f.querySelector('#' + k).value]));")

    def prompt_percent(self):
        return self.d.js("const t = document.querySelector(\"[data-doc='ocr-engine-prompt'] .ant-progress-text\");"
                         "return t ? parseInt(t.innerText, 10) || 0 : 0;")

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
        for name, delta in (("今天到期", 0), ("昨天过期", -1), ("三十天", 30), ("三十一天", 31)):
            day = (today + datetime.timedelta(days=delta)).isoformat()
            self.ok("cert_create", {"companyId": cid, "input": {"name": name, "certNo": name, "issuer": "", "issueDate": None,
                                                               "expireDate": day, "imagePath": ""}})
        # The dashboard's tiles and the company page count the same days for the same date.
        self.d.go("#/dashboard")
        tile = lambda: self.d.js("""return Object.fromEntries([...document.querySelectorAll("[data-doc=certs] [data-cert]")]
            .map(e => [e.querySelector('div').firstElementChild.innerText, e.querySelector('[data-doc=urgency]').innerText]));""") or {}
        wait_until(lambda: "三十一天" in tile(), 20, what="the dashboard's certificate tiles")
        self.assertEqual({k: tile()[k] for k in ("今天到期", "昨天过期", "三十天", "三十一天")},
                         {"今天到期": "0 天", "昨天过期": "已过期", "三十天": "30 天", "三十一天": "31 天"})
        self.d.go("#/company/profile")
        wait_until(lambda: "三十一天" in (self.d.text_of("[data-doc='cert-tab']") or ""), 20, what="certificates")
        tab = self.d.text_of("[data-doc='cert-tab']")
        self.assertIn("证件到期提醒：1 张已过期 · 2 张将在 30 天内到期", tab)
        rows = self.d.js("return Object.fromEntries([...document.querySelectorAll(\"[data-doc='cert-tab'] tbody tr\")]"
                         ".map(r => [r.cells[0].innerText, r.cells[5].innerText]));")
        self.assertEqual(rows["今天到期"], "0 天后到期")
        self.assertEqual(rows["昨天过期"], "已过期")
        # Calendar days, whatever the time of day.
        self.assertEqual(rows["三十天"], "30 天后到期")
        self.assertEqual(rows["三十一天"], "有效")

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

    def cert_dialog(self):
        return self.d.js("""const m = [...document.querySelectorAll('.ant-modal')].find(e => e.offsetParent !== null && e.querySelector('#certNo'));
            return m ? {title: m.querySelector('.ant-modal-title').innerText, name: m.querySelector('#name').value,
                        no: m.querySelector('#certNo').value, expire: m.querySelector('#expireDate').value} : null;""")

    def test_2b_certificate_dialog_opens_the_one_clicked(self):
        cid = self.ok("company_list")[0]["id"]
        first = self.ok("cert_create", {"companyId": cid, "input": {"name": "安全生产许可证", "certNo": "安许甲1", "issuer": "",
                                                                   "issueDate": None, "expireDate": "2031-05-01", "imagePath": ""}})
        second = self.ok("cert_create", {"companyId": cid, "input": {"name": "质量管理体系认证", "certNo": "质认乙2", "issuer": "",
                                                                    "issueDate": None, "expireDate": None, "imagePath": ""}})
        # The later tests count the company's certificates: these two go again.
        for c in (first, second):
            self.addCleanup(self.ok, "cert_delete", {"id": c})
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        wait_until(lambda: "质量管理体系认证" in (self.d.text_of("[data-doc='cert-tab']") or ""), 20, what="certificates")

        def edit(name):
            ok = self.d.js("""const r = [...document.querySelectorAll("[data-doc='cert-tab'] tbody tr")].find(t => t.cells[0].innerText === arguments[0]);
                const a = r && [...r.querySelectorAll('a')].find(e => e.innerText.trim() === '编辑');
                if (!a) return false; a.click(); return true;""", name)
            self.assertTrue(ok, name)

        def gone():
            return self.cert_dialog() is None

        edit("安全生产许可证")
        self.assertEqual(wait_until(self.cert_dialog, 10, what="the first dialog"),
                         {"title": "编辑证书", "name": "安全生产许可证", "no": "安许甲1", "expire": "2031-05-01"})
        self.set_input(".ant-modal-content #certNo", "安许甲1-改")
        self.click_text("保存", ".ant-modal-footer button")
        wait_until(gone, 10, what="the dialog closed")
        wait_until(lambda: "安许甲1-改" in (self.d.text_of("[data-doc='cert-tab']") or ""), 10, what="the saved number")
        edit("质量管理体系认证")
        self.assertEqual(wait_until(self.cert_dialog, 10, what="the second dialog"),
                         {"title": "编辑证书", "name": "质量管理体系认证", "no": "质认乙2", "expire": ""})
        self.click_text("取消", ".ant-modal-footer button")
        wait_until(gone, 10, what="the dialog closed")
        self.click_text("新增证书")
        self.assertEqual(wait_until(self.cert_dialog, 10, what="the new dialog"),
                         {"title": "新增证书", "name": "", "no": "", "expire": ""})
        self.click_text("取消", ".ant-modal-footer button")
        certs = {c["id"]: (c["name"], c["certNo"]) for c in self.ok("cert_list", {"companyId": cid})}
        self.assertEqual((certs[first], certs[second]), (("安全生产许可证", "安许甲1-改"), ("质量管理体系认证", "质认乙2")))

    def test_3_page_picker_thumbnails(self):
        self.d.go("#/company/profile")
        self.d.wait_text("营业执照 OCR 识别")
        self.queue_dialog(self.pdf)
        self.click_text("营业执照 OCR 识别")
        self.d.wait_text("选择营业执照所在的页")
        wait_until(lambda: "共 3 页，已选 1 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="pages")
        tags = self.d.js("return [...document.querySelectorAll('[data-page] [data-tag]')].map(t => [t.innerText, t.dataset.tag]);")
        self.assertEqual(tags, [["营业执照", "blue"], ["扫描页", "gold"], ["扫描页", "gold"]])
        # The single picker has no check boxes.
        self.assertEqual(self.d.js("return document.querySelectorAll('[data-page] [role=checkbox]').length;"), 0)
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
        self.assertIn("第一次使用需要下载本地识别组件（约 46.1 MB）", prompt)
        self.assertNotIn("改用视觉模型", self.d.text_of(".ant-modal-wrap:last-of-type .ant-modal-footer") or "")

        # The runtime arrives one byte short: the download fails and the dialog stays, its text and the reason shown.
        self.files.short = "libonnxruntime.so.1"
        self.click_text("下载并识别")
        seen = wait_until(self.prompt_percent, 120, interval=0.02, what="download progress")
        self.assertGreater(seen, 0)
        wait_until(lambda: "不完整" in (self.d.text_of("[data-doc='ocr-engine-prompt']") or ""), 300, what="the short file refused")
        prompt = self.d.text_of("[data-doc='ocr-engine-prompt']")
        self.assertIn("下载 libonnxruntime.so.1 不完整（32735927 / 32735928 字节），请重试", prompt)
        self.assertIn("第一次使用需要下载本地识别组件", prompt)
        self.assertIn("本地识别组件", self.d.body_text())
        self.assertNotIn("从 PDF 导入证书", self.d.body_text())
        self.assertFalse(self.ok("ocr_engine_status")["installed"])
        # Nothing half-written is kept under the component's name.
        comp = os.path.join(self.env.app_dir, "ocr", "v1")
        self.assertFalse(os.path.exists(os.path.join(comp, "libonnxruntime.so.1")))
        self.assertFalse(os.path.exists(os.path.join(comp, "libonnxruntime.so.1.part")))

        # Again with the whole file: progress, then the certificate import opens on the local engine.
        self.files.short = None
        self.click_text("下载并识别")
        wait_until(lambda: self.prompt_percent() > 0 or "从 PDF 导入证书" in self.d.body_text(), 120, interval=0.02,
                   what="second download under way")
        wait_until(lambda: "从 PDF 导入证书" in self.d.body_text(), 300, what="import dialog after the download")
        wait_until(lambda: "本地识别组件" not in self.d.body_text(), 10, what="the prompt closed")
        self.assertTrue(self.ok("ocr_engine_status")["installed"])
        wait_until(lambda: "识别结果可能有错字" in self.d.body_text() or "关闭" in (self.d.text_of(".ant-modal-footer") or ""),
                   300, what="recognition results")
        # The two chosen scan pages were read, each a row of its own.
        self.assertIn("识别结果可能有错字", self.d.body_text())
        pages = self.d.js("return [...document.querySelectorAll(\"[data-doc='cert-pdf-import'] tbody tr.ant-table-row\")]"
                          ".map(r => r.cells[1].innerText.trim());")
        self.assertEqual(pages, ["第 2 页", "第 3 页"])
        before = len(self.calls("cert_ocr_cancel"))
        self.click_text("取消", ".ant-modal-footer button")
        wait_until(lambda: "从 PDF 导入证书" not in self.d.body_text(), 10, what="closed import dialog")
        wait_until(lambda: len(self.calls("cert_ocr_cancel")) > before, 10, what="cert_ocr_cancel on closing")

    def test_5_licence_picture_fills_the_form_locally(self):
        self.needs_component()
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        wait_until(lambda: "甲建设有限公司（本单位）" in self.switch_text(), 20, what="the default company")
        cid = self.ok("company_list")[0]["id"]
        self.queue_dialog(self.licence_png)
        self.click_text("营业执照 OCR 识别")
        self.wait_toast("已识别并回填，请核对后保存", 180)
        self.assertNotIn("本地识别组件", self.d.body_text())
        self.assertEqual(self.calls("company_ocr_license")[-1],
                         {"imagePath": self.licence_png, "page": None, "useVision": False})
        self.assertEqual(self.basic_form(), {
            "name": "南京甲乙建设工程有限公司", "creditCode": CREDIT_CODE, "legalPerson": "李四", "regCapital": "伍仟万元整",
            "establishedAt": "2016-05-18", "address": "南京市鼓楼区中山路1号", "businessScope": "房屋建筑工程施工；市政工程施工"})
        # Nothing is stored until the user saves; then the licence picture is kept with the facts.
        self.assertEqual(self.ok("company_list")[0]["name"], "甲建设有限公司")
        self.click_text("保存基本信息")
        self.wait_toast("企业信息已保存")
        c = next(x for x in self.ok("company_list") if x["id"] == cid)
        self.assertEqual((c["name"], c["creditCode"], c["establishedAt"]), ("南京甲乙建设工程有限公司", CREDIT_CODE, "2016-05-18"))
        # The picture is kept as a copy inside the data folder, where company records may point.
        kept = c["licenseImage"]
        self.assertEqual(os.path.dirname(kept), os.path.join(self.env.app_dir, "company-scans"))
        self.assertTrue(kept.endswith(".png"), kept)
        with open(kept, "rb") as a, open(self.licence_png, "rb") as b:
            self.assertEqual(a.read(), b.read())

        # A PDF: the single picker names the licence page; the page chosen there is read.
        self.queue_dialog(self.pdf)
        self.click_text("营业执照 OCR 识别")
        wait_until(lambda: "共 3 页，已选 1 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="single picker")
        self.d.js("document.querySelector('[data-page=\"1\"]').click();")
        wait_until(lambda: self.d.js("return document.querySelector('[data-page=\"1\"]').getAttribute('aria-pressed');") == "true",
                   10, what="page 1 chosen")
        self.assertEqual(self.d.js("return [...document.querySelectorAll('[data-page][aria-pressed=\"true\"]')].length;"), 1)
        self.click_text("识别这一页", ".ant-modal-footer button")
        wait_until(lambda: self.basic_form()["name"] == "甲建设有限公司", 180, what="the PDF page read")
        sent = self.calls("company_ocr_license")[-1]
        self.assertEqual(sent, {"imagePath": self.pdf, "page": 1, "useVision": False})

    def test_6_scanned_pages_on_the_parse_page(self):
        pid = self.create_project("扫描页项目", company=None, window=True, category="工程", status="进行中")
        self.ok("tender_save_file", {"projectId": pid, "fileKind": "tender", "srcPath": self.tender_pdf})
        self.d.reload()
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
        # A local run on the first two pages: their text joins the extraction and the notice names them.
        if not self.http or not self.ok("ocr_engine_status")["installed"]:
            self.click_text("取消", ".ant-modal-footer button")
            wait_until(lambda: "共 12 页无文字层" not in self.d.body_text(), 10, what="closed dialog")
            return
        self.click_text("本机识别", "[data-doc='scan-ocr-dialog'] label")
        self.click_text("全不选", "[data-doc='scan-ocr-dialog'] button")
        checked = ("return [...document.querySelectorAll(\"[data-doc='scan-ocr-dialog'] .ant-checkbox-wrapper-checked\")]"
                   ".map(e => e.innerText.trim());")
        wait_until(lambda: self.d.js(checked) == [], 10, what="nothing selected")
        for n, label in enumerate(("第 1 页", "第 2 页"), 1):
            # One at a time: each tick is drawn before the next, as a person's clicks would be.
            self.d.js("const l = [...document.querySelectorAll(\"[data-doc='scan-ocr-dialog'] label\")]"
                      ".find(e => e.innerText.trim() === arguments[0]); l.click();", label)
            wait_until(lambda: len(self.d.js(checked)) == n, 10, what=f"{label} ticked")
        wait_until(lambda: "开始识别（2 页）" in (self.d.text_of(start) or ""), 30, what="estimate of two pages")
        self.click_text("开始识别（2 页）", start)
        result = wait_until(lambda: self.d.text_of("[data-doc='scan-ocr-result']"), 300, what="the run's result")
        self.assertIn("识别完成", result)
        self.assertIn("接下来：请点「重新解析」", result)
        self.assertEqual(self.calls("tender_ocr_run")[-1]["pages"], [1, 2])
        self.assertEqual(self.calls("tender_ocr_run")[-1]["engine"], "local")
        self.click_text("知道了", ".ant-modal-footer button")
        line = wait_until(lambda: self.d.text_of("[data-doc='scan-recovered-line']"), 60, what="recognised pages named")
        self.assertEqual(line.strip(), "已有第 1、2 页由 AI 识别过，它们已经参与解析。")
        self.assertIn("（第 3、4、5、6、7、8、9、10 等 10 页）", self.d.text_of("[data-doc='scan-pages-notice']"))
        fid = self.ok("tender_list_files", {"projectId": pid})[0]["id"]
        doc = self.ok("tender_extract_text", {"fileId": fid})["doc"]
        self.assertEqual(doc["ocrRecoveredPages"], [1, 2])
        self.assertIn("评分", doc["pages"][0]["text"])

    def test_7_certificates_from_five_scanned_pages(self):
        self.needs_component()
        cid = self.ok("company_list")[0]["id"]
        # Stored already, written in lower case with blanks: page 2 carries the same number.
        self.ok("cert_create", {"companyId": cid, "input": {"name": "建筑业企业资质证书（旧）", "certNo": "d2320 41234", "issuer": "",
                                                           "issueDate": None, "expireDate": None, "imagePath": ""}})
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        self.click_text("证书资质", ".ant-tabs-tab")
        wait_until(lambda: "d2320 41234" in (self.d.text_of("[data-doc='cert-tab']") or ""), 20, what="the stored certificate")
        self.queue_dialog(self.certs_pdf)
        self.click_text("从 PDF 批量导入")
        self.d.wait_text("选择要识别成证书的页")
        wait_until(lambda: "共 5 页，已选 5 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="five scan pages")
        tags = self.d.js("return [...document.querySelectorAll('[data-page]')].map(b => b.querySelector('[data-tag]').innerText);")
        self.assertEqual(tags, ["扫描页"] * 5)
        checks = "return [...document.querySelectorAll('[data-page] [role=checkbox]')].map(c => c.getAttribute('aria-checked'));"
        self.assertEqual(self.d.js(checks), ["true"] * 5)
        # A click on a page takes it out, and its check box shows it; a second click puts it back.
        self.d.js("document.querySelector('[data-page=\"3\"]').click();")
        wait_until(lambda: self.d.js(checks) == ["true", "true", "false", "true", "true"], 10, what="page 3 taken out")
        self.d.js("document.querySelector('[data-page=\"3\"]').click();")
        wait_until(lambda: self.d.js(checks) == ["true"] * 5, 10, what="page 3 back")
        self.click_text("开始识别", ".ant-modal-footer button")
        self.d.wait_text("从 PDF 导入证书")
        self.assertEqual(self.calls("cert_ocr_pdf")[-1]["pages"], [1, 2, 3, 4, 5])
        wait_until(lambda: "识别结果可能有错字" in self.d.body_text(), 400, what="five pages read")
        rows_js = ("return [...document.querySelectorAll(\"[data-doc='cert-pdf-import'] tbody tr.ant-table-row\")].map(r => ({"
                   "page: r.cells[1].innerText.trim(), on: r.cells[0].querySelector('input').checked,"
                   "values: [...r.querySelectorAll('input.ant-input')].map(i => i.value),"
                   "dup: r.cells[3].innerText.includes('已有同编号')}));")
        rows = self.d.js(rows_js)
        self.assertEqual([r["page"] for r in rows], [f"第 {i} 页" for i in range(1, 6)])
        self.assertEqual([r["on"] for r in rows], [True, False, True, False, False])
        self.assertEqual([r["dup"] for r in rows], [False, True, False, False, True])
        self.assertEqual(rows[0]["values"], list(CERT_PAGES[0]))
        self.assertEqual(rows[2]["values"], list(CERT_PAGES[2]))
        self.assertEqual(rows[3]["values"], ["", "", "", "", ""])
        ok = "[data-doc='cert-import-ok']"
        self.assertIn("导入 2 条", self.d.text_of(ok))

        # A date with slashes in a ticked row blocks the import; written properly it does not.
        expiry = "[data-doc='cert-pdf-import'] tbody tr.ant-table-row:nth-of-type({}) td:nth-child(7) input"
        row3 = self.d.js("return [...document.querySelectorAll(\"[data-doc='cert-pdf-import'] tbody tr\")]"
                         ".findIndex(r => r.classList.contains('ant-table-row') && r.cells[1].innerText.trim() === '第 3 页') + 1;")
        self.set_input(expiry.format(row3), "2024/01/31")
        self.d.wait_text("第 3 页：有效期至要写成 2024-01-31 这样")
        self.assertTrue(self.d.js("return document.querySelector(arguments[0]).disabled;", ok))
        self.set_input(expiry.format(row3), "2026-02-28")
        wait_until(lambda: "要写成" not in self.d.body_text(), 10, what="the date message gone")
        self.assertFalse(self.d.js("return document.querySelector(arguments[0]).disabled;", ok))

        before = len(self.calls("cert_ocr_cancel"))
        self.click_text("导入 2 条", ".ant-modal-footer button")
        self.wait_toast("已导入 2 张证书", 60)
        wait_until(lambda: "从 PDF 导入证书" not in self.d.body_text(), 10, what="dialog closed")
        self.assertGreater(len(self.calls("cert_ocr_cancel")), before)
        sent = self.calls("cert_import_pdf_pages")[-1]
        self.assertEqual([i["page"] for i in sent["items"]], [1, 3])
        self.assertEqual(sent["items"][1]["input"], {"name": CERT_PAGES[2][0], "certNo": CERT_PAGES[2][1], "issuer": CERT_PAGES[2][2],
                                                     "issueDate": CERT_PAGES[2][3], "expireDate": CERT_PAGES[2][4], "imagePath": ""})
        certs = {c["certNo"]: c for c in self.ok("cert_list", {"companyId": cid})}
        for no in ("AQ20240101", "ZL2023077"):
            self.assertTrue(certs[no]["imagePath"], certs[no])
            self.assertTrue(os.path.isfile(certs[no]["imagePath"]), certs[no]["imagePath"])
            self.assertGreater(os.path.getsize(certs[no]["imagePath"]), 1000)
        self.assertEqual(len(certs), 4 + 1 + 2)  # test 2's four, the stored one, the two imported
        wait_until(lambda: "ZL2023077" in (self.d.text_of("[data-doc='cert-tab']") or ""), 20, what="the new rows listed")

        # Stopping a reading half way closes the dialog and tells the back end.
        self.queue_dialog(self.certs_pdf)
        self.click_text("从 PDF 批量导入")
        wait_until(lambda: "共 5 页，已选 5 页" in (self.d.text_of("[data-doc='pdf-page-picker']") or ""), 60, what="picker again")
        self.click_text("开始识别", ".ant-modal-footer button")
        self.d.wait_text("正在本机识别第")
        before = len(self.calls("cert_ocr_cancel"))
        self.click_text("停止识别", ".ant-modal-footer button")
        wait_until(lambda: "从 PDF 导入证书" not in self.d.body_text(), 10, what="dialog closed by stop")
        self.assertEqual(len(self.calls("cert_ocr_cancel")), before + 1)
        self.assertEqual(len(self.ok("cert_list", {"companyId": cid})), 7)

    def test_8_blank_licence_goes_to_the_vision_model(self):
        self.needs_component()
        config = model_config("http://127.0.0.1:%d/v1" % self.model_srv.server_address[1])
        self.ok("byok_set_config", {"input": dict(config, visionModel="qwen-vl-max")})
        self.d.go("#/dashboard")
        self.d.go("#/company/profile")
        wait_until(lambda: "（本单位）" in self.switch_text(), 20, what="the default company")
        self.queue_dialog(self.blank_png)
        self.click_text("营业执照 OCR 识别")
        self.d.wait_text("本机没有识别出营业执照内容", 180)
        self.assertEqual(self.model.seen, [])
        self.click_text("改用视觉模型", ".ant-modal-confirm-btns button")
        self.wait_toast("已识别并回填，请核对后保存", 60)
        self.assertEqual([a["useVision"] for a in self.calls("company_ocr_license")[-2:]], [False, True])
        self.assertEqual(len(self.model.seen), 1)
        sent = self.model.seen[0]
        self.assertEqual(sent["model"], "qwen-vl-max")
        self.assertIn("data:image/png;base64,", json.dumps(sent))
        form = self.basic_form()
        self.assertEqual(form, VISION_LICENCE)

if __name__ == "__main__":
    unittest.main(verbosity=2)

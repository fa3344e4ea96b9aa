"""The settings page (model card, profile exchange, AI usage) and the statistics
page in the real window, against a fake model service on 127.0.0.1."""
import http.server
import json
import os
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

CTRL = "\ue009"
ENTER = "\ue007"


class FakeModel(http.server.BaseHTTPRequestHandler):
    """OpenAI-style answers; the key "bad" is refused with 401."""

    def log_message(self, *a):
        pass

    def _send(self, status, obj):
        body = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _authorised(self):
        if self.headers.get("Authorization", "") == "Bearer bad":
            self._send(401, {"error": {"message": "invalid api key"}})
            return False
        return True

    def do_GET(self):
        if not self._authorised():
            return
        if self.path.endswith("/models"):
            self._send(200, {"data": [{"id": "fake-chat"}, {"id": "fake-pro"}, {"id": "fake-embed-v1"}]})
        else:
            self._send(404, {"error": "no"})

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if not self._authorised():
            return
        if self.path.endswith("/chat/completions"):
            self._send(200, {"choices": [{"message": {"role": "assistant", "content": "好"}, "finish_reason": "stop"}],
                             "usage": {"prompt_tokens": 12, "completion_tokens": 3, "total_tokens": 15}})
        elif self.path.endswith("/embeddings"):
            self._send(200, {"data": [{"index": 0, "embedding": [0.1, 0.2, 0.3]}], "usage": {"prompt_tokens": 2, "total_tokens": 2}})
        else:
            self._send(404, {"error": "no"})


class SettingsAndStatisticsPages(WindowTest, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FakeModel)
        threading.Thread(target=cls.srv.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d/v1" % cls.srv.server_address[1]
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.srv.shutdown()

    # ---- small helpers over the protocol
    def el(self, css):
        return wait_until(lambda: self._try_find(css), 15, what=css)

    def _try_find(self, css):
        try:
            return self.d.find(css)
        except Exception:
            return None

    def click(self, css):
        self.d.cmd("POST", f"/element/{self.el(css)}/click", {})

    def click_text(self, text, tag="button"):
        """Clicks the first visible element of `tag` whose text contains `text`."""
        ok = wait_until(lambda: self.d.js(
            "const t = arguments[0]; const els = [...document.querySelectorAll(arguments[1])]"
            ".filter(e => e.offsetParent !== null && e.innerText.includes(t));"
            "if (!els.length) return false; els[0].click(); return true;", text, tag), 15, what=f"{tag} {text}")
        return ok

    def type_into(self, css, text, replace=True):
        e = self.el(css)
        if replace:
            self.d.cmd("POST", f"/element/{e}/value", {"text": CTRL + "a" + CTRL})
            self.d.cmd("POST", f"/element/{e}/value", {"text": "\ue003"})  # backspace
        if text:
            self.d.cmd("POST", f"/element/{e}/value", {"text": text})

    def value_of(self, css):
        return self.d.js("const e = document.querySelector(arguments[0]); return e ? e.value : null;", css)

    def choose_provider(self, text):
        # The search input sits under the selector: open the list by the selector, then type and pick.
        sel = self.d.js("return document.querySelector('#provider').closest('.ant-select').querySelector('.ant-select-selector');")
        self.d.cmd("POST", f"/element/{next(iter(sel.values()))}/click", {})
        e = self.el("#provider")
        self.d.cmd("POST", f"/element/{e}/value", {"text": text})
        wait_until(lambda: self.d.js("return document.querySelectorAll('.ant-select-item-option').length === 1;"), 10, what="one option")
        self.d.cmd("POST", f"/element/{e}/value", {"text": ENTER})

    def open_settings(self, query=""):
        self.d.go("/settings" + query)
        self.d.wait_text("AI 模型设置（使用您自己的模型密钥）")

    # ---- the tests run in name order: a01 configures, later ones use it
    def test_a01_first_visit_offers_the_default_provider_once(self):
        self.open_settings()
        wait_until(lambda: self.value_of("#baseUrl") == "https://api.deepseek.com/v1", 15, what="the preset address")
        self.assertEqual(self.value_of("#model"), "deepseek-flash")
        self.assertIn("○ 未配置", self.d.text_of("[data-doc=model-configured]"))
        self.assertEqual(self.value_of("#apiKey"), "")

    def test_a02_check_save_and_test_against_the_fake_service(self):
        self.open_settings()
        self.choose_provider("其它 OpenAI")
        wait_until(lambda: "其它 OpenAI 兼容端点" in (self.d.text_of("[data-doc=ai-model-card]") or ""), 10, what="custom chosen")
        self.type_into("#baseUrl", self.base)
        self.type_into("#apiKey", "sk-test-123")
        self.type_into("#model", "fake-chat")
        self.click("[data-doc=fetch-models]")
        # The embedding model in the list is not a chat model.
        self.d.wait_text("拉到 2 个可对话模型（已滤掉 1 个向量 / 语音等非对话模型）")
        self.assertIn("真实清单已填进「对话模型」下拉。", self.d.body_text())
        # A plain-http address on this machine is local: no plain-text warning.
        self.assertNotIn("接口地址使用了不加密的 http://", self.d.body_text())

        self.click("[data-doc=save-test]")
        self.d.wait_text("已保存并连接成功", 30)
        wait_until(lambda: "● 已配置" in (self.d.text_of("[data-doc=model-configured]") or ""), 15, what="configured")
        self.assertEqual(self.value_of("#apiKey"), "")
        cfg = self.d.invoke("byok_get_config")["ok"]
        self.assertEqual((cfg["provider"], cfg["baseUrl"], cfg["model"], cfg["apiKeySet"]), ("custom", self.base, "fake-chat", True))

    def test_a03_a_reopened_page_keeps_the_saved_configuration(self):
        self.d.go("/dashboard")
        self.d.wait_text("工作台")
        self.open_settings()
        wait_until(lambda: self.value_of("#baseUrl") == self.base, 15, what="the saved address")
        self.assertEqual(self.value_of("#model"), "fake-chat")
        self.assertIn("● 已配置", self.d.text_of("[data-doc=model-configured]"))
        # A service on this machine needs no key: the key field says so rather than "saved".
        self.assertEqual(self.d.js("return document.querySelector('#apiKey').placeholder;"), "本机服务可留空")
        self.assertEqual(self.value_of("#apiKey"), "")

    def test_a04_a_refused_key_is_explained_on_the_key_field(self):
        self.open_settings()
        wait_until(lambda: self.value_of("#baseUrl") == self.base, 15, what="the saved address")
        self.type_into("#apiKey", "bad")
        self.click("[data-doc=fetch-models]")
        self.d.wait_text("密钥无效或已过期")
        self.d.wait_text("服务商不认这把密钥，请检查或重新申请")
        # Nothing was saved by the check.
        self.assertTrue(self.d.invoke("byok_get_config")["ok"]["apiKeySet"])

    def test_a05_profile_import_fills_the_form_without_saving(self):
        self.open_settings()
        self.click_text("粘贴导入")
        self.d.wait_text("粘贴导入 ai.profile")
        profile = json.dumps({"kind": "ai.profile", "version": 1,
                              "data": {"provider": "somewhere", "baseURL": "https://relay.example.com/v1", "model": "m-1"}})
        self.type_into(".ant-modal textarea", profile, replace=False)
        self.d.wait_text("不含密钥")
        self.click_text("填入表单")
        self.d.wait_text("已从 ai.profile 填入，请确认以下几项后再保存")
        self.assertIn("来源没带 API Key，请在「API Key」里填写。", self.d.body_text())
        self.assertEqual(self.value_of("#baseUrl"), "https://relay.example.com/v1")
        self.assertEqual(self.d.invoke("byok_get_config")["ok"]["baseUrl"], self.base)

        self.click_text("粘贴导入")
        self.type_into(".ant-modal textarea", '{"kind":"other"}', replace=False)
        self.d.wait_text("这段 JSON 不是 ai.profile 配置（kind = other）")

    def test_a06_the_share_dialog_goes_with_its_page(self):
        # A clipboard that refuses: the configuration is shown to copy by hand, in a dialog that closes when
        # the writer goes to another page.
        self.open_settings()
        self.d.js("Object.defineProperty(navigator, 'clipboard', {configurable: true, value: "
                  "{writeText: () => Promise.reject(new Error('denied'))}});")
        self.click_text("分享配置（不含密钥）")
        self.d.wait_text("请手动复制下面这段 ai.profile（不含 API Key）")
        self.d.go("#/dashboard")
        wait_until(lambda: "请手动复制下面这段 ai.profile" not in self.d.body_text(), 15, what="the dialog gone with its page")

    def test_b01_usage_tab_opens_scrolled_with_the_calls_listed(self):
        self.open_settings("?tab=usage")
        wait_until(lambda: self.d.js(
            "const b = document.querySelector('[data-section=usage]'); return b && b.getAttribute('aria-current') === 'true';"),
            10, what="usage active")
        top = self.d.js("const c = document.querySelector('[data-doc=settings-content]'); return c.scrollTop;")
        self.assertGreater(top, 0)
        self.d.wait_text("AI 调用日志（最近 100 条）")
        wait_until(lambda: "连通测试" in (self.d.text_of("[data-doc=call-log-card]") or ""), 15, what="the test call row")
        self.assertIn("成功", self.d.text_of("[data-doc=call-log-card]"))
        self.click_text("按环节", "label")
        wait_until(lambda: "连通测试" in (self.d.text_of("[data-doc=usage-card]") or ""), 10, what="scene row")

    def test_b02_unknown_tab_opens_at_the_model_card(self):
        self.open_settings("?tab=nope")
        wait_until(lambda: self.d.js(
            "const b = document.querySelector('[data-section=model]'); return b && b.getAttribute('aria-current') === 'true';"),
            10, what="model active")

    def test_c01_statistics_switch_periods_and_export_csv(self):
        self.create_project("统计页测试项目", "S-1", window=True, category="工程")
        self.d.go("/stats")
        self.d.wait_text("招投标全流程数据洞察")
        wait_until(lambda: self.d.js(
            "return [...document.querySelectorAll('.ant-statistic')].some(s => s.innerText.includes('项目总数') && /\\b1\\b/.test(s.innerText));"),
            15, what="one project counted")
        self.click_text("年", "label")
        wait_until(lambda: self.d.js("return document.querySelectorAll('[data-bar]').length >= 3;"), 10, what="trend bars")
        out = os.path.join(tempfile.mkdtemp(), "统计报表-year.csv")
        self.d.js_async("const done = arguments[arguments.length - 1];"
                        "window.__VORLA__.shell('test.queueDialogAnswer', {answer: arguments[0]}).then(() => done(true));", out)
        self.click_text("导出统计 CSV")
        self.d.wait_text("已导出 CSV 报表", 20)
        wait_until(lambda: os.path.exists(out), 10, what="the CSV file")
        with open(out, "rb") as f:
            self.assertTrue(f.read(3) == b"\xef\xbb\xbf")


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The desktop window end to end: frame, routes, bridge and content security policy."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, kill_group, wait_until  # noqa: E402

SHOTS = os.environ.get("VORLA_E2E_SHOTS", "")


class Session(WindowTest, unittest.TestCase):
    """One display, one data folder and one running window for the whole class."""


class FrameTest(Session):
    def test_frame_shows_menu_breadcrumb_and_renders(self):
        text = self.d.body_text()
        for label in ["墨衡文枢", "智能招投标 · v0.2.8", "招标项目", "解析结果", "交标前体检", "查询统计", "系统设置",
                      "本地运行 · 业务数据存本机"]:
            self.assertIn(label, text)
        self.assertEqual(self.d.js("return document.title"), "墨衡文枢")
        self.assertTrue(self.d.url().endswith("#/dashboard"))
        self.assertEqual(self.d.text_of("[data-testid=breadcrumb]").replace("\n", ""), "概览/工作台")
        rect = self.d.rect()
        self.assertEqual((rect["width"], rect["height"]), (1570, 880))
        path = os.path.join(SHOTS or self.env.root, "frame.png")
        self.d.screenshot(path)
        with open(path, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_menu_choice_navigates_and_selects(self):
        self.d.js("[...document.querySelectorAll('.nav-item')].find(e => e.innerText.includes('知识库')).click()")
        wait_until(lambda: self.d.url().endswith("#/company/knowledge"), 5, what="knowledge route")
        sel = self.d.text_of(".nav-item-selected")
        self.assertIn("知识库", sel)
        self.d.go("/dashboard")

    def test_unknown_command_answers_its_refusal(self):
        self.assertEqual(self.d.invoke("no_such_command", {}), {"err": "Command no_such_command not found"})

    def test_store_health_answers_the_data_folder_path(self):
        r = self.d.invoke("store_health", {})
        self.assertIn("ok", r, r)
        self.assertEqual(os.path.dirname(r["ok"]["dbPath"]), self.env.app_dir)
        self.assertTrue(os.path.isfile(r["ok"]["dbPath"]))

    def test_calls_without_the_page_token_are_refused(self):
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.webkit.messageHandlers.vorla.postMessage({k: 'cmd', n: 'store_health', a: {}})"
            ".then(r => done(r), e => done('rejected ' + e));")
        self.assertIn("调用被拒绝", r)

    def test_old_check_path_redirects_without_history_entry(self):
        self.d.go("/dashboard")
        wait_until(lambda: self.d.url().endswith("#/dashboard"), 5, what="dashboard")
        self.d.go("/bid/dedup")
        wait_until(lambda: self.d.url().endswith("#/bid/precheck?tab=dedup"), 5, what="redirect")
        # The breadcrumb follows the address on the next render; under load that may lag.
        wait_until(lambda: "交标前体检" in self.d.text_of("[data-testid=breadcrumb]"), 5, what="the breadcrumb")
        self.d.js("history.back()")
        wait_until(lambda: self.d.url().endswith("#/dashboard"), 5, what="back to the dashboard")

    def test_unknown_path_shows_not_found(self):
        self.d.go("/unknown")
        self.d.wait_text("页面不存在")
        self.assertIn("该路径无对应页面", self.d.body_text())
        self.assertEqual(self.d.text_of("[data-testid=breadcrumb]").strip(), "工作台")
        self.assertEqual(self.d.js("return document.querySelectorAll('.nav-item-selected').length"), 0)
        self.d.go("/stats/extra")
        self.d.wait_text("页面不存在")
        self.assertIn("查询统计", self.d.text_of(".nav-item-selected"))
        self.d.go("/dashboard")

    def test_injected_inline_script_is_blocked(self):
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "let violated = null;"
            "document.addEventListener('securitypolicyviolation', e => violated = e.violatedDirective);"
            "const s = document.createElement('script'); s.textContent = 'window.__injected = 1;';"
            "document.head.appendChild(s);"
            "setTimeout(() => done({ran: window.__injected === 1, violated}), 300);")
        self.assertFalse(r["ran"])
        self.assertTrue(r["violated"] and r["violated"].startswith("script-src"), r)

    def test_navigation_to_an_outside_address_is_refused(self):
        self.d.go("/dashboard")
        self.d.js("window.location.href = 'http://127.0.0.1:9/elsewhere';")
        time.sleep(0.7)
        self.assertTrue(self.d.url().startswith("vorla://localhost/"), self.d.url())
        self.d.js("const a = document.createElement('a'); a.href = 'https://example.invalid/'; a.target = '_blank';"
                  "document.body.appendChild(a); a.click(); a.remove();")
        time.sleep(0.3)
        self.assertTrue(self.d.url().startswith("vorla://localhost/"))
        self.assertIn("工作台", self.d.body_text())

    def test_scrollbars_keep_their_own_room(self):
        # Scrollbars that fade in over the page repaint the strip under them every frame for a second after
        # each change of a scrolled box's size; the window's stay in place, beside the content, as on Windows.
        room = self.d.js("const el = document.createElement('div'); el.style.cssText = 'position:fixed;top:0;left:0;width:200px;height:100px;overflow:auto';"
                         "el.innerHTML = '<div style=\"height:400px\"></div>'; document.body.appendChild(el);"
                         "const w = el.offsetWidth - el.clientWidth; el.remove(); return w;")
        self.assertGreater(room, 0)

    def test_the_kits_styles_are_kept_apart_and_not_read_back(self):
        # The component kit's styles sit in an element of their own, not among the head's links, and a page
        # whose styles are all in place mounts without reading any of them back.
        self.d.go("/tender/projects")
        wait_until(lambda: self.d.js("return !!document.querySelector('.ant-btn-primary')"), 20, what="the projects page")
        placed = self.d.js("return [document.querySelectorAll('#kit-styles > style[data-css-hash]').length,"
                           " document.querySelectorAll('head style[data-css-hash]').length,"
                           " getComputedStyle(document.querySelector('.ant-btn-primary')).backgroundColor]")
        self.assertGreater(placed[0], 5)
        self.assertEqual(placed[1], 0)
        self.assertEqual(placed[2], "rgb(22, 87, 224)")
        self.d.js("window.__styleReads = 0; const d = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');"
                  "Object.defineProperty(HTMLStyleElement.prototype, 'innerHTML', {configurable: true, set: d.set,"
                  " get() { window.__styleReads++; return d.get.call(this); }});")
        try:
            for path in ["/dashboard", "/tender/projects"]:
                self.d.go(path)
                time.sleep(0.5)
            wait_until(lambda: self.d.js("return !!document.querySelector('.ant-btn-primary')"), 20, what="the projects page again")
            self.assertEqual(self.d.js("return window.__styleReads"), 0)
            self.assertEqual(self.d.js("return getComputedStyle(document.querySelector('.ant-btn-primary')).backgroundColor"),
                             "rgb(22, 87, 224)")
        finally:
            self.d.js("delete HTMLStyleElement.prototype.innerHTML;")
            self.d.go("/dashboard")

    def test_dialogs_answer_from_the_test_queue(self):
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1]; const v = window.__VORLA__;"
            "v.shell('test.queueDialogAnswer', {answer: ['/tmp/a.pdf', '/tmp/b.pdf']})"
            ".then(() => v.shell('dialog.open', {multiple: true}))"
            ".then(first => v.shell('dialog.save', {defaultPath: 'x.docx'}).then(second => done({first, second})))"
            ".catch(e => done({err: String(e)}));")
        self.assertEqual(r, {"first": ["/tmp/a.pdf", "/tmp/b.pdf"], "second": None})


if __name__ == "__main__":
    unittest.main(verbosity=2)

"""The desktop window end to end: frame, routes, bridge, content security policy,
window memory across restarts and the single-instance hand-over."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Driver, Env, Xvfb, kill_group, wait_until  # noqa: E402

BINARY = os.environ.get("VORLA_BINARY", "")
SHOTS = os.environ.get("VORLA_E2E_SHOTS", "")


class Session(unittest.TestCase):
    """One display, one data folder and one running window for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.env = Env()
        cls.d = Driver(BINARY, cls.env, cls.x.display)
        cls.d.start()
        wait_until(lambda: "工作台" in cls.d.body_text(), 20, what="the frame")

    @classmethod
    def tearDownClass(cls):
        cls.d.close()
        cls.x.close()
        cls.env.close()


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
        self.d.js("[...document.querySelectorAll('.ant-menu-item')].find(e => e.innerText.includes('知识库')).click()")
        wait_until(lambda: self.d.url().endswith("#/company/knowledge"), 5, what="knowledge route")
        sel = self.d.text_of(".ant-menu-item-selected")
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
        self.assertIn("交标前体检", self.d.text_of("[data-testid=breadcrumb]"))
        self.d.js("history.back()")
        wait_until(lambda: self.d.url().endswith("#/dashboard"), 5, what="back to the dashboard")

    def test_unknown_path_shows_not_found(self):
        self.d.go("/unknown")
        self.d.wait_text("页面不存在")
        self.assertIn("该路径无对应页面", self.d.body_text())
        self.assertEqual(self.d.text_of("[data-testid=breadcrumb]").strip(), "工作台")
        self.assertEqual(self.d.js("return document.querySelectorAll('.ant-menu-item-selected').length"), 0)
        self.d.go("/stats/extra")
        self.d.wait_text("页面不存在")
        self.assertIn("查询统计", self.d.text_of(".ant-menu-item-selected"))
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

    def test_dialogs_answer_from_the_test_queue(self):
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1]; const v = window.__VORLA__;"
            "v.shell('test.queueDialogAnswer', {answer: ['/tmp/a.pdf', '/tmp/b.pdf']})"
            ".then(() => v.shell('dialog.open', {multiple: true}))"
            ".then(first => v.shell('dialog.save', {defaultPath: 'x.docx'}).then(second => done({first, second})))"
            ".catch(e => done({err: String(e)}));")
        self.assertEqual(r, {"first": ["/tmp/a.pdf", "/tmp/b.pdf"], "second": None})


class StopScreenTest(unittest.TestCase):
    """A database that cannot be opened stops the interface and lists the copies."""

    def test_blocked_database_shows_the_stop_screen(self):
        x = Xvfb()
        env = Env()
        os.makedirs(env.app_dir)
        with open(os.path.join(env.app_dir, "vorla.db"), "wb") as f:
            f.write(b"this is not a database file" * 100)
        for name in ("vorla.db.premigrate-v3-20250101000000", "vorla.db.premigrate-v4-20250301000000"):
            with open(os.path.join(env.app_dir, name), "wb") as f:
                f.write(b"copy")
        d = Driver(BINARY, env, x.display)
        try:
            d.start()
            d.wait_text("本地数据库无法打开，已停止运行", 20)
            text = d.body_text()
            self.assertIn("你的数据还在", text)
            items = d.js("return [...document.querySelectorAll('[data-testid=backup-list] li')].map(e => e.innerText)")
            self.assertEqual(items, ["vorla.db.premigrate-v4-20250301000000", "vorla.db.premigrate-v3-20250101000000"])
            self.assertIn(env.app_dir, text)
            self.assertIn("-wal", text)  # the advice never renames a copy over a database with its logs left
            self.assertNotIn("工作台", text)
        finally:
            d.close()
            x.close()
            env.close()


class RestartTest(unittest.TestCase):
    """The window comes back at its last place and size after a restart."""

    def test_window_reopens_where_it_was_left(self):
        x = Xvfb()
        env = Env()
        d = Driver(BINARY, env, x.display)
        try:
            d.start()
            wait_until(lambda: "工作台" in d.body_text(), 20, what="the frame")
            d.set_rect(x=60, y=40, width=1200, height=760)
            wait_until(lambda: d.rect() == {"x": 60, "y": 40, "width": 1200, "height": 760}, 5, what="moved window")
            mem = os.path.join(env.app_dir, "window-memory.json")

            def slot():
                try:
                    with open(mem) as f:
                        s = json.load(f)["layouts"]["1920x1080"]["placement"]
                    return s if (s["rel_x"], s["rel_y"], s["w"], s["h"]) == (60, 40, 1200, 760) else None
                except (OSError, ValueError, KeyError):
                    return None

            wait_until(slot, 5, what="the saved slot")
            d.stop()
            d.start()
            wait_until(lambda: "工作台" in d.body_text(), 20, what="the frame after restart")
            self.assertEqual(d.rect(), {"x": 60, "y": 40, "width": 1200, "height": 760})
        finally:
            d.close()
            x.close()
            env.close()


class SecondInstanceTest(unittest.TestCase):
    """A second launch hands over to the running window and exits."""

    def test_second_launch_reveals_the_first_window(self):
        x = Xvfb()
        env = Env()
        try:
            proc = subprocess.run(
                ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--second-instance-child"],
                env=env.vars(x.display), capture_output=True, text=True, timeout=90, start_new_session=True)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
        finally:
            x.close()
            env.close()


def second_instance_child():
    """Runs inside one D-Bus session: first window, then a second launch."""
    log = open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "first.log"), "w+")
    first = subprocess.Popen([BINARY], stderr=log, stdout=log, start_new_session=True)

    def first_log():
        log.flush()
        with open(log.name) as f:
            return f.read()

    try:
        wait_until(lambda: "启动显示后" in first_log(), 30, what="the first window")
        second = subprocess.run([BINARY], capture_output=True, text=True, timeout=30)
        assert second.returncode == 0, f"second launch exited {second.returncode}: {second.stderr}"
        assert "记录位置（启动显示后" not in second.stderr, "the second launch opened a window"
        wait_until(lambda: "唤回主窗口（二次启动）" in first_log(), 10, what="the hand-over")
        assert first.poll() is None, "the first window went away"
        print("ok")
    except AssertionError as e:
        print(e, first_log(), file=sys.stderr)
        sys.exit(1)
    finally:
        kill_group(first)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--second-instance-child":
        BINARY = os.environ.get("VORLA_BINARY", BINARY)
        second_instance_child()
    else:
        unittest.main(verbosity=2)

"""Start-up cases: the stop screen for a blocked database, the window memory across
restarts and the single-instance hand-over."""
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
            d.wait_text("本地数据库无法打开，已停止运行", 60)
            text = d.body_text()
            self.assertIn("你的数据还在", text)
            items = d.js("return [...document.querySelectorAll('[data-testid=backup-list] li')].map(e => e.innerText)")
            self.assertEqual(items, ["vorla.db.premigrate-v4-20250301000000", "vorla.db.premigrate-v3-20250101000000"])
            self.assertIn(env.app_dir, text)
            icon = d.js("const s = document.querySelector('[data-testid=stop-screen] h3 [data-testid=shield-alert]');"
                        " return s ? [s.getAttribute('width'), s.querySelectorAll('path').length] : null")
            self.assertEqual(icon, ["26", 3])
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
            d.wait_frame(60, what="the frame")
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
            d.wait_frame(60, what="the frame after restart")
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


class ProjectSwitcherTest(unittest.TestCase):
    """The project chosen in the title bar is saved and comes back after a restart."""

    def test_choice_is_saved_and_survives_a_restart(self):
        x = Xvfb()
        env = Env()
        d = Driver(BINARY, env, x.display)
        try:
            d.start()
            d.wait_frame(60, what="the frame")
            ids = {}
            for name in ("城东污水厂改造", "滨江路灯采购"):
                project = {"code": "", "name": name, "category": "", "deadline": None, "owner": "", "stage": "",
                           "status": "", "budget": None, "remark": ""}
                r = d.invoke("tender_create_project", {"input": project})
                self.assertIn("ok", r, r)
                ids[name] = r["ok"]
            d.stop()  # the switcher reads the project list when the window opens
            d.start()
            d.wait_frame(60, what="the frame")
            # The picker arrives just after the menu.
            wait_until(lambda: d.js("return !!document.querySelector('[data-testid=project-switcher] .ant-select-selector')"),
                       20, what="the project picker")
            d.js("document.querySelector('[data-testid=project-switcher] .ant-select-selector')"
                 ".dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))")
            wait_until(lambda: d.js("return !!document.querySelector('.ant-select-item-option[title=\"滨江路灯采购\"]')"),
                       10, what="the project options")
            d.js("document.querySelector('.ant-select-item-option[title=\"滨江路灯采购\"]').click()")
            want = str(ids["滨江路灯采购"])
            wait_until(lambda: d.invoke("setting_get", {"key": "ui.currentProjectId"}).get("ok") == want, 10,
                       what="the saved choice")
            d.stop()
            d.start()
            wait_until(lambda: "滨江路灯采购" in (d.text_of("[data-testid=project-switcher]") or ""), 60,
                       what="the choice after restart")
            self.assertEqual(d.invoke("setting_get", {"key": "ui.currentProjectId"}), {"ok": want})
        finally:
            d.close()
            x.close()
            env.close()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--second-instance-child":
        BINARY = os.environ.get("VORLA_BINARY", BINARY)
        second_instance_child()
    else:
        unittest.main(verbosity=2)

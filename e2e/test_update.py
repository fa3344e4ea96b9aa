"""The update pill on the real window, run from a 0.2.8 per-user install in a
temporary HOME, against an update server on 127.0.0.1 with minisign-signed
packages: background download with progress, the ready notice, the restart
confirmation and the restart into the new version; the manual check; a bad
signature with its failure pill and the retry; a cancelled download and the
download started again."""
import base64
import io
import json
import os
import subprocess
import sys
import tarfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402

BINARY = os.environ.get("VORLA_BINARY", "")
REPO = os.path.dirname(HERE)
PKG = "vorla-0.2.9-linux-x86_64.tar.gz"


def run(argv, **kw):
    r = subprocess.run(argv, capture_output=True, **kw)
    if r.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode()


class World:
    """A temporary HOME with vorla 0.2.8 installed the user's way, keys, a server."""

    def __init__(self):
        self.env = Env()
        root = self.env.root
        build = os.path.dirname(BINARY)
        run(["bash", os.path.join(REPO, "scripts", "package.sh"), "--build", build, "--out", os.path.join(root, "dist")])
        os.makedirs(os.path.join(root, "unpacked"))
        run(["tar", "-xzf", os.path.join(root, "dist", "vorla-0.2.8-linux-x86_64.tar.gz"), "-C",
             os.path.join(root, "unpacked")])
        run([os.path.join(root, "unpacked", "vorla-0.2.8", "bin", "vorla"), "--install"],
            env={**os.environ, "HOME": self.env.home})
        self.opt = os.path.join(self.env.home, ".local", "opt", "vorla")
        self.binary = os.path.join(self.opt, "versions", "0.2.8", "bin", "vorla")
        self.keys = os.path.join(root, "keys")
        os.makedirs(self.keys)
        run(["minisign", "-G", "-W", "-f", "-p", f"{self.keys}/k.pub", "-s", f"{self.keys}/k.key"])
        with open(f"{self.keys}/k.pub", "rb") as f:
            self.pubkey = base64.b64encode(f.read()).decode()
        self.srv_root = os.path.join(root, "srv")
        os.makedirs(os.path.join(self.srv_root, "files"))
        self.srv = subprocess.Popen(["/usr/bin/python3", os.path.join(REPO, "tests", "update", "feed_server.py"),
                                     self.srv_root], stdout=subprocess.PIPE)
        self.port = int(self.srv.stdout.readline())
        self.marker = os.path.join(root, "marker")
        os.environ.update({"VORLA_TEST_UPDATE_FEED": f"http://127.0.0.1:{self.port}/vorla/update.json",
                           "VORLA_TEST_UPDATE_PUBKEY": self.pubkey, "VORLA_TEST_MARKER": self.marker})

    def package(self, payload=300_000):
        """A 0.2.9 release whose program is a script that leaves a marker line."""
        buf = io.BytesIO()
        with tarfile.open(fileobj=buf, mode="w:gz") as t:
            def add(name, data, mode=0o644):
                info = tarfile.TarInfo(name)
                info.size, info.mode = len(data), mode
                t.addfile(info, io.BytesIO(data))
            script = b'#!/bin/sh\nif [ "$1" = "--version" ]; then echo 0.2.9; exit 0; fi\necho started >> "$VORLA_TEST_MARKER"\n'
            add("vorla-0.2.9/bin/vorla", script, 0o755)
            add("vorla-0.2.9/resources/payload.bin", os.urandom(payload))
        return buf.getvalue()

    def publish(self, version, data, query="", tamper=False):
        path = os.path.join(self.srv_root, "files", PKG)
        with open(path, "wb") as f:
            f.write(data)
        run(["minisign", "-S", "-s", f"{self.keys}/k.key", "-t", f"version:{version} file:{PKG}", "-x",
             path + ".minisig", "-m", path])
        if tamper:
            with open(path, "wb") as f:
                f.write(data[:-1] + bytes([data[-1] ^ 1]))
        with open(path + ".minisig", "rb") as f:
            sig = base64.b64encode(f.read()).decode()
        feed = {"version": version, "notes": "修复目录页码\n改进导出速度", "pub_date": "2024-06-01T08:00:00Z",
                "platforms": {"linux-x86_64": {"url": f"http://127.0.0.1:{self.port}/files/{PKG}{query}",
                                               "signature": sig}}}
        with open(os.path.join(self.srv_root, "update.json"), "w") as f:
            json.dump(feed, f)

    def current(self):
        return os.readlink(os.path.join(self.opt, "current"))

    def close(self):
        self.srv.kill()
        self.srv.wait()
        self.srv.stdout.close()
        self.env.close()


def pill_state(d):
    return d.js("const b = document.querySelector('[data-testid=update-pill]'); return b ? b.dataset.state : null;")


def pill_text(d):
    return d.text_of("[data-testid=update-pill]") or ""


def click_text(d, selector, text, deferred=False):
    # A click that quits the program is made after the script has answered: otherwise the window can be gone
    # before the driver hears back, and the driver reports an error for a click that worked.
    click = "setTimeout(() => e.click(), 50);" if deferred else "e.click();"
    return d.js("for (const e of document.querySelectorAll(arguments[0])) if (e.innerText.includes(arguments[1])) "
                "{ " + click + " return true; } return false;", selector, text)


@unittest.skipUnless(BINARY, "VORLA_BINARY is not set")
class UpdateFromStart(unittest.TestCase):
    def test_download_notice_confirm_and_restart(self):
        w = World()
        x = Xvfb()
        try:
            # About 300 kB at 60 kB/s: the download is seen in progress.
            w.publish("0.2.9", w.package(), query="?rate=60000")
            d = Driver(w.binary, w.env, x.display)
            d.start()
            started = time.monotonic()
            d.wait_frame(60, what="the frame")
            # The pill comes with the component kit, just after the menu; it is idle until the first check.
            wait_until(lambda: pill_state(d) is not None, 15, what="the version pill")
            self.assertEqual(pill_state(d), "idle")
            self.assertIn("v0.2.8", pill_text(d))
            wait_until(lambda: pill_state(d) == "downloading", 15, what="the download")
            self.assertGreaterEqual(time.monotonic() - started, 4.0, "the first check comes 5 s after start")
            wait_until(lambda: "%" in pill_text(d), 10, what="a percentage")
            self.assertIn("v0.2.9", pill_text(d))
            d.js("document.querySelector('[data-testid=update-pill]').click()")
            wait_until(lambda: "正在后台下载 v0.2.9" in d.body_text(), 5, what="the popover")
            self.assertIn("不影响继续使用，下完会提示重启", d.body_text())
            wait_until(lambda: pill_state(d) == "ready", 30, what="the finished download")
            wait_until(lambda: "新版本 v0.2.9 已下载好" in d.body_text(), 5, what="the ready notice")
            time.sleep(1)
            self.assertEqual(d.body_text().count("新版本 v0.2.9 已下载好"), 1, "the notice shows once")
            self.assertIn("v0.2.9 · 重启更新", pill_text(d))
            self.assertTrue(click_text(d, ".ant-notification button", "重启更新"))
            wait_until(lambda: "重启并更新到 v0.2.9" in d.body_text(), 5, what="the confirmation")
            body = d.body_text()
            self.assertIn("当前 v0.2.8 → 新版本 v0.2.9（发布于 2024-06-01）", body)
            self.assertIn("修复目录页码", body)
            self.assertIn("应用会关闭并自动重新打开，请先确认正在编辑的标书已保存。", body)
            self.assertTrue(click_text(d, ".ant-modal button", "立即重启", deferred=True))
            wait_until(lambda: os.path.exists(w.marker), 20, what="the new version's start")
            self.assertEqual(w.current(), "versions/0.2.9")
            time.sleep(1)
            with open(w.marker) as f:
                self.assertEqual(f.read(), "started\n")
            d.close()
        finally:
            x.close()
            w.close()


@unittest.skipUnless(BINARY, "VORLA_BINARY is not set")
class ManualCheckAndFailure(unittest.TestCase):
    def test_up_to_date_then_bad_signature_then_retry(self):
        w = World()
        x = Xvfb()
        try:
            w.publish("0.2.8", w.package(1000))
            d = Driver(w.binary, w.env, x.display)
            d.start()
            d.wait_frame(60, what="the frame")
            time.sleep(6)  # the automatic check answers null silently
            self.assertNotIn("已是最新版本", d.body_text())
            d.js("window.dispatchEvent(new Event('vorla:check-update'))")
            wait_until(lambda: "已是最新版本 v0.2.8" in d.body_text(), 10, what="the up-to-date toast")

            data = w.package(2000)
            w.publish("0.2.9", data, tamper=True)
            d.js("window.dispatchEvent(new Event('vorla:check-update'))")
            wait_until(lambda: pill_state(d) == "failed", 15, what="the failure pill")
            self.assertIn("v0.2.9 · 下载失败，重试", pill_text(d))
            d.js("document.querySelector('[data-testid=update-pill]').dispatchEvent("
                 "new MouseEvent('mouseover', {bubbles: true}))")
            wait_until(lambda: d.text_of(".ant-tooltip-inner"), 5, what="the tooltip")
            tip = d.text_of(".ant-tooltip-inner")
            self.assertTrue(tip.startswith("下载更新失败: 签名校验失败"), tip)
            self.assertTrue(tip.endswith("（点击重试）"), tip)

            w.publish("0.2.9", data)
            d.js("document.querySelector('[data-testid=update-pill]').click()")
            wait_until(lambda: pill_state(d) == "ready", 15, what="the retried download")
            wait_until(lambda: "新版本 v0.2.9 已下载好" in d.body_text(), 5, what="the ready notice")
            d.close()
        finally:
            x.close()
            w.close()


@unittest.skipUnless(BINARY, "VORLA_BINARY is not set")
class CancelTheDownload(unittest.TestCase):
    def test_cancel_then_download_again(self):
        w = World()
        x = Xvfb()
        try:
            # About 300 kB at 6 kB/s: far from done when the cancel comes, above the speed floor.
            data = w.package()
            w.publish("0.2.9", data, query="?rate=6000")
            d = Driver(w.binary, w.env, x.display)
            d.start()
            d.wait_frame(60, what="the frame")
            wait_until(lambda: pill_state(d) == "downloading", 20, what="the download")
            d.js("document.querySelector('[data-testid=update-pill]').click()")
            wait_until(lambda: d.js("return !!document.querySelector('[data-testid=update-cancel]');"), 5,
                       what="the cancel button")
            d.js("document.querySelector('[data-testid=update-cancel]').click()")
            wait_until(lambda: pill_state(d) == "cancelled", 10, what="the cancelled pill")
            self.assertIn("v0.2.9 · 已取消，点击下载", pill_text(d))
            wait_until(lambda: "已取消下载更新" in d.body_text(), 5, what="the toast")
            self.assertNotIn("下载失败", d.body_text())
            # A click downloads again, whole.
            w.publish("0.2.9", data)
            d.js("document.querySelector('[data-testid=update-pill]').click()")
            wait_until(lambda: pill_state(d) == "ready", 30, what="the second download")
            d.close()
        finally:
            x.close()
            w.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)

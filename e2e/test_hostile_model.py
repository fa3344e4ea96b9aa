"""A hostile model server on 127.0.0.1 (a GBK 502 gateway page, then a 200 reply
with a raw 0xFF byte): llm_chat through the real window is refused with readable
text, the window lives on, and the call log still lists."""
import http.server
import json
import os
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402

BINARY = os.environ.get("VORLA_BINARY", "")
GBK_PAGE = ('<html><head><meta charset="gbk"><title>502</title></head><body>502 '
            '网关错误</body></html>').encode("gbk")
BAD_200 = b'{"choices":[{"message":{"content":"a\xff"}}]}'


class HostileModel(http.server.BaseHTTPRequestHandler):
    # The first few chat requests (the first call and its retries) get the gateway page.
    gateway_answers = 3
    lock = threading.Lock()

    def log_message(self, *a):
        pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(n)
        with HostileModel.lock:
            gateway = HostileModel.gateway_answers > 0
            if gateway:
                HostileModel.gateway_answers -= 1
        status, body, ctype = (502, GBK_PAGE, "text/html; charset=gbk") if gateway else (200, BAD_200, "application/json")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class HostileModelServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), HostileModel)
        threading.Thread(target=cls.srv.serve_forever, daemon=True).start()
        cls.x = Xvfb()
        cls.env = Env()
        cls.d = Driver(BINARY, cls.env, cls.x.display)
        cls.d.start()
        cls.d.wait_frame(60, what="the frame")

    @classmethod
    def tearDownClass(cls):
        cls.d.close()
        cls.x.close()
        cls.env.close()
        cls.srv.shutdown()

    def test_refusals_are_shown_and_the_window_lives_on(self):
        base = "http://127.0.0.1:%d/v1" % self.srv.server_address[1]
        r = self.d.invoke("byok_set_config", {"input": {
            "provider": "custom", "baseUrl": base, "model": "fake-chat", "embedModel": "",
            "apiKey": None, "proxyMode": "off"}})
        self.assertIn("ok", r, r)

        refusals = []
        for want in ("网关错误", "解析响应失败"):
            r = self.d.invoke("llm_chat", {"task": "shrink", "text": "原文"})
            self.assertIn("err", r, r)
            self.assertIn(want, r["err"])
            refusals.append(r["err"])
            # The refusal is shown on the page as the front end shows texts.
            self.d.js("const p = document.createElement('pre'); p.id = 'e2e-refusal-' + arguments[1];"
                      "p.textContent = arguments[0]; document.body.appendChild(p);", r["err"], len(refusals))
            self.assertIn(want, self.d.text_of("#e2e-refusal-%d" % len(refusals)))

        # The window still answers, through the bridge and on screen.
        self.assertIn("工作台", self.d.body_text())
        # The call log is written in the background: it lists the two failures once flushed.
        seen = {}

        def listed():
            seen["log"] = self.d.invoke("llm_log_list", {"limit": 10})
            return "ok" in seen["log"] and len(seen["log"]["ok"]) >= 2
        wait_until(listed, 20, interval=0.5, what="the call log rows")
        log = seen["log"]
        for row in log["ok"]:
            json.dumps(row, ensure_ascii=False).encode("utf-8")
        self.assertEqual(self.d.invoke("setting_get", {"key": "e2e.absent"}), {"ok": None})


if __name__ == "__main__":
    unittest.main(verbosity=2)

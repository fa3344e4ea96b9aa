"""One argument text, two entries: the window's bridge and vorla-cli on the same data
folder read it alike and answer the same bytes."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import WindowTest, wait_until  # noqa: E402

BINARY = os.environ.get("VORLA_BINARY", "")
CLI = os.path.join(os.path.dirname(BINARY), "vorla-cli")

# (command, argument text as the page hands it over)
CASES = [
    ("tender_list_files", '{"projectId":-0}'),
    ("tender_list_files", '{"projectId":1E2}'),
    ("tender_list_files", '{"projectId":100}'),
    ("tender_list_files", '{"projectId":9223372036854775807}'),
    ("tender_list_files", '{"projectId":9223372036854775808}'),
    ("tender_list_files", '{"projectId":-9223372036854775809}'),
    ("tender_list_files", '{"projectId":123456789012345678901234567890}'),
    ("tender_list_files", '{"projectId":1e400}'),
    ("tender_list_files", '{"projectId":1.5}'),
    ("tender_list_files", '{"projectId":"1"}'),
    ("tender_list_files", '{"projectId":1,"projectId":2}'),
    ("tender_list_files", '{"projectId":'),
    ("tender_list_files", '[1,2]'),
    ("tender_list_files", ' {"projectId" : 7 } '),
    ("tender_list_projects", '{"filter":null}'),
    ("tender_list_projects", '{"filter":{"keyword":"中文 \\u00e9 \\ud83d\\ude00","nested":{"x":[1,-0,{"y":2E-3}]}}}'),
    ("tender_list_projects", '{"filter":[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]}'),
    ("setting_set", '{"key":"e2e.text","value":"中文 \\ud83d\\ude00 \\u0001 \\"q\\" é"}'),
    ("setting_get", '{"key":"e2e.text"}'),
    ("setting_get", '{"key":"\\ud800"}'),
    ("ui_error_report", '{"message":{"a":[1,{"b":null}]},"stack":"","componentStack":"","route":""}'),
    ("stats_query", '{"granularity":"周"}'),
    ("store_fatal", '{}'),
    ("No_such_command", '{}'),
]


class BridgeMatchesCli(WindowTest, unittest.TestCase):
    def window(self, name, text):
        return self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.invokeText(arguments[0], arguments[1]).then(v => done({ok: v}),"
            " e => done({err: typeof e === 'string' ? e : 'not a text: ' + String(e)}));", name, text)

    def cli(self, name, text):
        env = self.env.vars(self.x.display)
        r = subprocess.run([CLI, name, text], env=env, capture_output=True, timeout=60)
        return r.returncode, r.stdout.decode(), r.stderr.decode()

    def test_same_answer_bytes_through_both_entries(self):
        for name, text in CASES:
            with self.subTest(command=name, args=text):
                page = self.window(name, text)
                code, out, err = self.cli(name, text)
                if "ok" in page:
                    self.assertEqual(code, 0, err)
                    self.assertEqual(page["ok"] + "\n", out)
                else:
                    self.assertNotEqual(code, 0, out)
                    self.assertEqual(out, "")
                    self.assertEqual(err.rstrip("\n").split("\n")[-1], page["err"])

    def test_the_big_and_odd_numbers_are_read_not_rounded(self):
        # -0 is a floating point value to the reader, not the integer 0.
        minus_zero = self.window("tender_list_files", '{"projectId":-0}')
        self.assertIn("floating point `-0.0`", minus_zero.get("err", ""), minus_zero)
        big = self.window("tender_list_files", '{"projectId":9223372036854775808}')
        self.assertIn("9223372036854775808", big.get("err", ""), big)

    def test_object_arguments_and_parsed_answers_still_work(self):
        r = self.d.invoke("setting_get", {"key": "e2e.absent"})
        self.assertEqual(r, {"ok": None})
        r = self.d.invoke("store_health", {})
        self.assertEqual(os.path.dirname(r["ok"]["dbPath"]), self.env.app_dir)
        r = self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.shell('app.version').then(v => done({ok: v}), e => done({err: String(e)}));")
        self.assertEqual(r, {"ok": "0.2.8"})

    def test_store_health_text_is_the_cli_text(self):
        page = self.window("store_health", "{}")
        code, out, err = self.cli("store_health", "{}")
        self.assertEqual(code, 0, err)
        self.assertEqual(page, {"ok": out[:-1]})
        json.loads(page["ok"])

    def test_an_answer_after_a_long_quiet_arrives_and_the_window_lives_on(self):
        # WebKit lets go of the script context a request came in after some idle seconds; an answer
        # ready later must still arrive, and letting go of the request must not take the window down.
        self.d.js("window.__late = null;"
                  "window.__VORLA__.shell('test.answerLater', {seconds: 20, value: {a: '甲', n: [1, 2]}})"
                  ".then(v => { window.__late = {ok: v}; }, e => { window.__late = {err: String(e)}; });")
        late = wait_until(lambda: self.d.js("return window.__late;"), 45, interval=0.5, what="the late answer")
        self.assertEqual(late, {"ok": {"a": "甲", "n": [1, 2]}})
        # The quiet was long enough for WebKit to let go: the answer went the failure-message way.
        self.assertIn("request context gone", self.d.app_log())
        # A refusal that comes late still reads as the command's own failure text.
        self.d.js("window.__late = null;"
                  "window.__VORLA__.shell('test.answerLater', {seconds: 12, value: null}).then(() =>"
                  " window.__VORLA__.invoke('No_such_command', {})).then(v => { window.__late = {ok: v}; },"
                  " e => { window.__late = {err: typeof e === 'string' ? e : 'not a text: ' + String(e)}; });")
        late = wait_until(lambda: self.d.js("return window.__late;"), 45, interval=0.5, what="the refusal")
        self.assertIn("err", late)
        self.assertIn("No_such_command", late["err"])
        health = self.window("store_health", "{}")
        self.assertIn("ok", health)


if __name__ == "__main__":
    unittest.main(verbosity=2)

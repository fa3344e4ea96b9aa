"""Browser-test harness: the real `vorla --automation` in its own Xvfb display and
D-Bus session, driven by WebKitWebDriver over the W3C WebDriver protocol.

Every wait is bounded, every process is started in its own process group and the
group is killed afterwards, and every run gets a free display, a free port and a
fresh HOME / XDG_DATA_HOME."""
import base64
import http.server
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request
import zipfile

NEW_SESSION_TIMEOUT = 90
# Generous: a loaded machine running several windows at once can be slow to answer (one script
# call took over 60 s with every core busy).
COMMAND_TIMEOUT = 120
# Every wait ends as soon as its condition holds, so its limit costs nothing on a quiet machine. With
# every core busy a page takes several times as long as alone (a 10 s wait of the editor tests ran out
# at a load of 12 and passed alone): every limit a test names is stretched by this factor
# (VORLA_E2E_WAIT_SCALE overrides it).
WAIT_SCALE = float(os.environ.get("VORLA_E2E_WAIT_SCALE", "4"))
ORIGIN = "vorla://localhost"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error
        self.message = message


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def kill_group(proc, grace=3.0):
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(grace)


# What the page's script says when a condition reads an element that is not there (yet, or any
# more: a card drawn again while its data comes in), in WebKit's and Chromium's words.
_ELEMENT_GONE = ("null is not an object", "undefined is not an object", "Cannot read properties of null",
                 "Cannot read properties of undefined")


def wait_until(fn, timeout=10.0, interval=0.05, what="condition"):
    """Polls `fn` until it answers something true (that answer is returned); gives up after `timeout`
    seconds times `WAIT_SCALE`. A page script of `fn` that reads an element not there counts as "not
    yet", not as a failure: the page may be drawing that part again."""
    timeout *= WAIT_SCALE
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = fn()
        except WebDriverError as e:
            if e.error != "javascript error" or not any(m in (e.message or "") for m in _ELEMENT_GONE):
                raise
            last = e.message
        else:
            if last:
                return last
        time.sleep(interval)
    raise AssertionError(f"timed out after {timeout}s waiting for {what} (last: {last!r})")


def write_pdf_objects(path, objs):
    """Writes a PDF of the given objects (numbered from 1, the first the catalog) with its cross-reference table."""
    out = b"%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objs, 1):
        offsets.append(len(out))
        out += f"{i} 0 obj\n{o}\nendobj\n".encode()
    xref = len(out)
    out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n".encode()
    for off in offsets:
        out += f"{off:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)


class Xvfb:
    """An X display of its own, chosen by the server (-displayfd)."""

    def __init__(self, width=1920, height=1080):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        buf = b""
        end = time.monotonic() + 15
        with os.fdopen(r, "rb", buffering=0) as f:
            while not buf.endswith(b"\n") and time.monotonic() < end:
                chunk = f.read(16)
                if not chunk:
                    break
                buf += chunk
        if not buf.strip():
            kill_group(self.proc)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + buf.decode().strip()

    def close(self):
        kill_group(self.proc)


class Env:
    """A fresh home and data folder for one test run."""

    def __init__(self, keep=None):
        # VORLA_E2E_KEEP=1 leaves the folder (driver log, app logs) for a look after a failure.
        if keep is None:
            keep = os.environ.get("VORLA_E2E_KEEP") == "1"
        self.root = tempfile.mkdtemp(prefix="vorla-e2e-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.root, "data")
        os.makedirs(self.home)
        os.makedirs(self.data_home)
        self.keep = keep

    @property
    def app_dir(self):
        return os.path.join(self.data_home, "com.pelvanor.vorla")

    def vars(self, display):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "XDG_", "WAYLAND"))}
        env.update({
            "DISPLAY": display, "HOME": self.home, "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.root, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "LANG": "C.UTF-8",
        })
        # A fresh session bus would start gnome-keyring, which asks (with a
        # prompt nobody answers) to create a keyring on the first stored key.
        env.setdefault("VORLA_CREDENTIAL_STORE", "none")
        # Xvfb has no GPU: WebKit's GL compositing then runs on Mesa's software
        # rasteriser, which crashed the web process now and then. Paint on the CPU.
        env.setdefault("WEBKIT_DISABLE_COMPOSITING_MODE", "1")
        env.setdefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1")
        env.setdefault("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1")
        env.setdefault("LIBGL_ALWAYS_SOFTWARE", "1")
        return env

    def close(self):
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)


class Driver:
    """One WebKitWebDriver (one session at a time) inside its own D-Bus session."""

    def __init__(self, binary, env, display):
        self.binary = binary
        self.port = free_port()
        self.log_path = os.path.join(env.root, f"driver-{self.port}.log")
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "WebKitWebDriver", "--host=127.0.0.1", f"--port={self.port}"],
            env=env.vars(display), stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        self.base = f"http://127.0.0.1:{self.port}"
        wait_until(self._ready, timeout=15, what="WebKitWebDriver")
        self.session = None

    def _ready(self):
        if self.proc.poll() is not None:
            raise RuntimeError("WebKitWebDriver exited: " + self.app_log())
        try:
            self._http("GET", "/status", timeout=1)
            return True
        except (urllib.error.URLError, ConnectionError, OSError):
            return False

    def _http(self, method, path, body=None, timeout=COMMAND_TIMEOUT):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.loads(r.read() or b"null")
        except urllib.error.HTTPError as e:
            payload = json.loads(e.read() or b"{}").get("value", {})
            raise WebDriverError(e.code, payload.get("error"), payload.get("message")) from None

    def start(self, args=("--automation",)):
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": self.binary, "args": list(args)}}}}
        r = self._http("POST", "/session", caps, timeout=NEW_SESSION_TIMEOUT)
        self.session = r["value"]["sessionId"]
        return self

    def cmd(self, method, path, body=None, timeout=COMMAND_TIMEOUT):
        return self._http(method, f"/session/{self.session}{path}", body, timeout)["value"]

    def stop(self):
        if self.session:
            try:
                self._http("DELETE", f"/session/{self.session}", timeout=10)
            finally:
                self.session = None

    def close(self):
        try:
            self.stop()
        except Exception:
            pass
        kill_group(self.proc)
        self.log.close()

    def app_log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")[-4000:]
        except OSError:
            return ""

    # Conveniences over the protocol.
    def js(self, script, *args):
        return self.cmd("POST", "/execute/sync", {"script": script, "args": list(args)})

    def js_async(self, script, *args):
        """`script` receives its arguments and `done` as the last one."""
        return self.cmd("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, command, args=None):
        """A command through the page's bridge: {"ok": value} or {"err": text}."""
        return self.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.invoke(arguments[0], arguments[1]).then(v => done({ok: v}),"
            " e => done({err: typeof e === 'string' ? e : JSON.stringify(e)}));", command, args or {})

    def url(self):
        return self.cmd("GET", "/url")

    def go(self, hash_path):
        self.js("window.location.hash = arguments[0];", hash_path)

    def find(self, css):
        r = self.cmd("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(r.values()))

    def text_of(self, css):
        return self.js("const e = document.querySelector(arguments[0]); return e ? e.innerText : null;", css)

    def body_text(self):
        return self.js("return document.body ? document.body.innerText : '';") or ""

    def wait_text(self, text, timeout=20):
        return self.wait_shown(lambda: text in self.body_text(), timeout, what=f"text {text!r}")

    def wait_shown(self, cond, timeout=20, what="the condition"):
        """wait_until for something the page shows; a failure says where the window was and what it showed."""
        try:
            return wait_until(cond, timeout, what=what)
        except AssertionError as e:
            # What the page said instead (a toast, an error) is what a failure in a far-off run needs.
            try:
                where = self.js("return window.location.hash;")
                shown = " ".join(self.body_text().split())[-600:]
            except Exception:  # the window itself may be what failed
                where, shown = "?", "(the page did not answer)"
            raise AssertionError(f"{e}; at {where} the page showed: …{shown}") from None

    def reload(self, timeout=60, what="the frame after reload", hash_path=None):
        """Loads the page again (at `hash_path` when given) and waits for the new document's frame.
        The old document stays for a moment after `location.reload()`, frame and all: a wait for the
        frame alone could pass on it, and what the test did next would be done on a page about to go."""
        self.js("window.__vorlaStale = true; if (arguments[0]) location.hash = arguments[0]; location.reload();",
                hash_path)

        def fresh():
            try:
                return self.js("return !window.__vorlaStale && document.readyState !== 'loading';")
            except WebDriverError:  # the page is being replaced
                return False
        wait_until(fresh, timeout, what=f"{what} (the new document)")
        self.wait_frame(timeout, what)

    def wait_frame(self, timeout=60, what="the frame"):
        """The menu, then the component kit: the menu paints first, the pages come with the kit."""
        wait_until(lambda: "工作台" in self.body_text(), timeout, what=what)
        wait_until(lambda: self.js("return !!document.querySelector('[data-kit-ready]')"), timeout, what=f"{what} (kit)")

    def screenshot(self, path):
        # The driver answers a screenshot after the page's next paint. An idle page under the
        # software renderer sometimes does not paint again on its own and the request then
        # waits; a small style change now and then, sent beside it, schedules that paint.
        done = threading.Event()

        def nudge():
            flip = False
            while not done.wait(0.5 if not flip else 1.0):
                flip = not flip
                try:
                    self.cmd("POST", "/execute/sync", {"script": (
                        "document.documentElement.style.backgroundColor = arguments[0];"), "args": [
                        "rgb(255, 255, 254)" if flip else ""]}, timeout=5)
                except Exception:
                    pass

        t = threading.Thread(target=nudge, daemon=True)
        t.start()
        try:
            png = None
            for attempt in range(3):
                try:
                    png = base64.b64decode(self.cmd("GET", "/screenshot", timeout=20))
                    break
                except (TimeoutError, socket.timeout, urllib.error.URLError):
                    if attempt == 2:
                        raise
        finally:
            done.set()
            t.join()
        self.js("document.documentElement.style.backgroundColor = '';")
        with open(path, "wb") as f:
            f.write(png)
        return path

    def rect(self):
        return self.cmd("GET", "/window/rect")

    def set_rect(self, **r):
        return self.cmd("POST", "/window/rect", r)


def project_input(name, code="", **fields):
    """The "input" of tender_create_project with every key: name and code, the rest empty, then `fields`."""
    out = {"name": name, "code": code, "category": "", "deadline": None, "owner": "", "stage": "", "status": "",
           "budget": None, "remark": ""}
    out.update(fields)
    return out


def company_input(name, credit_code="", **fields):
    """The "input" of company_create with every key: name and credit code, the rest empty, then `fields`."""
    out = {"name": name, "creditCode": credit_code, "legalPerson": "", "regCapital": "", "address": "",
           "establishedAt": None, "businessScope": "", "licenseImage": ""}
    out.update(fields)
    return out


def write_docx(path, paragraphs):
    """A minimal .docx at `path`: one plain paragraph per text."""
    body = "".join(f"<w:p><w:r><w:t>{p}</w:t></w:r></w:p>" for p in paragraphs)
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
                   'Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml",
                   '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                   f"<w:body>{body}</w:body></w:document>")


class Gate:
    """Holds a fake model's answers until the test lets them go, so that a test acts while a request is
    surely under way, however slow the machine (a fixed delay of the answer runs out before the test
    acts when every core is busy). `waiting` counts the requests held now."""

    def __init__(self):
        self._open = threading.Event()
        self._lock = threading.Lock()
        self.waiting = 0

    def hold(self, timeout=600):
        with self._lock:
            self.waiting += 1
        try:
            self._open.wait(timeout)
        finally:
            with self._lock:
                self.waiting -= 1

    def release(self):
        self._open.set()


class FakeChat(http.server.BaseHTTPRequestHandler):
    """An OpenAI-style chat service on 127.0.0.1, answering plain or streamed as asked. A test's
    subclass says what to answer in `reply(req, text)` (`text`: the request's messages as JSON);
    when `reply` has sent an answer itself it returns None. While the subclass's `gate` (a `Gate`) is
    set, every chat request waits at it before it is answered."""

    gate = None

    def log_message(self, *a):
        pass

    def reply(self, req, text):
        raise NotImplementedError

    def send_json(self, obj, code=200):
        body = json.dumps(obj, ensure_ascii=False).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.send_json({"data": [{"id": "fake-chat"}]})

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            req = json.loads(raw or b"{}")
        except ValueError:
            req = {}
        if not isinstance(req, dict):
            req = {}
        text = json.dumps(req.get("messages", []), ensure_ascii=False)
        gate = type(self).gate
        if gate is not None:
            gate.hold()
        try:
            answer = self.reply(req, text)
            if answer is not None:
                self.send_answer(req, answer)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def sse(self, piece):
        chunk = {"choices": [{"index": 0, "delta": {"content": piece}}]}
        self.wfile.write(f"data: {json.dumps(chunk, ensure_ascii=False)}\n\n".encode())
        self.wfile.flush()

    def stream_pieces(self, pieces, gap=0.0):
        """A streamed answer in `pieces`, `gap` seconds apart, then the stop and [DONE] events."""
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.end_headers()
        for i, piece in enumerate(pieces):
            if i and gap:
                time.sleep(gap)
            self.sse(piece)
        done = {"choices": [{"index": 0, "delta": {}, "finish_reason": "stop"}]}
        self.wfile.write(f"data: {json.dumps(done)}\n\ndata: [DONE]\n\n".encode())

    def send_answer(self, req, answer):
        if req.get("stream"):
            self.stream_pieces([answer])
        else:
            self.send_json({"choices": [{"message": {"role": "assistant", "content": answer}, "finish_reason": "stop"}],
                            "usage": {"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15}})


def serve_fake_model(handler):
    """`handler` served on a free port of 127.0.0.1 from its own thread; the server (shut it down afterwards)."""
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return srv


def model_config(base_url, model="fake-chat"):
    """The "input" of byok_set_config for an OpenAI-style service at `base_url` with no key."""
    return {"provider": "custom", "baseUrl": base_url, "model": model, "embedModel": "", "apiKey": None,
            "proxyMode": "off", "contextWindow": 8000, "contextWindowSource": "user"}


_UNSET = object()


class WindowTest:
    """Mixin for a unittest.TestCase class: one real window (own display, data
    folder and driver) shared by the class's tests, as `cls.d`."""

    binary = os.environ.get("VORLA_BINARY", "")

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.env = Env()
        cls.d = Driver(cls.binary, cls.env, cls.x.display)
        cls.d.start()
        cls.d.wait_frame()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()
        cls.x.close()
        cls.env.close()
        srv = getattr(cls, "srv", None)
        if srv is not None:
            srv.shutdown()

    @classmethod
    def use_fake_model(cls, handler):
        """Serves `handler` as the model service (`cls.srv`, shut down with the class) and points the
        settings at it through the window."""
        cls.srv = serve_fake_model(handler)
        cls.ok("byok_set_config", {"input": model_config("http://127.0.0.1:%d/v1" % cls.srv.server_address[1])})

    # Acting on the page.

    def shell(self, op, args):
        """One shell operation through the page's bridge: {"ok": answer} or {"err": text}."""
        return self.d.js_async(
            "const done = arguments[arguments.length - 1];"
            "window.__VORLA__.shell(arguments[0], arguments[1]).then(v => done({ok: v}), e => done({err: String(e)}));",
            op, args)

    def drop_on(self, css, paths):
        """Drops files on the element's centre through the shell: the same drag events a real drag sends.
        The page keeps what it received (`drops_seen`), which tells a drop lost on the way from one the
        page took and did nothing with.

        Measuring the point and the shell's drop are two steps: the page may still lay itself out in
        between (a list arriving above the zone). So the point is taken once the element stands still
        over two animation frames with nothing covering it, and a drop the page saw land outside every
        zone is measured and sent once more; a point that is wrong every time still fails."""
        self.d.js(
            "if (!window.__drops) { window.__drops = [];"
            " window.__VORLA__.onDragDrop(ev => { const e = document.elementFromPoint(ev.x / k(), ev.y / k());"
            " const z = e && e.closest('[data-drop-zone]');"
            " window.__drops.push(ev.type + ' on ' + (z ? 'zone ' + z.dataset.dropZone"
            " : e ? e.tagName + '.' + String(e.className).split(' ')[0] + ' outside the zones' : 'nothing')); }); }"
            "function k() { return window.devicePixelRatio || 1; }")
        for attempt in range(2):
            pos = wait_until(lambda: self.d.js_async("""
                const done = arguments[arguments.length - 1];
                const el = document.querySelector(arguments[0]);
                if (!el) { done(null); return; }
                el.scrollIntoView({block: 'center'});
                const at = () => { const r = el.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; };
                const first = at();
                requestAnimationFrame(() => requestAnimationFrame(() => {
                    const p = at(); const hit = document.elementFromPoint(p[0], p[1]);
                    const k = window.devicePixelRatio || 1;
                    done(p[0] === first[0] && p[1] === first[1] && hit && el.contains(hit) ? [p[0] * k, p[1] * k] : null);
                }));""", css), 20, what=f"{css} standing still and uncovered")
            before = len(self.drops_seen())
            self.assertIn("ok", self.shell("test.dragDrop", {"x": pos[0], "y": pos[1], "paths": paths}))
            seen = wait_until(lambda: [e for e in self.drops_seen()[before:] if e.startswith("drop ")], 10,
                              what="the page seeing the drop")
            if "outside the zones" not in seen[-1] or attempt == 1:
                return

    def drops_seen(self):
        return self.d.js("return window.__drops || [];")

    def queue_dialog(self, answer):
        """The answer the next native file dialog gives (automation only)."""
        self.assertIn("ok", self.shell("test.queueDialogAnswer", {"answer": answer}))

    def click_text(self, text, css="button", exact=False, enabled=False, timeout=0):
        """Clicks the first visible `css` element whose text (white space aside) holds `text`, or is
        it with `exact`; with `enabled` disabled ones are passed over; waits up to `timeout` seconds for
        one to appear."""
        def attempt():
            return self.d.js("""
                const want = arguments[0].replace(/\\s+/g, '');
                const el = [...document.querySelectorAll(arguments[1])].find(e => {
                    if (e.offsetParent === null || (arguments[3] && e.disabled)) return false;
                    const t = e.innerText.replace(/\\s+/g, '');
                    return arguments[2] ? t === want : t.includes(want);
                });
                if (!el) return false; el.click(); return true;""", text, css, exact, enabled)
        ok = wait_until(attempt, timeout, what=f"{css} {text!r}") if timeout else attempt()
        assert ok, f"no visible{' enabled' if enabled else ''} {css} with text {text!r}"

    def wait_css(self, css, timeout=20):
        return wait_until(lambda: self.d.js("return !!document.querySelector(arguments[0]);", css), timeout, what=css)

    def set_input(self, css, value):
        """Sets an input's or text area's value the way React notices (the native setter, then an input
        event), once the element is there."""
        self.wait_css(css, 15)
        self.d.js(
            "const el = document.querySelector(arguments[0]);"
            "const set = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set;"
            "set.call(el, arguments[1]); el.dispatchEvent(new Event('input', {bubbles: true}));", css, value)

    # Talking to the back end beside the page, and seeding data. `window=True`
    # sends a command through the window's bridge, otherwise vorla-cli runs it
    # on the same data folder.

    @classmethod
    def cli(cls, command, args=None, timeout=120):
        """vorla-cli on this window's data folder: the answer parsed, None when it printed nothing."""
        exe = os.path.join(os.path.dirname(cls.binary), "vorla-cli")
        out = subprocess.run([exe, command, json.dumps({} if args is None else args, ensure_ascii=False)],
                             env=cls.env.vars(cls.x.display), capture_output=True, text=True, timeout=timeout)
        assert out.returncode == 0, (command, out.stdout, out.stderr)
        return json.loads(out.stdout) if out.stdout.strip() else None

    @classmethod
    def ok(cls, command, args=None):
        """One command through the window's bridge; its answer (the command must succeed)."""
        r = cls.d.invoke(command, args or {})
        assert "ok" in r, r
        return r["ok"]

    @classmethod
    def send(cls, name, args, window=False):
        return cls.ok(name, args) if window else cls.cli(name, args)

    @classmethod
    def db(cls):
        return sqlite3.connect(os.path.join(cls.env.app_dir, "vorla.db"), timeout=10)

    @classmethod
    def create_project(cls, name, code="", company=_UNSET, window=False, **fields):
        """A new project (fields as project_input takes them); `company` passes "companyId". Its id."""
        args = {"input": project_input(name, code, **fields)}
        if company is not _UNSET:
            args["companyId"] = company
        return cls.send("tender_create_project", args, window)

    @classmethod
    def create_company(cls, name, credit_code="", window=False, **fields):
        return cls.send("company_create", {"input": company_input(name, credit_code, **fields)}, window)

    @classmethod
    def set_bidder(cls, project, company, window=False):
        return cls.send("tender_set_company", {"id": project, "companyId": company}, window)

    @classmethod
    def bid(cls, project, doc_type="technical", window=False):
        """The project's bid document of `doc_type`, made when missing."""
        return cls.send("bid_get_or_create", {"projectId": project, "docType": doc_type}, window)

    @classmethod
    def preview_docx(cls, project, doc_type="technical"):
        """The .docx bytes of the Word export's preview frame (vorla-cli; a frame without notes is taken whole)."""
        exe = os.path.join(os.path.dirname(cls.binary), "vorla-cli")
        out = subprocess.run([exe, "bid_preview_docx", json.dumps({"projectId": project, "docType": doc_type})],
                             env=cls.env.vars(cls.x.display), capture_output=True, timeout=600)
        assert out.returncode == 0, out.stderr
        frame = bytes(json.loads(out.stdout)) if out.stdout[:1] == b"[" else out.stdout
        n = int.from_bytes(frame[:4], "little") if len(frame) >= 4 else len(frame)
        return frame[4 + n:] if 4 + n <= len(frame) else frame

    @classmethod
    def save_bid(cls, doc_id, content, expected_version=None, reason="manual", window=False):
        return cls.send("bid_save_content", {"id": doc_id, "content": content, "expectedVersion": expected_version,
                                            "reason": reason}, window)

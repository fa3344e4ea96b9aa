"""One run of the bid editor on a long synthetic body in the real window, beside LibreOffice
converting the same HTML to ODT.

The body: about 600 pages (480,000 characters of text, 150 tables, 40 pictures stored as
assets). Measured in the window with performance.now():
  - load: from the route change to the editor until the editor holds the body to its last
    paragraph, every block has its place in the page (far ones of a long body as placeholders of
    their height) and a frame has been painted after it;
  - keystroke to paint: from each key's keydown until after the next frame (rAF, then a task),
    typing at the end of the body's middle paragraph right after it opened, and again once the
    editor's background passes over the body are done (the "settled" figures);
  - save: from Ctrl+S until the unsaved flag is gone (serialisation, assets, the bid_save round
    trip and the stored row);
  - after opening: the body opened again and left alone, how long the editor's background passes
    take (display gaps, measuring every block for the page marks) and the longest the window went
    without a frame meanwhile.
Goals: load under 1.5 s and not slower than LibreOffice, keystroke p95 under 30 ms (both runs), save under
300 ms. Load averages of the machine are printed beside the figures.

With --stages the page also times its own steps (window.__vorlaPerfProbe): the load's points
from the route change (chunk evaluated, document read, body set, first paint after it) and spans
(HTML and schema parses, setContent, counters, page marks), each keystroke's share per step (each
plugin's apply, decorations, view.updateState, event listeners, React renders of the page, the
frame after it) and the save's serialisation and round trip. The wrappers cost a little, so the
headline figures are best taken without it.

Usage: VORLA_BINARY=build/vorla python3 bench/editor_bench.py [keys] [--stages]"""
import base64
import hashlib
import json
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402

PAGES = 600
CHARS = 480_000
TABLES = 150
IMAGES = 40
SENTENCE = "本工程施工组织设计围绕工期、质量、安全与文明施工展开，项目部按分区流水组织作业，关键工序设专人旁站并留存影像资料，"


def png(w, h, seed):
    rgb = bytes(((seed * 37) % 256, (seed * 71) % 256, (seed * 13) % 256))
    raw = b"".join(b"\x00" + rgb * w for _ in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def synthetic_body(pictures):
    """`pictures`: [(src, width)] placed evenly. Returns (html, text characters)."""
    paras = CHARS // 200
    per_chapter = paras // 30
    table_every = paras // TABLES
    image_every = paras // IMAGES
    out, chars, t_made, i_made = [], 0, 0, 0
    for i in range(paras):
        if i % per_chapter == 0:
            title = f"第{i // per_chapter + 1}章 施工方案与技术措施"
            out.append(f"<h2>{title}</h2>")
            chars += len(title)
        if i % (per_chapter // 4) == 0:
            title = f"{i // per_chapter + 1}.{i % per_chapter // (per_chapter // 4) + 1} 分项工程做法"
            out.append(f"<h3>{title}</h3>")
            chars += len(title)
        text = f"第{i + 1}段：" + (SENTENCE * 4)[: 200 - len(f"第{i + 1}段：")]
        out.append(f"<p>{text}</p>")
        chars += len(text)
        if i % table_every == table_every - 1 and t_made < TABLES:
            rows = "".join("<tr>" + "".join(f"<td><p>第{r}行第{c}列</p></td>" for c in range(4)) + "</tr>" for r in range(5))
            out.append(f"<table>{rows}</table>")
            t_made += 1
        if i % image_every == image_every // 2 and i_made < len(pictures):
            src, width = pictures[i_made]
            out.append(f'<p><img src="{src}" width="{width}"></p>')
            i_made += 1
    out.append("<p>全文结束标记段落。</p>")
    return "".join(out), chars


LOAD_JS = """
const done = arguments[arguments.length - 1];
if (arguments[0]) window.__vorlaPerfProbe = true;
const t0 = performance.now();
window.__loadT0 = t0;
location.hash = '#/bid/editor';
const tick = () => {
  // In: the editor holds the body to its last paragraph and every block has its place in the page
  // (far ones as placeholders of their height).
  const b = document.querySelector('[data-testid=bid-body]');
  const doc = b && b.editor && b.editor.state.doc;
  if (doc && doc.lastChild && doc.lastChild.textContent.includes('全文结束标记段落') && b.children.length === doc.childCount) {
    requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => done(performance.now() - t0); c.port2.postMessage(0); });
  } else setTimeout(tick, 2);
};
tick();
"""

ARM_KEYS_JS = """
window.__keyLat = [];
window.__longTasks = [];
try {
  new PerformanceObserver(l => { for (const e of l.getEntries()) window.__longTasks.push(e.duration); }).observe({type: 'longtask'});
} catch (e) { window.__longTasks = null; }
if (!window.__keyHook) {
  window.__keyHook = true;
  window.__keyStages = [];
  const counts = () => { const p = window.__vorlaPerf; const o = {}; if (p) for (const k in p.spans) o[k] = p.spans[k].length; return o; };
  const seen = {};
  for (const ev of ['beforeinput', 'input']) document.addEventListener(ev, () => { if (seen.t !== undefined && seen[ev] === undefined) seen[ev] = performance.now(); }, true);
  window.addEventListener('input', () => { if (seen.t !== undefined) seen.inputEnd = performance.now(); }, false);
  document.addEventListener('keydown', (e) => {
    const t = performance.now();
    for (const k in seen) delete seen[k];
    seen.t = t;
    const before = counts();
    requestAnimationFrame(() => {
      const tf = performance.now();
      const c = new MessageChannel();
      c.port1.onmessage = () => {
        const end = performance.now();
        window.__keyLat.push(end - t);
        const p = window.__vorlaPerf;
        if (!p) return;
        // This key's share of each step: the spans taken since its keydown.
        const row = {total: end - t, toFrame: tf - t, frame: end - tf};
        // Where the time before the frame went: keydown handlers, the browser's own insertion,
        // the editor reading it (from the end of the input event to the end of its dispatch).
        if (seen.beforeinput !== undefined) row['gap.keydown'] = seen.beforeinput - t;
        if (seen.input !== undefined && seen.beforeinput !== undefined) row['gap.insert'] = seen.input - seen.beforeinput;
        const last = p.last['view.dispatch'];
        if (last && last[0] >= t && seen.input !== undefined) row['gap.toDispatchEnd'] = last[1] - seen.input;
        if (last && last[0] >= t) row['gap.afterDispatch'] = tf - last[1];
        for (const k in p.spans) {
          const xs = p.spans[k].slice(before[k] || 0);
          if (xs.length) row[k] = xs.reduce((a, b) => a + b, 0);
        }
        window.__keyStages.push(row);
      };
      c.port2.postMessage(0);
    });
  }, true);
}
// The caret at the end of the body's middle paragraph, placed through the editor: a long body's
// far blocks are not in the page until the caret or the view reaches them.
const ed = document.querySelector('[data-testid=bid-body]').editor;
const doc = ed.state.doc;
let at = null;
doc.forEach((n, off, i) => { if (at === null && i >= doc.childCount / 2 && n.type.name === 'paragraph' && n.textContent.length > 20) at = off + 1 + n.content.size; });
ed.chain().focus().setTextSelection(at).scrollIntoView().run();
"""

# After opening the body: until the editor's background passes are done (display gaps drawn for the
# whole body, every block measured once for the page marks) and three seconds have passed without
# one, the longest gap between two frames, i.e. the longest the window stood still for the writer.
SETTLE_JS = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
location.hash = '#/bid/editor';
let last = performance.now(), worst = 0, over100 = 0, quietSince = null;
const plugin = (ed, name) => ed.state.plugins.find(p => p.key.startsWith(name));
const busy = () => {
  const b = document.querySelector('[data-testid=bid-body][contenteditable=true]');
  const ed = b && b.editor;
  if (!ed || !ed.state.doc.lastChild || !ed.state.doc.lastChild.textContent.includes('全文结束标记段落')) return true;
  const gaps = plugin(ed, 'docAutoSpace'), near = plugin(ed, 'nearBlocks');
  return (gaps && gaps.getState(ed.state).rest !== null) || (near && near.getState(ed.state).forced !== null);
};
const tick = () => {
  const now = performance.now();
  const gap = now - last;
  last = now;
  if (gap > worst) worst = gap;
  if (gap > 100) over100++;
  if (busy()) quietSince = null;
  else if (quietSince === null) quietSince = now;
  if (quietSince !== null && now - quietSince > 3000) done({settle_ms: Math.round(quietSince - t0), longest_frame_gap_ms: Math.round(worst), frame_gaps_over_100ms: over100});
  else if (now - t0 > 300000) done({settle_ms: null, longest_frame_gap_ms: Math.round(worst), frame_gaps_over_100ms: over100});
  else requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
"""

SAVE_JS = """
const done = arguments[arguments.length - 1];
const t0 = performance.now();
window.dispatchEvent(new KeyboardEvent('keydown', {key: 's', ctrlKey: true, bubbles: true}));
const tick = () => {
  if (!document.querySelector('[data-testid=dirty-flag]')) done(performance.now() - t0);
  else setTimeout(tick, 1);
};
setTimeout(tick, 1);
"""


def js_slow(d, script):
    return d.cmd("POST", "/execute/sync", {"script": script, "args": []}, timeout=900)


def run_async(d, script, args=()):
    """A script that may run for minutes on a loaded machine."""
    return d.cmd("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=900)


LOAD_STAGES_JS = """
const p = window.__vorlaPerf;
if (!p) return null;
const t0 = window.__loadT0;
const at = {};
for (const k in p.points) at[k] = Math.round((p.points[k] - t0) * 10) / 10;
const spans = {};
for (const k in p.spans) spans[k] = p.spans[k].map(v => Math.round(v * 10) / 10).slice(0, 12);
const totals = {};
for (const k in p.spans) totals[k] = [p.spans[k].length, Math.round(p.spans[k].reduce((a, b) => a + b, 0))];
return {at_ms: at, spans_ms: spans, count_and_sum_ms: totals, renders: p.renders};
"""


def per_stage(rows):
    """p50, p95 and mean of each step's share of a keystroke, the costliest first."""
    names = sorted({k for r in rows for k in r})
    out = {}
    for k in names:
        xs = [r.get(k, 0.0) for r in rows]
        out[k] = {"p50": pct(xs, 50), "p95": pct(xs, 95), "mean": round(sum(xs) / len(xs), 2)}
    return dict(sorted(out.items(), key=lambda kv: -kv[1]["mean"]))


def pct(xs, p):
    xs = sorted(xs)
    if not xs:
        return None
    k = min(len(xs) - 1, max(0, round(p / 100 * (len(xs) - 1))))
    return round(xs[k], 1)


def main():
    argv = [a for a in sys.argv[1:] if not a.startswith("--")]
    stages = "--stages" in sys.argv[1:]
    keys = int(argv[0]) if argv else 60
    binary = os.environ["VORLA_BINARY"]
    cli_bin = os.path.join(os.path.dirname(binary), "vorla-cli")
    load_before = os.getloadavg()
    x, env = Xvfb(), Env()
    d = Driver(binary, env, x.display)
    tmp = tempfile.mkdtemp(prefix="vorla-editor-bench-")
    try:
        d.start()
        wait_until(lambda: "工作台" in d.body_text(), 60, what="the frame")

        def cli(cmd, args):
            out = subprocess.run([cli_bin, cmd, json.dumps(args, ensure_ascii=False)], env=env.vars(x.display),
                                 capture_output=True, text=True, timeout=600)
            assert out.returncode == 0, out.stderr
            return json.loads(out.stdout) if out.stdout.strip() else None

        pid = cli("tender_create_project", {"input": {"name": "编辑器基准项目", "code": "EB", "category": "货物", "deadline": None,
                                                      "owner": "", "stage": "", "status": "", "budget": None, "remark": ""}})
        cli("setting_set", {"key": "ui.currentProjectId", "value": str(pid)})
        doc = cli("bid_get_or_create", {"projectId": pid, "docType": "technical"})
        pngs = [png(480, 320, k) for k in range(IMAGES)]
        with sqlite3.connect(os.path.join(env.app_dir, "vorla.db"), timeout=30) as c:
            for b in pngs:
                c.execute("insert or ignore into bid_asset(hash, mime, bytes, width, height, byte_len, created_at) "
                          "values (?, 'image/png', ?, 480, 320, ?, '')", (hashlib.sha256(b).hexdigest(), b, len(b)))
        body, chars = synthetic_body([(f"asset:{hashlib.sha256(b).hexdigest()}", 320) for b in pngs])
        saved = d.invoke("bid_save_content", {"id": doc["id"], "content": body, "expectedVersion": doc["version"], "reason": "manual"})
        assert "ok" in saved, saved

        # The same HTML for LibreOffice, pictures inline.
        lo_body, _ = synthetic_body([("data:image/png;base64," + base64.b64encode(b).decode(), 320) for b in pngs])
        html_path = os.path.join(tmp, "body.html")
        with open(html_path, "w", encoding="utf-8") as f:
            f.write(f'<!DOCTYPE html><html><head><meta charset="utf-8"><title>bid</title></head><body>{lo_body}</body></html>')

        d.cmd("POST", "/timeouts", {"script": 600_000})
        # The frame reads the project list and the current project when it starts.
        d.js("location.hash = '#/dashboard'; location.reload();")
        time.sleep(3)
        wait_until(lambda: "工作台" in d.body_text(), 60, what="the dashboard")
        load_ms = round(run_async(d, LOAD_JS, [stages]), 1)
        print("load ms", load_ms, file=sys.stderr, flush=True)
        wait_until(lambda: js_slow(d, "const b = document.querySelector('[data-testid=bid-body][contenteditable=true]');"
                                   "return !!b && !!b.editor && b.editor.state.doc.lastChild.textContent.includes('全文结束标记段落');"), 600, what="the editable body")
        time.sleep(1.0)
        load_stages = js_slow(d, LOAD_STAGES_JS) if stages else None
        js_slow(d, ARM_KEYS_JS)
        time.sleep(1.0)  # the window of drawn blocks follows the scroll to the caret
        el = next(iter(d.cmd("POST", "/element", {"using": "css selector", "value": "[data-testid=bid-body]"}, timeout=900).values()))
        text = "施工进度计划安排abc"
        for k in range(keys):
            d.cmd("POST", f"/element/{el}/value", {"text": text[k % len(text)]}, timeout=900)
        time.sleep(0.5)
        lat = js_slow(d, "return window.__keyLat;")
        long_tasks = js_slow(d, "return window.__longTasks;")
        key_stages = js_slow(d, "return window.__keyStages;") if stages else None
        time.sleep(1.0)
        saves = []
        for k in range(3):
            d.cmd("POST", f"/element/{el}/value", {"text": "存"}, timeout=900)
            time.sleep(0.3)
            saves.append(round(run_async(d, SAVE_JS), 1))
        save_stages = js_slow(d, "const p = window.__vorlaPerf; return p ? {serialise: p.spans['save.serialise'], ipc: p.spans['save.ipc']} : null;") if stages else None
        # The body opened again, left alone until the editor's background passes are done.
        d.js("location.hash = '#/dashboard';")
        wait_until(lambda: "工作台" in d.body_text(), 60, what="the dashboard")
        time.sleep(1.0)
        settle = run_async(d, SETTLE_JS)
        # Typing again once those passes are done: what the writer meets for the rest of a session.
        js_slow(d, ARM_KEYS_JS)
        time.sleep(1.0)
        el = next(iter(d.cmd("POST", "/element", {"using": "css selector", "value": "[data-testid=bid-body]"}, timeout=900).values()))
        for k in range(keys):
            d.cmd("POST", f"/element/{el}/value", {"text": text[k % len(text)]}, timeout=900)
        time.sleep(0.5)
        lat_settled = js_slow(d, "return window.__keyLat;")
        stored_len = sqlite3.connect(os.path.join(env.app_dir, "vorla.db")).execute(
            "select length(content) from bid_document where id = ?", (doc["id"],)).fetchone()[0]

        t1 = time.monotonic()
        lo = subprocess.run(["soffice", "--headless", "--convert-to", "odt", "--outdir", tmp, html_path],
                            capture_output=True, text=True, timeout=900)
        lo_s = time.monotonic() - t1
        lo_ok = os.path.exists(os.path.join(tmp, "body.odt"))
        first_load = load_ms
        result = {
            "body": {"text_chars": chars, "tables": TABLES, "images": IMAGES, "html_bytes": len(body.encode()),
                     "stored_chars": stored_len},
            "load_ms": first_load,
            "keystroke_to_paint_ms": {"n": len(lat), "p50": pct(lat, 50), "p95": pct(lat, 95), "max": pct(lat, 100)},
            "keystroke_to_paint_settled_ms": {"n": len(lat_settled), "p50": pct(lat_settled, 50), "p95": pct(lat_settled, 95),
                                              "max": pct(lat_settled, 100)},
            "long_tasks_while_typing_ms": None if long_tasks is None else {"n": len(long_tasks), "max": pct(long_tasks, 100)},
            "save_ms": saves,
            "after_opening": settle,
            "libreoffice_odt_ms": round(lo_s * 1000, 1) if lo_ok else None,
            "libreoffice_error": None if lo_ok else (lo.stderr or lo.stdout)[-400:],
            "goals": {
                "load_under_1500ms": first_load < 1500,
                "load_not_slower_than_libreoffice": lo_ok and first_load <= lo_s * 1000,
                "keystroke_p95_under_30ms": max(pct(lat, 95) or 1e9, pct(lat_settled, 95) or 1e9) < 30,
                "save_under_300ms": max(saves) < 300,
            },
            "loadavg_before": [round(v, 2) for v in load_before],
            "loadavg_after": [round(v, 2) for v in os.getloadavg()],
        }
        if stages:
            result["stages"] = {"load": load_stages, "keystroke": per_stage(key_stages or []), "save": save_stages}
        print(json.dumps(result, ensure_ascii=False, indent=1))
    finally:
        d.close()
        x.close()
        env.close()


if __name__ == "__main__":
    main()

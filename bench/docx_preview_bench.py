"""One run: a long bid from the Word export laid out by the page's engine in the
real window (fonts already loaded) beside LibreOffice converting the same file
to PDF (with the same faces, in a profile a first conversion set up); then the
paged preview of the same file scrolled from top to bottom, one step a frame
(frame intervals, most pages mounted at once) and the web process's memory
(WebKitGTK does not expose the JS heap to the page).
scroll.blankP50Ms/blankP95Ms: the same scroller with nothing in it, scrolled the
same way. Under Xvfb the window paints on the CPU without compositing, so every
scrolled frame repaints the whole scroller; that figure is the floor no page
drawing can go under, and the pages' own cost is the difference.
scroll.drawnP50Ms/drawnP95Ms: twelve pages drawn beforehand, scrolled the same
way: the repaint of the pages' text alone, without building any while scrolling.
scroll.scriptP50Ms/scriptP95Ms: the view's own script a scrolled frame (placing
and drawing pages; held to a budget a frame).
scroll_vs_empty: the preview's p50/p95 frame time over the empty scroller's.
Usage: VORLA_BINARY=build/vorla python3 bench/docx_preview_bench.py [paragraphs]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402
from test_preview_vs_libreoffice import alias_fonts_conf, soffice  # noqa: E402


def descendants(root):
    """Process ids below `root` (from /proc)."""
    kids = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        kids.setdefault(ppid, []).append(int(d))
    out, todo = [], [root]
    while todo:
        for c in kids.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def web_process_memory(root):
    """Resident and peak memory (MiB) of the window's web processes."""
    rss = hwm = 0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if not f.read().startswith("WebKitWebProces"):
                    continue
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        rss += int(line.split()[1])
                    elif line.startswith("VmHWM:"):
                        hwm += int(line.split()[1])
        except OSError:
            continue
    return {"rss_mib": round(rss / 1024, 1), "peak_mib": round(hwm / 1024, 1)}


def main():
    # About 300 pages.
    paras = int(sys.argv[1]) if len(sys.argv) > 1 else 4200
    binary = os.environ["VORLA_BINARY"]
    cli_bin = os.path.join(os.path.dirname(binary), "vorla-cli")
    x, env = Xvfb(), Env()
    d = Driver(binary, env, x.display)
    tmp = tempfile.mkdtemp()
    try:
        d.start()
        wait_until(lambda: "工作台" in d.body_text(), 60, what="the frame")

        def cli(cmd, args):
            out = subprocess.run([cli_bin, cmd, json.dumps(args, ensure_ascii=False)], env=env.vars(x.display),
                                 capture_output=True, text=True, timeout=600)
            assert out.returncode == 0, out.stderr
            return json.loads(out.stdout)

        pid = cli("tender_create_project", {"input": {"name": "基准项目", "code": "B", "category": "货物", "deadline": None,
                                                      "owner": "", "stage": "", "status": "", "budget": None, "remark": ""}})
        doc = cli("bid_get_or_create", {"projectId": pid, "docType": "technical"})
        body = "".join((f"<h2>第{i // 40 + 1}章 实施方案</h2>" if i % 40 == 0 else "") +
                       f"<p>第{i}段：本项目的实施方案说明，包括组织、进度、质量与安全保障措施（Quality 与 Safety）。</p>"
                       for i in range(paras))
        # The body is too long for a command-line argument; it goes through the window's bridge.
        saved = d.invoke("bid_save_content", {"id": doc["id"], "content": body, "expectedVersion": doc["version"], "reason": "manual"})
        assert "ok" in saved, saved
        frame = bytes(cli("bid_preview_docx", {"projectId": pid, "docType": "technical"}))
        n = int.from_bytes(frame[:4], "little")
        docx = frame[4 + n:]
        path = os.path.join(tmp, "bid.docx")
        with open(path, "wb") as f:
            f.write(docx)
        warm = d.js_async("const done = arguments[arguments.length - 1];"
                          "window.__vorlaDocxProbe(arguments[0]).then(r => done(r.pages ? r.pages.length : r));", list(docx[:0]) or [])
        t0 = time.monotonic()
        r = d.js_async("const done = arguments[arguments.length - 1];"
                       "window.__vorlaDocxBench(arguments[0]).then(r => done(Object.assign(r, {"
                       " heap: (performance.memory || {}).usedJSHeapSize || null})));", list(docx))
        wall = time.monotonic() - t0
        # LibreOffice measures with the faces the engine read (the alias table's fontconfig file), in a profile
        # of its own that a first conversion has already set up.
        with open(os.path.join(tmp, "fonts.conf"), "w") as f:
            f.write(alias_fonts_conf(cli("list_system_fonts", {})))
        soffice(tmp, "pdf", [path])
        t1 = time.monotonic()
        soffice(tmp, "pdf", [path])
        lo = time.monotonic() - t1
        info = subprocess.run(["pdfinfo", os.path.join(tmp, "bid.pdf")], capture_output=True, text=True).stdout
        lo_pages = next((int(line.split()[-1]) for line in info.splitlines() if line.startswith("Pages:")), None)
        mem_before = web_process_memory(d.proc.pid)
        # Longer than a script may run: started here, its answer polled.
        d.js("window.__vorlaScrollAnswer = null; window.__vorlaDocxScrollBench(arguments[0])"
             ".then(r => { window.__vorlaScrollAnswer = r; }, e => { window.__vorlaScrollAnswer = {error: String(e)}; });",
             list(docx))
        scroll = wait_until(lambda: d.js("return window.__vorlaScrollAnswer;"), 900, interval=1.0, what="the scroll run")
        mem_after = web_process_memory(d.proc.pid)
        with open("/proc/loadavg") as f:
            load = f.read().split()[:3]
        ratio = None
        if scroll.get("p95Ms") and scroll.get("blankP95Ms") and scroll.get("blankP50Ms"):
            ratio = {"p50": round(scroll["p50Ms"] / scroll["blankP50Ms"], 2), "p95": round(scroll["p95Ms"] / scroll["blankP95Ms"], 2)}
        print(json.dumps({"warm": warm, "engine_layout_ms": r.get("layoutMs"), "first_page_ms": r.get("firstPageMs"), "phases_ms": r.get("phases"),
                          "engine_pages": r.get("pages"), "atoms": r.get("atoms"), "wall_s_incl_transfer": wall,
                          "heap": r.get("heap"), "error": r.get("error"), "libreoffice_s": lo, "libreoffice_pages": lo_pages,
                          "scroll": scroll, "scroll_vs_empty": ratio, "web_process_before_scroll": mem_before, "web_process_after_scroll": mem_after,
                          "load_average": load}))
    finally:
        d.close()
        x.close()
        env.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()

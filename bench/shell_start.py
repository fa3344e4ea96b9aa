#!/usr/bin/env python3
"""Start-up of the real window under Xvfb, beside a bare WebKitGTK window in the same run.

    python3 bench/shell_start.py [runs]      (default 7 rounds, prints JSON)

Each round launches, in turn, a bare WebKitGTK browser (MiniBrowser) showing a static
page with the same menu texts, and the real program on a fresh data folder; both are
launched by WebKitWebDriver in their own Xvfb display. Alternating the two keeps a
loaded machine from favouring one side, and the ratio of the medians is the figure
to watch: what our own start-up (back end, script, first render) adds to what any
WebKitGTK window costs.

Measured for the real window: launch to the frame's first contentful paint, launch
to the menu being on screen, the script the first render needs (the entry and the
chunks it imports) and the script fetched by the time the menu was seen (both summed
from the built files in ui/dist, so uncompressed sizes).
Compare with bench/shell_start_baseline.json.

Environment: VORLA_BINARY (default build/vorla), VORLA_BARE_BROWSER (default the
Debian MiniBrowser path)."""
import glob
import json
import os
import re
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "e2e"))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402

MENU_TEXT = "交标前体检"
DIST = os.path.join(ROOT, "ui", "dist")

# What the bare window shows: the menu's texts and nothing else, so it stands for
# the floor a WebKitGTK program pays before it can show its first words.
BARE_PAGE = """<!doctype html><html lang="zh-CN"><head><meta charset="UTF-8"><title>bare</title></head>
<body><nav><div>概览</div><div>工作台</div><div>招标管理</div><div>招标项目</div><div>招标文件上传</div>
<div>解析结果</div><div>投标编制</div><div>标书生成向导</div><div>标书编辑器</div><div>交标前体检</div>
<div>企业资产</div><div>企业信息库</div><div>知识库</div><div>施工做法库</div><div>素材库</div>
<div>数据与系统</div><div>查询统计</div><div>系统设置</div></nav></body></html>"""


def bare_browser():
    explicit = os.environ.get("VORLA_BARE_BROWSER")
    if explicit:
        return explicit
    found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))
    if not found:
        sys.exit("no MiniBrowser found (set VORLA_BARE_BROWSER)")
    return found[0]


# Script fetched by the page so far, as names of built files: the entry script and the
# chunks it imports are named in the document, chunks loaded later show as resource
# entries where the engine records them.
SCRIPTS_JS = """
const names = new Set();
for (const s of document.querySelectorAll('script[src]')) names.add(s.src);
for (const l of document.querySelectorAll('link[rel=modulepreload][href]')) names.add(l.href);
for (const e of performance.getEntriesByType('resource')) names.add(e.name);
return [...names].filter(n => /\\.m?js(\\?|$)/.test(n)).map(n => n.replace(/[?#].*$/, '').split('/').pop());
"""


def entry_scripts():
    """The entry script and the chunks it imports, as named in the built page: what
    must be fetched and run before anything renders."""
    try:
        with open(os.path.join(DIST, "index.html"), encoding="utf-8") as f:
            html = f.read()
    except OSError:
        return []
    return re.findall(r'(?:src|href)="/assets/([^"]+\.js)"', html)


def script_bytes(names):
    total = 0
    for n in names:
        p = os.path.join(DIST, "assets", n)
        if os.path.isfile(p):
            total += os.path.getsize(p)
    return total


def run_bare(browser, page_url):
    x = Xvfb()
    env = Env()
    d = Driver(browser, env, x.display)
    try:
        t0 = time.time()
        d.start()
        d.cmd("POST", "/url", {"url": page_url}, timeout=30)
        wait_until(lambda: MENU_TEXT in d.body_text(), 30, interval=0.01, what="the bare page")
        return {"launch_to_menu_ms": (time.time() - t0) * 1000}
    finally:
        d.close()
        x.close()
        env.close()


def run_app(binary):
    x = Xvfb()
    env = Env()
    d = Driver(binary, env, x.display)
    try:
        t0 = time.time()
        d.start()
        wait_until(lambda: MENU_TEXT in d.body_text(), 30, interval=0.01, what="the frame")
        t_menu = time.time()
        fcp = d.js("const e = performance.getEntriesByName('first-contentful-paint')[0];"
                   "return e ? performance.timeOrigin + e.startTime : null;")
        names = d.js(SCRIPTS_JS) or []
        return {"launch_to_menu_ms": (t_menu - t0) * 1000,
                "launch_to_first_paint_ms": (fcp / 1000 - t0) * 1000 if fcp else None,
                "script_bytes": script_bytes(names), "scripts": sorted(names)}
    finally:
        d.close()
        x.close()
        env.close()


def summary(vals):
    vals = [v for v in vals if v is not None]
    if not vals:
        return None
    return {"median": round(statistics.median(vals), 1), "min": round(min(vals), 1), "max": round(max(vals), 1)}


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    binary = os.environ.get("VORLA_BINARY", os.path.join(ROOT, "build", "vorla"))
    browser = bare_browser()
    with tempfile.TemporaryDirectory(prefix="vorla-bare-") as tmp:
        page = os.path.join(tmp, "bare.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(BARE_PAGE)
        bare, app = [], []
        for i in range(runs):
            # Alternate which side goes first so neither always meets a warmer cache.
            if i % 2 == 0:
                bare.append(run_bare(browser, "file://" + page))
                app.append(run_app(binary))
            else:
                app.append(run_app(binary))
                bare.append(run_bare(browser, "file://" + page))
    out = {"runs": runs,
           "bare_launch_to_menu_ms": summary([r["launch_to_menu_ms"] for r in bare]),
           "launch_to_first_paint_ms": summary([r["launch_to_first_paint_ms"] for r in app]),
           "launch_to_menu_ms": summary([r["launch_to_menu_ms"] for r in app]),
           "first_paint_script_bytes": script_bytes(entry_scripts()),
           "first_paint_scripts": sorted(entry_scripts()),
           # Includes the chunks fetched right after the first render (the page itself,
           # the project picker), which usually land before the menu is seen.
           "script_bytes_at_menu": max(r["script_bytes"] for r in app)}
    out["menu_ratio_to_bare"] = round(out["launch_to_menu_ms"]["median"] / out["bare_launch_to_menu_ms"]["median"], 2)
    print(json.dumps(out, indent=2, ensure_ascii=False))


if __name__ == "__main__":
    main()

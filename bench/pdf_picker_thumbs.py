#!/usr/bin/env python3
"""Thumbnails of a 100-page certificate PDF in the company page's page picker,
beside `pdftoppm -jpeg -scale-to-x 220` of the same file.

    python3 bench/pdf_picker_thumbs.py [pages] [--profile]     (default 100, prints JSON)

Ours: from the click on "从 PDF 批量导入" (the file dialog answered from the queue)
until every page of the picker shows its decoded thumbnail, in the real window:
the page list, three loaders asking `company_pdf_page_image` at width 220, the
bytes carried to the page and shown. Peer: `pdftoppm` writing the same thumbnails
as JPEG files. One run each (goal: within 1.5x of the peer and under 5 s).

--profile adds, in the same window after the picker run, where the time goes: the
page list alone, then the same 100 requests with three loaders straight through the bridge (the command's
answer: render, encode, hand-over), then fetching every one-shot address, then
decoding every picture, each stage timed on its own; and the page's own clock
during the picker run (cards, first, half and all thumbnails shown, and how long
the page's thread was held).

Environment: VORLA_BINARY (default build/vorla)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "e2e"))
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402

FONT = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc"


def make_pdf(out, pages):
    """A certificate-like scan (an A4 image at 150 dpi with text and frames) repeated as pages."""
    png = os.path.join(out, "scan.jpg")
    args = ["convert", "-size", "1240x1754", "xc:white", "-stroke", "black", "-strokewidth", "6", "-fill", "none",
            "-draw", "rectangle 60,60 1180,1694", "-strokewidth", "0", "-fill", "black"]
    if os.path.exists(FONT):
        args += ["-font", FONT]
    args += ["-pointsize", "64", "-annotate", "+260+300", "建筑业企业资质证书", "-pointsize", "34"]
    for i in range(14):
        args += ["-annotate", f"+140+{480 + i * 80}", f"证书编号 D2110{i:02d}  有效期至 2027-0{1 + i % 9}-15  施工总承包"]
    args += ["-attenuate", "0.3", "+noise", "Gaussian", "-alpha", "off", "-depth", "8", "-quality", "85", png]
    subprocess.run(args, check=True, capture_output=True)
    pdf = os.path.join(out, "certs.pdf")
    subprocess.run(["img2pdf", *([png] * pages), "-o", pdf], check=True, capture_output=True)
    return pdf


TIMELINE_JS = """
const pages = arguments[0];
const t = {};
window.__thumbTimeline = t;
document.addEventListener('click', () => {
  const t0 = performance.now();
  // Time the page's own thread was held past a tick (gaps over 20 ms): how busy the page was.
  let last = t0;
  t.held_ms = 0;
  const tick = () => {
    const at = performance.now();
    if (at - last > 20) t.held_ms += Math.round(at - last - 5);
    last = at;
    const now = Math.round(at - t0);
    const cards = document.querySelectorAll('[data-page]').length;
    const shown = [...document.querySelectorAll('[data-page] img')].filter(i => i.complete && i.naturalWidth > 0).length;
    if (t.modal_ms === undefined && document.querySelector('.ant-modal')) t.modal_ms = now;
    if (cards === pages && t.cards_ms === undefined) t.cards_ms = now;
    if (shown > 0 && t.first_thumb_ms === undefined) t.first_thumb_ms = now;
    if (shown >= pages / 2 && t.half_thumbs_ms === undefined) t.half_thumbs_ms = now;
    if (shown === pages) { t.all_thumbs_ms = now; return; }
    if (now < 120000) setTimeout(tick, 5);
  };
  tick();
}, {capture: true, once: true});
"""

PROFILE_JS = """
const [path, pages, done] = arguments;
const b = window.__VORLA__;
const list = Array.from({length: pages}, (_, i) => i + 1);
async function pool(fn) {
  let next = 0;
  const out = new Array(list.length);
  const worker = async () => { while (next < list.length) { const i = next++; out[i] = await fn(list[i], i); } };
  await Promise.all([worker(), worker(), worker()]);
  return out;
}
(async () => {
  let t = performance.now();
  await b.invoke('company_pdf_pages', {path});
  const pagesMs = Math.round(performance.now() - t);
  t = performance.now();
  const answers = [], fetches = [];
  // The shell keeps a few one-shot answers only: each is fetched as soon as it arrives, as the picker does.
  const blobs = await pool(async (page) => {
    const t0 = performance.now();
    const u = await b.invokeBytes('company_pdf_page_image', {path, page, width: 220});
    const t1 = performance.now();
    const r = await fetch(u);
    if (!r.ok) throw new Error('fetch ' + r.status);
    const blob = await r.blob();
    answers.push(t1 - t0);
    fetches.push(performance.now() - t1);
    return blob;
  });
  const carried = performance.now() - t;
  const bytes = blobs.reduce((n, x) => n + x.size, 0);
  t = performance.now();
  await pool(async (_, i) => {
    const img = new Image();
    const u = URL.createObjectURL(new Blob([blobs[i]], {type: 'image/jpeg'}));
    img.src = u;
    await img.decode();
    URL.revokeObjectURL(u);
  });
  const decode = performance.now() - t;
  const med = (xs) => Math.round(xs.sort((a, b) => a - b)[xs.length >> 1]);
  const sum = (xs) => Math.round(xs.reduce((n, x) => n + x, 0));
  done({pages_ms: pagesMs, answer_and_fetch_ms: Math.round(carried), answer_ms_median: med(answers), answer_ms_sum: sum(answers),
        fetch_ms_median: med(fetches), fetch_ms_sum: sum(fetches), decode_ms: Math.round(decode), jpeg_bytes: bytes});
})().catch(e => done({error: String(e)}));
"""


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    profile = "--profile" in sys.argv[1:]
    pages = int(args[0]) if args else 100
    binary = os.environ.get("VORLA_BINARY") or os.path.join(ROOT, "build", "vorla")
    out = tempfile.mkdtemp(prefix="vorla-thumb-bench-")
    try:
        pdf = make_pdf(out, pages)
        peer_dir = os.path.join(out, "peer")
        os.makedirs(peer_dir)
        t0 = time.perf_counter()
        subprocess.run(["pdftoppm", "-jpeg", "-scale-to-x", "220", "-scale-to-y", "-1", pdf, os.path.join(peer_dir, "p")],
                       check=True)
        peer = time.perf_counter() - t0

        x, env = Xvfb(), Env()
        d = Driver(binary, env, x.display)
        try:
            d.start()
            wait_until(lambda: "工作台" in d.body_text(), 60, what="the frame")
            r = d.invoke("company_create", {"input": {"name": "基准企业", "creditCode": "", "legalPerson": "", "regCapital": "",
                                                      "address": "", "establishedAt": None, "businessScope": "",
                                                      "licenseImage": ""}})
            assert "ok" in r, r
            d.go("#/company/profile")
            wait_until(lambda: d.js("return !!document.querySelector(\"[data-doc='cert-import-pdf']\");"), 30, what="page")
            d.js_async("const done = arguments[arguments.length - 1];"
                       "window.__VORLA__.shell('test.queueDialogAnswer', {answer: arguments[0]}).then(done, done);", pdf)
            if profile:
                # The page's own clock beside the driver's polling: when the cards, the first and the last
                # thumbnail appear, from the click.
                d.js(TIMELINE_JS, pages)
            t0 = time.perf_counter()
            d.js("document.querySelector(\"[data-doc='cert-import-pdf']\").click();")
            wait_until(lambda: d.js("return document.querySelectorAll('[data-page]').length;") == pages, 120, interval=0.02,
                       what="the page cards")
            listed = time.perf_counter() - t0
            wait_until(lambda: d.js(
                "const imgs = [...document.querySelectorAll('[data-page] img')];"
                "return imgs.length === arguments[0] && imgs.every(i => i.complete && i.naturalWidth > 0);", pages),
                120, interval=0.02, what="all thumbnails")
            ours = time.perf_counter() - t0
            stages = None
            if profile:
                stages_list = round(listed, 3)
                timeline = d.js("return window.__thumbTimeline;")
                d.js("document.querySelector('.ant-modal-footer .ant-btn:not(.ant-btn-primary)').click();")
                stages = d.js_async(PROFILE_JS, pdf, pages)
        finally:
            d.close()
            x.close()
            env.close()
        out = {"pages": pages, "ours_s": round(ours, 3), "pdftoppm_s": round(peer, 3), "ratio": round(ours / peer, 2),
               "goal": "ratio <= 1.5 and ours < 5 s", "load": os.getloadavg()[0]}
        if stages is not None:
            out["stages"] = {"cards_shown_s": stages_list, **stages, "in_page": timeline}
        print(json.dumps(out))
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()

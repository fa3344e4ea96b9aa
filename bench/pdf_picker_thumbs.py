#!/usr/bin/env python3
"""Thumbnails of a 100-page certificate PDF in the company page's page picker,
beside `pdftoppm -jpeg -scale-to-x 220` of the same file.

    python3 bench/pdf_picker_thumbs.py [pages]     (default 100, prints JSON)

Ours: from the click on "从 PDF 批量导入" (the file dialog answered from the queue)
until every page of the picker shows its decoded thumbnail, in the real window:
the page list, three loaders asking `company_pdf_page_image` at width 220, the
bytes carried to the page and shown. Peer: `pdftoppm` writing the same thumbnails
as JPEG files. One run each (goal: within 1.5x of the peer and under 5 s).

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


def main():
    pages = int(sys.argv[1]) if len(sys.argv) > 1 else 100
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
            t0 = time.perf_counter()
            d.js("document.querySelector(\"[data-doc='cert-import-pdf']\").click();")
            wait_until(lambda: d.js(
                "const imgs = [...document.querySelectorAll('[data-page] img')];"
                "return imgs.length === arguments[0] && imgs.every(i => i.complete && i.naturalWidth > 0);", pages),
                120, interval=0.02, what="all thumbnails")
            ours = time.perf_counter() - t0
        finally:
            d.close()
            x.close()
            env.close()
        print(json.dumps({"pages": pages, "ours_s": round(ours, 3), "pdftoppm_s": round(peer, 3),
                          "ratio": round(ours / peer, 2), "goal": "ratio <= 1.5 and ours < 5 s"}))
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()

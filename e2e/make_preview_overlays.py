"""Overlay pictures of the preview engine beside LibreOffice: page 1 of three
feature documents and of a bid from the Word export, drawn by the engine at
96 dpi in the real window and by `pdftoppm -r 96` from LibreOffice's PDF, the
engine's page in red over LibreOffice's in blue (ImageMagick). Written as small
JPEGs to docs/preview-overlays/ to be looked at.
Usage: VORLA_BINARY=build/vorla python3 e2e/make_preview_overlays.py"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import Driver, Env, Xvfb, wait_until  # noqa: E402
from test_preview_vs_libreoffice import DATA, FONTS_CONF, soffice  # noqa: E402

OUT = os.path.join(HERE, "..", "docs", "preview-overlays")
FIXTURES = ["plain_cjk", "header_rows", "mixed_spacing"]


def bid_docx(env, display, binary, d):
    cli_bin = os.path.join(os.path.dirname(binary), "vorla-cli")

    def cli(cmd, args):
        out = subprocess.run([cli_bin, cmd, json.dumps(args, ensure_ascii=False)], env=env.vars(display),
                             capture_output=True, text=True, timeout=600)
        assert out.returncode == 0, out.stderr
        return json.loads(out.stdout)

    pid = cli("tender_create_project", {"input": {"name": "叠图项目", "code": "O", "category": "货物", "deadline": None,
                                                  "owner": "", "stage": "", "status": "", "budget": None, "remark": ""}})
    doc = cli("bid_get_or_create", {"projectId": pid, "docType": "technical"})
    body = "".join((f"<h2>第{i // 12 + 1}章 实施方案</h2>" if i % 12 == 0 else "") +
                   f"<p>第{i}段：本项目的实施方案说明，包括组织、进度、质量与安全保障措施（Quality 与 Safety）。</p>"
                   for i in range(60))
    saved = d.invoke("bid_save_content", {"id": doc["id"], "content": body, "expectedVersion": doc["version"], "reason": "manual"})
    assert "ok" in saved, saved
    frame = bytes(cli("bid_preview_docx", {"projectId": pid, "docType": "technical"}))
    n = int.from_bytes(frame[:4], "little")
    return frame[4 + n:]


def main():
    binary = os.environ["VORLA_BINARY"]
    os.makedirs(OUT, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vorla-overlay-")
    with open(os.path.join(work, "fonts.conf"), "w") as f:
        f.write(FONTS_CONF)
    x, env = Xvfb(1920, 1400), Env()
    d = Driver(binary, env, x.display)
    try:
        d.start()
        d.wait_frame(60, what="the frame")
        d.set_rect(x=0, y=0, width=1000, height=1300)
        with open(os.path.join(work, "bid.docx"), "wb") as f:
            f.write(bid_docx(env, x.display, binary, d))
        soffice(work, "docx", [os.path.join(DATA, n + ".fodt") for n in FIXTURES])
        names = FIXTURES + ["bid"]
        soffice(work, "pdf", [os.path.join(work, n + ".docx") for n in names])
        for n in names:
            with open(os.path.join(work, n + ".docx"), "rb") as f:
                data = f.read()
            r = d.js_async("const done = arguments[arguments.length - 1];"
                           "window.__vorlaDocxShowPage(arguments[0], 0).then(done, e => done({error: String(e)}));", list(data))
            assert "error" not in r, r
            shot = d.screenshot(os.path.join(work, n + "-window.png"))
            engine = os.path.join(work, n + "-engine.png")
            subprocess.run(["convert", shot, "-crop", "794x1123+0+0", "+repage", engine], check=True)
            subprocess.run(["pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-singlefile", "-png",
                            os.path.join(work, n + ".pdf"), os.path.join(work, n + "-lo")], check=True)
            lo = os.path.join(work, n + "-lo.png")
            # Engine ink in red, LibreOffice ink in blue; where both agree the ink is black.
            subprocess.run(["convert", "(", engine, "-colorspace", "gray", "-colorspace", "sRGB", "+level-colors", "red,white", ")",
                            "(", lo, "-colorspace", "gray", "-resize", "794x1123!", "-colorspace", "sRGB", "+level-colors", "blue,white", ")",
                            "-compose", "multiply", "-composite", "-quality", "70",
                            os.path.join(OUT, n + ".jpg")], check=True)
            print(n, {"pages": r.get("pages")})
    finally:
        d.close()
        x.close()
        env.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

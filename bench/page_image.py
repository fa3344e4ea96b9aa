#!/usr/bin/env python3
"""A 2,400-pixel page image into an <img> in the real window, beside the same bytes
read from a local file by the page.

    python3 bench/page_image.py [rounds]      (default 15 rounds, prints JSON)

Bridge side: `tender_pdf_page_image` (page 1, width 2400) through the page's bridge
as bytes (`invokeBytes` answers a one-shot address of the page's own origin), that
address shown in an <img> and decoded. This is the whole road the source viewer takes: render, encode,
hand-over and decode.

Peer: the same JPEG bytes, saved to a local file once, picked into an
<input type=file> and read by the page (`File.arrayBuffer`), shown and decoded the
same way. It stands for what showing those bytes costs when nothing has to be
rendered or carried.

Both run in the same window, alternating round by round; the ratio of the medians
is the figure to watch (goal: within 2x).

Environment: VORLA_BINARY (default build/vorla)."""
import base64
import json
import os
import statistics
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "e2e"))
from harness import Driver, Env, Xvfb, wait_until, write_pdf_objects  # noqa: E402

WIDTH = 2400


def make_page_pdf(path):
    """One A4-sized page of dense text and ruled boxes, like a tender's scoring table."""
    ops = ["0.5 w"]
    for r in range(12):
        y = 760 - r * 28
        ops.append(f"40 {y - 20} 515 24 re S")
    text = ["BT /F1 9 Tf 46 744 Td 11 TL"]
    for i in range(62):
        text.append(f"(Item {i + 1}: technical proposal, delivery schedule, quality plan and after-sales service, "
                    f"score {i % 10} points) '")
    text.append("ET")
    content = "\n".join(ops + text)
    objs = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        f"<< /Length {len(content)} >>\nstream\n{content}\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    write_pdf_objects(path, objs)


# Both sides end the same way: an address shown in an <img> and decoded. The bridge's
# one-shot address is of the page's own origin, so the <img> loads it directly.
SHOW = """
async function showUrl(u) {
  const img = new Image();
  img.src = u;
  await img.decode();
  document.getElementById('bench-img').replaceChildren(img);
  return img.naturalWidth;
}
async function show(blob) {
  const u = URL.createObjectURL(blob);
  try {
    return await showUrl(u);
  } finally {
    URL.revokeObjectURL(u);
  }
}
"""

BRIDGE_ROUND = SHOW + """
const done = arguments[arguments.length - 1];
(async () => {
  const t0 = performance.now();
  const url = await window.__VORLA__.invokeBytes('tender_pdf_page_image', {fileId: arguments[0], page: 1, width: arguments[1]});
  const w = await showUrl(url);
  done({ms: performance.now() - t0, width: w, bytes: 0});
})().catch(e => done({err: String(e)}));
"""

LOCAL_ROUND = SHOW + """
const done = arguments[arguments.length - 1];
(async () => {
  const t0 = performance.now();
  const f = document.getElementById('bench-file').files[0];
  const buf = await f.arrayBuffer();
  const w = await show(new Blob([buf], {type: 'image/jpeg'}));
  done({ms: performance.now() - t0, width: w, bytes: buf.byteLength});
})().catch(e => done({err: String(e)}));
"""

FETCH_BYTES = """
const done = arguments[arguments.length - 1];
(async () => {
  const url = await window.__VORLA__.invokeBytes('tender_pdf_page_image', {fileId: arguments[0], page: 1, width: arguments[1]});
  const a = new Uint8Array(await (await fetch(url)).arrayBuffer());
  let s = '';
  for (let i = 0; i < a.length; i += 0x8000) s += String.fromCharCode.apply(null, a.subarray(i, i + 0x8000));
  done({b64: btoa(s)});
})().catch(e => done({err: String(e)}));
"""


def summary(vals):
    return {"median": round(statistics.median(vals), 1), "min": round(min(vals), 1), "max": round(max(vals), 1)}


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    binary = os.environ.get("VORLA_BINARY", os.path.join(ROOT, "build", "vorla"))
    with tempfile.TemporaryDirectory(prefix="vorla-page-image-") as tmp:
        pdf = os.path.join(tmp, "scoring-table.pdf")
        make_page_pdf(pdf)
        x = Xvfb()
        env = Env()
        d = Driver(binary, env, x.display)
        try:
            d.start()
            wait_until(lambda: "工作台" in d.body_text(), 60, what="the frame")
            r = d.invoke("tender_create_project", {"input": {
                "name": "bench", "code": "", "category": "", "deadline": None, "owner": "",
                "stage": "", "status": "", "budget": None, "remark": ""}})
            project = r["ok"]
            saved = d.invoke("tender_save_file", {"projectId": project, "fileKind": "tender", "srcPath": pdf})
            if "ok" not in saved:
                sys.exit(f"saving the PDF failed: {saved}")
            file_id = d.invoke("tender_list_files", {"projectId": project})["ok"][0]["id"]

            got = d.js_async(FETCH_BYTES, file_id, WIDTH)
            if "err" in got:
                sys.exit(f"page image failed: {got['err']}")
            jpeg = os.path.join(tmp, "page-1.jpg")
            with open(jpeg, "wb") as f:
                f.write(base64.b64decode(got["b64"]))

            d.js("const box = document.createElement('div'); box.id = 'bench-img';"
                 "box.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:400px;overflow:hidden;z-index:9999';"
                 "document.body.appendChild(box);"
                 "const i = document.createElement('input'); i.type = 'file'; i.id = 'bench-file'; document.body.appendChild(i);")
            el = d.find("#bench-file")
            d.cmd("POST", f"/element/{el}/value", {"text": jpeg})
            if not d.js("return document.getElementById('bench-file').files.length === 1;"):
                sys.exit("the file input did not take the file")

            bridge, local = [], []
            # One warm-up round each: first render loads fonts, first decode loads the codec.
            for script in (BRIDGE_ROUND, LOCAL_ROUND):
                w = d.js_async(script, file_id, WIDTH)
                if "err" in w:
                    sys.exit(f"warm-up failed ({'bridge' if script is BRIDGE_ROUND else 'local'}): {w['err']}")
            size = os.path.getsize(jpeg)
            for i in range(rounds):
                order = (BRIDGE_ROUND, LOCAL_ROUND) if i % 2 == 0 else (LOCAL_ROUND, BRIDGE_ROUND)
                for script in order:
                    r = d.js_async(script, file_id, WIDTH)
                    if "err" in r or r.get("width") != WIDTH:
                        sys.exit(f"round failed: {r}")
                    (bridge if script is BRIDGE_ROUND else local).append(r["ms"])
        finally:
            d.close()
            x.close()
            env.close()
    b, l = summary(bridge), summary(local)
    print(json.dumps({
        "rounds": rounds, "width": WIDTH, "jpeg_bytes": size,
        "bridge_ms": b, "local_file_ms": l,
        "ratio_to_local": round(b["median"] / l["median"], 2), "goal": 2.0,
    }, indent=2))


if __name__ == "__main__":
    main()

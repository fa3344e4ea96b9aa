"""Writes a hostile project package for the import tests: hostile_pkg.py KIND OUT [seed].

With "seed", the costly kinds come in the form scripts/fuzz-seeds.py gives the
package fuzz target: the same fault, small enough packed for the fuzzer to take
the file whole."""
import hashlib
import json
import struct
import sys
import zipfile

kind, out = sys.argv[1], sys.argv[2]
seed = sys.argv[3:] == ["seed"]
body = b"%PDF-1.4 hostile test"
asset = hashlib.sha256(body).hexdigest() + ".pdf"
files = [{"uuid": "hf1", "file_name": "h.pdf", "assetName": asset, "status": "uploaded"}]
data = {"project": {"uuid": "hostile-1", "name": "H"}, "files": files, "parseResults": [],
        "bidDocuments": [], "deviations": []}
counts = {"tender_project": 1, "tender_file": 1, "parse_result": 0, "bid_document": 0, "deviation": 0}
manifest = {"format": "vorla-pkg", "pkgType": "project", "schemaVersion": 5, "appVersion": "0.2.8",
            "exportedAt": "2026-01-01T00:00:00+00:00", "sourceDevice": "t", "encryption": "none",
            "entityCounts": counts, "assetCount": 1}
entries = []  # (name, bytes, mode)
if kind == "counts":
    counts["tender_file"] = 5
if kind == "assetcount":
    manifest["assetCount"] = 3
if kind == "plainover":
    manifest["encryption"] = "passphrase"
if kind == "understate":
    body = b"\0" * (1 << 20)
    asset = hashlib.sha256(body).hexdigest() + ".pdf"
    files[0]["assetName"] = asset
if kind == "hashmismatch":
    body = b"other bytes"
entries.append(("manifest.json", json.dumps(manifest).encode(), 0o100644))
data_bytes = json.dumps(data).encode()
if kind == "deepjson":
    # A million nested arrays (2 MB, stored: deflated they would trip the ratio check first).
    data_bytes = data_bytes[:-1] + b', "notes": ' + b"[" * 1000000 + b"]" * 1000000 + b"}"
if kind == "bigdom":
    # 127 MiB of empty objects under a member nobody reads: within the data cap,
    # and, with a random run of blanks after each, compressed about 20:1. The
    # seed: 12 MiB, still past the parse budget, a run after every 16th and
    # compressed harder (some 190 KB, about 65:1, under the ratio check).
    import random
    rnd = random.Random(64)
    every = 16 if seed else 1
    chunk = b"".join(b"{}," + (b" \n\t"[:rnd.randrange(4)] if i % every == 0 else b"") for i in range(1 << 18))
    body_len = (12 if seed else 127) << 20
    notes = chunk * (body_len // len(chunk)) + b"{}"
    data_bytes = data_bytes[:-1] + b', "notes": [' + notes + b"]}"
if kind == "manyrows":
    # 100,000 file rows where the manifest declares one (the seed: 20,000).
    rows = [{"uuid": "r%d" % i, "file_name": "r%d.pdf" % i, "status": "uploaded"}
            for i in range(20000 if seed else 100000)]
    data_bytes = json.dumps(dict(data, files=files + rows)).encode()
entries.append(("data.json", data_bytes, 0o100644))
entries.append(("assets/" + asset, body, 0o100644))
extra = {"dotdot": "../x", "abs": "/etc/x", "drive": "C:evil", "subdir": "assets/sub/a.png"}
if kind in extra:
    entries.append((extra[kind], b"x", 0o100644))
if kind == "symlink":
    entries[2] = (entries[2][0], b"/etc/passwd", 0o120777)
if kind == "many":
    for i in range(5001 - 3):
        entries.append(("pad/%d" % i, b"", 0o100644))
if kind == "big":
    entries.append(("pad/big", b"\0" * (209715200 + 1), 0o100644))
if kind == "ratio":
    entries.append(("pad/r", b"\0" * 4096 * 64, 0o100644))
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=(9 if seed else 1) if kind == "bigdom" else None) as z:
    for name, content, mode in entries:
        info = zipfile.ZipInfo(name, (1980, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_STORED if kind == "deepjson" else zipfile.ZIP_DEFLATED
        info.external_attr = mode << 16
        info.create_system = 3
        z.writestr(info, content)
if kind == "understate":
    # A central directory that claims 100 bytes for the attachment.
    raw = bytearray(open(out, "rb").read())
    pos = raw.rfind(b"PK\x01\x02" + raw[raw.find(b"PK\x01\x02") + 4:raw.find(b"PK\x01\x02") + 6])
    at = 0
    while True:
        at = raw.find(b"PK\x01\x02", at)
        if at < 0:
            break
        nlen = struct.unpack_from("<H", raw, at + 28)[0]
        if raw[at + 46:at + 46 + nlen].startswith(b"assets/"):
            struct.pack_into("<I", raw, at + 24, 100)
        at += 4
    open(out, "wb").write(bytes(raw))

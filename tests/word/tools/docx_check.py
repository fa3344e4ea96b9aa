#!/usr/bin/env python3
"""Strict package check of a .docx and what python-docx reads from it.

usage: docx_check.py FILE  -> one JSON object on stdout
"""
import json
import posixpath
import sys
import zipfile
import xml.dom.minidom


def main(path):
    out = {"problems": []}
    z = zipfile.ZipFile(path)
    names = set(z.namelist())
    ct = xml.dom.minidom.parseString(z.read("[Content_Types].xml"))
    defaults = {e.getAttribute("Extension").lower() for e in ct.getElementsByTagName("Default")}
    overrides = {e.getAttribute("PartName") for e in ct.getElementsByTagName("Override")}
    for n in names:
        if n.endswith("/"):
            continue
        data = z.read(n)
        if n.endswith(".xml") or n.endswith(".rels"):
            try:
                xml.dom.minidom.parseString(data)
            except Exception as e:  # noqa: BLE001
                out["problems"].append("not XML: %s: %s" % (n, e))
        ext = n.rsplit(".", 1)[-1].lower()
        if "/" + n not in overrides and ext not in defaults:
            out["problems"].append("untyped part: " + n)
    for o in overrides:
        if o.lstrip("/") not in names:
            out["problems"].append("override without part: " + o)
    for n in names:
        if not n.endswith(".rels"):
            continue
        base = posixpath.dirname(posixpath.dirname(n))
        for r in xml.dom.minidom.parseString(z.read(n)).getElementsByTagName("Relationship"):
            if r.getAttribute("TargetMode") == "External":
                continue
            t = posixpath.normpath(posixpath.join(base, r.getAttribute("Target")))
            if t not in names:
                out["problems"].append("missing target %s from %s" % (t, n))
    out["core"] = z.read("docProps/core.xml").decode("utf-8") + z.read("docProps/app.xml").decode("utf-8")
    import docx  # python3-docx
    d = docx.Document(path)
    out["paragraphs"] = [[p.style.name if p.style is not None else "", p.text] for p in d.paragraphs]
    s = d.sections[0]
    out["margins"] = [s.top_margin.twips, s.right_margin.twips, s.bottom_margin.twips, s.left_margin.twips]
    out["pictures"] = [[int(i.width), int(i.height)] for i in d.inline_shapes]
    merged = 0
    for t in d.tables:
        for tc in t._tbl.iter():
            tag = tc.tag.rsplit("}", 1)[-1]
            if tag in ("gridSpan", "vMerge"):
                merged += 1
    out["merges"] = merged
    out["tables"] = len(d.tables)
    out["cells"] = [[[c.text for c in r.cells] for r in t.rows] for t in d.tables]
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])

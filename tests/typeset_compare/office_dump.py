#!/usr/bin/python3
"""Runs a batch of documents through one LibreOffice process over UNO.

Usage: office_dump.py JOBS.json RESULT.json
JOBS is a list of {"src": path, "docx": path?, "pdf": path?, "labels": bool?}:
  docx   saves the opened document as Word 2007+ at that path;
  pdf    refreshes the document's indexes (contents) twice, then exports a PDF;
  labels answers the list label of each top-level paragraph in order.
RESULT is a list with one object per job: {"ok", "error", "pages", "labels"}.
The caller sets FONTCONFIG_FILE so that LibreOffice sees the same fonts as the
built-in typesetter.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def pv(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe, proc):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if proc.poll() is not None:
                break
            time.sleep(0.1)
    raise RuntimeError("LibreOffice did not answer")


def paragraph_labels(doc):
    out = []
    en = doc.getText().createEnumeration()
    while en.hasMoreElements():
        el = en.nextElement()
        if not el.supportsService("com.sun.star.text.Paragraph"):
            continue
        try:
            out.append(el.getPropertyValue("ListLabelString") or "")
        except Exception:
            out.append("")
    return out


def run_job(desktop, job):
    res = {"ok": False, "error": "", "pages": 0, "labels": []}
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(job["src"])), "_blank", 0,
                                       (pv("Hidden", True),))
    if doc is None:
        res["error"] = "cannot open"
        return res
    try:
        if job.get("docx"):
            doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(job["docx"])),
                           (pv("FilterName", "MS Word 2007 XML"),))
        if job.get("labels"):
            res["labels"] = paragraph_labels(doc)
        if job.get("pdf"):
            idx = doc.getDocumentIndexes()
            n = idx.getCount()
            for _ in range(2 if n else 0):
                for i in range(n):
                    idx.getByIndex(i).update()
                doc.refresh()
            res["pages"] = int(doc.getCurrentController().getPropertyValue("PageCount"))
            doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(job["pdf"])),
                           (pv("FilterName", "writer_pdf_Export"),))
        res["ok"] = True
    finally:
        doc.close(True)
    return res


def main():
    jobs = json.load(open(sys.argv[1], encoding="utf-8"))
    profile = tempfile.mkdtemp(prefix="office-dump-")
    pipe = "office_dump_%d_%d" % (os.getpid(), int(time.time() * 1000))
    proc = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nolockcheck",
                             "--nodefault", "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
                             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    results = []
    try:
        ctx = connect(pipe, proc)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        for job in jobs:
            try:
                results.append(run_job(desktop, job))
            except Exception as e:  # one bad document does not end the batch
                results.append({"ok": False, "error": str(e), "pages": 0, "labels": []})
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            proc.wait(timeout=30)
        except Exception:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(results, f, ensure_ascii=False)


if __name__ == "__main__":
    main()

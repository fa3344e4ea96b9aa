#!/usr/bin/python3
"""Baselines for bench/kb_bench.cpp on the base it generated.

1. The full-text phrase search: the same SQL the store runs, in the sqlite3
   tool, timed by the tool itself (".timer on"), median of the runs.
2. A flat numpy float32 scan of the same vectors: the matrix is read once, then
   each query is one matrix-vector product, norms and a top-k selection.

usage: bench/kb_baseline.py [DB]   (default: the bench's data folder)
Needs /usr/bin/sqlite3 and python3-numpy.
"""
import os
import re
import sqlite3
import statistics
import subprocess
import sys
import time

import numpy as np

PHRASE = "预应力混凝土连续箱梁"
HOME = os.environ.get("VORLA_KB_BENCH_DIR", "/tmp/vorla-kb-bench")
DB = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HOME, "data", "com.pelvanor.vorla", "vorla.db")
RUNS = 21

FTS_SQL = (
    "SELECT c.id, c.doc_id, d.name, c.seq, c.content, c.section_path, bm25(kb_chunk_fts) AS rank "
    "FROM kb_chunk_fts f JOIN kb_chunk c ON c.id=f.rowid JOIN kb_doc d ON d.id=c.doc_id "
    "WHERE kb_chunk_fts MATCH '\"{}\"' AND (NULL IS NULL OR d.company_id IS NULL OR d.company_id = NULL) "
    "ORDER BY rank LIMIT 15;"
).format(PHRASE)


def sqlite_tool_fts():
    script = ".timer on\n" + (FTS_SQL + "\n") * RUNS
    out = subprocess.run(["/usr/bin/sqlite3", DB], input=script, capture_output=True, text=True, check=True).stdout
    times = [float(m) * 1000 for m in re.findall(r"Run Time: real ([0-9.]+)", out)]
    return statistics.median(times), len(times)


def numpy_scan():
    con = sqlite3.connect(DB)
    rows = con.execute("SELECT embedding FROM kb_chunk WHERE embedding IS NOT NULL ORDER BY id").fetchall()
    dim = len(rows[0][0]) // 4
    m = np.frombuffer(b"".join(r[0] for r in rows), dtype="<f4").reshape(len(rows), dim)
    norms = np.linalg.norm(m, axis=1)
    q = np.sin(np.arange(dim, dtype=np.float64)).astype(np.float32)
    times = []
    for _ in range(RUNS):
        t0 = time.perf_counter()
        scores = (m @ q) / (norms * np.linalg.norm(q))
        top = np.argpartition(-scores, 15)[:15]
        top = top[np.argsort(-scores[top], kind="stable")]
        times.append((time.perf_counter() - t0) * 1000)
    return statistics.median(times), m.shape


if __name__ == "__main__":
    if not os.path.exists(DB):
        sys.exit("no base at %s: run build/kb_bench first" % DB)
    fts_ms, n = sqlite_tool_fts()
    print("sqlite3 tool, full-text phrase search: p50 %.2f ms over %d runs" % (fts_ms, n))
    scan_ms, shape = numpy_scan()
    print("numpy float32 flat scan %dx%d: p50 %.2f ms" % (shape[0], shape[1], scan_ms))

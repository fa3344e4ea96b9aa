#!/usr/bin/env python3
"""Reference for the coverage bench: the same computation written plainly in
Python, with the body's n-grams held in a set.

usage: coverage_reference.py INPUT.json OUTPUT.json
INPUT holds {"items": [{id, title, content, score, sourcePage}], "outline": [..],
"body": "..."}; OUTPUT gets the report as compact JSON (the same bytes the
program writes). The computation time in milliseconds goes to standard output.
"""
import json
import sys
import time

WHITE = set("\u0009\u000a\u000b\u000c\u000d\u0020\u0085\u00a0\u1680\u2028\u2029\u202f\u205f\u3000"
            + "".join(chr(c) for c in range(0x2000, 0x200B)))
PUNCT = set("、。《》【】‘’“”·（），：；")
DROP = WHITE | PUNCT
SYNONYMS = [
    ("售后服务", ["售后服务保障", "售后技术服务", "运维保障", "运维服务", "维保服务", "售后维保", "售后保障"]),
    ("技术支持", ["技术支持与培训", "技术服务与培训", "人员培训", "技术培训", "培训服务", "培训"]),
    ("进度计划", ["施工进度计划", "实施进度安排", "施工进度", "实施进度", "进度安排", "工期安排", "工期计划",
                  "工期承诺", "工期"]),
]
TITLE_MATCH, TITLE_NEAR, CONTENT_MATCH, CONTENT_LIMIT, MIN_CHARS = 0.6, 0.34, 0.25, 200, 120
RANK = {"unanswered": 0, "planned": 1, "answered": 2, "na": 3}


def normalize(text):
    return "".join(ch for ch in text if ch not in DROP)


def canonical(text):
    out = normalize(text)
    for term, members in SYNONYMS:
        for m in members:
            if m != term and m in out:
                out = out.replace(m, term)
    return out


def ngrams(text):
    n = len(text)
    if n < 2:
        return []
    grams = [text] if n == 2 else [text[i:i + 3] for i in range(n - 2)]
    return list(dict.fromkeys(grams))


def visible(text):
    return sum(1 for ch in text if ch not in WHITE)


def sections(titles, body):
    kept = [(i, ch) for i, ch in enumerate(body) if ch not in DROP]
    nbody = "".join(ch for _, ch in kept)
    hits = []
    for idx, title in enumerate(titles):
        t = normalize(title)
        if not t or len(t) > len(nbody):
            continue
        p = nbody.find(t)
        if p >= 0:
            hits.append((kept[p][0], idx, kept[p + len(t) - 1][0] + 1))
    hits.sort(key=lambda h: h[0])  # stable: list order for equal starts
    chars = {}
    for k, (start, idx, end) in enumerate(hits):
        stop = hits[k + 1][0] if k + 1 < len(hits) else len(body)
        chars[idx] = visible(body[end:stop]) if stop > end else 0
    return [{"title": t, "canonical": canonical(t), "found": i in chars, "chars": chars.get(i, 0)}
            for i, t in enumerate(titles)]


def share(grams, contains):
    return sum(1 for g in grams if contains(g)) / len(grams)


def report(items, outline, body):
    body_chars = visible(body)
    canon_body = canonical(body)
    body_grams = {canon_body[i:i + 3] for i in range(len(canon_body) - 2)}
    body_grams |= {canon_body[i:i + 2] for i in range(len(canon_body) - 1)}
    secs = sections(outline, body)
    out = []
    for it in items:
        T = ngrams(canonical(it["title"]))
        C = ngrams(canonical(it["content"]))[:CONTENT_LIMIT]
        row = {"scoringId": it["id"], "title": it["title"], "score": it["score"], "sourcePage": it["sourcePage"],
               "state": "unanswered", "hitSection": None, "hitWhere": "none", "sectionChars": 0, "manualMark": ""}
        if T:
            S = None
            for s in secs:
                rT = share(T, lambda g: g in s["canonical"])
                if rT >= TITLE_MATCH or (rT >= TITLE_NEAR and C and share(C, lambda g: g in s["canonical"]) >= CONTENT_MATCH):
                    S = s
                    break
            rB = share(T, body_grams.__contains__)
            supports = rB >= TITLE_MATCH or (rB >= TITLE_NEAR and C and share(C, body_grams.__contains__) >= CONTENT_MATCH)
            supports = supports and body_chars >= MIN_CHARS
            if S is not None and S["found"]:
                state, where, chars = ("answered", "section", S["chars"]) if S["chars"] >= MIN_CHARS \
                    else ("planned", "outline", S["chars"])
            elif S is not None:
                state, where, chars = ("answered", "content", body_chars) if supports else ("planned", "outline", S["chars"])
            else:
                state, where, chars = ("answered", "content", body_chars) if supports else ("unanswered", "none", 0)
            row.update(state=state, hitWhere=where, sectionChars=chars, hitSection=S["title"] if S else None)
        out.append(row)
    counts = {k: sum(1 for r in out if r["state"] == k) for k in RANK}
    total = len(out)
    denom = total - counts["na"]
    out.sort(key=lambda r: RANK[r["state"]])
    return {"total": total, "answered": counts["answered"], "planned": counts["planned"],
            "unanswered": counts["unanswered"], "notApplicable": counts["na"],
            "rate": counts["answered"] * 100 // denom if denom else 0,
            "hasBid": body_chars > 0 or bool(outline), "bodyChars": body_chars, "answeredMinChars": MIN_CHARS,
            "items": out}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    t0 = time.perf_counter()
    rep = report(data["items"], data["outline"], data["body"])
    text = json.dumps(rep, ensure_ascii=False, separators=(",", ":"))
    ms = (time.perf_counter() - t0) * 1000
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)
    print(f"{ms:.1f}")


if __name__ == "__main__":
    main()

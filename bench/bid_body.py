#!/usr/bin/env python3
"""A long bid body for the export benchmarks, written into the current folder.

usage: bid_body.py CHAPTERS PICTURES TABLES
  CHAPTERS  chapters of 10 sections of 10 paragraphs (about 29,000 characters each)
  PICTURES  scanned A4 pages (1654 x 2339 grey JPEG, ImageMagick), spread over the chapters
  TABLES    ruled tables of 12 rows, spread over the chapters (10 short ones come on top)
Writes scanN.jpg, body.html (pictures as files, for soffice) and content.html
(pictures inline, as the editor stores them); prints the character count.
"""
import base64
import random
import subprocess
import sys

chapters, pictures, tables = (int(a) for a in sys.argv[1:4])
for i in range(1, pictures + 1):
    subprocess.run(["convert", "-size", "1654x2339", "-seed", str(i), "plasma:", "-colorspace", "Gray",
                    "scan%d.jpg" % i], check=True)
random.seed(7)
words = "投标人应按照招标文件要求提供完整的技术方案设备参数施工组织质量保证措施与售后服务承诺"
inline, files = [], []
chars = 0


def both(html):
    inline.append(html)
    files.append(html)


def share(total, ch):
    """How many of `total` items chapter `ch` (from 0) gets, spread evenly."""
    return total * (ch + 1) // chapters - total * ch // chapters


picture = 0
for ch in range(chapters):
    both("<h2>第%d章 技术方案第%d部分</h2>" % (ch + 1, ch + 1))
    for sec in range(1, 11):
        both("<h3>%d.%d 实施要点</h3>" % (ch + 1, sec))
        for _ in range(10):
            t = "".join(random.choice(words) for _ in range(290))
            chars += len(t)
            both("<p>%s</p>" % t)
    for _ in range(share(tables, ch)):
        rows = "".join("<tr><td>%d</td><td>%s</td><td>%d 台</td></tr>" % (r, words[r % 20:r % 20 + 12], r)
                       for r in range(1, 13))
        both("<table><tr><th>序号</th><th>设备</th><th>数量</th></tr>%s</table>" % rows)
    for _ in range(share(pictures, ch)):
        picture += 1
        b64 = base64.b64encode(open("scan%d.jpg" % picture, "rb").read()).decode()
        inline.append('<img data-seal="proof" src="data:image/jpeg;base64,%s">' % b64)
        files.append('<img src="scan%d.jpg" width="600">' % picture)
for k in range(10):
    both("<table><tr><th>项</th><th>说明</th></tr><tr><td>%d</td><td>补充</td></tr></table>" % k)
open("body.html", "w").write("<html><body>" + "".join(files) + "</body></html>")
open("content.html", "w").write("".join(inline))
print("characters:", chars)

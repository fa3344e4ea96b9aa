#!/usr/bin/env python3
"""Writes a PDF whose every page names one embedded font collection many times:
one FontFile2 stream (the collection's bytes, deflated) behind NAMES TrueType
font dictionaries, each with a descriptor of its own: dictionaries of each
page's own (`own`) or the same NAMES on every page (`shared`). A reader that
copies the program for every dictionary that names it holds NAMES copies of it
for one page (and, with `own`, new ones for the next). Standard library only.

    font_collection_pdf.py OUT.pdf PAGES NAMES FONT.ttc [own|shared]
"""
import sys
import zlib

out, pages, names, font = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
shared = len(sys.argv) > 5 and sys.argv[5] == "shared"
data = open(font, "rb").read()
objs = []  # bodies, object k is objs[k - 1]


def add(body):
    objs.append(body)
    return len(objs)


def stream(dict_text, raw):
    return (b"<< " + dict_text + b" /Length %d >>\nstream\n" % len(raw)) + raw + b"\nendstream"


prog = add(stream(b"/Filter /FlateDecode /Length1 %d" % len(data), zlib.compress(data, 6)))


def page_resources(page):
    fonts = []
    for k in range(names):
        desc = add(b"<< /Type /FontDescriptor /FontName /Collection%d.%d /Flags 32 /FontBBox [0 -200 1000 900] "
                   b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>"
                   % (page, k, prog))
        fonts.append(add(b"<< /Type /Font /Subtype /TrueType /BaseFont /Collection%d.%d /FirstChar 32 /LastChar 126 "
                         b"/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>"
                         % (page, k, b" ".join([b"600"] * 95), desc)))
    return add(b"<< /Font << " + b" ".join(b"/F%d %d 0 R" % (k, f) for k, f in enumerate(fonts)) + b" >> >>")


common = page_resources(0) if shared else None
pages_id = len(objs) + 1 + (2 if shared else 3 + 2 * names) * pages
kids = []
for p in range(pages):
    res = common or page_resources(p)
    text = b"".join(b"BT /F%d 11 Tf 72 %d Td (Clause %d.%d of the tender) Tj ET\n" % (k, 760 - 40 * k, p + 1, k + 1)
                    for k in range(names))
    content = add(stream(b"", text))
    kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Resources %d 0 R /Contents %d 0 R >>"
                    % (pages_id, res, content)))
assert add(b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(b"%d 0 R" % k for k in kids))) == pages_id
root = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
body = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for i, o in enumerate(objs):
    offsets.append(len(body))
    body += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
xref = len(body)
body += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    body += b"%010d 00000 n \n" % off
body += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, root, xref)
open(out, "wb").write(body)

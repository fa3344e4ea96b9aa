#!/usr/bin/env python3
"""Writes a tender PDF whose text is set in an embedded TrueType subset as a
CID font (Type0 / Identity-H over CIDFontType2, glyph ids kept, ToUnicode map),
the way Word and WPS write CJK text. Standard library only.

    cid_pdf_maker.py OUT.pdf PAGES [FONT.ttc|ttf]

Every page: a running header, a heading, numbered clauses wrapped to the text
width, a page-number footer; every tenth page (from the fifth) a ruled table
whose cell borders are thin filled rectangles. Content streams are deflated.
"""
import struct
import sys
import zlib

DEFAULT_FONT = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"
KEEP_TABLES = (b"head", b"hhea", b"maxp", b"hmtx", b"cvt ", b"fpgm", b"prep", b"OS/2", b"name", b"post")


class Font:
    def __init__(self, path):
        data = open(path, "rb").read()
        self.data = data
        base = 0
        if data[:4] == b"ttcf":
            base = struct.unpack(">I", data[12:16])[0]  # the first face of a collection
        num = struct.unpack(">H", data[base + 4:base + 6])[0]
        self.tables = {}
        for i in range(num):
            tag, _, off, length = struct.unpack(">4sIII", data[base + 12 + 16 * i:base + 28 + 16 * i])
            self.tables[tag] = (off, length)
        head = self.table(b"head")
        self.units = struct.unpack(">H", head[18:20])[0]
        self.long_loca = struct.unpack(">h", head[50:52])[0] == 1
        self.bbox = struct.unpack(">hhhh", head[36:44])
        self.num_glyphs = struct.unpack(">H", self.table(b"maxp")[4:6])[0]
        hhea = self.table(b"hhea")
        self.ascent, self.descent = struct.unpack(">hh", hhea[4:8])
        n_metrics = struct.unpack(">H", hhea[34:36])[0]
        hmtx = self.table(b"hmtx")
        adv = [struct.unpack(">H", hmtx[4 * i:4 * i + 2])[0] for i in range(n_metrics)]
        self.advance = adv + [adv[-1]] * (self.num_glyphs - n_metrics)
        loca = self.table(b"loca")
        if self.long_loca:
            self.loca = list(struct.unpack(">%dI" % (self.num_glyphs + 1), loca[:4 * (self.num_glyphs + 1)]))
        else:
            self.loca = [2 * v for v in struct.unpack(">%dH" % (self.num_glyphs + 1), loca[:2 * (self.num_glyphs + 1)])]
        self.cmap = self.read_cmap()

    def table(self, tag):
        off, length = self.tables[tag]
        return self.data[off:off + length]

    def read_cmap(self):
        cm = self.table(b"cmap")
        n = struct.unpack(">H", cm[2:4])[0]
        best = None
        for i in range(n):
            plat, enc, off = struct.unpack(">HHI", cm[4 + 8 * i:12 + 8 * i])
            fmt = struct.unpack(">H", cm[off:off + 2])[0]
            if plat == 3 and fmt == 12:
                best = (fmt, off)
            elif plat == 3 and enc == 1 and fmt == 4 and best is None:
                best = (fmt, off)
        fmt, off = best
        out = {}
        if fmt == 12:
            groups = struct.unpack(">I", cm[off + 12:off + 16])[0]
            for g in range(groups):
                start, end, gid = struct.unpack(">III", cm[off + 16 + 12 * g:off + 28 + 12 * g])
                for c in range(start, end + 1):
                    out[c] = gid + c - start
            return out
        segs = struct.unpack(">H", cm[off + 6:off + 8])[0] // 2
        p = off + 14
        ends = struct.unpack(">%dH" % segs, cm[p:p + 2 * segs])
        p += 2 * segs + 2
        starts = struct.unpack(">%dH" % segs, cm[p:p + 2 * segs])
        p += 2 * segs
        deltas = struct.unpack(">%dh" % segs, cm[p:p + 2 * segs])
        p += 2 * segs
        ro_at = p
        ros = struct.unpack(">%dH" % segs, cm[p:p + 2 * segs])
        for s in range(segs):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if ros[s] == 0:
                    g = (c + deltas[s]) & 0xFFFF
                else:
                    at = ro_at + 2 * s + ros[s] + 2 * (c - starts[s])
                    g = struct.unpack(">H", cm[at:at + 2])[0]
                    if g:
                        g = (g + deltas[s]) & 0xFFFF
                if g:
                    out[c] = g
        return out

    def glyph(self, gid):
        off = self.tables[b"glyf"][0]
        return self.data[off + self.loca[gid]:off + self.loca[gid + 1]]

    def components(self, gid):
        g = self.glyph(gid)
        if len(g) < 10 or struct.unpack(">h", g[0:2])[0] >= 0:
            return []
        out, p = [], 10
        while True:
            flags, comp = struct.unpack(">HH", g[p:p + 4])
            out.append(comp)
            p += 4 + (4 if flags & 1 else 2)
            p += 2 if flags & 8 else 4 if flags & 0x40 else 8 if flags & 0x80 else 0
            if not flags & 0x20:
                return out

    def subset(self, gids):
        """The font with only `gids` (and their components) outlined; glyph ids unchanged."""
        keep, todo = set(gids) | {0}, list(gids)
        while todo:
            for c in self.components(todo.pop()):
                if c not in keep:
                    keep.add(c)
                    todo.append(c)
        glyf, loca = bytearray(), []
        for gid in range(self.num_glyphs):
            loca.append(len(glyf))
            if gid in keep:
                glyf += self.glyph(gid)
                glyf += b"\0" * (-len(glyf) % 4)
        loca.append(len(glyf))
        tables = {t: self.table(t) for t in KEEP_TABLES if t in self.tables}
        head = bytearray(tables[b"head"])
        head[8:12] = b"\0\0\0\0"
        head[50:52] = struct.pack(">h", 1)
        tables[b"head"] = bytes(head)
        tables[b"loca"] = struct.pack(">%dI" % len(loca), *loca)
        tables[b"glyf"] = bytes(glyf)
        tags = sorted(tables)
        out = bytearray(struct.pack(">IHHHH", 0x00010000, len(tags), 16, 4, len(tags) * 16 - 16))
        at = 12 + 16 * len(tags)
        body = bytearray()
        for t in tags:
            d = tables[t]
            padded = d + b"\0" * (-len(d) % 4)
            csum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
            out += struct.pack(">4sIII", t, csum, at + len(body), len(d))
            body += padded
        return bytes(out + body)


def clauses(page):
    paras = 12 if page % 10 == 5 else 18
    for k in range(1, paras + 1):
        yield ("第%d条 投标人应当具备承担本招标项目的能力，资质条件、财务要求、业绩要求和项目经理资格均应满足第%d节的规定 ABC-%d。"
               % (k, page, k * 7))


class Writer:
    def __init__(self, font):
        self.font = font
        self.used = {}
        self.objs = []

    def add(self, body):
        self.objs.append(body)
        return len(self.objs)

    def gid(self, ch):
        g = self.font.cmap.get(ord(ch), 0)
        if g:
            self.used[g] = ch
        return g

    def width(self, text, size):
        return sum(self.font.advance[self.font.cmap.get(ord(c), 0)] for c in text) * size / self.font.units

    def show(self, out, text, x, y, size):
        hexs = "".join("%04X" % self.gid(c) for c in text)
        out.append("BT /F1 %g Tf 1 0 0 1 %.2f %.2f Tm <%s> Tj ET" % (size, x, y, hexs))

    def wrap(self, text, size, width):
        lines, cur = [], ""
        for c in text:
            if cur and self.width(cur + c, size) > width:
                lines.append(cur)
                cur = ""
            cur += c
        if cur:
            lines.append(cur)
        return lines


def page_content(w, page):
    out = []
    left, right, top = 56.7, 538.6, 800.0
    w.show(out, "某某市政道路工程施工招标文件", left, top, 9)
    out.append("0 0 0 rg %.2f %.2f %.2f 0.5 re f" % (left, top - 4, right - left))
    y = top - 30
    w.show(out, "第%d节 投标人须知" % page, left, y, 14)
    y -= 24
    for text in clauses(page):
        for line in w.wrap(text, 10.5, right - left):
            w.show(out, line, left, y, 10.5)
            y -= 15.6
    if page % 10 == 5:
        cells = [["序号", "材料名称", "数量"], ["1", "普通硅酸盐水泥", "200吨"], ["2", "热轧带肋钢筋", "35吨"]]
        cw, rh, t = 140.0, 20.0, y - 6
        for r in range(len(cells) + 1):  # each border its own thin filled rectangle, as Word draws them
            out.append("%.2f %.2f %.2f 0.5 re f" % (left, t - r * rh - 0.25, cw * 3))
        for c in range(4):
            out.append("%.2f %.2f 0.5 %.2f re f" % (left + c * cw - 0.25, t - rh * len(cells), rh * len(cells)))
        for r, row in enumerate(cells):
            for c, text in enumerate(row):
                w.show(out, text, left + c * cw + 5, t - (r + 1) * rh + 6, 10.5)
    w.show(out, "第 %d 页" % page, 280, 40, 9)
    return "\n".join(out).encode("utf-8")


def to_unicode(used):
    lines = ["/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
             "/CMapName /Adobe-Identity-UCS def", "/CMapType 2 def",
             "1 begincodespacerange", "<0000> <FFFF>", "endcodespacerange"]
    items = sorted(used.items())
    for i in range(0, len(items), 100):
        chunk = items[i:i + 100]
        lines.append("%d beginbfchar" % len(chunk))
        lines += ["<%04X> <%s>" % (g, ch.encode("utf-16-be").hex().upper()) for g, ch in chunk]
        lines.append("endbfchar")
    lines += ["endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"]
    return "\n".join(lines).encode("ascii")


def stream(extra, data, deflate=True):
    if deflate:
        data = zlib.compress(data, 6)
        extra += " /Filter /FlateDecode"
    return b"<< " + extra.encode() + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def main():
    out_path, pages = sys.argv[1], int(sys.argv[2])
    font = Font(sys.argv[3] if len(sys.argv) > 3 else DEFAULT_FONT)
    w = Writer(font)
    pages_id = w.add(b"")
    font_id = w.add(b"")  # the Type0 font, written once every glyph in use is known
    kids = []
    for p in range(1, pages + 1):
        content = w.add(stream("", page_content(w, p)))
        kids.append(w.add(("<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595.3 841.9] /Contents %d 0 R "
                           "/Resources << /Font << /F1 %d 0 R >> >> >>" % (pages_id, content, font_id)).encode()))
    w.objs[pages_id - 1] = ("<< /Type /Pages /Kids [%s] /Count %d >>"
                            % (" ".join("%d 0 R" % k for k in kids), len(kids))).encode()
    gids = sorted(w.used)
    sub = font.subset(gids)
    ff = w.add(stream("/Length1 %d" % len(sub), sub))
    k = 1000.0 / font.units
    name = b"/VRLAAA+WenQuanYiZenHei"
    fd = w.add(b"<< /Type /FontDescriptor /FontName " + name + (
        " /Flags 4 /FontBBox [%d %d %d %d] /ItalicAngle 0 /Ascent %d /Descent %d /CapHeight %d /StemV 80 "
        "/FontFile2 %d 0 R >>" % (tuple(int(v * k) for v in font.bbox) + (int(font.ascent * k), int(font.descent * k),
                                                                         int(font.ascent * k), ff))).encode())
    widths = " ".join("%d [%d]" % (g, round(font.advance[g] * k)) for g in gids)
    cid = w.add(b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                (" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R "
                 "/DW 1000 /W [%s] /CIDToGIDMap /Identity >>" % (fd, widths)).encode())
    tu = w.add(stream("", to_unicode(w.used)))
    w.objs[font_id - 1] = (b"<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                           b" /Encoding /Identity-H /DescendantFonts [%d 0 R] /ToUnicode %d 0 R >>" % (cid, tu))
    cat = w.add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offs = []
    for i, body in enumerate(w.objs):
        offs.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(w.objs) + 1)
    for o in offs:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(w.objs) + 1, cat, xref)
    with open(out_path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()

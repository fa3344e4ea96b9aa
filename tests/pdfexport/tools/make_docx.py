"""A bid-like .docx for the export tests: headings, numbered paragraphs, a
table whose header row repeats over pages, and a footer with page fields."""
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def field(paragraph, code):
    run = paragraph.add_run()
    for kind, text in (("begin", None), (None, code), ("separate", None), (None, None), ("end", None)):
        if kind:
            el = OxmlElement("w:fldChar")
            el.set(qn("w:fldCharType"), kind)
        elif text:
            el = OxmlElement("w:instrText")
            el.set(qn("xml:space"), "preserve")
            el.text = text
        else:
            el = OxmlElement("w:t")
            el.text = "1"
        run._r.append(el)


def main(path, sections):
    d = docx.Document()
    footer = d.sections[0].footer.paragraphs[0]
    footer.add_run("第 ")
    field(footer, " PAGE ")
    footer.add_run(" 页  共 ")
    field(footer, " NUMPAGES ")
    footer.add_run(" 页")
    for s in range(sections):
        d.add_heading("%s、第%d部分 技术方案" % ("一二三四五六七八九十"[s % 10], s + 1), level=1)
        d.add_heading("（一）总体说明", level=2)
        for i in range(6):
            d.add_paragraph("1.%d 本部分说明第%d项工作的实施方法、质量控制与进度安排，保证工程按期完成。" % (i + 1, i + 1) * 3)
        t = d.add_table(rows=1, cols=3)
        t.style = "Table Grid"
        hdr = t.rows[0]
        for c, text in zip(hdr.cells, ("序号", "设备名称", "数量")):
            c.text = text
        trpr = hdr._tr.get_or_add_trPr()
        h = OxmlElement("w:tblHeader")
        trpr.append(h)
        for r in range(25):
            row = t.add_row()
            row.cells[0].text = str(r + 1)
            row.cells[1].text = "提升泵组合 %d 型" % (r + 1)
            row.cells[2].text = "%d 台" % (r % 4 + 1)
    d.save(path)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 2)

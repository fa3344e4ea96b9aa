"""Writes the feature documents (.fodt) that the preview is compared on beside
LibreOffice. Run once after changing a fixture: python3 make_fixtures.py"""
import base64
import os
import struct
import zlib

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3"
 office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="SimSun" svg:font-family="SimSun"/>
  <style:font-face style:name="Times New Roman" svg:font-family="'Times New Roman'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:orphans="2" fo:widows="2"/>
   <style:text-properties style:font-name="Times New Roman" fo:font-size="12pt" style:font-name-asian="SimSun" style:font-size-asian="12pt"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading" style:family="paragraph"><style:paragraph-properties fo:keep-with-next="always" fo:margin-top="12pt" fo:margin-bottom="6pt"/><style:text-properties fo:font-size="16pt" style:font-size-asian="16pt" fo:font-weight="bold" style:font-weight-asian="bold"/></style:style>
  <style:style style:name="Exact" style:family="paragraph"><style:paragraph-properties fo:line-height="20pt"/></style:style>
  <style:style style:name="AtLeast" style:family="paragraph"><style:paragraph-properties style:line-height-at-least="30pt"/></style:style>
  <style:style style:name="OneHalf" style:family="paragraph"><style:paragraph-properties fo:line-height="150%"/></style:style>
  <style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="Sect2" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.5cm"/></style:section-properties></style:style>
  <style:style style:name="Tbl" style:family="table"><style:table-properties style:width="14.66cm" table:align="left"/></style:style>
  <style:style style:name="FirstPara" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="First"/>
  <style:style style:name="GridPara" style:family="paragraph" style:parent-style-name="OneHalf" style:master-page-name="Grid"/>
  <style:style style:name="FieldsPara" style:family="paragraph" style:parent-style-name="Standard" style:master-page-name="Fields"/>
  <style:style style:name="Square" style:family="graphic"><style:graphic-properties style:wrap="parallel" style:number-wrapped-paragraphs="no-limit" fo:margin-left="0cm" fo:margin-right="0.3cm" fo:margin-top="0cm" fo:margin-bottom="0.2cm" style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="left" style:horizontal-rel="paragraph"/></style:style>
  <style:style style:name="Box" style:family="graphic"><style:graphic-properties style:wrap="run-through" style:run-through="foreground" fo:background-color="#ffffcc" fo:border="0.5pt solid #000000" fo:padding="0.1cm" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
  <style:style style:name="Row1" style:family="table-row"><style:table-row-properties fo:keep-together="always"/></style:style>
  <text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-number></text:list-style>
  <style:page-layout style:name="pmGrid"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2.54cm" fo:margin-bottom="2.54cm" fo:margin-left="3.17cm" fo:margin-right="3.17cm" style:layout-grid-mode="line" style:layout-grid-lines="44" style:layout-grid-base-height="0.55cm" style:layout-grid-ruby-height="0cm" style:layout-grid-print="false" style:layout-grid-display="false" style:layout-grid-snap-to="true"/><style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.3cm"/></style:footer-style></style:page-layout>
  <style:page-layout style:name="pmHead"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2.54cm" fo:margin-bottom="2.54cm" fo:margin-left="3.17cm" fo:margin-right="3.17cm"/><style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.3cm"/></style:header-style><style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.3cm"/></style:footer-style></style:page-layout>
  <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="2.54cm" fo:margin-bottom="2.54cm" fo:margin-left="3.17cm" fo:margin-right="3.17cm"/><style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.3cm"/></style:footer-style></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="First" style:page-layout-name="pm1" style:next-style-name="Standard"><style:footer><text:p>封面</text:p></style:footer></style:master-page>
  <style:master-page style:name="Grid" style:page-layout-name="pmGrid"><style:footer><text:p>第 <text:page-number/> 页 共 <text:page-count/> 页</text:p></style:footer></style:master-page>
  <style:master-page style:name="Fields" style:page-layout-name="pmHead"><style:header><text:p>技术标 第 <text:page-number/> 页</text:p></style:header><style:footer><text:p>共 <text:page-count/> 页 · 第 <text:page-number/> 页</text:p></style:footer></style:master-page>
  <style:master-page style:name="Standard" style:page-layout-name="pm1"><style:footer><text:p>第 <text:page-number/> 页 共 <text:page-count/> 页</text:p></style:footer></style:master-page>
 </office:master-styles>
 <office:body><office:text>
"""
TAIL = "</office:text></office:body></office:document>\n"

SENT = "本项目的实施方案说明文字，包括组织机构、进度计划、质量保证与安全措施。"


def png(w, h):
    """A small opaque PNG, grey with a darker frame."""
    rows = b"".join(b"\0" + bytes(80 if x in (0, w - 1) or y in (0, h - 1) else 190 for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


PICTURE = base64.b64encode(png(60, 48)).decode()


def picture(i):
    return (f'<draw:frame draw:style-name="Square" draw:name="pic{i}" text:anchor-type="paragraph" svg:width="5cm" svg:height="4cm">'
            f'<draw:image><office:binary-data>{PICTURE}</office:binary-data></draw:image></draw:frame>')


def text_box(i):
    return (f'<draw:frame draw:style-name="Box" draw:name="box{i}" text:anchor-type="paragraph" svg:x="8cm" svg:y="0.2cm" svg:width="6cm" svg:height="2.4cm">'
            f'<draw:text-box><text:p text:style-name="Standard">文本框{i}：评分要点与响应位置</text:p></draw:text-box></draw:frame>')


def p(text, style="Standard"):
    return f'<text:p text:style-name="{style}">{text}</text:p>\n'


def doc(body):
    return HEAD + body + TAIL


FIXTURES = {
    "plain_cjk": "".join(p(f"第{i}段：" + SENT * 3) for i in range(60)),
    "kinsoku": "".join(p("“引号”与（括号）、顿号。句号！" * 3 + "「开始」的标点，不能出现在行首。" * 2) for _ in range(40)),
    "mixed_spacing": "".join(p(f"采用 Linux 系统与 PostgreSQL 16 数据库，共 {i * 37} 台服务器和 {i}GB 内存。" * 3) for i in range(50)),
    "exact_atleast": "".join(p(SENT * 3, "Exact") + p(SENT * 3, "AtLeast") for _ in range(30)),
    "keepnext_widows": "".join(p(f"第{i}章 标题", "Heading") + p(SENT * (2 + i % 5)) for i in range(40)),
    "header_rows": ('<table:table table:name="T1" table:style-name="Tbl"><table:table-column table:number-columns-repeated="2"/>'
                    '<table:table-header-rows><table:table-row><table:table-cell>' + p("序号") + '</table:table-cell>'
                    '<table:table-cell>' + p("内容") + '</table:table-cell></table:table-row></table:table-header-rows>' +
                    "".join(f'<table:table-row><table:table-cell>{p(str(i))}</table:table-cell><table:table-cell>{p(SENT)}</table:table-cell></table:table-row>'
                            for i in range(120)) + '</table:table>'),
    "two_columns": '<text:section text:style-name="Sect2" text:name="S1">' + "".join(p(f"第{i}段：" + SENT * 2) for i in range(120)) + "</text:section>",
    "lists": '<text:list text:style-name="L1">' + "".join(f"<text:list-item>{p(SENT * (1 + i % 3))}</text:list-item>" for i in range(90)) + "</text:list>",
    "footnotes": "".join(p(SENT * 2 + f'<text:note text:id="n{i}" text:note-class="footnote"><text:note-citation>{i + 1}</text:note-citation>'
                          f'<text:note-body>{p("注释：" + SENT)}</text:note-body></text:note>' + SENT) for i in range(40)),
    "title_page": p("投标文件封面", "FirstPara") + "".join(p(f"第{i}段：" + SENT * 2) for i in range(80)),
    "cant_split_merges": ('<table:table table:name="T2" table:style-name="Tbl"><table:table-column table:number-columns-repeated="3"/>' +
                          "".join(f'<table:table-row table:style-name="Row1"><table:table-cell table:number-rows-spanned="2">{p(str(i))}</table:table-cell>'
                                  f'<table:table-cell table:number-columns-spanned="2">{p(SENT * 3)}</table:table-cell><table:covered-table-cell/></table:table-row>'
                                  f'<table:table-row table:style-name="Row1"><table:covered-table-cell/><table:table-cell>{p(SENT)}</table:table-cell>'
                                  f'<table:table-cell>{p(SENT)}</table:table-cell></table:table-row>' for i in range(30)) + "</table:table>"),
    "grid_one_and_half": p("第0段：" + SENT * 2, "GridPara") + "".join(p(f"第{i}段：" + SENT * 2, "OneHalf") for i in range(1, 70)),
    "page_fields": p("第0段：" + SENT * 2, "FieldsPara") + "".join(p(f"第{i}段：" + SENT * 2, "Break" if i % 9 == 0 else "Standard") for i in range(1, 80)),
    "square_picture": "".join(p((picture(i) if i % 4 == 0 else "") + f"第{i}段：" + SENT * 3) for i in range(48)),
    "text_box": "".join(p((text_box(i) if i % 5 == 0 else "") + f"第{i}段：" + SENT * 2) for i in range(70)),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, body in FIXTURES.items():
        with open(os.path.join(here, name + ".fodt"), "w", encoding="utf-8") as f:
            f.write(doc(body))

#!/usr/bin/python3
"""Tenders in the shapes other buyers write, with our key to each.

Each tender below is written the way a buyer or its agent writes one: with
python-docx, Word heading styles in some and plain bold paragraphs in others,
ruled tables, contents pages, running headers and page numbers; then saved by
LibreOffice as .doc or PDF where the buyer publishes those. The key beside each
tender is written down with it: its key facts, its veto / invalid-bid lists, its
★ / ▲ items, its response forms and the blanks of its main forms.

    outside_tenders.py OUT_DIR

writes OUT_DIR/<name>.<ext> for every tender and OUT_DIR/key.json. The facts use
the rule layer's normal form: dates YYYY-MM-DDTHH:MM:SS, amounts in whole yuan,
"" where the tender does not state the fact. A blank's "before" is the text
that stands just before it in the filled form (blanks ignored); its "want"
names the value: company, creditCode, address, legal, agent, agentPost,
projectName, projectCode, purchaser, agency, addressee (purchaser or agency).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt

U = "__________"  # a drawn blank
S = "          "  # a blank drawn with spaces


class Writer:
    """One tender being written: the document and its text, for the key's checks."""

    def __init__(self, styled):
        self.doc = Document()
        self.styled = styled  # headings as Word heading styles, else bold paragraphs
        self.text = []
        normal = self.doc.styles["Normal"]
        normal.font.size = Pt(11)
        rpr = normal.element.get_or_add_rPr()
        fonts = rpr.find(qn("w:rFonts"))
        if fonts is None:
            fonts = OxmlElement("w:rFonts")
            rpr.append(fonts)
        fonts.set(qn("w:eastAsia"), "SimSun")
        self._break = False

    def page(self):
        self._break = True

    def _para(self, text, bold=False, center=False, size=None, style=None):
        p = self.doc.add_paragraph(style=style)
        if self._break:
            p.paragraph_format.page_break_before = True
            self._break = False
        if center:
            p.alignment = WD_ALIGN_PARAGRAPH.CENTER
        run = p.add_run(text)
        run.bold = bold or None
        if size:
            run.font.size = Pt(size)
        self.text.append(text)
        return p

    def h(self, level, text, center=None):
        """A heading: a Word heading style, or bold text sized by its level."""
        if center is None:
            center = level == 1
        if self.styled:
            return self._para(text, center=center, style="Heading %d" % level)
        return self._para(text, bold=True, center=center, size={1: 16, 2: 14, 3: 12}.get(level, 11))

    def p(self, text="", bold=False, center=False):
        return self._para(text, bold=bold, center=center)

    def ps(self, lines):
        for line in lines:
            self.p(line)

    def table(self, rows, bold_first=True):
        cols = max(len(r) for r in rows)
        t = self.doc.add_table(rows=0, cols=cols)
        t.style = "Table Grid"
        for i, r in enumerate(rows):
            cells = t.add_row().cells
            for k in range(cols):
                value = r[k] if k < len(r) else ""
                lines = value.split("\n")
                cells[k].paragraphs[0].add_run(lines[0]).bold = (bold_first and i == 0) or None
                for more in lines[1:]:
                    cells[k].add_paragraph(more)
                self.text.extend(lines)
        self.doc.add_paragraph()
        return t

    def boxed(self, text):
        """A heading written in a one-cell table, as some buyers box their chapter titles."""
        t = self.doc.add_table(rows=1, cols=1)
        t.style = "Table Grid"
        cell = t.rows[0].cells[0]
        cell.paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.CENTER
        r = cell.paragraphs[0].add_run(text)
        r.bold = True
        r.font.size = Pt(16)
        self.text.append(text)
        if self._break:
            # The break goes on an empty paragraph before the table.
            self._break = False
        self.doc.add_paragraph()

    def underlined(self, before, after, width=12):
        """A line whose blank is drawn as underlined spaces."""
        p = self.doc.add_paragraph()
        p.add_run(before)
        p.add_run("\u3000" * (width // 2)).underline = True
        p.add_run(after)
        self.text.append(before + after)

    def contents(self, entries, leader="\t"):
        self.p("目    录", bold=True, center=True)
        for title, page in entries:
            if leader == "\t":
                self.p("%s\t%d" % (title, page))
            else:
                self.p("%s%s%d" % (title, leader * 12, page))

    def running(self, header, footer="第 {PAGE} 页 共 {NUMPAGES} 页"):
        sec = self.doc.sections[0]
        hp = sec.header.paragraphs[0]
        hp.text = header
        hp.alignment = WD_ALIGN_PARAGRAPH.CENTER
        fp = sec.footer.paragraphs[0]
        fp.alignment = WD_ALIGN_PARAGRAPH.CENTER
        rest = footer
        while rest:
            at = rest.find("{")
            if at < 0:
                fp.add_run(rest)
                break
            fp.add_run(rest[:at])
            end = rest.index("}", at)
            field(fp, rest[at + 1:end])
            rest = rest[end + 1:]

    def all_text(self):
        return "\n".join(self.text)


def field(par, instr):
    fld = OxmlElement("w:fldSimple")
    fld.set(qn("w:instr"), instr)
    r = OxmlElement("w:r")
    t = OxmlElement("w:t")
    t.text = "1"
    r.append(t)
    fld.append(r)
    par._p.append(fld)


# ---------------------------------------------------------------------------
# The tenders. Each writes into a Writer and gives its key.

def works_tender(w):
    """The national standard works tender: 投标人须知前附表 and 评标办法前附表 as tables,
    a two-column contact table, 第八章 投标文件格式 with its 目录 and eleven forms."""
    name = "青石镇滨河路道路提升改造工程"
    code = "QSZ-SG-2026-007"
    buyer = "青石镇人民政府"
    agency = "华衡工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("施 工 招 标 文 件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("二〇二六年三月", center=True)
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 4), ("第三章 评标办法（综合评估法）", 18),
                ("第四章 合同条款及格式", 26), ("第五章 工程量清单", 40), ("第六章 图纸", 41),
                ("第七章 技术标准和要求", 42), ("第八章 投标文件格式", 45)])
    w.page()
    w.h(1, "第一章 招标公告")
    w.p(name + "施工招标公告", bold=True, center=True)
    w.h(2, "1. 招标条件")
    w.p("本招标项目" + name + "已由青石县发展和改革局以青发改投〔2026〕15号批准建设，项目业主为" + buyer +
        "，建设资金来自财政资金，项目出资比例为100%，招标人为" + buyer + "。项目已具备招标条件，现对该项目的施工进行公开招标。")
    w.h(2, "2. 项目概况与招标范围")
    w.ps(["2.1 建设地点：青石镇滨河路（青石大桥至镇东环路段）。",
          "2.2 建设规模：道路全长1.86公里，路面宽18米，含道路、排水、照明及绿化工程。",
          "2.3 计划工期：180日历天。",
          "2.4 招标范围：施工图纸及工程量清单所含的全部内容。",
          "2.5 标段划分：本次招标划分为1个标段。"])
    w.h(2, "3. 投标人资格要求")
    w.ps(["3.1 本次招标要求投标人须具备市政公用工程施工总承包三级及以上资质，具有有效的安全生产许可证，并在人员、设备、"
          "资金等方面具有相应的施工能力。拟派项目经理须具备市政公用工程专业二级及以上注册建造师执业资格，且未担任其他在施"
          "建设工程项目的项目经理。",
          "3.2 本次招标不接受联合体投标。"])
    w.h(2, "4. 招标文件的获取")
    w.p("4.1 凡有意参加投标者，请于2026年3月5日至2026年3月11日，每日上午9时至11时30分，下午2时至5时（北京时间，下同），"
        "在青石县公共资源交易中心网站下载招标文件。")
    w.h(2, "5. 投标文件的递交")
    w.ps(["5.1 投标文件递交的截止时间（投标截止时间，下同）为2026年3月25日9时30分，地点为青石县公共资源交易中心第二开标室。",
          "5.2 逾期送达的或者未送达指定地点的投标文件，招标人不予受理。"])
    w.h(2, "6. 发布公告的媒介")
    w.p("本次招标公告同时在青石县公共资源交易中心网站上发布。")
    w.h(2, "7. 联系方式")
    w.table([["招 标 人：" + buyer, "招标代理机构：" + agency],
             ["地    址：青石镇人民路8号", "地    址：青石县建设路66号"],
             ["联 系 人：陈先生", "联 系 人：刘女士"],
             ["电    话：0571-66120001", "电    话：0571-66128899"]], bold_first=False)
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", "名称：" + buyer + "\n地址：青石镇人民路8号\n联系人：陈先生"],
             ["1.1.3", "招标代理机构", "名称：" + agency + "\n地址：青石县建设路66号\n联系人：刘女士"],
             ["1.1.4", "项目名称", name],
             ["1.1.5", "建设地点", "青石镇滨河路"],
             ["1.2.1", "资金来源", "财政资金"],
             ["1.3.1", "招标范围", "施工图纸及工程量清单所含的全部内容"],
             ["1.3.2", "计划工期", "180日历天"],
             ["1.3.3", "质量要求", "合格"],
             ["1.4.2", "是否接受联合体投标", "不接受"],
             ["2.2.1", "投标人要求澄清招标文件的截止时间", "2026年3月15日17时00分"],
             ["3.2.3", "最高投标限价", "最高投标限价：12864500.00元（大写：壹仟贰佰捌拾陆万肆仟伍佰元整）"],
             ["3.3.1", "投标有效期", "90日历天（从投标截止之日起算）"],
             ["3.4.1", "投标保证金", "投标保证金的金额：人民币贰拾伍万元整（¥250,000.00）\n递交方式：银行转账或银行保函"],
             ["3.6", "是否允许递交备选投标方案", "不允许"],
             ["4.2.1", "投标截止时间", "2026年3月25日9时30分"],
             ["4.2.2", "递交投标文件地点", "青石县公共资源交易中心第二开标室"],
             ["5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：同递交投标文件地点"],
             ["6.1.1", "评标委员会的组建", "评标委员会构成：5人，其中招标人代表1人，专家4人"],
             ["7.1", "是否授权评标委员会确定中标人", "否，推荐的中标候选人数：3名"],
             ["10.1", "履约担保", "中标价的10%"]])
    w.h(2, "1. 总则")
    w.ps(["1.1 项目概况",
          "1.1.1 根据《中华人民共和国招标投标法》等有关法律、法规和规章的规定，本招标项目已具备招标条件，现对本标段施工进行招标。",
          "1.2 资金来源和落实情况",
          "1.2.1 本招标项目的资金来源：见投标人须知前附表。"])
    w.h(2, "3. 投标文件")
    w.ps(["3.1 投标文件的组成",
          "3.1.1 投标文件应包括下列内容：投标函及投标函附录、法定代表人身份证明或授权委托书、投标保证金、已标价工程量清单、"
          "施工组织设计、项目管理机构、资格审查资料。",
          "3.7 投标文件的编制",
          "3.7.1 投标文件应按第八章“投标文件格式”进行编写，如有必要，可以增加附页，作为投标文件的组成部分。"])
    w.page()
    w.h(1, "第三章 评标办法（综合评估法）")
    w.p("评标办法前附表", bold=True, center=True)
    w.table([["条款号", "评审因素", "评审标准"],
             ["2.1.1 形式评审标准", "投标人名称", "与营业执照、资质证书、安全生产许可证一致"],
             ["", "投标函签字盖章", "有法定代表人或其委托代理人签字或加盖单位章"],
             ["", "报价唯一", "只能有一个有效报价"],
             ["2.1.2 资格评审标准", "营业执照", "具备有效的营业执照"],
             ["", "安全生产许可证", "具备有效的安全生产许可证"],
             ["2.2.1 分值构成", "施工组织设计", "30分"],
             ["", "投标报价", "60分"]])
    w.h(2, "3. 评标程序")
    w.ps(["3.1 初步评审",
          "3.1.1 评标委员会依据本章第2.1.1项、第2.1.2项规定的评审标准对投标文件进行初步评审。",
          "3.1.2 投标人有以下情形之一的，评标委员会应当否决其投标：",
          "（1）投标文件未经投标单位盖章和单位负责人签字；",
          "（2）投标人不符合国家或者招标文件规定的资格条件；",
          "（3）同一投标人提交两个以上不同的投标文件或者投标报价，但招标文件要求提交备选投标的除外；",
          "（4）投标报价低于成本或者高于招标文件设定的最高投标限价；",
          "（5）投标文件没有对招标文件的实质性要求和条件作出响应；",
          "（6）投标人有串通投标、弄虚作假、行贿等违法行为。",
          "3.1.3 投标文件中的细微偏差不影响投标文件的有效性，不作为否决投标的依据。",
          "3.2 详细评审",
          "3.2.1 评标委员会按本章第2.2款规定的量化因素和分值进行打分，并计算出综合评估得分。"])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.p("第一节 通用合同条款（采用《标准施工招标文件》通用合同条款）")
    w.p("第二节 专用合同条款")
    w.p("第三节 合同附件格式")
    w.page()
    w.h(1, "第五章 工程量清单")
    w.p("（另册提供）")
    w.h(1, "第六章 图纸")
    w.p("（另册提供）")
    w.h(1, "第七章 技术标准和要求")
    w.p("执行国家及行业现行的施工及验收规范。")
    w.page()
    w.h(1, "第八章 投标文件格式")
    w.p(name, bold=True, center=True)
    w.p("施工招标", center=True)
    w.p("投 标 文 件", bold=True, center=True)
    w.p("投标人：" + U + "（盖单位章）")
    w.p("法定代表人或其委托代理人：" + U + "（签字）")
    w.p("______年______月______日")
    w.page()
    w.p("目    录", bold=True, center=True)
    forms = ["一、投标函及投标函附录", "二、法定代表人身份证明", "三、授权委托书", "四、联合体协议书", "五、投标保证金",
             "六、已标价工程量清单", "七、施工组织设计", "八、项目管理机构", "九、拟分包项目情况表", "十、资格审查资料",
             "十一、其他材料"]
    w.ps(forms)
    w.page()
    w.h(2, forms[0])
    w.p("（一）投标函", bold=True, center=True)
    w.ps([U + "（招标人名称）：",
          "1.我方已仔细研究了" + U + "（项目名称）标段施工招标文件的全部内容，愿意以人民币（大写）" + U + "元（¥" + U +
          "）的投标总报价，工期______日历天，按合同约定实施和完成承包工程，修补工程中的任何缺陷，工程质量达到______。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "3.随同本投标函提交投标保证金一份，金额为人民币（大写）" + U + "元（¥" + U + "）。",
          "4.如我方中标：（1）我方承诺在收到中标通知书后，在中标通知书规定的期限内与你方签订合同。",
          "5.我方在此声明，所递交的投标文件及有关资料内容完整、真实和准确。",
          "投 标 人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "电话：" + U,
          "传真：" + U,
          "邮政编码：" + U,
          "______年______月______日"])
    w.p("（二）投标函附录", bold=True, center=True)
    w.table([["序号", "条款名称", "合同条款号", "约定内容", "备注"],
             ["1", "项目经理", "1.1.2.4", "姓名：", ""],
             ["2", "工期", "1.1.4.3", "天数：    日历天", ""],
             ["3", "缺陷责任期", "1.1.4.5", "", ""],
             ["4", "质量保证金", "17.4.1", "", ""]])
    w.page()
    w.h(2, forms[1])
    w.ps(["投标人名称：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "成立时间：______年______月______日",
          "经营期限：" + U,
          "姓名：" + U + " 性别：______ 年龄：______ 职务：______",
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖单位章）",
          "______年______月______日"])
    w.page()
    w.h(2, forms[2])
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）标段施工投标文件、签订合同和处理有关事宜，"
          "其法律后果由我方承担。",
          "委托期限：" + U + "。",
          "代理人无转委托权。",
          "附：法定代表人身份证明",
          "投 标 人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "身份证号码：" + U,
          "委托代理人：" + U + "（签字）",
          "身份证号码：" + U,
          "______年______月______日"])
    w.page()
    w.h(2, forms[3])
    w.ps(["（本项目不接受联合体投标，此页无需填写）"])
    w.h(2, forms[4])
    w.ps(["（投标保证金银行保函格式或转账凭证复印件）",
          "保函编号：" + U,
          U + "（招标人名称）：",
          "鉴于" + U + "（投标人名称）（以下称“投标人”）于______年______月______日参加" + U + "（项目名称）标段施工的投标，"
          + U + "（担保人名称）无条件地、不可撤销地保证：投标人在规定的投标文件有效期内撤销或修改其投标文件的，我方承担保证责任。"])
    w.page()
    w.h(2, forms[5])
    w.p("（按第五章“工程量清单”的格式和要求填写）")
    w.h(2, forms[6])
    w.ps(["1.投标人编制施工组织设计的要求：编制时应采用文字并结合图表形式说明施工方法、拟投入本标段的主要施工设备情况、"
          "劳动力计划等。",
          "附表一 拟投入本标段的主要施工设备表",
          "附表二 劳动力计划表"])
    w.table([["序号", "设备名称", "型号规格", "数量", "国别产地", "制造年份", "用于施工部位"], ["", "", "", "", "", "", ""]])
    w.page()
    w.h(2, forms[7])
    w.p("（一）项目管理机构组成表")
    w.table([["职务", "姓名", "职称", "执业或职业资格证明", "", "", "备注"],
             ["", "", "", "证书名称", "级别", "证号", ""]])
    w.p("（二）主要人员简历表")
    w.h(2, forms[8])
    w.table([["分包人名称", "", "地址", ""], ["法定代表人", "", "电话", ""], ["拟分包的工程项目", "主要内容", "预计造价（万元）", "已经做过的类似工程"]])
    w.h(2, forms[9])
    w.ps(["（一）投标人基本情况表", "（二）近年财务状况表", "（三）近年完成的类似项目情况表", "（四）正在施工的和新承接的项目情况表",
          "（五）近年发生的诉讼及仲裁情况"])
    w.h(2, forms[10])
    w.p("投标人认为需要提供的其他材料。")
    return {
        "shape": "标准施工招标文件: 前附表 tables, 第八章 with 目录 and 一、… forms (Word heading styles)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-03-25T09:30:00", "openTime": "2026-03-25T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "12864500", "depositYuan": "250000"},
        "veto": [{"head": "投标人有以下情形之一的，评标委员会应当否决其投标",
                  "items": ["未经投标单位盖章和单位负责人签字", "不符合国家或者招标文件规定的资格条件",
                            "提交两个以上不同的投标文件", "高于招标文件设定的最高投标限价", "没有对招标文件的实质性要求",
                            "串通投标、弄虚作假、行贿"]}],
        "not_veto": ["细微偏差不影响投标文件的有效性"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "联合体协议书"},
                  {"title": "投标保证金"}, {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"},
                  {"title": "项目管理机构"}, {"title": "拟分包项目情况表"}, {"title": "资格审查资料"}, {"title": "其他材料"}],
        "also": ["投标函附录", "项目管理机构组成表", "主要人员简历表", "投标人基本情况表", "近年财务状况表",
                 "近年完成的类似项目情况表", "正在施工的和新承接的项目情况表", "近年发生的诉讼及仲裁情况",
                 "拟投入本标段的主要施工设备表", "劳动力计划表"],
        "blanks": [
            {"form": "投标函", "blanks": [["", "addressee"], ["我方已仔细研究了", "projectName"],
                                          ["投标人：", "company"]],
             "beyond": ["法定代表人身份证明", "单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"],
                                                    ["姓名：", "legal"], ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"],
                                            ["修改", "projectName"], ["投标人：", "company"]],
             "beyond": ["联合体协议书", "保函编号"]},
        ],
    }


def goods_open_tender(w):
    """A government goods open tender: 采购人信息 / 采购代理机构信息 blocks, 资格性 and 符合性 review
    tables, a 无效投标 list, ★ / ▲ parameters in a table, forms as 格式一 … and complaint
    templates after them."""
    name = "临江职业技术学院智慧教室设备采购项目"
    code = "ZJCG-2026-0418"
    buyer = "临江职业技术学院"
    agency = "浙联招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二六年三月", center=True)
    w.page()
    w.contents([("第一章 投标邀请", 1), ("第二章 投标人须知", 5), ("第三章 评标办法", 15), ("第四章 采购需求", 22),
                ("第五章 合同", 30), ("第六章 投标文件格式", 36)], leader="…")
    w.page()
    w.h(1, "第一章 投标邀请")
    w.p("项目概况", bold=True)
    w.p(name + "的潜在投标人应在浙江政府采购网获取招标文件，并于2026年04月16日 09:30（北京时间）前递交投标文件。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "预算金额：356.8万元",
          "最高限价：356.8万元",
          "采购需求：智慧教室交互平板、录播系统及配套设备一批，详见第四章采购需求。",
          "合同履行期限：合同签订后30日内交货并安装调试完毕。",
          "本项目不接受联合体投标。"])
    w.p("二、申请人的资格要求：", bold=True)
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.落实政府采购政策需满足的资格要求：本项目专门面向中小企业采购；",
          "3.本项目的特定资格要求：无。"])
    w.p("三、获取招标文件", bold=True)
    w.p("时间：2026年03月24日至2026年03月31日，每天上午00:00至12:00，下午12:00至23:59（北京时间，线上获取法定节假日均可）。")
    w.p("四、提交投标文件截止时间、开标时间和地点", bold=True)
    w.ps(["提交投标文件截止时间：2026年04月16日 09:30（北京时间）",
          "投标地点：政采云平台（线上提交）",
          "开标时间：2026年04月16日 09:30",
          "开标地点：临江市公共资源交易中心开标三室"])
    w.p("五、公告期限", bold=True)
    w.p("自本公告发布之日起5个工作日。")
    w.p("六、其他补充事宜", bold=True)
    w.p("本项目不收取投标保证金。")
    w.p("七、对本次招标提出询问，请按以下方式联系。", bold=True)
    w.ps(["1.采购人信息",
          "名    称：" + buyer,
          "地    址：临江市学府路18号",
          "联系方式：王老师 0576-88230011",
          "2.采购代理机构信息",
          "名    称：" + agency,
          "地    址：临江市东海大道300号",
          "联系方式：赵工 0576-88996677",
          "3.项目联系方式",
          "项目联系人：赵工",
          "电    话：0576-88996677"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["序号", "事项", "本项目的特别规定"],
             ["1", "项目属性", "货物类"],
             ["2", "投标保证金", "不收取"],
             ["3", "投标有效期", "自投标截止之日起90天"],
             ["4", "履约保证金", "合同金额的2%"],
             ["5", "节能产品", "采购需求中列入节能产品政府采购品目清单的产品属于政府强制采购产品"]])
    w.p("一、总则", bold=True)
    w.ps(["1.适用范围：本招标文件适用于本项目的招标、投标、评标、定标、验收、合同履约、付款等行为。",
          "2.定义：“采购人”系指" + buyer + "；“采购代理机构”系指" + agency + "。"])
    w.p("二、招标文件", bold=True)
    w.ps(["3.招标文件的构成：招标文件由投标邀请、投标人须知、评标办法、采购需求、合同、投标文件格式组成。"])
    w.page()
    w.h(1, "第三章 评标办法")
    w.p("一、资格性审查", bold=True)
    w.table([["序号", "审查内容", "审查要求"],
             ["1", "营业执照", "具有独立承担民事责任的能力"],
             ["2", "财务状况", "具有良好的商业信誉和健全的财务会计制度"],
             ["3", "无重大违法记录声明", "参加政府采购活动前三年内，在经营活动中没有重大违法记录"]])
    w.p("二、符合性审查", bold=True)
    w.table([["序号", "审查内容", "审查要求"],
             ["1", "投标文件签署", "按招标文件要求签署、盖章"],
             ["2", "投标有效期", "满足招标文件要求"],
             ["3", "实质性要求", "满足采购需求中标注★的条款"]])
    w.p("三、无效投标", bold=True)
    w.ps(["投标文件有下列情形之一的，投标无效：",
          "1、未按照招标文件的规定提交投标文件或投标文件未按规定签署、盖章的；",
          "2、投标人不具备招标文件中规定的资格要求的；",
          "3、投标报价超过招标文件中规定的预算金额或者最高限价的；",
          "4、投标文件含有采购人不能接受的附加条件的；",
          "5、不满足采购需求中标注“★”的实质性条款的；",
          "6、投标人提供虚假材料的；",
          "7、法律、法规和招标文件规定的其他无效情形。",
          "评标委员会发现投标文件存在细微偏差的，可要求投标人澄清，细微偏差不作无效投标处理。"])
    w.p("四、评分标准", bold=True)
    w.table([["评分项目", "分值", "评分标准"],
             ["技术参数响应", "40", "完全满足得40分，▲参数每负偏离一项扣3分，其他参数每负偏离一项扣1分"],
             ["价格分", "30", "满足招标文件要求且投标价格最低的投标报价为评标基准价，其价格分为满分"]])
    w.page()
    w.h(1, "第四章 采购需求")
    w.p("一、项目概述", bold=True)
    w.p("本次采购智慧教室设备一批，共10间教室。标注“★”的参数为实质性要求，不满足即投标无效；标注“▲”的参数为重要参数。")
    w.p("二、技术参数", bold=True)
    w.table([["序号", "名称", "技术参数及要求", "数量"],
             ["1", "交互智能平板", "★1.屏幕尺寸≥86英寸，4K超高清显示；\n2.触控点数≥20点；\n▲3.整机内置摄像头≥800万像素", "10台"],
             ["2", "录播主机", "★1.支持4路高清视频同时录制；\n▲2.支持H.265编码", "10套"],
             ["3", "无线扩音系统", "1.频率响应20Hz-20kHz；\n★2.须提供国家级检测机构出具的检测报告复印件", "10套"],
             ["4", "教师讲台", "1.尺寸≥1200mm×700mm；\n2.冷轧钢板材质", "10张"]])
    w.p("三、商务要求", bold=True)
    w.ps(["★1.交货期：合同签订后30日内交货并安装调试完毕。",
          "2.质保期：自验收合格之日起3年。",
          "3.付款方式：验收合格后支付合同价款的100%。"])
    w.page()
    w.h(1, "第五章 合同")
    w.ps(["甲方（采购人）：" + buyer, "乙方（中标人）：", "第一条 合同标的", "第二条 合同价款", "第三条 履约保证金"])
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.p("投标文件封面", bold=True, center=True)
    w.ps(["项目名称：", "项目编号：", "投标人名称：", "日期："])
    w.page()
    w.p("格式一 投标函", bold=True, center=True)
    w.ps(["致：" + U + "（采购人）",
          "我方收到贵方" + U + "（项目名称）（项目编号：" + U + "）的招标文件，经详细研究，我方决定参加投标，并作出如下承诺：",
          "1.我方愿意按照招标文件的一切要求，提供全部货物和服务。",
          "2.我方同意本投标自投标截止之日起90天内有效。",
          "3.我方已详细审核全部招标文件，我方知道必须放弃提出含糊不清或误解问题的权利。",
          "投标人名称（盖章）：" + U,
          "地址：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "日期：" + U])
    w.page()
    w.p("格式二 开标一览表", bold=True, center=True)
    w.p("项目编号：" + U)
    w.table([["投标人名称", "投标总价（元）", "交货期", "质保期", "备注"], ["", "", "", "", ""]])
    w.p("投标人（盖章）：" + U + "        日期：" + U)
    w.p("格式三 分项报价表", bold=True, center=True)
    w.table([["序号", "货物名称", "品牌型号", "数量", "单价（元）", "总价（元）"], ["", "", "", "", "", ""]])
    w.page()
    w.p("格式四 法定代表人身份证明", bold=True, center=True)
    w.ps(["供应商名称：" + U,
          "地址：" + U,
          "姓名：" + U + "性别：" + U + "年龄：" + U + "职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "特此证明。",
          "供应商（盖章）：" + U])
    w.p("格式五 法定代表人授权委托书", bold=True, center=True)
    w.ps(["致：" + U + "（采购人）",
          "本授权书声明：注册于" + U + "的" + U + "（供应商名称）的法定代表人" + U + "（姓名）代表本公司授权" + U +
          "（被授权人姓名）为本公司的合法代理人，就" + U + "（项目名称）的投标，以本公司名义处理一切与之有关的事务。",
          "本授权书于______年______月______日签字生效，特此声明。",
          "法定代表人（签字）：" + U,
          "被授权人（签字）：" + U,
          "供应商（盖章）：" + U])
    w.page()
    w.p("格式六 资格证明文件", bold=True, center=True)
    w.ps(["1.营业执照复印件；", "2.财务状况报告；", "3.依法缴纳税收和社会保障资金的相关材料；", "4.无重大违法记录声明。"])
    w.p("格式七 中小企业声明函", bold=True, center=True)
    w.p("本公司（联合体）郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加" + U + "（单位名称）的" + U +
        "（项目名称）采购活动，提供的货物全部由符合政策要求的中小企业制造。")
    w.p("格式八 商务条款偏离表", bold=True, center=True)
    w.table([["序号", "招标文件商务条款", "投标文件响应", "偏离", "说明"], ["", "", "", "", ""]])
    w.p("格式九 技术参数偏离表", bold=True, center=True)
    w.table([["序号", "货物名称", "招标文件技术参数", "投标响应参数", "偏离", "说明"], ["", "", "", "", "", ""]])
    w.page()
    w.p("附件：质疑函范本", bold=True, center=True)
    w.ps(["一、质疑供应商基本信息", "质疑供应商：", "地址：", "二、质疑项目基本情况", "三、质疑事项具体内容"])
    w.p("附件：投诉书范本", bold=True, center=True)
    w.ps(["一、投诉相关主体基本情况", "投诉人：", "二、投诉项目基本情况", "三、投诉事项具体内容"])
    return {
        "shape": "政府采购公开招标 (goods): 采购人信息 blocks, review tables, ★/▲ in a parameter table, 格式一 … forms, complaint templates (bold text, .doc)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-04-16T09:30:00", "openTime": "2026-04-16T09:30:00", "budgetYuan": "3568000",
                  "priceCapYuan": "3568000", "depositYuan": ""},
        "veto": [{"head": "投标文件有下列情形之一的，投标无效",
                  "items": ["未按规定签署、盖章", "不具备招标文件中规定的资格要求", "超过招标文件中规定的预算金额",
                            "含有采购人不能接受的附加条件", "标注“★”的实质性条款", "提供虚假材料", "规定的其他无效情形"]}],
        "not_veto": ["细微偏差不作无效投标处理"],
        "star": ["屏幕尺寸≥86英寸", "整机内置摄像头", "支持4路高清视频同时录制", "支持H.265编码", "国家级检测机构出具的检测报告",
                 "合同签订后30日内交货"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "资格证明文件"},
                  {"title": "中小企业声明函"}, {"title": "商务条款偏离表"}, {"title": "技术参数偏离表"}],
        "also": ["投标文件封面"],
        "not_forms": ["质疑函", "投诉书"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["我方收到贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["开标一览表", "交货期"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["本授权书声明"]},
            {"form": "法定代表人授权委托书", "blanks": [["致：", "purchaser"], ["的法定代表人", "legal"], ["代表本公司授权", "agent"],
                                                      ["为本公司的合法代理人，就", "projectName"], ["供应商（盖章）：", "company"]],
             "beyond": ["资格证明文件", "营业执照复印件"]},
        ],
    }


def consultation_tender(w):
    """A competitive consultation (services), published as PDF with a running header and page
    numbers: the timetable in a table with dates as 2026-03-12 14:00, "一 总则" headings without
    a 、, a 磋商保证金, ★ service terms, 第六章 响应文件格式及要求 with forms as 表1 … 表9."""
    name = "海东市生态环境局环境空气质量监测运维服务项目"
    code = "HDCS-2026-011"
    buyer = "海东市生态环境局"
    agency = "海东正信项目管理有限公司"
    w.running(name + "竞争性磋商文件")
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("采购项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("2026年3月", center=True)
    w.page()
    w.h(1, "第一章 竞争性磋商公告")
    w.p(agency + "受" + buyer + "委托，就" + name + "进行竞争性磋商采购，欢迎符合条件的供应商参加。")
    w.p("一 项目基本情况", bold=True)
    w.ps(["采购项目名称：" + name,
          "采购项目编号：" + code,
          "采购方式：竞争性磋商",
          "采购预算：人民币肆拾伍万元整（¥450,000.00）",
          "最高限价：45万元",
          "服务期限：12个月"])
    w.p("二 供应商资格要求", bold=True)
    w.ps(["1.具有独立承担民事责任的能力；", "2.具有环境监测设施运营相关服务能力；", "3.本项目不接受联合体。"])
    w.p("三 磋商日程安排", bold=True)
    w.table([["事项", "时间", "地点"],
             ["磋商文件获取", "2026-03-02 至 2026-03-09", "海东市公共资源交易网"],
             ["响应文件提交截止时间", "2026-03-12 14:00", "海东市公共资源交易中心302室"],
             ["磋商时间", "2026-03-12 14:00", "海东市公共资源交易中心302室"]])
    w.p("四 磋商保证金", bold=True)
    w.p("磋商保证金：人民币玖仟元整（¥9000.00），须于响应文件提交截止时间前到达指定账户。")
    w.p("五 联系方式", bold=True)
    w.ps(["采购人：" + buyer, "地址：海东市环城北路2号", "采购代理机构：" + agency, "地址：海东市解放路118号"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.p("一 总则", bold=True)
    w.ps(["1.本磋商文件仅适用于本次竞争性磋商采购。", "2.供应商应承担参加本次采购活动所需的全部费用。"])
    w.p("二 磋商文件", bold=True)
    w.ps(["3.磋商文件由磋商公告、供应商须知、磋商程序及评审办法、采购需求、合同主要条款、响应文件格式及要求组成。",
          "4.供应商应认真阅读磋商文件中所有的事项、格式、条款和规范等要求。"])
    w.p("三 响应文件", bold=True)
    w.ps(["5.响应文件应按第六章“响应文件格式及要求”编制，首次报价以《首次报价表》为准。"])
    w.page()
    w.h(1, "第三章 磋商程序及评审办法")
    w.p("一 资格审查和符合性审查", bold=True)
    w.ps(["响应文件有下列情形之一的，视为无效响应：",
          "（1）未按磋商文件要求签署、盖章的；",
          "（2）磋商保证金未按规定缴纳的；",
          "（3）首次报价超过最高限价的；",
          "（4）服务期限不满足磋商文件要求的；",
          "（5）不满足磋商文件中标“★”的实质性要求的；",
          "（6）响应文件含有采购人不能接受的附加条件的。"])
    w.p("二 评分办法", bold=True)
    w.table([["评审因素", "分值", "评分标准"],
             ["运维方案", "30", "方案完整、措施可行得30分；有缺陷的酌情扣分，该项评分最低为0分"],
             ["报价", "10", "满足磋商文件要求且最后报价最低的供应商的价格为磋商基准价"]])
    w.p("评分中出现的缺项，该项评分无效，不影响其他评审因素的得分。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.p("一 服务内容", bold=True)
    w.p("负责全市12个环境空气自动监测站的日常运行维护、质量控制和数据审核。")
    w.p("二 服务要求", bold=True)
    w.ps(["★1、服务期限：自合同签订之日起12个月。",
          "★2、数据有效率：每个站点的月数据有效率不低于90%。",
          "3、巡检频次：每周不少于1次。",
          "★3、故障响应：接到故障通知后2小时内响应，24小时内到达现场。"])
    w.page()
    w.h(1, "第五章 合同主要条款")
    w.ps(["甲方：" + buyer, "乙方：", "一、服务内容", "二、服务费用及支付"])
    w.page()
    w.h(1, "第六章 响应文件格式及要求")
    w.p("响应文件由以下部分组成，供应商应按下列格式和顺序编制：")
    w.page()
    w.p("表1 响应函", bold=True, center=True)
    w.ps(["致：" + agency,
          "我方已仔细研究了" + name + "（项目编号：" + U + "）的竞争性磋商文件的全部内容，愿意参加本项目的磋商。",
          "1.我方承诺响应文件自提交截止之日起90天内有效。",
          "2.我方提交的响应文件及资料真实有效。",
          "供应商名称（公章）：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "通讯地址：" + U,
          "日期：" + U])
    w.p("表2 首次报价表", bold=True, center=True)
    w.table([["项目名称", "服务期限", "首次报价（元）", "备注"], ["", "12个月", "", ""]])
    w.p("供应商名称（公章）：" + U)
    w.p("表3 分项报价明细表", bold=True, center=True)
    w.table([["序号", "费用名称", "金额（元）", "说明"], ["1", "人员费用", "", ""], ["2", "备品备件", "", ""]])
    w.page()
    w.p("表4 法定代表人身份证明书", bold=True, center=True)
    w.ps(["单位名称：" + U,
          "单位地址：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "的法定代表人，特此证明。",
          "供应商名称（公章）：" + U])
    w.p("表5 法定代表人授权书", bold=True, center=True)
    w.ps(["致：" + U,
          "兹授权" + U + "同志为我单位参加" + U + "项目磋商活动的授权代表，全权处理磋商过程中的一切事宜。",
          "授权代表姓名：" + U + " 职务：" + U,
          "法定代表人姓名：" + U,
          "供应商名称（公章）：" + U])
    w.page()
    w.p("表6 资格证明文件", bold=True, center=True)
    w.ps(["（一）营业执照副本复印件", "（二）近三个月依法缴纳税收和社会保障资金的证明材料"])
    w.p("表7 服务方案", bold=True, center=True)
    w.p("供应商根据采购需求自行编写，包括但不限于运维组织、质控措施、应急预案。")
    w.p("表8 商务条款响应表", bold=True, center=True)
    w.table([["序号", "磋商文件要求", "响应情况", "偏离说明"], ["", "", "", ""]])
    w.p("表9 中小企业声明函", bold=True, center=True)
    w.p("本公司郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加" + U + "的" + U + "采购活动，服务全部由符合政策要求的中小企业承接。")
    return {
        "shape": "竞争性磋商 (services): PDF with running header and page numbers, timetable table, 一 总则 headings, 表1 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-03-12T14:00:00", "openTime": "", "budgetYuan": "450000",
                  "priceCapYuan": "450000", "depositYuan": "9000"},
        "header": name + "竞争性磋商文件",
        "veto": [{"head": "响应文件有下列情形之一的，视为无效响应",
                  "items": ["未按磋商文件要求签署、盖章", "磋商保证金未按规定缴纳", "首次报价超过最高限价",
                            "服务期限不满足磋商文件要求", "标“★”的实质性要求", "含有采购人不能接受的附加条件"]}],
        "not_veto": ["该项评分无效", "该项评分最低为0分"],
        "star": ["自合同签订之日起12个月", "月数据有效率不低于90%", "2小时内响应"],
        "forms": [{"title": "响应函"}, {"title": "首次报价表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权书"}, {"title": "资格证明文件"},
                  {"title": "服务方案"}, {"title": "商务条款响应表"}, {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["项目编号：", "projectCode"], ["供应商名称（公章）：", "company"],
                                         ["通讯地址：", "address"]],
             "beyond": ["首次报价表"]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["供应商名称（公章）：", "company"]],
             "beyond": ["兹授权"]},
            {"form": "法定代表人授权书", "blanks": [["致：", "addressee"], ["兹授权", "agent"], ["我单位参加", "projectName"],
                                                  ["授权代表姓名：", "agent"], ["职务：", "agentPost"],
                                                  ["法定代表人姓名：", "legal"], ["供应商名称（公章）：", "company"]],
             "beyond": ["营业执照副本复印件"]},
        ],
    }


def negotiation_tender(w):
    """A competitive negotiation with Word heading styles: 第X节 inside its chapters, numbering
    with full-width dots, a deadline in Chinese numerals, a deposit in words only, forms
    numbered 6-1 … in 第六章 响应文件格式."""
    name = "东岭县人民医院医用耗材配送服务采购项目"
    code = "DLYY-TP-2026-03"
    buyer = "东岭县人民医院"
    agency = "东岭明诚招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("二〇二六年三月五日", center=True)
    w.page()
    w.h(1, "第一章 谈判邀请")
    w.h(2, "第一节 项目概况")
    w.ps(["项目名称：" + name,
          "项目编号：" + code,
          "采购单位：" + buyer,
          "代理机构：" + agency,
          "采购预算：128万元（含税）",
          "采购内容：全院医用耗材的统一配送及院内物流服务，服务期两年。"])
    w.h(2, "第二节 响应文件的提交")
    w.ps(["响应文件提交截止时间：二〇二六年三月二十日上午九时三十分",
          "提交地点：东岭县公共资源交易中心一楼大厅",
          "谈判时间：响应文件提交截止后另行通知"])
    w.h(2, "第三节 谈判保证金")
    w.p("谈判保证金：人民币贰万元整，以银行转账方式于响应文件提交截止时间前缴纳。")
    w.page()
    w.h(1, "第二章 供应商须知")
    w.h(2, "第一节 总则")
    w.ps(["1．适用范围：本谈判文件适用于" + name + "。", "2．合格的供应商：具有独立承担民事责任能力的法人。"])
    w.h(2, "第二节 响应文件的编制")
    w.ps(["3．响应文件应按照第六章“响应文件格式”的要求编制。", "4．响应文件份数：正本一份，副本二份。"])
    w.page()
    w.h(1, "第三章 谈判程序及成交原则")
    w.h(2, "第一节 谈判程序")
    w.ps(["1．谈判小组由采购人代表和评审专家共3人组成。", "2．谈判小组所有成员集中与单一供应商分别进行谈判。"])
    w.h(2, "第二节 无效响应")
    w.ps(["有下列情形之一的，其响应文件作无效处理：",
          "1．响应文件未按谈判文件要求密封、签署、盖章的；",
          "2．供应商不具备谈判文件规定的资格条件的；",
          "3．最后报价超过采购预算的；",
          "4．响应文件不满足谈判文件中带“★”条款要求的；",
          "5．供应商存在串通、弄虚作假等违法行为的。",
          "6．谈判小组认为报价明显低于其他供应商报价的，应要求该供应商作出说明，不能说明理由的，其响应作无效处理。"])
    w.h(2, "第三节 成交原则")
    w.p("在满足谈判文件实质性要求的前提下，以最后报价最低的供应商为成交供应商。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.h(2, "第一节 服务内容")
    w.p("为全院各科室提供医用耗材的入库验收、分拣、配送至科室及退换货服务。")
    w.h(2, "第二节 商务要求")
    w.table([["序号", "要求"],
             ["★1", "服务期限：两年，自合同签订之日起计算"],
             ["★2", "配送时效：常规耗材24小时内送达，急用耗材2小时内送达"],
             ["3", "配送人员：不少于4名专职配送人员"]])
    w.page()
    w.h(1, "第五章 合同草案")
    w.ps(["甲方：" + buyer, "乙方：", "第一条 服务范围"])
    w.page()
    w.h(1, "第六章 响应文件格式")
    w.h(2, "6-1 响应函")
    w.ps(["致：" + buyer,
          "根据贵方" + name + "（项目编号：" + code + "）的谈判邀请，" + U + "（供应商名称）正式授权" + U +
          "（姓名、职务）代表我方参加谈判，并提交响应文件正本一份、副本二份。",
          "1．我方同意按谈判文件的规定提供服务。",
          "2．我方承诺响应文件有效期为提交截止之日起60天。",
          "供应商名称（盖章）：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "地址：" + U,
          "日期：     年   月   日"])
    w.h(2, "6-2 报价一览表")
    w.table([["项目名称", "服务期", "首次报价（元）", "配送费率（%）"], [name, "两年", "", ""]])
    w.p("供应商名称（盖章）：" + U)
    w.h(2, "6-3 法定代表人身份证明")
    w.ps(["供应商名称：" + U,
          "姓名：" + U + "   性别：" + U + "   年龄：" + U + "   职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "特此证明。",
          "供应商名称（盖章）：" + U])
    w.h(2, "6-4 授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现授权委托" + U + "（姓名）为我方代理人，以我方名义参加"
          + U + "（项目名称）的谈判活动，代理人在谈判过程中所签署的一切文件和处理与之有关的一切事务，我均予以承认。",
          "代理人无转委托权。",
          "法定代表人（签字）：" + U,
          "代理人（签字）：" + U,
          "供应商名称（盖章）：" + U])
    w.h(2, "6-5 技术响应偏离表")
    w.table([["序号", "谈判文件要求", "响应文件内容", "偏离情况"], ["", "", "", ""]])
    w.h(2, "6-6 商务响应偏离表")
    w.table([["序号", "谈判文件要求", "响应文件内容", "偏离情况"], ["", "", "", ""]])
    w.h(2, "6-7 供应商资格证明材料")
    w.ps(["1．营业执照副本复印件；", "2．医疗器械经营许可证复印件；", "3．近一年的财务报告。"])
    return {
        "shape": "竞争性谈判: Word heading styles, 第X节 in chapters, full-width 1．, a deadline in Chinese numerals, deposit in words, forms 6-1 …",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-03-20T09:30:00", "openTime": "", "budgetYuan": "1280000",
                  "priceCapYuan": "", "depositYuan": "20000"},
        "veto": [{"head": "有下列情形之一的，其响应文件作无效处理",
                  "items": ["未按谈判文件要求密封、签署、盖章", "不具备谈判文件规定的资格条件", "最后报价超过采购预算",
                            "带“★”条款要求", "存在串通、弄虚作假"]}],
        "not_veto": [],
        "star": ["服务期限：两年", "急用耗材2小时内送达"],
        "forms": [{"title": "响应函"}, {"title": "报价一览表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "授权委托书"}, {"title": "技术响应偏离表"}, {"title": "商务响应偏离表"},
                  {"title": "供应商资格证明材料"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["的谈判邀请，", "company"], ["正式授权", "agent"], ["供应商名称（盖章）：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["报价一览表", "配送费率"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["姓名：", "legal"], ["系", "company"],
                                                    ["供应商名称（盖章）：", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                            ["以我方名义参加", "projectName"], ["供应商名称（盖章）：", "company"]],
             "beyond": ["技术响应偏离表"]},
        ],
    }


def inquiry_tender(w):
    """An inquiry notice of a state-owned enterprise, PDF with a running header: 询价编号, 询价单位,
    dates as 2026/03/18 10:00, an invalid list numbered ①, forms as 附表1 … in 第四部分."""
    name = "溪川水务集团办公电脑及打印设备采购"
    code = "XCSW-XJ-2026-019"
    buyer = "溪川水务集团有限公司"
    w.running("溪川水务集团有限公司询价通知书", footer="- {PAGE} -")
    w.p("询价通知书", bold=True, center=True)
    w.p("询价编号：" + code, center=True)
    w.p("第一部分 询价公告", bold=True, center=True)
    w.ps(["询价单位：" + buyer,
          "项目名称：" + name,
          "预算金额：人民币38,600.00元",
          "最高限价：38600元，报价超过最高限价的为无效报价。",
          "报价截止时间：2026/03/18 10:00",
          "报价文件递交地点：溪川水务集团有限公司综合楼305室",
          "本项目不收取保证金。"])
    w.p("第二部分 采购内容及要求", bold=True, center=True)
    w.table([["序号", "品名", "主要配置", "数量"],
             ["1", "台式电脑", "处理器不低于8核，内存16GB，固态硬盘512GB", "12台"],
             ["2", "激光打印机", "A4黑白，双面打印，网络打印", "4台"]])
    w.ps(["★所投产品须为全新原装正品，提供原厂质保三年。",
          "交货时间：合同签订后7日内。"])
    w.p("第三部分 报价须知", bold=True, center=True)
    w.ps(["一、报价人须为在中华人民共和国境内注册的法人。",
          "二、有下列情形之一的，报价无效：",
          "①报价文件未加盖公章的；",
          "②报价超过最高限价的；",
          "③所投产品不满足采购内容及要求的；",
          "④报价人被列入失信被执行人名单的。",
          "三、成交原则：满足询价文件要求且报价最低的报价人为成交人。"])
    w.p("第四部分 报价文件格式", bold=True, center=True)
    w.p("附表1 报价函", bold=True)
    w.ps([buyer + "：",
          "我方收到" + U + "（项目名称）的询价通知书，经研究，我方愿以总价人民币" + U + "元参加报价。",
          "报价人名称（盖章）：" + U,
          "联系地址：" + U,
          "日期：" + U])
    w.p("附表2 报价一览表", bold=True)
    w.table([["序号", "品名", "品牌型号", "数量", "单价（元）", "合计（元）"], ["1", "台式电脑", "", "12台", "", ""],
             ["2", "激光打印机", "", "4台", "", ""], ["报价总计（元）", "", "", "", "", ""]])
    w.p("附表3 法定代表人授权书", bold=True)
    w.ps(["兹授权" + U + "同志为我单位参加" + U + "项目报价活动的授权代表。",
          "授权代表姓名：" + U + " 身份证号：" + U,
          "法定代表人姓名：" + U,
          "报价人名称（盖章）：" + U])
    w.p("附表4 供应商资格承诺函", bold=True)
    w.ps(["我单位承诺：未被列入失信被执行人名单，近三年内无重大违法记录。", "报价人名称（盖章）：" + U])
    return {
        "shape": "询价通知书 (SOE): PDF, 询价编号 / 询价单位, dates 2026/03/18 10:00, ① items, 附表1 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2026-03-18T10:00:00", "openTime": "", "budgetYuan": "38600",
                  "priceCapYuan": "38600", "depositYuan": ""},
        "header": "溪川水务集团有限公司询价通知书",
        "veto": [{"head": "有下列情形之一的，报价无效",
                  "items": ["报价文件未加盖公章", "报价超过最高限价的", "不满足采购内容及要求", "失信被执行人名单"]}],
        "not_veto": [],
        "star": ["全新原装正品"],
        "forms": [{"title": "报价函"}, {"title": "报价一览表", "price": True}, {"title": "法定代表人授权书"},
                  {"title": "供应商资格承诺函"}],
        "also": [],
        "blanks": [
            {"form": "报价函", "blanks": [["我方收到", "projectName"], ["报价人名称（盖章）：", "company"],
                                         ["联系地址：", "address"]],
             "beyond": ["报价总计"]},
            {"form": "法定代表人授权书", "blanks": [["兹授权", "agent"], ["我单位参加", "projectName"], ["授权代表姓名：", "agent"],
                                                  ["法定代表人姓名：", "legal"], ["报价人名称（盖章）：", "company"]],
             "beyond": ["失信被执行人"]},
        ],
    }


def selection_tender(w):
    """A state-owned enterprise's framework selection (比选, no tendering law): 比选人 / 比选代理机构,
    a veto list as table rows, a ceiling in 万元 with 含税, a deadline in the afternoon, and the
    forms in a closing part headed 附件：比选申请文件格式 with 附件1 … 附件6."""
    name = "鸿途交通集团有限公司2026-2028年度车辆维修保养服务框架协议采购项目"
    code = "HTJT-BX-2026-05"
    buyer = "鸿途交通集团有限公司"
    agency = "川源工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("比 选 文 件", bold=True, center=True)
    w.p("比选编号：" + code, center=True)
    w.page()
    w.p("一、比选邀请", bold=True)
    w.ps(["比选人：" + buyer,
          "比选代理机构：" + agency,
          "项目名称：" + name,
          "比选方式：公开比选（本项目不属于依法必须招标的项目）",
          "控制价：人民币86.5万元（含税），报价超过控制价的比选申请文件作否决处理。",
          "服务期限：三年，框架协议一年一签。"])
    w.p("二、比选申请人资格条件", bold=True)
    w.ps(["1.具有二类及以上机动车维修经营备案；", "2.在本市有固定的维修场所，面积不小于2000平方米。"])
    w.p("三、比选申请文件的递交", bold=True)
    w.ps(["递交截止时间：2026年3月27日下午2:30",
          "递交地点：鸿途交通集团有限公司三楼会议室",
          "比选申请文件开启时间：同递交截止时间"])
    w.p("四、比选保证金", bold=True)
    w.p("比选保证金：人民币壹万伍仟元（15000元），须以转账方式缴纳。")
    w.p("五、比选申请人须知", bold=True)
    w.ps(["1.比选申请文件须按本比选文件附件格式编制。",
          "2.比选申请文件有下列情形之一的，作否决处理："])
    w.table([["序号", "否决情形"],
             ["1", "比选申请文件未按要求密封或未加盖比选申请人公章的"],
             ["2", "比选申请人不满足本比选文件规定的资格条件的"],
             ["3", "报价超过控制价的"],
             ["4", "比选申请人提供虚假材料的"],
             ["5", "比选申请文件附有比选人不能接受的条件的"]])
    w.p("六、评审办法", bold=True)
    w.ps(["评审采用综合评分法，价格30分、服务方案50分、业绩及信誉20分。",
          "评分中的某项未提供证明材料的，该项不得分，但不作否决处理。"])
    w.p("七、服务要求", bold=True)
    w.ps(["1.维修响应：接到报修后2小时内响应。", "2.维修质量保证期不少于90天或5000公里。"])
    w.page()
    w.p("附件：比选申请文件格式", bold=True, center=True)
    w.p("附件1 比选申请函", bold=True)
    w.ps(["致：" + buyer,
          "我方已认真研究了" + name + "（比选编号：" + code + "）的比选文件，我方" + U + "（比选申请人名称）愿意参加本项目比选。",
          "1.我方承诺比选申请文件有效期为90天。",
          "2.我方同意比选文件的全部条款。",
          "比选申请人：" + U + "（盖章）",
          "地址：" + U,
          "日期：" + U])
    w.p("附件2 报价单", bold=True)
    w.table([["服务内容", "工时单价（元/小时）", "配件折扣率（%）", "年度总报价（元）"], ["车辆维修保养", "", "", ""]])
    w.p("比选申请人：" + U + "（盖章）")
    w.p("附件3 法定代表人身份证明书", bold=True)
    w.ps([U + "（姓名）在" + U + "（比选申请人名称）任" + U + "职务，是" + U + "（比选申请人名称）的法定代表人。",
          "特此证明。",
          "比选申请人：" + U + "（盖章）"])
    w.p("附件4 授权委托书", bold=True)
    w.ps(["本授权委托书声明：我" + U + "（姓名）系" + U + "（比选申请人名称）的法定代表人，现授权委托" + U +
          "（姓名）为我公司代理人，以本公司的名义参加" + buyer + "组织的" + name + "的比选活动。",
          "代理人：" + U + " 性别：" + U + " 年龄：" + U,
          "身份证号码：" + U,
          "比选申请人：" + U + "（盖章）",
          "法定代表人：" + U + "（签字）"])
    w.p("附件5 企业基本情况表", bold=True)
    w.table([["企业名称", "", "统一社会信用代码", ""], ["注册地址", "", "成立日期", ""], ["法定代表人", "", "联系电话", ""]])
    w.p("附件6 服务承诺书", bold=True)
    w.ps(["我方承诺：", "1.严格按照比选文件要求提供服务；", "2.维修质量保证期不少于90天或5000公里。"])
    return {
        "shape": "国企比选 (non-mandatory): veto list as table rows, 控制价 in 万元, forms under 附件：比选申请文件格式 (.doc)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-03-27T14:30:00", "openTime": "2026-03-27T14:30:00", "budgetYuan": "",
                  "priceCapYuan": "865000", "depositYuan": "15000"},
        "veto": [{"head": "比选申请文件有下列情形之一的，作否决处理",
                  "items": ["未按要求密封或未加盖比选申请人公章", "不满足本比选文件规定的资格条件", "报价超过控制价的",
                            "提供虚假材料", "附有比选人不能接受的条件"]}],
        "not_veto": ["该项不得分，但不作否决处理"],
        "star": [],
        "forms": [{"title": "比选申请函"}, {"title": "报价单", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "授权委托书"}, {"title": "企业基本情况表"}, {"title": "服务承诺书"}],
        "also": [],
        "blanks": [
            {"form": "比选申请函", "blanks": [["我方", "company"], ["比选申请人：", "company"], ["地址：", "address"]],
             "beyond": ["工时单价"]},
            {"form": "法定代表人身份证明书", "blanks": [["", "legal", "在"], ["在", "company"], ["是", "company"],
                                                      ["比选申请人：", "company"]],
             "beyond": ["本授权委托书声明"]},
            {"form": "授权委托书", "blanks": [["我", "legal"], ["系", "company"], ["现授权委托", "agent"], ["代理人：", "agent"],
                                            ["比选申请人：", "company"]],
             "beyond": ["统一社会信用代码", "注册地址"]},
        ],
    }


def design_tender(w):
    """An engineering design tender: chapter titles boxed in one-cell tables, a deadline with the
    weekday, a fee ceiling in words and figures, a long veto head over items 5.7.1 …, and
    第七章 投标文件组成及格式 in three parts whose numbering restarts (商务 / 技术 / 报价)."""
    name = "南湾新区文化中心工程设计"
    code = "[2026]NW-SJ-012"
    buyer = "南湾新区城市建设投资有限公司"
    agency = "南湾德信项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("二〇二六年三月", center=True)
    w.page()
    w.boxed("第一章 招标公告")
    w.ps(["1.招标条件",
          "本招标项目" + name + "已由南湾新区管委会批准，招标人为" + buyer + "，项目已具备招标条件，现对该项目的设计进行公开招标。",
          "2.招标代理：" + agency,
          "3.项目概况与招标范围",
          "3.1 项目名称：" + name,
          "3.2 建设规模：总建筑面积约4.2万平方米，估算投资2.3亿元。",
          "3.3 招标范围：方案设计、初步设计、施工图设计及施工配合。",
          "3.4 设计费最高投标限价：人民币贰佰陆拾万元（2,600,000元）。",
          "4.投标文件的递交",
          "4.1 投标截止时间：2026年4月8日（星期三）上午10:00，逾期送达的投标文件不予受理。",
          "4.2 开标时间：2026年4月8日（星期三）上午10:00",
          "5.投标保证金：5万元，投标截止时间前以银行转账方式缴纳。"])
    w.page()
    w.boxed("第二章 投标人须知")
    w.ps(["1.总则", "1.1 本项目采用资格后审。", "1.2 本项目接受联合体投标，联合体成员不超过2家。",
          "2.投标文件", "2.1 投标文件由商务文件、技术文件和报价文件组成，按第七章“投标文件组成及格式”编制。"])
    w.page()
    w.boxed("第三章 评标办法")
    w.ps(["5.评标程序",
          "5.1 评标委员会首先对投标文件进行初步评审。",
          "5.7 投标文件有下列情形之一的，经评标委员会评审认定后，应当否决其投标，不再进入后续评审：",
          "5.7.1 投标文件未按规定签字、盖章的；",
          "5.7.2 投标人资格条件不符合招标文件规定的；",
          "5.7.3 投标报价高于设计费最高投标限价的；",
          "5.7.4 设计周期超出招标文件规定的；",
          "5.7.5 项目负责人不满足招标文件要求的；",
          "5.7.6 投标文件载明的招标项目完成期限超过招标文件规定的期限的。",
          "5.8 评标委员会对投标文件中的细微偏差可以要求投标人澄清，不作为否决投标的理由。"])
    w.page()
    w.boxed("第四章 设计任务书")
    w.ps(["1.设计内容：文化中心包括图书馆、文化馆、剧场三部分。",
          "★2.设计周期：方案设计60日历天，施工图设计90日历天。",
          "★3.项目负责人须具有一级注册建筑师执业资格。",
          "4.设计成果：须满足国家设计文件编制深度规定。"])
    w.page()
    w.boxed("第五章 合同条款")
    w.ps(["发包人：" + buyer, "设计人："])
    w.page()
    w.boxed("第七章 投标文件组成及格式")
    w.p("第一部分 商务文件", bold=True, center=True)
    w.p("1. 投标函", bold=True)
    w.ps(["致：" + buyer,
          "1.根据已收到的" + U + "（项目名称）的招标文件，遵照《中华人民共和国招标投标法》等有关规定，我单位经考察现场和研究上述招标文件的"
          "全部内容后，以设计费人民币（大写）" + U + "（¥" + U + "）的投标报价承接本项目的设计。",
          "2.我单位保证在合同签订后按招标文件规定的设计周期完成设计任务。",
          "3.我单位同意所递交的投标文件在投标有效期内有效。",
          "投标人：" + U + "（盖单位章）",
          "单位地址：" + U,
          "法定代表人或其委托代理人：" + U + "（签字）",
          "日期：" + U])
    w.p("2. 法定代表人身份证明", bold=True)
    w.ps(["投标人名称：" + U, "地址：" + U, "姓名：" + U + " 职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。", "投标人：" + U + "（盖单位章）"])
    w.p("3. 授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，以我方名义签署、澄清、"
          "递交、撤回、修改" + U + "（项目名称）投标文件、签订合同和处理有关事宜。",
          "投标人：" + U + "（盖单位章）", "法定代表人：" + U + "（签字）", "委托代理人：" + U + "（签字）"])
    w.p("4. 投标人基本情况表", bold=True)
    w.table([["投标人名称", ""], ["注册地址", ""], ["资质等级", ""]])
    w.p("5. 类似项目业绩表", bold=True)
    w.table([["序号", "项目名称", "建设规模", "设计内容", "完成时间"], ["", "", "", "", ""]])
    w.p("第二部分 技术文件", bold=True, center=True)
    w.p("1. 设计方案说明", bold=True)
    w.p("（包括设计理念、总平面布局、建筑造型、功能分区、结构及机电方案等）")
    w.p("2. 项目负责人及设计团队", bold=True)
    w.table([["姓名", "职务", "职称", "执业资格", "拟承担工作"], ["", "", "", "", ""]])
    w.p("第三部分 报价文件", bold=True, center=True)
    w.p("1. 投标报价表", bold=True)
    w.table([["项目名称", "设计费报价（元）", "设计周期"], ["", "", ""]])
    w.p("2. 设计费用分项报价表", bold=True)
    w.table([["序号", "设计阶段", "费用（元）", "占比"], ["1", "方案设计", "", ""], ["2", "施工图设计", "", ""]])
    return {
        "shape": "工程设计招标: chapter titles boxed in tables, 5.7.1 items under a long head, 投标文件组成及格式 in three parts numbered again (.docx, no heading styles)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-04-08T10:00:00", "openTime": "2026-04-08T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "2600000", "depositYuan": "50000"},
        "veto": [{"head": "投标文件有下列情形之一的，经评标委员会评审认定后，应当否决其投标",
                  "items": ["未按规定签字、盖章", "资格条件不符合招标文件规定", "高于设计费最高投标限价",
                            "设计周期超出招标文件规定", "项目负责人不满足招标文件要求", "完成期限超过招标文件规定的期限"]}],
        "not_veto": ["不作为否决投标的理由"],
        "star": ["方案设计60日历天", "一级注册建筑师执业资格"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "投标人基本情况表"},
                  {"title": "类似项目业绩表"}, {"title": "设计方案说明"}, {"title": "项目负责人及设计团队"},
                  {"title": "投标报价表", "price": True}, {"title": "设计费用分项报价表", "price": True}],
        "also": ["商务文件", "技术文件", "报价文件"],
        "blanks": [
            {"form": "投标函", "blanks": [["根据已收到的", "projectName"], ["投标人：", "company"], ["单位地址：", "address"]],
             "beyond": ["投标人名称：" ]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["资质等级"]},
        ],
    }


def services_open_tender(w):
    """A government services open tender, PDF with a running header: half- and full-width
    numbering mixed (一．, 1．, （1), (2）), a lot table with budget and ceiling columns, ▲ scoring
    rows, two invalid lists, forms as 附件1： … under 第六部分 投标文件格式（附件） and complaint
    templates as the last 附件."""
    name = "南湖区机关事务管理局2026年度物业管理服务项目"
    code = "NHQ-GK-2026-033"
    buyer = "南湖区机关事务管理局"
    agency = "禾信招标咨询有限公司"
    w.running(name + "  公开招标文件")
    w.p(name, bold=True, center=True)
    w.p("公 开 招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.page()
    w.p("第一部分 招标公告", bold=True, center=True)
    w.ps(["项目概况：" + name + "招标项目的潜在投标人应在政采云平台获取招标文件，并于2026年4月22日 09时30分前提交投标文件。",
          "一．项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "采购方式：公开招标"])
    w.table([["标项", "标项名称", "数量", "预算金额（元）", "最高限价（元）"], ["1", "物业管理服务", "1项", "1960000", "1960000"]])
    w.ps(["二．申请人的资格要求",
          "1．满足《中华人民共和国政府采购法》第二十二条规定；",
          "2．本项目不接受联合体投标。",
          "三．提交投标文件截止时间、开标时间和地点",
          "提交投标文件截止时间：2026年4月22日 09时30分",
          "开标时间：2026年4月22日 09时30分",
          "地点：南湖区公共资源交易中心",
          "四．其他补充事宜",
          "投标保证金：不收取。",
          "五．对本次采购提出询问、质疑、投诉，请按以下方式联系",
          "采购人：" + buyer + "  地址：南湖区政通路1号",
          "采购代理机构：" + agency + "  地址：南湖区花园路9号"])
    w.page()
    w.p("第二部分 投标人须知", bold=True, center=True)
    w.ps(["一．总则", "1．本招标文件适用于" + name + "。", "二．投标文件", "2．投标文件的组成见第六部分。"])
    w.page()
    w.p("第三部分 评标办法及评分标准", bold=True, center=True)
    w.ps(["一．无效投标",
          "出现下列情形之一的，投标无效：",
          "（1)投标文件未按招标文件要求签署、盖章的；",
          "(2）投标人不具备招标文件规定的资格要求的；",
          "（3）投标报价超过最高限价的；",
          "(4)投标文件含有采购人不能接受的附加条件的；",
          "（5）不满足招标文件中带“★”号的实质性要求的。",
          "二．串通投标",
          "有下列情形之一的，视为投标人串通投标，其投标无效：",
          "(1)不同投标人的投标文件由同一单位或者个人编制；",
          "(2)不同投标人委托同一单位或者个人办理投标事宜；",
          "(3)不同投标人的投标文件异常一致或者投标报价呈规律性差异。",
          "三．评分标准"])
    w.table([["序号", "评分因素", "分值", "评分标准"],
             ["1", "▲服务方案", "25", "服务方案完整可行的得25分，每缺一项扣5分"],
             ["2", "▲人员配置", "15", "项目经理具有物业管理师证书的得5分"],
             ["3", "价格", "10", "以最低报价为基准价"]])
    w.p("注：投标人未提供证明材料的，该项不得分，不作为无效投标的依据。")
    w.page()
    w.p("第四部分 采购需求", bold=True, center=True)
    w.ps(["一．服务范围：区机关办公大楼的保洁、秩序维护、设施设备维修及会务服务。",
          "二．服务要求",
          "★1．服务期限：2026年5月1日至2027年4月30日。",
          "★2．驻场人员不少于28人，其中秩序维护人员不少于10人。",
          "3．投标人应制定应急预案。"])
    w.page()
    w.p("第五部分 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方："])
    w.page()
    w.p("第六部分 投标文件格式（附件）", bold=True, center=True)
    w.p("附件1：投标函", bold=True)
    w.ps(["致：" + agency,
          "根据贵方为" + U + "项目的招标公告（项目编号：" + U + "），签字代表" + U + "（姓名、职务）经正式授权并代表投标人" +
          U + "（投标人名称）提交投标文件。",
          "1．我方愿意按招标文件的规定提供服务，投标总价见开标一览表。",
          "2．我方的投标自开标之日起90天内有效。",
          "投标人（盖章）：" + U,
          "地址：" + U,
          "日期：  年  月  日"])
    w.p("附件2：开标一览表", bold=True)
    w.table([["项目名称", "投标总价（元）", "服务期限", "备注"], ["", "", "", ""]])
    w.p("附件3：法定代表人身份证明书", bold=True)
    w.ps(["单位名称：" + U, "地址：" + U, "姓名：" + U + "  性别：" + U + "  年龄：" + U,
          "系" + U + "的法定代表人。", "投标人（盖章）：" + U])
    w.p("附件4：法定代表人授权委托书", bold=True)
    w.ps(["致：" + agency,
          "我" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权委托本单位在职职工" + U + "（姓名）以我方的名义参加" +
          U + "项目的投标活动，并代表我方全权办理针对上述项目的投标、开标、签约等具体事务和签署相关文件。",
          "被授权人（签字）：" + U + "    法定代表人（签字）：" + U,
          "投标人（盖章）：" + U])
    w.p("附件5：资格声明", bold=True)
    w.ps(["1．我方具有独立承担民事责任的能力；", "2．我方具有良好的商业信誉和健全的财务会计制度。", "投标人（盖章）：" + U])
    w.p("附件6：中小企业声明函", bold=True)
    w.p("本公司郑重声明，本公司参加" + U + "的" + U + "采购活动，服务全部由符合政策要求的中小企业承接。")
    w.p("附件7：服务偏离表", bold=True)
    w.table([["序号", "招标文件要求", "投标响应", "偏离说明"], ["", "", "", ""]])
    w.p("附件8：质疑函范本", bold=True)
    w.ps(["一、质疑供应商基本信息", "质疑供应商：", "二、质疑事项具体内容"])
    w.p("附件9：投诉书范本", bold=True)
    w.ps(["一、投诉相关主体基本情况", "投诉人：", "二、投诉事项具体内容"])
    return {
        "shape": "政府采购公开招标 (services): PDF with running header, half/full-width mixes, lot table with budget columns, 附件1： forms under 第六部分 投标文件格式（附件）, complaint templates as 附件8/9",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-04-22T09:30:00", "openTime": "2026-04-22T09:30:00", "budgetYuan": "1960000",
                  "priceCapYuan": "1960000", "depositYuan": ""},
        "header": name + "公开招标文件",
        "veto": [{"head": "出现下列情形之一的，投标无效",
                  "items": ["未按招标文件要求签署、盖章", "不具备招标文件规定的资格要求", "投标报价超过最高限价",
                            "含有采购人不能接受的附加条件", "带“★”号的实质性要求"]},
                 {"head": "视为投标人串通投标，其投标无效",
                  "items": ["由同一单位或者个人编制", "委托同一单位或者个人办理投标事宜", "投标报价呈规律性差异"]}],
        "not_veto": ["不作为无效投标的依据"],
        "star": ["服务期限：2026年5月1日至2027年4月30日", "驻场人员不少于28人", "服务方案完整可行", "项目经理具有物业管理师证书"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权委托书"}, {"title": "资格声明"}, {"title": "中小企业声明函"}, {"title": "服务偏离表"}],
        "also": [],
        "not_forms": ["质疑函", "投诉书"],
        "blanks": [
            {"form": "投标函", "blanks": [["根据贵方为", "projectName"], ["项目编号：", "projectCode"], ["代表投标人", "company"],
                                         ["投标人（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["投标总价（元）", "服务期限"]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["我", "legal"], ["系", "company"], ["在职职工", "agent"],
                                                      ["以我方的名义参加", "projectName"], ["投标人（盖章）：", "company"]],
             "beyond": ["资格声明", "独立承担民事责任"]},
        ],
    }


# name, writer function, Word heading styles, what the buyer publishes
TENDERS = [
    ("o01-works", works_tender, True, "docx"),
    ("o02-goods", goods_open_tender, False, "doc"),
    ("o03-consult", consultation_tender, False, "pdf"),
    ("o04-negotiate", negotiation_tender, True, "docx"),
    ("o05-inquiry", inquiry_tender, False, "pdf"),
    ("o06-select", selection_tender, False, "doc"),
    ("o07-design", design_tender, False, "docx"),
    ("o08-services", services_open_tender, False, "pdf"),
]


def compact(s):
    return "".join(s.split())


def check_key(name, key, text):
    """Every phrase of the key stands in the tender as written: a key that names what the
    tender does not say would grade nothing."""
    t = compact(text)
    phrases = [v for k, v in key["facts"].items() if v and k in ("projectName", "projectCode", "purchaser", "agency")]
    for lst in key["veto"]:
        phrases.append(lst["head"])
        phrases.extend(lst["items"])
    phrases += key["star"] + key["not_veto"] + [f["title"] for f in key["forms"]] + key.get("also", [])
    for b in key["blanks"]:
        phrases.append(b["form"])
        phrases.extend(x[0] for x in b["blanks"] if x[0])
        phrases.extend(b["beyond"])
    missing = [p for p in phrases if compact(p) not in t]
    if missing:
        raise SystemExit("%s: the key names what the tender does not say: %s" % (name, missing))


def convert(src, fmt, out_dir, profile):
    filt = {"doc": "doc:MS Word 97", "pdf": "pdf:writer_pdf_Export"}[fmt]
    subprocess.run(["timeout", "300", "soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                    "--convert-to", filt, "--outdir", out_dir, src], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    keys = []
    work = tempfile.mkdtemp(prefix="outside-tenders-")
    try:
        pending = {}
        for name, write, styled, fmt in TENDERS:
            w = Writer(styled)
            key = write(w)
            check_key(name, key, w.all_text())
            if fmt == "docx":
                w.doc.save(os.path.join(out, name + ".docx"))
            else:
                src = os.path.join(work, name + ".docx")
                w.doc.save(src)
                pending.setdefault(fmt, []).append(src)
            key["name"] = name
            key["file"] = name + "." + fmt
            key.setdefault("header", "")
            key.setdefault("not_forms", [])
            keys.append(key)
        profile = os.path.join(work, "profile")
        for fmt, srcs in pending.items():
            for src in srcs:
                convert(src, fmt, out, profile)
        for key in keys:
            if not os.path.exists(os.path.join(out, key["file"])):
                raise SystemExit("LibreOffice did not write " + key["file"])
        with open(os.path.join(out, "key.json"), "w", encoding="utf-8") as f:
            json.dump(keys, f, ensure_ascii=False, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

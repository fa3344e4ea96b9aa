#!/usr/bin/python3
"""The response forms most published tenders copy, in the shapes buyers edit them.

Chinese buyers copy their format chapter's forms from a few public national
templates and edit them locally: the standard bid documents for works, goods,
services and design (投标函, 投标函附录, 法定代表人身份证明, 授权委托书, 联合体协议书,
投标保证金, 项目管理机构组成表) and the government procurement templates (投标函 /
响应函, 开标一览表, 分项报价表, 法定代表人授权书, 中小企业声明函, 残疾人福利性单位声明函,
资格承诺函, 偏离表). Each form below is written in the way those templates lay
it out, in our own words, and each tender writes them with one buyer's edits:
the bidder's role word (投标人, 供应商, 响应人), the bracket style of its hints
(（…）, (…), 【…】), blanks drawn with underscores or spaces, a table in place of
a line form, the forms' numbering (一、, 1., 附件1：) and the file type.

    standard_forms.py OUT_DIR

writes OUT_DIR/<name>.<ext> for every tender and OUT_DIR/key.json: per tender
its facts (the values the project holds) and per form its title, whether it is
a price form, and its blanks. A blank is [anchor, want, nth]: the anchor is the
blank's hint as the form writes it, or the text just before it on its line (a
table cell's label, a column's header); want is what belongs in it (company,
legal, agent, agentPost, address, creditCode, projectName, projectCode,
purchaser, agency, addressee = purchaser or agency, none = nothing any record
holds, such as a signature, a date, a price, another party's detail); nth says
which blank of that anchor in the form. A blank the key does not list must be
left: anything written there is wrong.
"""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_tenders import Writer, convert  # noqa: E402

U = "__________"          # a blank drawn with underscores
S = "\u3000\u3000\u3000\u3000\u3000"  # a blank drawn with wide spaces


class V:
    """One buyer's edits of the templates."""

    def __init__(self, bidder, brackets, blank, number, table=False, doc_word="投标", tables=()):
        self.b = bidder
        self.o, self.c = brackets
        self.B = blank
        self.number = number  # "一、", "1.", "附件1："
        self.table = table
        self.tables = set(tables)  # forms drawn as a table in place of lines: "power", "price"
        self.doc_word = doc_word  # 投标 / 响应

    def h(self, words):
        return self.o + words + self.c


# ---------------------------------------------------------------------------
# The works, goods, services and design templates (标准施工/设备/设计招标文件).

def works_letter(v):
    B, h = v.B, v.h
    lines = [
        "致：" + B + h("招标人名称"),
        "在考察现场并充分研究" + B + h("项目名称") + B + "标段施工招标文件的全部内容后，我方兹以：",
        "人民币（大写）：" + B + "元",
        "RMB¥：" + B + "元",
        "的投标价格和按合同约定有权得到的其他金额，并严格按照合同约定，施工、竣工和交付本招标工程并维修其中的任何缺陷。",
        "如果我方中标，我方保证在" + B + "年" + B + "月" + B + "日或按照合同约定的开工日期开始本工程的施工，" + B +
        "天（日历日）内竣工。",
        "我方同意本投标函在招标文件规定的投标有效期期满前对我方具有约束力，且随时准备接受你方发出的中标通知书。",
        "随本投标函递交的投标保证金一份，金额为人民币（大写）：" + B + "元。",
        v.b + "：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        "地址：" + B,
        "电话：" + B,
        "传真：" + B,
        "邮政编码：" + B,
        B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("招标人名称"), "purchaser"], [h("项目名称"), "projectName"], [v.b + "：", "company"],
              ["地址：", "address"]]
    return "投标函", lines, blanks


def works_appendix(v):
    B, h = v.B, v.h
    lines = [
        [["序号", "条款名称", "合同条款号", "约定内容", "备注"],
         ["1", "项目经理", "1.1.2.4", "姓名：", ""],
         ["2", "工期", "1.1.4.3", "天数：    日历天", ""],
         ["3", "缺陷责任期", "1.1.4.5", "", ""],
         ["4", "逾期竣工违约金", "11.5", "", ""]],
        v.b + "：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        B + "年" + B + "月" + B + "日",
    ]
    return "投标函附录", lines, [[v.b + "：", "company"]]


def legal_identity(v):
    B, h = v.B, v.h
    if v.table:
        head = [
            [[v.b + "名称", ""],
             ["单位性质", ""],
             ["地址", ""],
             ["成立时间", "年    月    日"],
             ["经营期限", ""]],
            [["姓名", "", "性别", ""],
             ["年龄", "", "职务", ""]],
        ]
        blanks = [[v.b + "名称", "company"], ["地址", "address"], ["姓名", "legal"]]
    else:
        head = [
            v.b + "名称：" + B,
            "单位性质：" + B,
            "地址：" + B,
            "成立时间：" + B + "年" + B + "月" + B + "日",
            "经营期限：" + B,
            "姓名：" + B + "性别：" + B + "年龄：" + B + "职务：" + B,
        ]
        blanks = [[v.b + "名称：", "company"], ["地址：", "address"], ["姓名：", "legal"]]
    lines = head + [
        "系" + B + h(v.b + "名称") + "的法定代表人。",
        "特此证明。",
        v.b + "：" + B + h("盖单位章"),
        B + "年" + B + "月" + B + "日",
    ]
    blanks += [[h(v.b + "名称"), "company"], [v.b + "：", "company"]]
    return "法定代表人身份证明", lines, blanks


def works_power(v):
    B, h = v.B, v.h
    if "power" in v.tables:
        lines = [
            [["委托人" + h(v.b + "名称"), ""],
             ["法定代表人", ""],
             ["受托人姓名", ""],
             ["职务", ""],
             ["身份证号码", ""],
             ["委托事项", "代表我方参加" + B + h("项目名称") + "的投标，签署、澄清、递交投标文件和处理有关事宜"],
             ["委托期限", ""]],
            v.b + "：" + B + h("盖单位章"),
            "法定代表人：" + B + h("签字"),
            "日期：" + B + "年" + B + "月" + B + "日",
        ]
        blanks = [["委托人" + h(v.b + "名称"), "company"], ["法定代表人", "legal"], ["受托人姓名", "agent"],
                  ["职务", "agentPost"], [h("项目名称"), "projectName"], [v.b + "：", "company"]]
        return "授权委托书", lines, blanks
    lines = [
        "本人" + B + h("姓名") + "系" + B + h(v.b + "名称") + "的法定代表人，现委托" + B + h("姓名") +
        "为我方代理人。代理人根据授权，以我方名义签署、澄清、说明、补正、递交、撤回、修改" + B + h("项目名称") + B +
        "标段施工投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
        "委托期限：" + B + "。",
        "代理人无转委托权。",
        "附：法定代表人身份证明",
        v.b + "：" + B + h("盖单位章"),
        "法定代表人：" + B + h("签字"),
        "身份证号码：" + B,
        "委托代理人：" + B + h("签字"),
        "身份证号码：" + B,
        B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("姓名"), "legal", 1], [h(v.b + "名称"), "company"], [h("姓名"), "agent", 2],
              [h("项目名称"), "projectName"], [v.b + "：", "company"]]
    return "授权委托书", lines, blanks


def joint_agreement(v):
    B, h = v.B, v.h
    lines = [
        B + h("所有成员单位名称") + "自愿组成" + B + h("联合体名称") + "联合体，共同参加" + B + h("项目名称") + B +
        "标段施工投标。现就联合体投标事宜订立如下协议。",
        "1." + B + h("某成员单位名称") + "为" + B + h("联合体名称") + "牵头人。",
        "2.联合体牵头人合法代表联合体各成员负责本招标项目投标文件编制和合同谈判活动，并代表联合体提交和接收相关的资料、信息及指示。",
        "3.联合体各成员单位内部的职责分工如下：" + B + "。",
        "4.本协议书一式" + B + "份，联合体成员和招标人各执一份。",
        "牵头人名称：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        "成员一名称：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        "成员二名称：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        B + "年" + B + "月" + B + "日",
    ]
    return "联合体协议书", lines, [[h("项目名称"), "projectName"]]


def bid_guarantee(v):
    B, h = v.B, v.h
    lines = [
        B + h("招标人名称") + "：",
        "鉴于" + B + h(v.b + "名称") + "（以下称“投标人”）于" + B + "年" + B + "月" + B + "日参加" + B + h("项目名称") + B +
        "标段施工的投标，" + B + h("担保人名称") + "（以下称“我方”）无条件地、不可撤销地保证：投标人在规定的投标文件有效期内"
        "撤销或修改其投标文件的，或者投标人在收到中标通知书后无正当理由拒签合同或拒交规定履约担保的，我方承担保证责任。"
        "收到你方书面通知后，在7日内无条件向你方支付人民币（大写）" + B + "元。",
        "本保函在投标有效期内保持有效。要求我方承担保证责任的通知应在投标有效期内送达我方。",
        "担保人名称：" + B + h("盖单位章"),
        "法定代表人或其委托代理人：" + B + h("签字"),
        "地址：" + B,
        "邮政编码：" + B,
        "电话：" + B,
        "传真：" + B,
        B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("招标人名称"), "purchaser"], [h(v.b + "名称"), "company"], [h("项目名称"), "projectName"]]
    return "投标保证金", lines, blanks


def site_team(v):
    lines = [
        [["职务", "姓名", "职称", "证书名称", "级别", "证号", "专业", "备注"],
         ["项目经理", "", "", "", "", "", "", ""],
         ["技术负责人", "", "", "", "", "", "", ""],
         ["安全员", "", "", "", "", "", "", ""]],
        "注：项目经理须附注册建造师证书复印件。",
    ]
    return "项目管理机构组成表", lines, []


# ---------------------------------------------------------------------------
# The government procurement templates (政府采购 公开招标 / 磋商 / 谈判 / 询价).

def gp_letter(v):
    B, h = v.B, v.h
    lines = [
        "致：" + h("采购人或采购代理机构名称"),
        "我方参加你方就" + h("项目名称，项目编号/包号") + "组织的采购活动，并对此项目进行" + v.doc_word + "。为此：",
        "1.我方已详细审查全部采购文件，自愿参与本次采购活动并承诺如下：",
        "2.本" + v.doc_word + "有效期为自提交" + v.doc_word + "文件的截止之日起" + B + "个日历日。",
        "3.除合同条款及采购需求偏离表列出的偏离外，我方响应采购文件的全部要求。",
        "4.我方提供的资格证明材料和" + v.doc_word + "文件内容均真实有效。",
        "5.与本" + v.doc_word + "有关的一切正式往来信函请寄：",
        "地址：" + B + "传真：" + B,
        "电话：" + B + "电子函件：" + B,
        v.b + "名称（加盖公章）：" + B,
        "法定代表人或授权代表（签字）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("采购人或采购代理机构名称"), "addressee"], [h("项目名称，项目编号/包号"), "projectName", 1],
              [h("项目名称，项目编号/包号"), "projectCode", 2], ["地址：", "address"],
              [v.b + "名称（加盖公章）：", "company"]]
    return v.doc_word + "函", lines, blanks


def gp_opening(v):
    B = v.B
    if "price" in v.tables:
        lines = [
            [["项目名称", ""],
             ["项目编号", ""],
             [v.b + "名称", ""],
             [v.doc_word + "总价（大写）", ""],
             [v.doc_word + "总价（小写）", ""],
             ["服务期限", ""]],
        ]
        blanks = [["项目名称", "projectName"], ["项目编号", "projectCode"], [v.b + "名称", "company"]]
    elif v.table:
        lines = [
            [["项目名称", "项目编号", v.b + "名称", "报价（元）", "交付期", "备注"],
             ["", "", "", "", "", ""]],
        ]
        blanks = [["项目名称", "projectName"], ["项目编号", "projectCode"], [v.b + "名称", "company"]]
    else:
        lines = [
            "项目名称：" + B,
            "项目编号：" + B,
            [["序号", "包号", v.doc_word + "总价（元）", "交货期", "质保期", "备注"],
             ["1", "", "", "", "", ""]],
        ]
        blanks = [["项目名称：", "projectName"], ["项目编号：", "projectCode"]]
    lines += [
        v.b + "名称（盖章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks.append([v.b + "名称（盖章）：", "company"])
    return "开标一览表", lines, blanks


def gp_items(v):
    B = v.B
    lines = [
        "项目编号：" + B,
        [["序号", "货物名称", "品牌", "规格型号", "产地", "数量", "单价（元）", "总价（元）"],
         ["1", "", "", "", "", "", "", ""],
         ["2", "", "", "", "", "", "", ""],
         ["合计", "", "", "", "", "", "", ""]],
        v.b + "名称（盖章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    return "分项报价表", lines, [["项目编号：", "projectCode"], [v.b + "名称（盖章）：", "company"]]


def gp_power(v):
    B, h = v.B, v.h
    if "power" in v.tables:
        lines = [
            [["授权人（法定代表人）姓名", ""],
             ["被授权人姓名", ""],
             ["被授权人职务", ""],
             ["被授权人身份证号码", ""],
             ["授权范围", "代表本公司参加" + h("项目名称") + h("项目编号") + "的" + v.doc_word + "活动，签署" + v.doc_word +
              "文件、进行澄清和处理有关事务"]],
            v.b + "名称（盖章）：" + B,
            "法定代表人（签字或盖章）：" + B,
            "日期：" + B + "年" + B + "月" + B + "日",
        ]
        blanks = [["授权人（法定代表人）姓名", "legal"], ["被授权人姓名", "agent"], ["被授权人职务", "agentPost"],
                  [h("项目名称"), "projectName"], [h("项目编号"), "projectCode"], [v.b + "名称（盖章）：", "company"]]
        return "法定代表人授权书", lines, blanks
    lines = [
        "本授权书声明：注册于" + h("国家或地区的名称") + "的" + h(v.b + "名称") + "的在下面签字的" + h("法定代表人姓名、职务") +
        "代表本公司授权在下面签字的" + h("被授权人的姓名、职务") + "为本公司的合法代理人，就" + h("项目名称") + h("项目编号") +
        "的" + v.doc_word + "，以本公司名义处理一切与之有关的事务。",
        "本授权书于" + B + "年" + B + "月" + B + "日签字生效，特此声明。",
        "法定代表人（签字或盖章）：" + B,
        "被授权人（签字）：" + B,
        v.b + "名称（盖章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h(v.b + "名称"), "company"], [h("法定代表人姓名、职务"), "legal", 1],
              [h("被授权人的姓名、职务"), "agent", 1], [h("被授权人的姓名、职务"), "agentPost", 2],
              [h("项目名称"), "projectName"], [h("项目编号"), "projectCode"], [v.b + "名称（盖章）：", "company"]]
    return "法定代表人授权书", lines, blanks


def small_business(v):
    B, h = v.B, v.h
    lines = [
        "本公司郑重声明，根据《政府采购促进中小企业发展管理办法》（财库〔2020〕46号）的规定，本公司参加" + h("单位名称") + "的" +
        h("项目名称") + "采购活动，提供的货物全部由符合政策要求的中小企业制造。相关企业的具体情况如下：",
        "1." + h("标的名称") + "，属于" + h("采购文件中明确的所属行业") + "行业；制造商为" + h("企业名称") + "，从业人员" + B +
        "人，营业收入为" + B + "万元，资产总额为" + B + "万元，属于" + h("中型企业、小型企业、微型企业") + "；",
        "以上企业，不属于大企业的分支机构，不存在控股股东为大企业的情形，也不存在与大企业的负责人为同一人的情形。",
        "本企业对上述声明内容的真实性负责。如有虚假，将依法承担相应责任。",
        "企业名称（盖章）：",
        "日期：",
    ]
    blanks = [[h("单位名称"), "purchaser"], [h("项目名称"), "projectName"], ["企业名称（盖章）：", "company"]]
    return "中小企业声明函", lines, blanks


def disabled_unit(v):
    B = v.B
    lines = [
        "本单位郑重声明，根据《财政部 民政部 中国残疾人联合会关于促进残疾人就业政府采购政策的通知》（财库〔2017〕141号）的规定，"
        "本单位为符合条件的残疾人福利性单位，且本单位参加" + B + "单位的" + B + "项目采购活动提供本单位制造的货物"
        "（由本单位承担工程/提供服务），或者提供其他残疾人福利性单位制造的货物。",
        "本单位对上述声明的真实性负责。如有虚假，将依法承担相应责任。",
        "单位名称（盖章）：",
        "日期：",
    ]
    blanks = [["且本单位参加", "purchaser"], ["单位的", "projectName"], ["单位名称（盖章）：", "company"]]
    return "残疾人福利性单位声明函", lines, blanks


def qualification_pledge(v):
    B, h = v.B, v.h
    lines = [
        "致：" + B + h("采购人名称"),
        "我方" + B + h(v.b + "名称") + "参加" + B + h("项目名称") + "（项目编号：" + B + "）的采购活动，现郑重承诺如下：",
        "一、具有独立承担民事责任的能力；",
        "二、具有良好的商业信誉和健全的财务会计制度；",
        "三、具有履行合同所必需的设备和专业技术能力；",
        "四、有依法缴纳税收和社会保障资金的良好记录；",
        "五、参加本次采购活动前三年内，在经营活动中没有重大违法记录。",
        "我方对上述承诺的真实性负责。如有虚假，将依法承担相应的法律责任。",
        v.b + "名称（盖章）：" + B,
        "法定代表人或授权代表（签字）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("采购人名称"), "purchaser"], [h(v.b + "名称"), "company"], [h("项目名称"), "projectName"],
              ["（项目编号：", "projectCode"], [v.b + "名称（盖章）：", "company"]]
    return "资格承诺函", lines, blanks


def deviation(kind):
    def make(v):
        B = v.B
        lines = [
            [["序号", "采购文件条目号", "采购文件" + kind + "要求", "投标响应" if v.doc_word == "投标" else "响应情况", "偏离",
              "说明"],
             ["1", "", "", "", "", ""],
             ["2", "", "", "", "", ""]],
            v.b + "名称（盖章）：" + B,
            "日期：" + B + "年" + B + "月" + B + "日",
        ]
        return kind + "偏离表", lines, [[v.b + "名称（盖章）：", "company"]]
    return make


# ---------------------------------------------------------------------------
# Other editions of the same forms: the design tender's letter, the procurement templates' power of
# attorney and identity certificate, a consortium agreement between parties named 甲方 / 乙方, a price
# schedule drawn as labelled lines.

def design_letter(v):
    B, h = v.B, v.h
    lines = [
        "致：" + B + h("招标人名称"),
        "1.我方已仔细研究了" + B + h("项目名称") + "设计招标文件的全部内容，愿意以人民币（大写）" + B + "（¥" + B +
        "）的投标报价，设计周期" + B + "日历天，按合同约定完成设计工作。",
        "2.我方承诺在投标有效期内不修改、撤销投标文件。",
        "3.随同本投标函提交投标保证金一份，金额为人民币（大写）" + B + "（¥" + B + "）。",
        v.b + "（盖单位章）：" + B,
        "法定代表人或其委托代理人（签字）：" + B,
        "统一社会信用代码：" + B,
        "地址：" + B,
        "网址：" + B,
        "电话：" + B,
        "邮政编码：" + B,
        B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("招标人名称"), "purchaser"], [h("项目名称"), "projectName"], [v.b + "（盖单位章）：", "company"],
              ["统一社会信用代码：", "creditCode"], ["地址：", "address"]]
    return "投标函", lines, blanks


def entrusted_power(v):
    B, h = v.B, v.h
    lines = [
        "致：" + B + h("采购代理机构名称"),
        "本人" + B + h("姓名") + "系" + B + h(v.b + "名称") + "的法定代表人/单位负责人，现授权委托" + B + h("姓名") +
        "为我公司代理人，以本公司的名义参加" + B + h("采购人名称") + "组织的" + B + h("项目名称") + "项目（项目编号：" + B +
        "）的" + v.doc_word + "活动。代理人在开标、评审、合同谈判过程中所签署的一切文件和处理与之有关的一切事务，我均予以承认。",
        "代理人无转委托权。特此委托。",
        "代理人：" + B + "性别：" + B + "年龄：" + B,
        "身份证号码：" + B + "职务：" + B,
        "法定代表人/单位负责人：" + B + "（签字或盖章）",
        v.b + "（盖章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("采购代理机构名称"), "agency"], [h("姓名"), "legal", 1], [h(v.b + "名称"), "company"],
              [h("姓名"), "agent", 2], [h("采购人名称"), "purchaser"], [h("项目名称"), "projectName"],
              ["（项目编号：", "projectCode"], ["代理人：", "agent"], ["职务：", "agentPost"], [v.b + "（盖章）：", "company"]]
    return "法定代表人授权委托书", lines, blanks


def identity_letter(v):
    B, h = v.B, v.h
    lines = [
        "致：" + h("采购人名称"),
        B + h("姓名") + "在" + B + h(v.b + "名称") + "任" + B + h("职务") + "职务，是" + B + h(v.b + "名称") +
        "的法定代表人/单位负责人。",
        "特此证明。",
        "附：法定代表人/单位负责人身份证复印件（正反面）",
        v.b + "名称（公章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("采购人名称"), "purchaser"], [h("姓名"), "legal"], [h(v.b + "名称"), "company", 1],
              [h(v.b + "名称"), "company", 2], [v.b + "名称（公章）：", "company"]]
    return "法定代表人身份证明书", lines, blanks


def consortium(v):
    B, h = v.B, v.h
    lines = [
        "甲方（牵头人）：" + B,
        "乙方（成员）：" + B,
        "各方经协商，就联合参加" + B + h("项目名称") + "（项目编号：" + B + "）的" + v.doc_word + "事宜达成如下协议：",
        "一、甲方为本联合体的牵头人，负责联合体的全部" + v.doc_word + "事务。",
        "二、甲方承担本项目的" + B + "工作，乙方承担本项目的" + B + "工作。",
        "三、各方就本项目对采购人承担连带责任。",
        "甲方（盖章）：" + B + "法定代表人（签字）：" + B,
        "乙方（盖章）：" + B + "法定代表人（签字）：" + B,
        "地址：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    return "联合体投标协议书", lines, [[h("项目名称"), "projectName"], ["（项目编号：", "projectCode"]]


def price_lines(v):
    B = v.B
    lines = [
        "项目名称：" + B,
        "项目编号：" + B,
        v.b + "全称（公章）：" + B,
        v.doc_word + "报价（大写）：" + B + "（小写）：¥" + B,
        "交货期：" + B,
        "质量保证期：" + B,
        "法定代表人或授权代表（签字）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    return "开标一览表", lines, [["项目名称：", "projectName"], ["项目编号：", "projectCode"],
                            [v.b + "全称（公章）：", "company"]]


def person_lines_power(v):
    B, h = v.B, v.h
    lines = [
        "本授权委托书声明：我" + B + h("姓名") + "系" + B + h(v.b + "名称") + "的法定代表人，现授权委托" + B + h(v.b + "名称") +
        "的" + B + h("姓名") + "为我公司代理人，以本公司的名义参加" + B + h("项目名称") + "的" + v.doc_word + "活动。",
        "法定代表人姓名：" + B + "职务：" + B + "身份证号码：" + B,
        "被授权人姓名：" + B + "职务：" + B + "身份证号码：" + B,
        [[v.b + "（盖章）：", ""],
         ["法定代表人（签字）：", ""],
         ["被授权人（签字）：", ""],
         ["日期：", ""]],
    ]
    blanks = [[h("姓名"), "legal", 1], [h(v.b + "名称"), "company", 1], [h(v.b + "名称"), "company", 2],
              [h("姓名"), "agent", 2], [h("项目名称"), "projectName"], ["法定代表人姓名：", "legal"],
              ["被授权人姓名：", "agent"], ["职务：", "agentPost", 2], [v.b + "（盖章）", "company"]]
    return "授权委托书", lines, blanks


def agency_pledge(v):
    B, h = v.B, v.h
    lines = [
        B + h("采购代理机构名称") + "：",
        "我方" + B + h(v.b + "名称") + "参加" + B + h("项目名称") + "（项目编号：" + B + "）的" + v.doc_word + "，郑重承诺：",
        "一、我方提供的全部资料真实、合法、有效；",
        "二、我方未被列入失信被执行人、重大税收违法失信主体名单；",
        "三、如有违反，愿承担相应的法律责任。",
        "承诺人（盖章）：" + B,
        "日期：" + B + "年" + B + "月" + B + "日",
    ]
    blanks = [[h("采购代理机构名称"), "agency"], [h(v.b + "名称"), "company"], [h("项目名称"), "projectName"],
              ["（项目编号：", "projectCode"], ["承诺人（盖章）：", "company"]]
    return "诚信承诺函", lines, blanks


SIGNATURE_FORMS = [gp_letter, person_lines_power, agency_pledge, gp_opening]

EDITION_FORMS = [design_letter, price_lines, identity_letter, entrusted_power, consortium]

WORKS_FORMS = [works_letter, works_appendix, legal_identity, works_power, joint_agreement, bid_guarantee, site_team]
GP_FORMS = [gp_letter, gp_opening, gp_items, gp_power, qualification_pledge, small_business, disabled_unit,
            deviation("技术"), deviation("商务")]
PRICE = {"开标一览表", "分项报价表"}

CN = "一二三四五六七八九十"


def bare(line):
    return line.replace("_", "").replace("\u3000", "").replace(" ", "")


def words_of(line):
    """A line's words as the filled form shows them: a table by its first row."""
    return bare(line) if isinstance(line, str) else bare("".join(line[0]))


def heading(number, k, title):
    if number == "一、":
        return CN[k] + "、" + title if k < 10 else "十" + CN[k - 10] + "、" + title
    if number == "1.":
        return "%d. %s" % (k + 1, title)
    if number == "（一）":
        return "（%s）%s" % (CN[k], title)
    if number == "":
        return title  # each form on a page of its own, headed by its name alone
    if number == "格式1：":
        return "格式%d：%s" % (k + 1, title)
    return "附件%d：%s" % (k + 1, title)


# ---------------------------------------------------------------------------
# The tenders: a notice stating the project and its parties, the format chapter, a contract chapter after it.

TENDERS = [
    # name, facts, format chapter heading, forms, variant, styled headings, file type
    ("s01-works", ("临江县城北污水管网改造工程", "LJ-SG-2026-012", "临江县住房和城乡建设局", "恒诚工程咨询有限公司"),
     "第八章 投标文件格式", WORKS_FORMS, V("投标人", ("（", "）"), U, "一、"), True, "docx"),
    ("s02-design", ("东湖科创园二期建筑设计", "DH-SJ-2026-03", "东湖科创发展有限公司", "明远项目管理有限公司"),
     "第六章 投标文件格式", WORKS_FORMS, V("投标人", ("(", ")"), S, "1."), False, "doc"),
    ("s03-equipment", ("西港码头装卸设备采购", "XG-SB-2026-21", "西港港务集团有限公司", "海信招标代理有限公司"),
     "第七章 投标文件格式", WORKS_FORMS, V("投标人", ("（", "）"), U, "附件1：", table=True), False, "pdf"),
    ("s04-goods", ("南湖区教育局学生课桌椅采购项目", "NHJY-2026-008", "南湖区教育局", "正信招标咨询有限公司"),
     "第六章 投标文件格式", GP_FORMS, V("投标人", ("（", "）"), U, "一、"), True, "docx"),
    ("s05-consult", ("北山街道物业管理服务项目", "BSJD-CS-2026-05", "北山街道办事处", "华远采购代理有限公司"),
     "第五章 响应文件格式", GP_FORMS, V("供应商", ("(", ")"), S, "1.", table=True, doc_word="响应"), False, "doc"),
    ("s06-inquiry", ("城西医院办公耗材询价采购", "CXYY-XJ-2026-17", "城西医院", "博达招标有限公司"),
     "第四章 响应文件格式", GP_FORMS, V("响应人", ("【", "】"), U, "附件1：", doc_word="响应"), False, "pdf"),
    ("s07-road", ("环湖路桥梁维修加固工程", "HHL-2026-033", "环湖新区管理委员会", "中诚建设咨询有限公司"),
     "第八章 投标文件格式", WORKS_FORMS, V("投标人", ("（", "）"), S, "（一）", tables=("power",)), False, "doc"),
    ("s08-services", ("市民中心保洁服务采购项目", "SMZX-FW-2026-11", "市机关事务管理局", "信达项目管理有限公司"),
     "第六章 磋商响应文件格式", GP_FORMS, V("磋商申请人", ("〔", "〕"), S, "一、", doc_word="响应",
                                          tables=("power", "price")), True, "docx"),
    ("s09-editions", ("滨海新城学校设计及设备采购", "BHXC-2026-019", "滨海新城建设管理中心", "中瑞项目咨询有限公司"),
     "第六章 投标文件格式", EDITION_FORMS, V("投标人", ("（", "）"), U, "1."), True, "docx"),
    ("s11-unnumbered", ("港区环卫设备采购项目", "GQ-HW-2026-06", "港区城市管理局", "天衡招标代理有限公司"),
     "第六章 投标文件格式", GP_FORMS, V("投标人", ("（", "）"), U, ""), True, "docx"),
    ("s12-formats", ("老城区雨污分流改造工程", "LCQ-2026-027", "老城区水务局", "诚远工程咨询有限公司"),
     "第八章 投标文件格式", WORKS_FORMS, V("投标人", ("（", "）"), U, "格式1："), False, "pdf"),
    ("s13-signatures", ("高新区智慧路灯运维服务项目", "GXQ-LD-2026-09", "高新区建设发展局", "安泰招标咨询有限公司"),
     "第六章 投标文件格式", SIGNATURE_FORMS, V("投标人", ("（", "）"), U, "一、", table=True), False, "doc"),
    ("s10-editions", ("山前村饮水安全提升项目", "SQC-2026-004", "山前镇人民政府", "远景招标代理有限公司"),
     "第五章 响应文件格式", EDITION_FORMS, V("供应商", ("(", ")"), U, "（一）", doc_word="响应"), False, "pdf"),
]


def write_tender(w, facts, chapter, forms, v):
    name, code, buyer, agency = facts
    w.p(name, bold=True, center=True)
    w.p("采 购 文 件", bold=True, center=True)
    w.page()
    w.h(1, "第一章 采购公告")
    w.ps(["一、项目基本情况",
          "项目名称：" + name,
          "项目编号：" + code,
          "二、对本次采购提出询问，请按以下方式联系。",
          "1.采购人信息",
          "名    称：" + buyer,
          "地    址：城中路1号",
          "2.采购代理机构信息",
          "名    称：" + agency,
          "地    址：城南路9号"])
    w.page()
    w.h(1, chapter)
    key_forms = []
    made = [f(v) for f in forms]
    for k, (title, lines, blanks) in enumerate(made):
        w.page()
        w.h(2, heading(v.number, k, title), center=True)
        for line in lines:
            if isinstance(line, list):
                w.table(line, bold_first=False)
            else:
                w.p(line)
        # What follows the form: the next form's first words of its own, never in this form's body.
        beyond = []
        if k + 1 < len(made):
            own = "\n".join(words_of(l) for l in lines)
            theirs = sorted((words_of(l)[:12] for l in made[k + 1][1]), key=len, reverse=True)
            beyond += [t for t in theirs if len(t) >= 8 and t not in own][:1]
        else:
            beyond.append("合同协议书")
        key_forms.append({"title": title, "price": title in PRICE,
                          "blanks": [b if len(b) == 3 else b + [1] for b in blanks], "beyond": beyond})
    w.page()
    w.h(1, "第九章 合同条款" if chapter.startswith("第八章") else "第十章 合同条款")
    w.p("一、合同协议书")
    w.p("甲方：" + buyer)
    return {"facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency}, "forms": key_forms}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    keys = []
    work = tempfile.mkdtemp(prefix="standard-forms-")
    try:
        profile = os.path.join(work, "profile")
        for name, facts, chapter, forms, v, styled, fmt in TENDERS:
            w = Writer(styled)
            key = write_tender(w, facts, chapter, forms, v)
            key["name"] = name
            key["file"] = name + "." + fmt
            if fmt == "docx":
                w.doc.save(os.path.join(out, key["file"]))
            else:
                src = os.path.join(work, name + ".docx")
                w.doc.save(src)
                convert(src, fmt, out, profile)
            if not os.path.exists(os.path.join(out, key["file"])):
                raise SystemExit("LibreOffice did not write " + key["file"])
            keys.append(key)
        with open(os.path.join(out, "key.json"), "w", encoding="utf-8") as f:
            json.dump(keys, f, ensure_ascii=False, indent=1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

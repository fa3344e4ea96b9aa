#!/usr/bin/python3
"""A second held-out set of tenders, in shapes neither outside_tenders.py nor
outside_tenders_heldout.py nor the published fixtures have, with our key to each.

The first held-out set has been mended against; this one is kept from those who
mend the rules, so it goes on saying how tenders nobody has seen fare. Its ten
buyers: a water-conservancy works tender whose 前附表 holds label and value in
one cell and whose forms are 第一节 … sections; a port group's negotiation for IT
operations with lettered invalid items and 附件A forms; a district office's
inquiry for office supplies whose one form is the 报价单; a hospital's selection
of consumables whose invalid list is Word's own numbering; a road-maintenance
comparison as PDF with a running header and （1） forms; a university's
consultation published as a PDF whose lines are broken where a scan's text
layer breaks them; a city's goods tender in two lots with forms for each lot
in three numbered parts; a finance bureau's PPP consultancy whose facts stand
in running prose; a property lease where the bidder pays and the floor rent is
neither budget nor ceiling; a supervision tender whose forms stand unnumbered,
one to a page, with spaced titles.

    outside_tenders_heldout2.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of
outside_tenders.py (its Writer, its checks and its conversion are used as they are).
As in the first held-out set, a line a person signs (（签字）, 签字或盖章) is no blank
of the key, nor is a date; a blank's hint such as （项目名称） stays after the value.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


def numbered(w, lines):
    """Paragraphs numbered by Word itself (the List Number style): the numbers are not in the text."""
    for line in lines:
        w._para(line, style="List Number")


def broken(w, text, width=31):
    """A paragraph as a scan's text layer gives it: a hard break where each printed line ends, about
    `width` characters on; as a typesetter does, no line starts with a closing mark and no number or
    Latin word is cut."""
    def latin(c):
        return c.isascii() and (c.isalnum() or c in ".:-,/%")
    at = 0
    while at < len(text):
        end = min(at + width, len(text))
        while end < len(text) and text[end] in "，。；：、）”！？":
            end += 1
        back = end
        while back > at and back < len(text) and latin(text[back]) and latin(text[back - 1]):
            back -= 1
        if back > at:
            end = back
        w.p(text[at:end])
        at = end


def water_works(w):
    """水利工程施工招标 after the standard works model: a two-column 前附表 whose cells hold label and
    value together ("1.1.2" / "招标人：…"), 下午 times, the ceiling in 万元 with decimals, the deposit in
    万元, an 作否决投标处理 list, and the format chapter's forms as 第一节 … sections (heading styles, .doc)."""
    name = "松溪县黄泥河中小河流治理工程（二期）"
    code = "SXSL-2026-SG-02"
    buyer = "松溪县水利局"
    agency = "闽北水利水电工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("招标人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("2026年6月", center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["1.招标条件",
          "本招标项目" + name + "已由松溪县发展和改革局以松发改审〔2026〕41号文批准建设，建设资金由中央及省级水利补助资金和县级配套"
          "资金组成，招标人为" + buyer + "，委托" + agency + "代理招标。项目已具备招标条件，现对该项目施工进行公开招标。",
          "2.项目概况与招标范围",
          "治理河长6.8公里，新建堤防4.2公里、护岸2.6公里，拆除重建堰坝3座，配套建设防汛道路及排涝涵闸。计划工期：240日历天。",
          "3.投标人资格要求",
          "投标人须具备水利水电工程施工总承包叁级及以上资质，并具有有效的安全生产许可证；拟派项目负责人须具有水利水电工程专业"
          "二级及以上注册建造师执业资格和有效的安全生产考核合格证书（B证）。本次招标不接受联合体投标。",
          "4.投标文件的递交",
          "投标截止时间为2026年7月8日下午2:30，投标人应在截止时间前通过南平市公共资源交易平台递交电子投标文件。",
          "5.联系方式",
          "招标人：" + buyer + "    联系人：黄工    电话：0599-2321000",
          "招标代理机构：" + agency + "    联系人：吴工    电话：0599-8850123"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "内容规定"],
             ["1.1.1", "项目名称：" + name + "\n招标编号：" + code],
             ["1.1.2", "招标人：" + buyer + "\n地址：松溪县松源街道解放街12号"],
             ["1.1.3", "招标代理机构：" + agency + "\n地址：南平市延平区滨江中路88号"],
             ["1.2.1", "资金来源：中央及省级水利补助资金、县级配套资金"],
             ["1.3.2", "计划工期：240日历天"],
             ["1.3.3", "质量要求：合格，且单位工程优良率达到70%以上"],
             ["2.2.1", "投标人要求澄清招标文件的截止时间：投标截止时间15日前"],
             ["3.2.4", "最高投标限价：2368.45万元"],
             ["3.3.1", "投标有效期：投标截止时间起120天"],
             ["3.4.1", "投标保证金：人民币40万元，以银行保函或保证保险形式提交"],
             ["4.2.2", "投标截止时间：2026年7月8日下午2:30"],
             ["5.1", "开标时间：同投标截止时间\n开标地点：南平市公共资源交易中心松溪分中心开标厅（网上开标）"],
             ["7.3.1", "履约担保：中标合同价的5%"]])
    w.h(2, "3. 投标文件")
    w.ps(["3.1 投标文件应包括：投标函、投标函附录、法定代表人身份证明书、授权委托书、投标保证金、已标价工程量清单、施工组织设计、"
          "项目管理机构、资格审查资料。",
          "3.2 投标文件应按第八章“投标文件格式”编写。"])
    w.page()
    w.h(1, "第三章 评标办法（经评审的最低投标价法）")
    w.h(2, "3.5 否决投标")
    w.ps(["投标文件有下列情况之一者，作否决投标处理：",
          "（1）投标函未按规定加盖投标人电子签章的；",
          "（2）投标人资质等级低于招标文件要求或安全生产许可证已失效的；",
          "（3）拟派项目负责人不具备规定的注册建造师执业资格的；",
          "（4）投标报价超过最高投标限价的；",
          "（5）投标工期超过招标文件规定工期的；",
          "（6）投标人以他人名义投标、串通投标或以行贿手段谋取中标的。",
          "3.6 投标报价中的算术错误，由评标委员会按本章规定修正，修正后的报价经投标人书面确认后有效，此情形不作否决处理。"])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.p("采用《水利水电工程标准施工招标文件》通用合同条款，专用合同条款另附。")
    w.h(1, "第五章 工程量清单")
    w.p("（见电子招标文件附件）")
    w.h(1, "第六章 图纸")
    w.p("（另册）")
    w.h(1, "第七章 技术标准和要求")
    w.p("执行SL 634、SL 260等现行水利行业标准。")
    w.page()
    w.h(1, "第八章 投标文件格式")
    w.h(2, "第一节 投标函")
    w.ps(["致：" + S + "（招标人名称）",
          "在考察现场并充分研究" + U + "（项目名称）施工招标文件的全部内容后，我方兹以人民币（大写）" + U + "元（¥" + U +
          "）的投标价格和按合同约定有权得到的其他金额，并严格按照合同约定，施工、竣工和交付本招标项目并维修其中的任何缺陷。",
          "我方承诺在投标有效期内不修改、撤销投标文件，随投标函递交的投标保证金作为本投标文件的组成部分。",
          "投标人：" + U + "（盖单位章）",
          "地址：" + U,
          "邮政编码：" + U + "    电话：" + U,
          "______年____月____日"])
    w.h(2, "第二节 投标函附录")
    w.table([["序号", "条款内容", "合同条款号", "约定内容"], ["1", "项目负责人", "1.1.2.4", "见投标函"],
             ["2", "工期", "1.1.4.3", "     日历天"], ["3", "价格调整的差额计算", "16.1.1", "见价格指数权重表"]])
    w.h(2, "第三节 法定代表人身份证明书")
    w.ps(["投标人名称：" + U,
          "注册地址：" + U,
          "姓名：" + U + "  性别：____  年龄：____  职务：____",
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖单位章）"])
    w.h(2, "第四节 授权委托书")
    w.ps(["委托人：" + U + "（投标人名称）",
          "受托人：" + U + "    职务：" + U,
          "身份证号码：" + U,
          "兹委托受托人代表我单位参加" + U + "（项目名称）施工投标，在投标、开标、评标、合同谈判过程中签署的一切文件和处理与之有关的"
          "一切事务，我单位均予以承认。受托人无转委托权。",
          "委托期限：自投标截止之日起至投标有效期满。",
          "法定代表人：" + U + "（签字）",
          "受托人：" + U + "（签字）"])
    w.h(2, "第五节 投标保证金")
    w.p("（投标保证金以银行保函或保证保险形式提交的，附保函或保单扫描件。）")
    w.h(2, "第六节 已标价工程量清单")
    w.p("（按第五章“工程量清单”的格式填写。）")
    w.h(2, "第七节 施工组织设计")
    w.p("包括施工总布置、导流度汛方案、主要工程施工方法、质量和安全保证措施、施工进度计划及横道图。")
    w.h(2, "第八节 项目管理机构")
    w.table([["职务", "姓名", "职称", "执业资格证书编号", "安全生产考核合格证书编号"], ["项目负责人", "", "", "", ""],
             ["技术负责人", "", "", "", ""]])
    w.h(2, "第九节 资格审查资料")
    w.ps(["（一）投标人基本情况表", "（二）近年完成的类似项目情况表"])
    return {
        "shape": "水利施工招标: 两栏前附表 (cells hold label and value: 1.1.1 项目名称：…), 下午2:30, 2368.45万元, deposit 40万元, 作否决投标处理 list, forms as 第一节 … under 第八章 (heading styles, .doc)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-07-08T14:30:00", "openTime": "2026-07-08T14:30:00", "budgetYuan": "",
                  "priceCapYuan": "23684500", "depositYuan": "400000"},
        "veto": [{"head": "投标文件有下列情况之一者，作否决投标处理",
                  "items": ["未按规定加盖投标人电子签章", "资质等级低于招标文件要求", "不具备规定的注册建造师执业资格",
                            "投标报价超过最高投标限价", "投标工期超过招标文件规定工期", "串通投标或以行贿手段谋取中标"]}],
        "not_veto": ["此情形不作否决处理"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "投标函附录"}, {"title": "法定代表人身份证明书"}, {"title": "授权委托书"},
                  {"title": "投标保证金"}, {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"},
                  {"title": "项目管理机构"}, {"title": "资格审查资料"}],
        "also": ["投标人基本情况表", "近年完成的类似项目情况表"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["充分研究", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["价格调整的差额计算", "见价格指数权重表"]},
            {"form": "法定代表人身份证明书", "blanks": [["投标人名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["投标人：", "company"]],
             "beyond": ["兹委托受托人"]},
            {"form": "授权委托书", "blanks": [["委托人：", "company"], ["受托人：", "agent"], ["职务：", "agentPost"],
                                             ["代表我单位参加", "projectName"]],
             "beyond": ["保证保险形式提交的", "导流度汛方案"]},
        ],
    }


def port_negotiation(w):
    """A port group's competitive negotiation for IT operations (an enterprise, not government
    procurement): dates written 2026.06.03 10:00, the budget in words with figures and named the ceiling,
    invalid items lettered A． B．, ★ in a service table, ▲ in the scoring, forms as 附件A：… with blanks
    drawn as spaces (bold text, .docx)."""
    name = "甬东港口集团2026—2027年度信息系统运维服务项目"
    code = "YDGK-TP-2026-0156"
    buyer = "甬东港口集团有限公司"
    agency = "宁海国际招标有限公司"
    w.p(buyer, bold=True, center=True)
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("采购编号：" + code, center=True)
    w.page()
    w.p("第一章 谈判邀请", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，就" + name + "进行竞争性谈判，欢迎符合条件的供应商参加。")
    w.ps(["一、采购内容：集团本部及下属六家码头公司的数据中心、网络、终端及业务系统的运行维护，服务期两年。",
          "二、采购预算（最高限价）：人民币壹佰贰拾万元整（¥1,200,000.00），报价超过的不予接受。",
          "三、供应商资格：1.中国境内注册的独立法人；2.具有ISO 20000信息技术服务管理体系认证；3.近三年在经营活动中没有重大违法记录。",
          "四、谈判保证金：20000元，于响应文件递交截止前转入代理机构账户。",
          "五、获取谈判文件时间：2026.05.22—2026.05.28，每天9:00—17:00。",
          "六、递交响应文件截止时间：2026.06.03 10:00",
          "七、响应文件开启时间：2026.06.03 10:00，开启后按递交顺序逐一谈判。",
          "八、地点：宁波市江东北路175号宁海国际招标有限公司三楼第一会议室。",
          "九、联系方式",
          "采购人：" + buyer + "  联系人：孙经理  电话：0574-87650001",
          "代理机构：" + agency + "  联系人：钱工  电话：0574-87339900"])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["1.谈判小组由采购人代表和有关专家共三人组成，所有供应商均须参加每一轮谈判。",
          "2.最后报价在谈判结束后两小时内书面提交，未提交的以上一轮报价为最后报价。",
          "3.响应文件出现下列任一情形的，作无效响应处理：",
          "A．未按本文件规定交纳谈判保证金的；",
          "B．响应文件未加盖供应商公章的；",
          "C．不具有ISO 20000认证证书或证书已过期的；",
          "D．最后报价超过采购预算的；",
          "E．对标有“★”的服务要求有任何负偏离的。",
          "4.供应商在谈判中对非实质性条款作出的让步或补充承诺，以书面形式确认后作为响应文件的组成部分，不构成无效响应。"])
    w.page()
    w.p("第三章 服务要求", bold=True, center=True)
    w.table([["序号", "服务项目", "服务要求"],
             ["1", "驻场运维", "★安排不少于3名驻场工程师，工作日8:00—18:00在岗"],
             ["2", "故障响应", "★7×24小时受理，一般故障2小时内恢复，重大故障30分钟内到场"],
             ["3", "巡检与报告", "每月提交一次运维报告，每季度进行一次安全巡检"],
             ["4", "备品备件", "核心交换机、存储控制器等关键备件须在本地备有现货"]])
    w.p("第四章 评审标准", bold=True, center=True)
    w.table([["评审因素", "分值", "评审标准"],
             ["运维方案", "30", "方案完整、针对港口业务特点的得20-30分，一般的得10-19分"],
             ["人员资质", "20", "▲驻场工程师具有信息系统项目管理师或同等级证书的，每人得5分，最高20分"],
             ["报价", "50", "最后报价最低的得满分，其他按比例得分"]])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("附件A：谈判响应函", bold=True)
    w.ps(["致：" + agency,
          "根据贵方" + S + "（项目名称）竞争性谈判文件（采购编号：" + S + "），我方正式授权下述签字人代表我方提交响应文件，并声明：",
          "1.我方接受谈判文件的全部条款和条件，所附报价一览表中的报价为首轮报价。",
          "2.本响应文件自递交截止之日起90天内有效。",
          "供应商名称（公章）：" + S,
          "统一社会信用代码：" + S,
          "通讯地址：" + S,
          "日期：" + S])
    w.p("附件B：报价一览表", bold=True)
    w.table([["项目名称", "服务期", "首轮报价（元）", "备注"], [name, "两年", "", ""]])
    w.p("附件C：法定代表人授权委托书", bold=True)
    w.ps(["兹授权" + S + "（被授权人姓名）为我公司参加贵方组织的" + S + "（项目名称）竞争性谈判活动的委托代理人，全权代表我公司处理谈判"
          "过程中的一切事宜。",
          "被授权人：" + S + "  职务：" + S + "  联系电话：" + S,
          "法定代表人：" + S + "（签字或盖章）",
          "供应商名称（公章）：" + S])
    w.p("附件D：服务偏离表", bold=True)
    w.table([["序号", "谈判文件要求", "响应内容", "偏离情况"], ["", "", "", ""]])
    w.p("附件E：运维服务方案", bold=True)
    w.p("（内容包括服务组织、运维流程、应急预案及人员配置，格式自拟。）")
    w.p("附件F：资格证明文件", bold=True)
    w.p("（营业执照、ISO 20000认证证书复印件，加盖公章。）")
    return {
        "shape": "国企竞争性谈判 (IT运维): 2026.06.03 10:00 dates, budget in words named the ceiling, A． B． invalid items, ★ in a service table, ▲ in scoring, 附件A： forms with space blanks (bold text, .docx)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-06-03T10:00:00", "openTime": "2026-06-03T10:00:00", "budgetYuan": "1200000",
                  "priceCapYuan": "1200000", "depositYuan": "20000"},
        "veto": [{"head": "响应文件出现下列任一情形的，作无效响应处理",
                  "items": ["未按本文件规定交纳谈判保证金", "响应文件未加盖供应商公章", "不具有ISO 20000认证证书",
                            "最后报价超过采购预算", "对标有“★”的服务要求有任何负偏离"]}],
        "not_veto": ["不构成无效响应"],
        "star": ["不少于3名驻场工程师", "重大故障30分钟内到场", "驻场工程师具有信息系统项目管理师"],
        "forms": [{"title": "谈判响应函"}, {"title": "报价一览表", "price": True}, {"title": "法定代表人授权委托书"},
                  {"title": "服务偏离表"}, {"title": "运维服务方案"}, {"title": "资格证明文件"}],
        "also": [],
        "blanks": [
            {"form": "谈判响应函", "blanks": [["根据贵方", "projectName"], ["采购编号：", "projectCode"],
                                             ["供应商名称（公章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["通讯地址：", "address"]],
             "beyond": ["首轮报价（元）"]},
            {"form": "法定代表人授权委托书", "blanks": [["兹授权", "agent"], ["贵方组织的", "projectName"], ["被授权人：", "agent"],
                                                      ["职务：", "agentPost"], ["供应商名称（公章）：", "company"]],
             "beyond": ["谈判文件要求", "偏离情况"]},
        ],
    }


def office_inquiry(w):
    """A district office's inquiry for office supplies, PDF with a footer only: the budget in 万元, no
    ceiling, 17时整, no deposit, a goods table with ★ in its remarks, an invalid-quote list, and one
    form: the 报价单 under 附件：, its blanks drawn with underscores."""
    name = "2026年度梧桐区机关办公用品及耗材采购项目"
    code = "WTJG-XJ-2026-011"
    buyer = "梧桐区机关事务服务中心"
    w.running("", footer="— {PAGE} —")
    w.p("询 价 公 告", bold=True, center=True)
    w.p(buyer + "就" + name + "进行询价采购，现邀请合格供应商报价。", bold=False)
    w.ps(["一、项目编号：" + code,
          "二、项目名称：" + name,
          "三、本项目预算：18.6万元，报价超过预算的为无效报价。",
          "四、供货期：合同签订后一年内按采购人通知分批供货，每次接到通知后24小时内送达。",
          "五、报价截止时间：2026年6月18日（星期四）17时整，逾期不予受理。",
          "六、报价方式：将报价单密封后送至梧桐区行政中心B座307室，也可邮寄，以送达时间为准。",
          "七、本项目不收取保证金。",
          "八、联系人：许女士  电话：0571-82211300"])
    w.p("九、采购清单及要求", bold=True)
    w.table([["序号", "品名", "规格要求", "预计数量", "备注"],
             ["1", "A4复印纸", "70g/m²，500张/包", "3000包", "★须为国家认证的环境标志产品"],
             ["2", "硒鼓", "适配现有HP M403系列打印机", "120只", "★须为原装正品，提供厂家授权"],
             ["3", "签字笔", "0.5mm，黑色", "2000支", ""],
             ["4", "档案盒", "A4，背宽5cm，无酸纸", "1500只", ""]])
    w.p("十、报价要求", bold=True)
    w.ps(["1.报价为送货到指定地点的全部费用，包括货款、运输、装卸、税费等。",
          "2.按最低报价确定成交供应商。",
          "3.报价有下列情形之一的，按无效报价处理：",
          "(1)报价单未加盖供应商公章的；",
          "(2)报价超过项目预算的；",
          "(3)所报产品不满足清单中“★”要求的；",
          "(4)同一品名报出两个及以上价格的。",
          "4.报价单中单价与总价不一致的，以单价为准修正总价，不视为无效报价。"])
    w.page()
    w.p("附件：报价单", bold=True, center=True)
    w.ps(["报价单位（盖章）：" + U, "统一社会信用代码：" + U, "联系地址：" + U, "联系人：" + U + "  电话：" + U])
    w.table([["序号", "品名", "品牌型号", "单价（元）", "预计数量", "合价（元）"],
             ["1", "A4复印纸", "", "", "3000包", ""], ["2", "硒鼓", "", "", "120只", ""],
             ["3", "签字笔", "", "", "2000支", ""], ["4", "档案盒", "", "", "1500只", ""],
             ["合计", "人民币（大写）：", "", "", "", "¥："]])
    w.p("报价日期：      年    月    日")
    return {
        "shape": "区机关询价 (office supplies), PDF with a footer only: 18.6万元 budget and no ceiling, 17时整, no deposit, ★ in a goods table's remarks, (1) invalid items, one form 附件：报价单",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2026-06-18T17:00:00", "openTime": "", "budgetYuan": "186000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "报价有下列情形之一的，按无效报价处理",
                  "items": ["报价单未加盖供应商公章", "报价超过项目预算", "不满足清单中“★”要求", "同一品名报出两个及以上价格"]}],
        "not_veto": ["不视为无效报价"],
        "star": ["国家认证的环境标志产品", "须为原装正品"],
        "forms": [{"title": "报价单", "price": True}],
        "also": [],
        "blanks": [
            {"form": "报价单", "blanks": [["报价单位（盖章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                         ["联系地址：", "address"]],
             "beyond": []},
        ],
    }


def hospital_selection(w):
    """A hospital's own selection (遴选) of orthopaedic consumables, no agency: times with a full-width
    colon (9：00), the deposit as 10000.00元, the invalid list in Word's automatic numbering, ★ items,
    forms as unnumbered Heading 2 titles, blanks drawn as underlined spaces (heading styles, .docx)."""
    name = "青溪市第三人民医院2026年度骨科医用耗材遴选项目"
    code = "QXSY-LX-2026-015"
    buyer = "青溪市第三人民医院"
    w.p(buyer, bold=True, center=True)
    w.p("医用耗材遴选文件", bold=True, center=True)
    w.p("遴选编号：" + code, center=True)
    w.page()
    w.h(1, "第一章 遴选公告")
    w.p("根据医院医用耗材管理规定，" + buyer + "现对" + name + "进行院内遴选，欢迎具备条件的生产或经营企业报名参加。")
    w.h(2, "一、遴选内容")
    w.p("骨科创伤类、脊柱类及关节类植（介）入耗材，共三个品类，入选企业与医院签订为期一年的供货协议，按实际使用量结算。")
    w.h(2, "二、报名及响应")
    w.ps(["遴选文件递交截止时间：2026年8月12日9：00",
          "开标时间：2026年8月12日9：30",
          "地点：医院行政楼五楼第二会议室",
          "遴选保证金：10000.00元（入选企业转为履约保证金，未入选企业遴选结束后十个工作日内无息退还）"])
    w.h(2, "三、联系方式")
    w.p("医学装备部  宋老师  0571-65012345")
    w.h(1, "第二章 资格及技术要求")
    w.ps(["★1.所投产品须具有有效的医疗器械注册证，注册证在有效期内。",
          "★2.经营企业须具有第三类医疗器械经营许可证，并提供生产企业对本项目的授权书。",
          "3.所投产品已在本省医用耗材阳光采购平台挂网，报价不得高于挂网价。",
          "4.供货响应：常规耗材24小时内送达，急诊手术耗材2小时内送达。"])
    w.h(1, "第三章 遴选程序与评审")
    w.p("遴选小组由医学装备部、临床科室、纪检监察及财务人员组成，对响应文件进行资格审查和综合评审。")
    w.p("响应文件有下列情形之一的，作无效响应处理：")
    numbered(w, ["未按规定交纳遴选保证金的；",
                 "所投产品无有效医疗器械注册证的；",
                 "报价高于本省阳光采购平台挂网价的；",
                 "提供虚假材料或隐瞒产品不良事件记录的；",
                 "响应文件未经法定代表人或其授权人签字并加盖公章的。"])
    w.p("样品仅供评审参考，未提供样品的该项不得分，不作无效响应处理。")
    w.page()
    w.h(1, "第四章 遴选响应文件格式")
    w.h(2, "遴选响应函")
    w.p("致：" + buyer)
    w.underlined("我单位已详细阅读", "（项目名称）遴选文件的全部内容，愿意参加遴选，并承诺：")
    w.ps(["1.所投产品均符合国家有关医疗器械的法律法规。", "2.如入选，保证按遴选文件要求及时供货。"])
    w.underlined("遴选编号：", "")
    w.underlined("响应单位名称（盖章）：", "")
    w.underlined("联系地址：", "")
    w.p("日期：      年    月    日")
    w.h(2, "产品报价一览表")
    w.table([["序号", "产品名称", "规格型号", "注册证号", "生产企业", "单位", "挂网价（元）", "响应报价（元）"],
             ["1", "", "", "", "", "", "", ""]])
    w.h(2, "法定代表人授权书")
    w.ps(["本授权书声明：注册于" + U + "（地址）的" + U + "（单位名称）的法定代表人" + U + "（姓名），代表本公司授权" + U +
          "（被授权人姓名、职务）为本公司的合法代理人，就" + U + "（项目名称）的遴选，以本公司名义处理一切与之有关的事务。",
          "本授权书于签字盖章之日起生效，特此声明。",
          "被授权人：" + U + "（签字）",
          "单位名称（盖章）：" + U])
    w.h(2, "产品资质一览表")
    w.table([["序号", "产品名称", "注册证号", "注册证有效期", "授权书有效期"], ["", "", "", "", ""]])
    w.h(2, "售后服务承诺书")
    w.p("（承诺供货时效、跟台服务、退换货及不良事件报告等内容，格式自拟。）")
    w.h(2, "廉洁购销承诺书")
    w.p("我单位承诺在与医院的购销活动中严格遵守国家法律法规，不以任何形式向医院工作人员给予回扣、提成或其他不正当利益。")
    return {
        "shape": "医院医用耗材遴选 (no agency, heading styles): 9：00 full-width colon, deposit 10000.00元, the invalid list in Word's automatic numbering, ★ requirements, unnumbered Heading 2 forms with underlined-space blanks (.docx)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2026-08-12T09:00:00", "openTime": "2026-08-12T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "10000"},
        "veto": [{"head": "响应文件有下列情形之一的，作无效响应处理",
                  "items": ["未按规定交纳遴选保证金", "所投产品无有效医疗器械注册证", "报价高于本省阳光采购平台挂网价",
                            "提供虚假材料或隐瞒产品不良事件记录", "未经法定代表人或其授权人签字并加盖公章"]}],
        "not_veto": ["不作无效响应处理"],
        "star": ["具有有效的医疗器械注册证", "第三类医疗器械经营许可证"],
        "forms": [{"title": "遴选响应函"}, {"title": "产品报价一览表", "price": True}, {"title": "法定代表人授权书"},
                  {"title": "产品资质一览表"}, {"title": "售后服务承诺书"}, {"title": "廉洁购销承诺书"}],
        "also": [],
        "blanks": [
            {"form": "遴选响应函", "blanks": [["我单位已详细阅读", "projectName"], ["遴选编号：", "projectCode"],
                                             ["响应单位名称（盖章）：", "company"], ["联系地址：", "address"]],
             "beyond": ["注册证号", "挂网价（元）"]},
            {"form": "法定代表人授权书", "blanks": [["注册于", "address"], ["", "company", "的法定代表人"], ["的法定代表人", "legal"],
                                                  ["代表本公司授权", "agent"], ["合法代理人，就", "projectName"],
                                                  ["单位名称（盖章）：", "company"]],
             "beyond": ["注册证有效期", "授权书有效期"]},
        ],
    }


def road_comparison(w):
    """A county road centre's comparison (比选) for rural road maintenance, PDF with a running header:
    上午9点整, the ceiling in words only, the deposit in 万元, a 按废标处理 list under a long head, forms
    numbered （1） … under 第六章 with underscore blanks."""
    name = "江溪县2026—2027年度农村公路日常养护项目"
    code = "JXGL-BX-2026-03"
    buyer = "江溪县公路事业发展中心"
    agency = "赣中工程项目管理有限公司"
    w.running("江溪县农村公路日常养护项目比选文件")
    w.p(name, bold=True, center=True)
    w.p("比 选 文 件", bold=True, center=True)
    w.p("比选编号：" + code, center=True)
    w.p("比选人：" + buyer, center=True)
    w.p("比选代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 比选公告", bold=True, center=True)
    w.ps(["1.比选条件：本项目养护资金已落实，比选人为" + buyer + "，现采用比选方式确定养护单位。",
          "2.项目概况：全县县道、乡道及村道共计412公里的路面保洁、路肩及边沟清理、小修保养和桥涵日常养护，养护期两年。",
          "3.比选最高限价：人民币叁佰贰拾肆万元整，报价高于最高限价的比选申请无效。",
          "4.比选申请人资格：具有公路养护工程专业承包资质（路基路面养护类或综合养护类）乙级及以上。",
          "5.比选保证金：3万元。",
          "6.比选申请文件递交截止时间：2026年9月2日上午9点整；递交地点：江溪县公共资源交易中心二楼。",
          "7.开启时间：2026年9月2日上午9点整，开启地点同递交地点。",
          "8.联系方式：比选人 罗工 0797-6620188；比选代理机构 邓工 0797-8123456。"])
    w.page()
    w.p("第二章 比选须知", bold=True, center=True)
    w.ps(["1.比选申请人应按比选文件第六章的格式编制比选申请文件，一正二副。",
          "2.比选小组由比选人代表及从专家库抽取的专家共五人组成。"])
    w.page()
    w.p("第三章 比选办法", bold=True, center=True)
    w.ps(["3.1 比选申请文件有下列情形之一的，不能通过符合性审查，按废标处理：",
          "1、比选申请函未按格式填写或未加盖比选申请人公章的；",
          "2、比选申请人不具备公路养护工程专业承包资质的；",
          "3、比选报价高于比选最高限价的；",
          "4、养护期或养护范围与比选文件要求不一致的；",
          "5、比选申请人被列入失信被执行人名单的。",
          "3.2 报价表中大写金额与小写金额不一致的，以大写金额为准，不作废标处理。",
          "3.3 综合评分：养护方案40分，人员及设备20分，报价40分。"])
    w.page()
    w.p("第四章 养护标准", bold=True, center=True)
    w.p("执行《公路养护技术规范》及本县农村公路养护管理考核办法，年度考核优良路率不低于80%。")
    w.p("第五章 合同条款", bold=True, center=True)
    w.p("合同价款按年度分季度支付，每季度考核合格后支付当季养护费用。")
    w.page()
    w.p("第六章 比选申请文件格式", bold=True, center=True)
    w.p("（1）比选申请函", bold=True)
    w.ps(["致：" + U + "（比选人名称）",
          "经研究" + U + "（项目名称）比选文件（比选编号：" + U + "），我方愿以人民币（大写）" + U + "元的报价承担本项目养护工作，"
          "养护期两年，并保证达到比选文件规定的养护标准。",
          "比选申请人（盖章）：" + U,
          "统一社会信用代码：" + U,
          "单位地址：" + U,
          "日期：____年__月__日"])
    w.p("（2）比选报价表", bold=True)
    w.table([["序号", "养护内容", "养护里程（公里）", "年度报价（元）", "两年合计（元）"], ["1", "县道", "96", "", ""],
             ["2", "乡道及村道", "316", "", ""], ["合计", "", "412", "", ""]])
    w.p("（3）法定代表人证明书", bold=True)
    w.ps(["单位名称：" + U, "单位地址：" + U, U + "同志，现任我单位" + U + "职务，为法定代表人，特此证明。",
          "比选申请人（盖章）：" + U])
    w.p("（4）授权委托书", bold=True)
    w.ps(["兹有" + U + "（比选申请人名称）法定代表人" + U + "，委托" + U + "（受托人）代表本单位办理" + U +
          "（项目名称）比选的有关事宜，受托人所签署的一切文件本单位均予承认。",
          "受托人职务：" + U,
          "受托人身份证号：" + U,
          "比选申请人（盖章）：" + U])
    w.p("（5）养护实施方案", bold=True)
    w.p("（包括养护组织机构、日常巡查及保洁安排、小修保养工艺、冬季及汛期保障措施，格式自拟。）")
    w.p("（6）拟投入人员及设备表", bold=True)
    w.table([["类别", "名称或姓名", "数量或职称", "备注"], ["人员", "", "", ""], ["设备", "", "", ""]])
    return {
        "shape": "县公路中心比选 (road maintenance), PDF with a running header: 上午9点整, ceiling in words only, deposit 3万元, 1、 items under 不能通过符合性审查，按废标处理, forms （1）… under 第六章 with underscore blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-09-02T09:00:00", "openTime": "2026-09-02T09:00:00", "budgetYuan": "",
                  "priceCapYuan": "3240000", "depositYuan": "30000"},
        "header": "江溪县农村公路日常养护项目比选文件",
        "veto": [{"head": "不能通过符合性审查，按废标处理",
                  "items": ["比选申请函未按格式填写", "不具备公路养护工程专业承包资质", "比选报价高于比选最高限价",
                            "养护期或养护范围与比选文件要求不一致", "被列入失信被执行人名单"]}],
        "not_veto": ["不作废标处理"],
        "star": [],
        "forms": [{"title": "比选申请函"}, {"title": "比选报价表", "price": True}, {"title": "法定代表人证明书"},
                  {"title": "授权委托书"}, {"title": "养护实施方案"}, {"title": "拟投入人员及设备表"}],
        "also": [],
        "blanks": [
            {"form": "比选申请函", "blanks": [["致：", "addressee"], ["经研究", "projectName"], ["比选编号：", "projectCode"],
                                             ["比选申请人（盖章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["单位地址：", "address"]],
             "beyond": ["养护里程（公里）", "乡道及村道"]},
            {"form": "法定代表人证明书", "blanks": [["单位名称：", "company"], ["单位地址：", "address"], ["", "legal", "同志，现任"]],
             "beyond": ["兹有"]},
            {"form": "授权委托书", "blanks": [["兹有", "company"], ["法定代表人", "legal", "，委托"], ["，委托", "agent"],
                                             ["代表本单位办理", "projectName"], ["受托人职务：", "agentPost"],
                                             ["比选申请人（盖章）：", "company"]],
             "beyond": ["养护组织机构", "冬季及汛期保障措施"]},
        ],
    }


def university_scan(w):
    """A university's competitive consultation published as a PDF whose text stands as a scan's text
    layer gives it: every paragraph broken into short lines wherever the width ends (a date, a list head,
    a ★ clause broken mid-phrase), the cover spaced out, the ceiling named 同采购预算, no deposit, forms as
    格式（一）… (bold text, PDF)."""
    name = "东川理工大学2026年学生公寓空调租赁及运维服务项目"
    code = "DCLG-CS-2026-027"
    buyer = "东川理工大学"
    agency = "东川华信招标代理有限公司"
    w.running("", footer="{PAGE}")
    w.p("竞 争 性 磋 商 文 件", bold=True, center=True)
    w.p("项目名称：" + name, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 竞争性磋商公告", bold=True, center=True)
    broken(w, agency + "受" + buyer + "委托，对" + name + "采用竞争性磋商方式进行采购，欢迎合格的供应商前来参加。")
    broken(w, "一、项目编号：" + code + "；采购预算：人民币86.4万元（大写：捌拾陆万肆仟元整）；最高限价：同采购预算。")
    broken(w, "二、采购内容：学生公寓3200间宿舍的壁挂式空调租赁（含安装、拆除）及租赁期内的维修保养，租赁期五年。")
    broken(w, "三、提交首次响应文件截止时间：2026年10月20日9:30（北京时间），地点：东川理工大学行政楼402室；响应文件开启时间：同"
              "提交首次响应文件截止时间。")
    broken(w, "四、本项目免收磋商保证金。联系人：何老师，电话：0830-3150001；代理机构联系人：潘工，电话：0830-2288765。")
    w.page()
    w.p("第二章 磋商须知", bold=True, center=True)
    broken(w, "1.磋商小组由采购人代表和评审专家共三人组成，磋商小组所有成员集中与单一供应商分别进行磋商。")
    broken(w, "2.磋商小组在评审中发现响应文件有下列情形之一的，按无效响应处理：（1）未按磋商文件要求签署、盖章的；（2）供应商"
              "不具备磋商文件规定的资格条件的；（3）最后报价超过最高限价的；（4）不满足磋商文件中标注“★”号条款的；（5）响应文件"
              "载明的租赁期少于五年的。")
    broken(w, "3.供应商对非★条款的偏离，由磋商小组在评分时扣分，不因此作无效响应处理。")
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    broken(w, "★1.所供空调须为全新产品，能效等级为国家一级，单台制冷量不低于2600W，提供产品3C认证证书复印件。")
    broken(w, "★2.租赁期内出现故障的，供应商须在接到报修后4小时内上门，24小时内修复或更换同型号设备。")
    broken(w, "▲3.电费由学生自理，供应商须在每间宿舍安装具备远程抄表功能的计量插座。")
    broken(w, "4.供应商须建立学生报修线上平台，报修、派单、回访全程留痕。")
    w.page()
    w.p("第四章 响应文件格式", bold=True, center=True)
    w.p("格式（一）磋商响应函", bold=True)
    w.ps(["致：" + agency,
          "我方已仔细研究" + U + "项目（项目编号：" + U + "）磋商文件的全部内容，",
          "愿意按磋商文件的要求提供服务，并承诺：",
          "1.响应文件自提交截止之日起90日内有效；",
          "2.我方提交的全部资料真实、有效。",
          "供应商（公章）：" + U,
          "地    址：" + U,
          "日    期：" + U])
    w.p("格式（二）首次报价表", bold=True)
    w.table([["项目名称", "租赁数量（台）", "年租金单价（元/台）", "五年总价（元）"], [name, "3200", "", ""]])
    w.p("格式（三）法定代表人授权书", bold=True)
    w.ps(["本授权书声明：" + U + "（供应商名称）的法定代表人" + U + "，授权" + U + "（被授权人姓名）",
          "为我方就本项目参加磋商的合法代理人，以我方名义签署响应文件、进行磋商、签订合同。",
          "被授权人职务：" + U,
          "供应商（公章）：" + U])
    w.p("格式（四）技术服务方案", bold=True)
    w.p("（含设备选型、安装与拆除计划、维保体系及响应承诺，格式自拟。）")
    w.p("格式（五）资格证明文件", bold=True)
    w.p("（营业执照、3C认证证书、近三年无重大违法记录声明等复印件。）")
    return {
        "shape": "高校竞争性磋商, PDF as a scan's text layer: every paragraph hard-broken mid-phrase (the deadline, the list head, its inline （1） items, ★ clauses), spaced cover labels, 最高限价：同采购预算, no deposit, forms 格式（一）…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-10-20T09:30:00", "openTime": "2026-10-20T09:30:00", "budgetYuan": "864000",
                  "priceCapYuan": "864000", "depositYuan": ""},
        "veto": [{"head": "响应文件有下列情形之一的，按无效响应处理",
                  "items": ["未按磋商文件要求签署、盖章", "不具备磋商文件规定的资格条件", "最后报价超过最高限价",
                            "不满足磋商文件中标注“★”号条款", "租赁期少于五年"]}],
        "not_veto": ["不因此作无效响应处理"],
        "star": ["能效等级为国家一级", "接到报修后4小时内上门", "远程抄表功能的计量插座"],
        "forms": [{"title": "磋商响应函"}, {"title": "首次报价表", "price": True}, {"title": "法定代表人授权书"},
                  {"title": "技术服务方案"}, {"title": "资格证明文件"}],
        "also": [],
        "blanks": [
            {"form": "磋商响应函", "blanks": [["我方已仔细研究", "projectName"], ["项目编号：", "projectCode"],
                                             ["供应商（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["年租金单价"]},
            {"form": "法定代表人授权书", "blanks": [["本授权书声明：", "company"], ["的法定代表人", "legal"], ["，授权", "agent"],
                                                  ["被授权人职务：", "agentPost"], ["供应商（公章）：", "company"]],
             "beyond": ["设备选型", "维保体系"]},
        ],
    }


def city_lots(w):
    """A city's goods tender in two lots, one lot table with budgets in yuan, the total in 万元, a
    deadline with spaces (2026年9月24日 上午 9:30), no deposit, ★ in each lot's table, and the format
    chapter in three parts with forms numbered 1.1 … 3.3, a 开标一览表 for each lot (bold text, .docx)."""
    name = "滨海市2026年环卫作业车辆及设备采购项目"
    code = "BHCG2026-0719"
    buyer = "滨海市城市管理局"
    agency = "滨海公共资源招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，就" + name + "进行公开招标，现邀请合格投标人投标。本项目分两个包，投标人可投一个或全部包，"
        "按包评标、按包授予合同。")
    w.table([["包号", "采购内容", "数量", "预算金额（元）"],
             ["第1包", "纯电动洗扫车", "2台", "1,560,000.00"],
             ["第2包", "分类垃圾收集桶", "4000只", "408,000.00"]])
    w.ps(["本项目预算总金额：196.8万元。",
          "投标截止时间：2026年9月24日 上午 9:30",
          "开标时间：2026年9月24日 上午 9:30",
          "开标地点：滨海市公共资源交易中心四楼开标一室",
          "投标保证金：本项目不收取。",
          "采购人：" + buyer + "，地址：滨海市海港大道210号，联系人：罗科长。",
          "采购代理机构：" + agency + "，地址：滨海市新华路56号，联系人：汪工。"])
    w.page()
    w.p("第二章 采购需求", bold=True, center=True)
    w.p("第1包 纯电动洗扫车", bold=True)
    w.table([["序号", "技术要求"],
             ["1", "★整车须列入工业和信息化部《道路机动车辆生产企业及产品公告》"],
             ["2", "作业宽度不小于3.0米，最高作业车速不低于15km/h"],
             ["3", "▲动力电池容量不小于200kWh，质保期不少于8年或30万公里"]])
    w.p("第2包 分类垃圾收集桶", bold=True)
    w.table([["序号", "技术要求"],
             ["1", "★桶体采用全新高密度聚乙烯（HDPE）注塑成型，不得使用再生料"],
             ["2", "容量240升，带万向轮及脚踏开盖装置"]])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["一、投标文件有下列情况之一的，该包投标无效：",
          "（1）未按招标文件要求签署、盖章的；",
          "（2）投标报价超过所投包预算金额的；",
          "（3）同一包提交两个及以上报价方案的；",
          "（4）不满足所投包标注“★”的技术要求的；",
          "（5）投标有效期不足九十天的。",
          "二、技术参数响应表填写不完整的，评标委员会可要求投标人澄清，澄清后不影响其投标的有效性。"])
    w.page()
    w.p("第四章 投标文件格式", bold=True, center=True)
    w.p("第一部分 资格证明文件", bold=True)
    w.p("1.1 资格承诺函", bold=True)
    w.p("我方承诺具备《中华人民共和国政府采购法》第二十二条规定的条件，所提供的资格证明材料真实有效。")
    w.p("1.2 营业执照复印件", bold=True)
    w.p("（加盖公章。）")
    w.p("第二部分 商务技术文件", bold=True)
    w.p("2.1 投标函", bold=True)
    w.ps(["致：" + U,
          "我方参加贵方组织的" + U + "（项目名称）（项目编号：" + U + "）第" + U + "包的投标，为此提交投标文件并承诺：",
          "1.我方同意本投标自开标之日起九十天内有效。",
          "2.我方已详细阅读全部招标文件，完全理解并同意放弃对这方面有不明及误解的权利。",
          "投标人名称（盖章）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.p("2.2 法定代表人授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权" + U + "（姓名）为我方授权代表，参加" + U +
          "项目的投标活动，授权代表在开标、评标、合同谈判中所签署的一切文件我方均予承认。",
          "授权代表职务：" + U,
          "投标人名称（盖章）：" + U])
    w.p("2.3 技术参数响应表", bold=True)
    w.table([["包号", "招标要求", "投标响应", "偏离说明"], ["", "", "", ""]])
    w.p("2.4 售后服务方案", bold=True)
    w.p("（格式自拟。）")
    w.p("第三部分 报价文件", bold=True)
    w.p("3.1 开标一览表（第1包）", bold=True)
    w.table([["包号", "货物名称", "数量", "投标总价（元）", "交货期"], ["第1包", "纯电动洗扫车", "2台", "", ""]])
    w.p("3.2 开标一览表（第2包）", bold=True)
    w.table([["包号", "货物名称", "数量", "投标总价（元）", "交货期"], ["第2包", "分类垃圾收集桶", "4000只", "", ""]])
    w.p("3.3 分项报价表", bold=True)
    w.table([["包号", "名称", "品牌型号", "单价（元）", "数量", "小计（元）"], ["", "", "", "", "", ""]])
    return {
        "shape": "市级政府采购 in two 包: one lot table with budgets in yuan and the total in 万元, 2026年9月24日 上午 9:30, no deposit, ★/▲ in lot tables, 该包投标无效 list, the format chapter in three parts with forms 1.1 … 3.3 and a 开标一览表 for each lot (bold text, .docx)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-09-24T09:30:00", "openTime": "2026-09-24T09:30:00", "budgetYuan": "1968000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "投标文件有下列情况之一的，该包投标无效",
                  "items": ["未按招标文件要求签署、盖章", "投标报价超过所投包预算金额", "同一包提交两个及以上报价方案",
                            "不满足所投包标注“★”的技术要求", "投标有效期不足九十天"]}],
        "not_veto": ["不影响其投标的有效性"],
        "star": ["道路机动车辆生产企业及产品公告", "动力电池容量不小于200kWh", "不得使用再生料"],
        "forms": [{"title": "资格承诺函"}, {"title": "营业执照复印件"}, {"title": "投标函"}, {"title": "法定代表人授权委托书"},
                  {"title": "技术参数响应表"}, {"title": "售后服务方案"}, {"title": "开标一览表（第1包）", "price": True},
                  {"title": "开标一览表（第2包）", "price": True}, {"title": "分项报价表", "price": True}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方参加贵方组织的", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                      ["授权代表职务：", "agentPost"], ["投标人名称（盖章）：", "company"]],
             "beyond": ["招标要求", "偏离说明"]},
        ],
    }


def ppp_consultancy(w):
    """A finance bureau's open tender for PPP consultancy whose facts stand in running prose (budget,
    ceiling, deadline, opening 同日同一时间, deposit in words with figures), ★ in the service duties, ▲ in
    the scoring, forms as 一．… in heading styles, the legal representative's certificate a table (.docx)."""
    name = "临溪市城西片区综合开发PPP项目全过程咨询服务"
    code = "LXCZ-GK-2026-033"
    buyer = "临溪市财政局"
    agency = "临溪同信招标咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p(buyer + "　" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.p("受" + buyer + "委托，" + agency + "对" + name + "（项目编号：" + code + "）进行公开招标。本项目采购预算为人民币98万元，设定最高限价"
        "95万元，投标报价高于最高限价的投标无效。投标人应于2026年11月3日上午9时30分（北京时间）前将电子投标文件上传至临溪市政府"
        "采购电子交易平台，逾期上传的投标文件将被拒收；同日同一时间在临溪市公共资源交易中心网上开标大厅开标。本项目投标保证金为"
        "人民币壹万捌仟元（¥18,000.00），须在投标截止时间前从投标人基本账户转出。")
    w.p("咨询服务范围包括项目识别、物有所值评价、财政承受能力论证、实施方案编制、社会资本方采购、合同谈判及项目执行阶段的绩效评价。"
        "投标人须具有工程咨询单位甲级资信评价或入库国家PPP咨询机构库。本项目不接受联合体投标。")
    w.h(1, "第二章 投标人须知")
    w.h(2, "一、投标文件的签署")
    w.p("投标文件须由法定代表人或其授权代表签署，并加盖投标人电子签章。")
    w.h(2, "二、否决投标")
    w.ps(["投标人存在下列任一情形的，其投标将被否决：",
          "(1)不具备工程咨询甲级资信且未入库国家PPP咨询机构库的；",
          "(2)投标报价高于最高限价或低于成本且不能合理说明的；",
          "(3)拟派项目负责人同时在本市其他PPP项目担任咨询负责人的；",
          "(4)投标文件附有采购人不能接受的条件的；",
          "(5)未按招标文件要求提交投标保证金的。",
          "投标人业绩证明材料不全的，仅扣减相应分值，不影响投标有效性。"])
    w.h(1, "第三章 服务要求")
    w.ps(["★1.中标人须在合同签订后60日内提交物有所值评价报告和财政承受能力论证报告初稿。",
          "★2.项目负责人须全程参与，服务期内未经采购人书面同意不得更换。",
          "3.咨询成果须通过市级PPP项目专家评审。"])
    w.h(1, "第四章 评分标准")
    w.table([["评分因素", "分值", "评分标准"],
             ["咨询方案", "35", "方案针对性强、重难点分析透彻的得25-35分"],
             ["项目团队", "25", "▲项目负责人具有注册咨询工程师（投资）资格的得10分"],
             ["价格", "30", "以满足招标文件要求的最低投标报价为基准价"]])
    w.page()
    w.h(1, "第五章 投标文件格式")
    w.h(2, "一．投标函")
    w.ps(["致：" + agency,
          "我方收到" + U + "（项目名称）招标文件（项目编号：" + U + "），经详细研究，决定参加投标，投标报价见开标一览表。",
          "我方承诺投标有效期为投标截止之日起90日。",
          "投标人全称：" + U + "（电子签章）",
          "投标人地址：" + U,
          "统一社会信用代码：" + U])
    w.h(2, "二．开标一览表")
    w.table([["项目名称", "投标总报价（元）", "服务期", "备注"], [name, "", "至项目移交完成", ""]])
    w.h(2, "三．报价明细表")
    w.table([["序号", "服务阶段", "报价（元）"], ["1", "项目识别与准备", ""], ["2", "项目采购", ""], ["3", "项目执行", ""]])
    w.h(2, "四．法定代表人身份证明")
    w.table([["投标人名称", "", "", ""], ["注册地址", "", "", ""], ["法定代表人姓名", "", "性别", ""], ["职务", "", "身份证号码", ""]],
            bold_first=False)
    w.h(2, "五．授权委托书")
    w.ps(["兹委托我单位" + U + "（姓名）作为我单位合法代理人，以我单位名义参加" + U + "（项目名称）的投标，代理人在投标过程中所签署的"
          "一切文件，我单位均予承认。",
          "代理人职务：" + U,
          "投标人全称（盖章）：" + U])
    w.h(2, "六．咨询服务方案")
    w.p("（格式自拟。）")
    w.h(2, "七．项目团队人员表")
    w.table([["姓名", "拟任岗位", "职称", "执业资格", "类似项目经历"], ["", "", "", "", ""]])
    w.h(2, "八．政府采购诚信承诺书")
    w.p("我单位承诺在本次政府采购活动中不提供虚假材料，不与其他供应商串通投标。")
    return {
        "shape": "财政局PPP咨询公开招标 (heading styles): the facts in running prose (预算98万元, 最高限价95万元, 上午9时30分, 同日同一时间开标, deposit 壹万捌仟元（¥18,000.00）), (1) 其投标将被否决 items, ★ duties, ▲ scoring, forms 一．… with a certificate table (.docx)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-11-03T09:30:00", "openTime": "2026-11-03T09:30:00", "budgetYuan": "980000",
                  "priceCapYuan": "950000", "depositYuan": "18000"},
        "veto": [{"head": "投标人存在下列任一情形的，其投标将被否决",
                  "items": ["未入库国家PPP咨询机构库", "投标报价高于最高限价", "同时在本市其他PPP项目担任咨询负责人",
                            "附有采购人不能接受的条件", "未按招标文件要求提交投标保证金"]}],
        "not_veto": ["不影响投标有效性"],
        "star": ["合同签订后60日内提交物有所值评价报告", "项目负责人须全程参与", "注册咨询工程师（投资）"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "咨询服务方案"}, {"title": "项目团队人员表"},
                  {"title": "政府采购诚信承诺书"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["我方收到", "projectName"], ["项目编号：", "projectCode"], ["投标人全称：", "company"],
                                         ["投标人地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["投标总报价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称", "company"], ["注册地址", "address"], ["法定代表人姓名", "legal"]],
             "beyond": ["兹委托我单位"]},
            {"form": "授权委托书", "blanks": [["兹委托我单位", "agent"], ["以我单位名义参加", "projectName"], ["代理人职务：", "agentPost"],
                                             ["投标人全称（盖章）：", "company"]],
             "beyond": ["拟任岗位", "类似项目经历"]},
        ],
    }


def property_lease(w):
    """A city investment company's public lease of shop units (招租), where the bidder pays rent: the
    floor rent is neither budget nor ceiling, a 竞租保证金 in words with figures, deadline and opening on
    different days, invalid items numbered ⑴ ⑵ …, ★ lease conditions, forms 表一 … with space blanks in the
    authorisation (bold text, .doc)."""
    name = "乐川城投大厦一层沿街商铺（A101—A105）公开招租项目"
    code = "LCCT-ZZ-2026-09"
    buyer = "乐川城投资产经营有限公司"
    agency = "乐川产权交易有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 租 文 件", bold=True, center=True)
    w.p("招租编号：" + code, center=True)
    w.page()
    w.p("一、招租公告", bold=True, center=True)
    w.p("经乐川市国资委批准，出租方" + buyer + "委托" + agency + "对" + name + "进行公开招租，择优确定承租人。")
    w.ps(["1.招租标的：乐川城投大厦一层沿街商铺A101—A105，建筑面积合计486.5平方米，整体出租。",
          "2.租赁期限：五年，免租装修期三个月。",
          "3.首年租金底价：人民币42万元，第三年起每年递增3%；竞租报价低于底价的不予接受。",
          "4.竞租保证金：人民币伍万元整（50,000元），成交后转为租赁押金。",
          "5.递交竞租文件截止时间：2026年8月26日16:00",
          "6.开标时间：2026年8月27日上午9:30，地点：乐川产权交易有限公司一楼交易大厅。",
          "7.出租方：" + buyer + "；招租代理机构：" + agency + "，联系人：冯女士，电话：0833-2129900。"])
    w.p("二、招租条件", bold=True, center=True)
    w.ps(["★1.承租用途限于零售、文化及生活服务业态，不得经营餐饮及娱乐场所。",
          "★2.竞租人须一次性整体承租五间商铺，不得分割承租或转租。",
          "3.竞租人应具有近三年连续经营同类业态的经历。"])
    w.p("三、竞租规则", bold=True, center=True)
    w.ps(["竞租采用综合评分法，租金报价占70分，经营方案占30分。",
          "竞租人有下列情形之一的，其竞租无效，竞租保证金不予退还：",
          "⑴ 提供虚假证明材料的；",
          "⑵ 竞租人之间相互串通报价的；",
          "⑶ 确定为承租人后无正当理由放弃承租的；",
          "⑷ 未在规定期限内签订租赁合同的。",
          "竞租文件有下列情形之一的，不予受理：",
          "⑴ 未按时足额交纳竞租保证金的；",
          "⑵ 竞租报价低于首年租金底价的；",
          "⑶ 竞租申请书未加盖公章的。",
          "报价单书写有涂改但经竞租人签字确认的，不影响竞租文件的受理。"])
    w.page()
    w.p("四、竞租文件格式", bold=True, center=True)
    w.p("表一 竞租申请书", bold=True, center=True)
    w.ps(["致：" + buyer,
          "我方自愿参加" + U + "（项目名称）的竞租，已详细阅读招租文件并接受全部条件。",
          "招租编号：" + U,
          "竞租人名称（盖章）：" + U,
          "统一社会信用代码：" + U,
          "住所：" + U,
          "日期：" + U])
    w.p("表二 竞租报价单", bold=True, center=True)
    w.table([["标的", "首年租金报价（元）", "大写", "租赁期限"], ["A101—A105", "", "", "五年"]])
    w.p("表三 法定代表人身份证明", bold=True, center=True)
    w.ps(["单位名称：" + U, "姓名：" + U + "  职务：" + U, "系" + U + "（单位名称）的法定代表人。"])
    w.p("表四 授权委托书", bold=True, center=True)
    w.ps(["委托单位：" + S,
          "法定代表人：" + S,
          "受委托人：" + S + "  职务：" + S,
          "现委托上述受委托人代表我单位参加" + S + "项目的竞租活动，其所签署的文件我单位均予认可。",
          "委托单位（盖章）：" + S])
    w.p("表五 经营方案", bold=True, center=True)
    w.p("（包括拟经营业态、品牌、装修方案及投资计划，格式自拟。）")
    w.p("表六 承租承诺书", bold=True, center=True)
    w.p("我方承诺如确定为承租人，将在五个工作日内签订租赁合同，并按合同约定按期交纳租金。")
    return {
        "shape": "国企商铺公开招租 (the bidder pays): 首年租金底价 that is no budget or ceiling, 竞租保证金 in words with figures, deadline and opening on different days, two ⑴ … lists (竞租无效, 不予受理), ★ lease conditions, forms 表一 … (bold text, .doc)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-08-26T16:00:00", "openTime": "2026-08-27T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "50000"},
        "veto": [{"head": "竞租人有下列情形之一的，其竞租无效",
                  "items": ["提供虚假证明材料", "竞租人之间相互串通报价", "无正当理由放弃承租", "未在规定期限内签订租赁合同"]},
                 {"head": "竞租文件有下列情形之一的，不予受理",
                  "items": ["未按时足额交纳竞租保证金", "竞租报价低于首年租金底价", "竞租申请书未加盖公章"]}],
        "not_veto": ["不影响竞租文件的受理"],
        "star": ["不得经营餐饮及娱乐场所", "一次性整体承租五间商铺"],
        "forms": [{"title": "竞租申请书"}, {"title": "竞租报价单", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "授权委托书"}, {"title": "经营方案"}, {"title": "承租承诺书"}],
        "also": [],
        "blanks": [
            {"form": "竞租申请书", "blanks": [["我方自愿参加", "projectName"], ["招租编号：", "projectCode"],
                                             ["竞租人名称（盖章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["住所：", "address"]],
             "beyond": ["首年租金报价（元）"]},
            {"form": "授权委托书", "blanks": [["委托单位：", "company"], ["法定代表人：", "legal"], ["受委托人：", "agent"],
                                             ["职务：", "agentPost"], ["代表我单位参加", "projectName"]],
             "beyond": ["拟经营业态", "装修方案"]},
        ],
    }


def supervision_tender(w):
    """A works-supervision tender (监理) by a district investment group: 递交截止时间（即开标时间）, the
    fee ceiling in 万元, the deposit in words with figures, ★ on the chief engineer, invalid items set
    with ● bullets, and the forms unnumbered, one to a page, with spaced titles (投 标 函) (bold text, .docx)."""
    name = "东湖区第二实验小学新建工程施工监理"
    code = "DHJL-2026-0827"
    buyer = "东湖区城市建设投资集团有限公司"
    agency = "洪都建设项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("监理招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["1.招标条件：本项目已由东湖区发展和改革委员会批准建设，招标人为" + buyer + "，招标代理机构为" + agency + "。",
          "2.项目概况：新建36班小学一所，总建筑面积42680平方米，建安工程费约1.62亿元；监理服务期为施工准备至竣工验收及缺陷责任期。",
          "3.投标人资格要求：具有房屋建筑工程监理甲级及以上资质；",
          "★拟派总监理工程师须具有国家注册监理工程师（房屋建筑工程专业）执业资格；",
          "★总监理工程师在本项目监理期间不得在其他在建项目任职。",
          "4.监理服务费最高投标限价：人民币186.75万元。",
          "5.投标保证金：人民币叁万元（¥30000）。",
          "6.投标文件递交截止时间（即开标时间）：2026年12月8日9时30分；递交地点：东湖区公共资源交易中心三楼。",
          "7.联系方式：招标人 曹工 0791-86320011；招标代理机构 严工 0791-88556677。"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标文件由投标函部分、监理大纲和资格审查资料组成，按第六章格式编制。",
          "2.投标有效期：投标截止之日起90日。"])
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["凡属下列情况之一的，评标委员会将否决其投标：",
          "● 投标人不具备房屋建筑工程监理甲级资质的；",
          "● 拟派总监理工程师不具备注册监理工程师执业资格的；",
          "● 投标报价高于最高投标限价的；",
          "● 投标文件未按要求加盖投标人印章的；",
          "● 投标人在“信用中国”网站被列入严重失信主体名单的。",
          "监理大纲内容存在缺项的，按评分标准扣分，不作为否决投标的理由。"])
    w.p("第四章 合同条款", bold=True, center=True)
    w.p("采用《建设工程监理合同（示范文本）》。")
    w.p("第五章 委托人要求", bold=True, center=True)
    w.p("监理人应在施工现场设立项目监理机构，配备总监理工程师1名、专业监理工程师不少于4名、监理员不少于3名。")
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.page()
    w.p("投 标 函", bold=True, center=True)
    w.ps(["致：" + U + "（招标人名称）",
          "根据你方" + U + "（项目名称）监理招标文件（招标编号：" + U + "），我方愿以监理服务费人民币（大写）" + U + "（¥" + U +
          "）承担本项目的监理工作，监理服务期和服务质量满足招标文件要求。",
          "投标人：" + U + "（盖单位章）",
          "单位地址：" + U,
          "日期：" + U])
    w.page()
    w.p("法定代表人身份证明", bold=True, center=True)
    w.ps(["投标人名称：" + U, "姓名：" + U + "  性别：" + U + "  职务：" + U, "系" + U + "（投标人名称）的法定代表人。", "特此证明。"])
    w.page()
    w.p("授 权 委 托 书", bold=True, center=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，以我方名义签署、澄清、"
          "递交" + U + "（项目名称）监理投标文件及处理有关事宜。",
          "代理人职务：" + U,
          "投标人：" + U + "（盖单位章）"])
    w.page()
    w.p("投标报价一览表", bold=True, center=True)
    w.table([["项目名称", "监理服务费报价（元）", "费率（%）", "总监理工程师"], [name, "", "", ""]])
    w.page()
    w.p("监理大纲", bold=True, center=True)
    w.p("（包括监理工作目标、监理机构设置、质量进度投资控制措施、安全生产管理的监理工作，格式自拟。）")
    w.page()
    w.p("拟派项目监理机构人员汇总表", bold=True, center=True)
    w.table([["序号", "姓名", "拟任岗位", "职称", "注册证书编号"], ["1", "", "总监理工程师", "", ""]])
    return {
        "shape": "施工监理招标 (district investment group): 递交截止时间（即开标时间）, fee ceiling 186.75万元, deposit 叁万元（¥30000）, ★ qualification lines, ● bullet invalid items, forms unnumbered one to a page with spaced titles (bold text, .docx)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2026-12-08T09:30:00", "openTime": "2026-12-08T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "1867500", "depositYuan": "30000"},
        "veto": [{"head": "凡属下列情况之一的，评标委员会将否决其投标",
                  "items": ["不具备房屋建筑工程监理甲级资质", "拟派总监理工程师不具备注册监理工程师执业资格",
                            "投标报价高于最高投标限价", "未按要求加盖投标人印章", "被列入严重失信主体名单"]}],
        "not_veto": ["不作为否决投标的理由"],
        "star": ["国家注册监理工程师（房屋建筑工程专业）执业资格", "不得在其他在建项目任职"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "投标报价一览表", "price": True}, {"title": "监理大纲"}, {"title": "拟派项目监理机构人员汇总表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["根据你方", "projectName"], ["招标编号：", "projectCode"],
                                         ["投标人：", "company"], ["单位地址：", "address"]],
             "beyond": ["特此证明"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["递交", "projectName"],
                                             ["代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["监理服务费报价（元）"]},
        ],
    }


# name, writer function, Word heading styles, what the buyer publishes
TENDERS = [
    ("k01-water", water_works, True, "doc"),
    ("k02-port", port_negotiation, False, "docx"),
    ("k03-office", office_inquiry, False, "pdf"),
    ("k04-consumables", hospital_selection, True, "docx"),
    ("k05-road", road_comparison, False, "pdf"),
    ("k06-scan", university_scan, False, "pdf"),
    ("k07-lots", city_lots, False, "docx"),
    ("k08-ppp", ppp_consultancy, True, "docx"),
    ("k09-lease", property_lease, False, "doc"),
    ("k10-supervision", supervision_tender, False, "docx"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

#!/usr/bin/python3
"""A fourth held-out set of tenders, in shapes neither outside_tenders.py nor the
three held-out sets before it nor the published fixtures have, with our key to each.

The earlier held-out sets have been mended against; this one is kept from those
who mend the rules, so it goes on saying how tenders nobody has seen fare. Its
ten buyers: a county's selection of the insurer for policy crop insurance, whose
bidders are branch offices led by a 负责人 and which has no price at all; a rural
commercial bank's cash-escort negotiation whose facts stand under 【…】 labels,
whose budget is given per year and for three years, whose ★ clauses are the
invalid list, and whose legal representative's certificate and power of
attorney are one form with [ … ] placeholders; a county's waste-collection
concession priced per tonne, with an investment estimate that is no budget and
forms named 商务-1 … 财务-1; a single-source notice (公示) with its experts'
opinion table, followed by the single-source document, its letter signed in a
table; a hospital's equipment maintenance tender whose correction notice moves
the deadline, whose invalid cases run ①…⑤ in one paragraph, and whose format
chapter stands before the requirements; a port group's auction of scrap where
the bidder pays, with underlined-space blanks; a power company's request for
quotations (询比采购) for an office refit, facts cross-referenced from its 前附表
to its notice, a veto table and XXXXXX placeholders; a tax bureau's car lease
priced per car and month, with blanks drawn as underlined tabs; a park works
tender published a second time, its deadline as 2027-04-20 09:30, its deposit a
share of the bid, a veto item with lettered sub-items and two forms numbered 二、;
and a city investment group's selection of a bond underwriter priced as a fee
rate, its invalid cases as —— lines and the opening days after the deadline.

    outside_tenders_heldout4.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of
outside_tenders.py (its Writer, its checks and its conversion are used as they are).
As in the earlier held-out sets, a line a person signs (（签字）, 签字或盖章) is no blank
of the key, nor is a date; a 磋商/谈判/协商/竞价 time is no opening time; an amount given
only per unit, per tonne, as a rate or as a share of the bid is no amount in yuan
(the key leaves it "" not stated); a blank's hint need not survive the fill.
"""

import os
import sys


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S
FS = "\u3000" * 6  # a blank drawn as full-width spaces
X = "XXXXXX"       # a placeholder for the value


def tabbed(w, parts):
    """A line whose blanks are underlined tabs, as Word users draw them: parts alternate text and
    None (a blank)."""
    p = w.doc.add_paragraph()
    text = []
    for part in parts:
        if part is None:
            p.add_run("\t\t").underline = True
        else:
            p.add_run(part)
            text.append(part)
    w.text.append("".join(text))
    return p


def insurance_selection(w):
    """政策性种植业保险承保机构遴选 (PDF, bold text, running header): the bidders are insurers' branch offices,
    led by a 负责人 and authorised by their head office; the premium rates are set by the province, so
    there is no budget, ceiling or price form; the deadline to the second; no deposit; 1) items; ★ in a
    service table."""
    name = "安平县2027—2029年度政策性种植业保险承保机构遴选项目"
    code = "APNY-2027-ZB-003"
    buyer = "安平县农业农村局"
    agency = "冀中正信招标代理有限公司"
    header = "安平县政策性种植业保险承保机构遴选项目招标文件"
    w.running(header)
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年三月", center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，就" + name + "进行公开招标，遴选本县小麦、玉米、棉花等政策性种植业保险的承保机构，现欢迎符合条件的"
        "保险机构参加投标。")
    w.ps(["一、项目编号：" + code,
          "二、遴选内容：2027年至2029年全县政策性种植业保险的承保、查勘定损、理赔及防灾减损服务；拟遴选承保机构不超过3家，按乡镇划分承保区域。",
          "三、保险费率及条款：执行省财政厅、省农业农村厅、国家金融监督管理总局省监管局联合发布的统一条款和费率，投标人不进行价格竞争。",
          "四、投标人资格要求",
          "1.经国家金融监督管理总局批准在本省经营农业保险业务的保险公司省级分公司，或经其授权的地市级、县级分支机构；",
          "2.近三年在本省农业保险业务中未受到监管部门的行政处罚；",
          "3.本项目不接受联合体投标。",
          "五、投标截止时间和开标时间：2027年3月30日09时30分00秒（北京时间）",
          "开标地点：安平县公共资源交易中心二楼开标一室",
          "六、本项目不收取投标保证金。",
          "七、联系方式",
          "采购人：" + buyer + "  地址：安平县迎宾大街12号  联系人：郝科长  电话：0318-7521106",
          "采购代理机构：" + agency + "  地址：衡水市人民路168号  联系人：宁工  电话：0318-2276630"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.分支机构投标的，须提供总公司或省级分公司出具的投标授权书；同一保险公司只能有一个分支机构参加投标。",
          "2.投标有效期：自投标截止之日起90日。",
          "3.投标文件由负责人或其授权代表签字并加盖投标人公章。"])
    w.page()
    w.p("第三章 评标方法", bold=True, center=True)
    w.ps(["1.本项目采用综合评分法，评标委员会按得分由高到低推荐承保机构。",
          "2.投标文件有下列情形之一的，按无效投标处理：",
          "1) 未提供总公司或省级分公司出具的投标授权书的；",
          "2) 投标人近三年在本省农业保险业务中受到监管部门行政处罚的；",
          "3) 投标人在安平县未设立营业性分支机构且未承诺中选后30日内设立的；",
          "4) 承保服务方案未承诺按省定费率和条款承保的；",
          "5) 投标文件未由负责人或其授权代表签字并加盖公章的。",
          "3.投标文件中的文字表述前后不一致的，评标委员会可要求投标人书面澄清，经澄清一致的，不作无效投标处理。"])
    w.table([["评分因素", "分值", "评分标准"],
             ["承保服务方案", "30", "承保、验标、公示流程完整规范的得20-30分"],
             ["基层服务网络", "25", "每覆盖一个乡镇的协保服务站得2分，最高25分"],
             ["理赔服务", "25", "查勘、定损、理赔流程及时限承诺优于要求的得15-25分"],
             ["防灾减损", "20", "每年投入防灾减损资金及措施具体可行的得10-20分"]])
    w.page()
    w.p("第四章 承保服务要求", bold=True, center=True)
    w.table([["序号", "服务项目", "要求"],
             ["1", "承保公示", "承保情况在村级公示不少于5天，公示无异议后出具保单"],
             ["2", "查勘定损", "★接到报案后24小时内到达现场查勘，重大灾害72小时内完成定损"],
             ["3", "理赔时限", "★与被保险人达成赔偿协议后10日内支付赔款"],
             ["4", "服务网络", "★在承保区域每个乡镇设立不少于1个协保服务站，配备专职协保员"],
             ["5", "防灾减损", "每年组织不少于2次农业防灾减损技术培训"]])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("一、投标函", bold=True, center=True)
    w.ps(["致：" + U + "（采购人名称）",
          "根据贵方" + U + "（项目名称）招标文件（项目编号：" + U + "），我方" + U + "（投标人名称）经研究，决定参加投标，并承诺：",
          "1.按省定统一条款和费率承保，不以任何形式返还或变相返还保险费；",
          "2.投标文件自投标截止之日起90日内有效；",
          "3.中选后与采购人签订承保服务协议，在承保区域内履行全部服务承诺。",
          "投标人（公章）：" + U,
          "负责人或授权代表（签字）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.p("二、负责人身份证明", bold=True, center=True)
    w.ps(["投标人名称：" + U,
          "负责人姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的负责人（主要负责人）。",
          "特此证明。",
          "投标人（公章）：" + U])
    w.p("三、授权委托书", bold=True, center=True)
    w.ps(["本人" + U + "（负责人姓名）系" + U + "（投标人名称）的负责人，现授权" + U + "（姓名）为我公司投标代表，以我公司名义参加" + U +
          "（项目名称）的投标活动，代表我公司签署投标文件、参加开标及处理与之有关的一切事务。",
          "投标代表职务：" + U,
          "投标人（公章）：" + U])
    w.p("四、上级公司投标授权书", bold=True, center=True)
    w.ps(["兹授权我公司所属" + U + "（分支机构名称）参加" + U + "（项目名称）的投标，并承担中选后的承保及理赔责任，我公司对其投标行为承担连带责任。",
          "授权单位（总公司或省级分公司公章）：" + U,
          "授权单位负责人（签字）：" + U])
    w.p("五、承保服务方案", bold=True, center=True)
    w.p("（包括承保流程、验标方式、基层服务网络、查勘定损及理赔流程、防灾减损措施，格式自拟。）")
    w.p("六、理赔服务承诺书", bold=True, center=True)
    w.p("我公司承诺：严格执行第四章承保服务要求中的各项时限，做到惠农政策、承保情况、理赔结果、服务标准、监管要求“五公开”。")
    w.p("七、服务偏离表", bold=True, center=True)
    w.table([["序号", "招标文件要求", "投标响应", "偏离情况"], ["", "", "", ""]])
    w.p("八、近三年经营情况表", bold=True, center=True)
    w.table([["年度", "种植业保险保费收入（万元）", "赔款支出（万元）", "服务农户（户次）"], ["2024", "", "", ""], ["2025", "", "", ""],
             ["2026", "", "", ""]])
    return {
        "shape": "政策性种植业保险承保机构遴选 (PDF, bold text, running header): branch offices led by a 负责人 and a head-office authorisation, no price (rates set by the province), deadline 09时30分00秒, no deposit, 1) items, ★ in a service table",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-30T09:30:00", "openTime": "2027-03-30T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": ""},
        "header": header,
        "veto": [{"head": "投标文件有下列情形之一的，按无效投标处理",
                  "items": ["未提供总公司或省级分公司出具的投标授权书", "受到监管部门行政处罚", "未承诺中选后30日内设立",
                            "未承诺按省定费率和条款承保", "未由负责人或其授权代表签字"]}],
        "not_veto": ["不作无效投标处理"],
        "star": ["接到报案后24小时内到达现场查勘", "达成赔偿协议后10日内支付赔款", "每个乡镇设立不少于1个协保服务站"],
        "forms": [{"title": "投标函"}, {"title": "负责人身份证明"}, {"title": "授权委托书"}, {"title": "上级公司投标授权书"},
                  {"title": "承保服务方案"}, {"title": "理赔服务承诺书"}, {"title": "服务偏离表"}, {"title": "近三年经营情况表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["根据贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["我方", "company"], ["投标人（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["负责人姓名"]},
            {"form": "负责人身份证明", "blanks": [["投标人名称：", "company"], ["负责人姓名：", "legal"], ["系", "company"],
                                                ["投标人（公章）：", "company"]],
             "beyond": ["现授权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                             ["投标代表职务：", "agentPost"], ["投标人（公章）：", "company"]],
             "beyond": ["兹授权我公司所属"]},
        ],
    }


def bank_escort(w):
    """农商银行现金押运服务竞争性谈判 (self-run, Word heading styles, .docx): the facts under 【…】 labels, the
    budget per year and for three years, the deadline with the negotiation at the same time, the ★ clauses
    themselves the first invalid list and a second list inline, the legal representative's certificate
    and the power of attorney one form, blanks as [ … ] placeholders."""
    name = "江湾农村商业银行2027—2029年度现金押运及守押服务采购项目"
    code = "JWNSH-CG-2027-011"
    buyer = "江湾农村商业银行股份有限公司"
    w.p(buyer, bold=True, center=True)
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.h(1, "第一章 谈判公告")
    w.p("我行拟以竞争性谈判方式选定现金押运及守押服务供应商，现将有关事项公告如下：")
    w.ps(["【项目名称】" + name,
          "【采购编号】" + code,
          "【采购人】" + buyer + "（本项目由采购人自行组织）",
          "【服务内容】总行金库至全辖46个营业网点的现金、有价证券及重要空白凭证的押运、网点早送晚收守押及ATM加钞押运",
          "【服务期限】三年，合同一年一签，年度考核合格后续签",
          "【采购预算】每年人民币壹佰贰拾万元，三年合计叁佰陆拾万元（¥3,600,000.00）",
          "【谈判保证金】人民币贰万元（¥20,000.00），以转账方式缴纳至采购人指定账户",
          "【响应文件递交截止时间】2027年2月24日上午9:00",
          "【谈判时间】2027年2月24日上午9:00起，按签到顺序依次进行",
          "【地点】江湾农村商业银行总行大厦11楼1102会议室",
          "【联系人】保卫部 蔡先生 0576-88601120"])
    w.h(1, "第二章 供应商须知")
    w.h(2, "一、实质性条款")
    w.p("下列标注“★”的条款为实质性条款，供应商不满足其中任意一条的，其响应文件无效：")
    w.ps(["★1.供应商须持有公安机关核发的《保安服务许可证》，且服务范围含武装守护押运；",
          "★2.押运车辆须为防弹运钞车，数量不少于12辆，车龄不超过6年；",
          "★3.每辆押运车配备持枪押运员不少于2名、驾驶员1名；",
          "★4.接到临时调款通知后，城区60分钟、乡镇90分钟内到达指定网点。"])
    w.h(2, "二、谈判程序")
    w.ps(["谈判小组由采购人代表三人及外聘专家二人组成，与各供应商分别进行谈判，谈判结束后供应商提交最后报价。",
          "有下列情形之一的，谈判小组应当否决其响应：（1）未按要求缴纳谈判保证金的；（2）最后报价超过采购预算的；（3）响应文件未加盖供应商公章的。",
          "供应商在谈判中对服务方案作出的补充和完善，经谈判小组认可的，不影响响应的有效性。"])
    w.h(2, "三、成交原则")
    w.p("在满足实质性条款的供应商中，以最后报价最低者为成交供应商。")
    w.h(1, "第三章 合同主要条款")
    w.p("押运途中发生现金、有价证券丢失、损毁的，由成交供应商承担全部赔偿责任。")
    w.h(1, "第四章 响应文件格式")
    w.h(2, "文件一：谈判响应函")
    w.ps(["致：[采购人名称]",
          "我方[供应商名称]已收到贵行[项目名称]（采购编号：[采购编号]）的谈判文件，经研究，愿意参加谈判，并承诺：",
          "1.完全满足谈判文件中标注“★”的全部实质性条款；",
          "2.首次报价见首次报价单，最后报价以谈判时书面提交的为准；",
          "3.响应文件自递交截止之日起60日内有效。",
          "供应商（公章）：[供应商名称]",
          "统一社会信用代码：[统一社会信用代码]",
          "注册地址：[注册地址]",
          "法定代表人或授权代表（签字）：",
          "日期：[  年  月  日]"])
    w.h(2, "文件二：首次报价单")
    w.table([["服务内容", "年度报价（元）", "三年合计（元）", "备注"], ["现金押运及守押服务", "", "", ""]])
    w.h(2, "文件三：法定代表人身份证明及授权委托书")
    w.ps(["兹证明[法定代表人姓名]（身份证号：[      ]）为[供应商名称]的法定代表人。",
          "现授权[授权代表姓名]（职务：[授权代表职务]）为我单位授权代表，参加贵行[项目名称]的谈判，以我单位名义签署响应文件、进行谈判、"
          "提交最后报价，我单位对其签署的文件承担法律责任。",
          "供应商（公章）：[供应商名称]",
          "法定代表人（签字）：",
          "授权代表（签字）："])
    w.h(2, "文件四：保安服务许可证及资质证明")
    w.p("（提供《保安服务许可证》副本、武装守护押运服务批准文件及公务用枪持枪证复印件。）")
    w.h(2, "文件五：押运服务方案")
    w.p("（包括押运线路规划、交接流程、应急处置、人员管理及安全保障措施，格式自拟。）")
    w.h(2, "文件六：押运车辆及人员配置表")
    w.table([["序号", "车牌号", "车型", "出厂日期", "押运员", "驾驶员"], ["", "", "", "", "", ""]])
    return {
        "shape": "农商银行押运服务竞争性谈判 (self-run, heading styles, .docx): facts under 【…】 labels, budget per year and for three years, 谈判时间 at the deadline, the ★ clauses as the first invalid list and a second list inline, certificate and power of attorney as one form, [ … ] placeholders",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-02-24T09:00:00", "openTime": "", "budgetYuan": "3600000",
                  "priceCapYuan": "", "depositYuan": "20000"},
        "veto": [{"head": "供应商不满足其中任意一条的，其响应文件无效",
                  "items": ["《保安服务许可证》", "数量不少于12辆", "持枪押运员不少于2名", "城区60分钟、乡镇90分钟内到达"]},
                 {"head": "有下列情形之一的，谈判小组应当否决其响应",
                  "items": ["未按要求缴纳谈判保证金", "最后报价超过采购预算", "未加盖供应商公章"]}],
        "not_veto": ["不影响响应的有效性"],
        "star": ["《保安服务许可证》", "数量不少于12辆", "持枪押运员不少于2名", "城区60分钟、乡镇90分钟内到达"],
        "forms": [{"title": "谈判响应函"}, {"title": "首次报价单", "price": True}, {"title": "法定代表人身份证明及授权委托书"},
                  {"title": "保安服务许可证及资质证明"}, {"title": "押运服务方案"}, {"title": "押运车辆及人员配置表"}],
        "also": [],
        "blanks": [
            {"form": "谈判响应函", "blanks": [["致：", "purchaser"], ["我方", "company"], ["已收到贵行", "projectName"],
                                             ["采购编号：", "projectCode"], ["供应商（公章）：", "company"],
                                             ["统一社会信用代码：", "creditCode"], ["注册地址：", "address"]],
             "beyond": ["年度报价（元）"]},
            {"form": "法定代表人身份证明及授权委托书", "blanks": [["兹证明", "legal"], ["现授权", "agent"], ["（职务：", "agentPost"],
                                                              ["参加贵行", "projectName"], ["供应商（公章）：", "company"]],
             "beyond": ["公务用枪持枪证"]},
        ],
    }


def waste_concession(w):
    """城乡生活垃圾收运特许经营招标 (.doc, bold text): the implementing agency as the buyer, the bid a service
    fee per tonne with a ceiling per tonne (no amount in yuan), an investment estimate that is no budget,
    a deposit of a million and a performance bond beside it, a delivery window before the deadline,
    1． items, ★ boundary terms in a table, forms 商务-1 … 技术-1 … 财务-1 … 法律-1 in three volumes."""
    name = "云栖县城乡生活垃圾收运一体化特许经营项目"
    code = "YQX-TX-2027-001"
    buyer = "云栖县城市管理局"
    agency = "滨江工程管理咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("特许经营者招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("实施机构：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["1.招标条件",
          "本项目已经云栖县人民政府批准（云政复〔2027〕9号），授权" + buyer + "为项目实施机构，负责特许经营者的选择及特许经营协议的签订。"
          "项目已具备招标条件，现公开招标选择特许经营者。",
          "2.项目概况",
          "2.1 项目内容：全县18个乡镇生活垃圾的收集、转运及6座乡镇转运站的建设、运营和移交。",
          "2.2 项目总投资估算：人民币11,860万元，由特许经营者负责投融资。",
          "2.3 特许经营期：15年（含建设期1年）。",
          "2.4 回报机制：政府按实际收运量向项目公司支付垃圾收运服务费。",
          "3.投标报价：投标人以垃圾收运服务费单价（元/吨）报价，最高投标限价为186元/吨。",
          "4.投标人资格要求：具有独立法人资格，近五年具有日处理规模200吨以上的生活垃圾收运项目运营业绩；接受联合体投标，联合体成员不超过3家。",
          "5.投标文件的递交",
          "5.1 投标文件递交时间：2027年4月15日8时30分至9时30分，投标截止时间为2027年4月15日9时30分。",
          "5.2 开标时间：同投标截止时间；开标地点：云栖县公共资源交易中心第一开标厅。",
          "6.投标保证金：人民币壹佰万元整（¥1,000,000.00），以银行保函或转账方式提交。",
          "7.联系方式：实施机构 " + buyer + "  联系人：蒋工  电话：0570-6012233；招标代理机构 " + agency + "  联系人：季工  电话：0571-85119077"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.中标人应在中标通知书发出后30日内在云栖县注册成立项目公司，并与实施机构签订特许经营协议。",
          "2.履约保函：项目公司在签订特许经营协议时提交建设期履约保函人民币伍佰万元，建设期满后更换为运营维护保函人民币贰佰万元。",
          "3.投标文件分三册装订：第一册 商务文件，第二册 技术方案，第三册 财务及法律方案。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["投标人或其投标文件有下列情形之一的，其投标将被否决：",
          "1．投标人未按规定提交投标保证金的；",
          "2．垃圾收运服务费单价报价高于最高投标限价的；",
          "3．对特许经营协议（草案）核心条款提出实质性偏离的；",
          "4．财务方案中项目资本金比例低于项目总投资20%的；",
          "5．联合体各方未签署联合体协议书或牵头人不是运营单位的；",
          "6．承诺的特许经营期超过15年的。",
          "财务方案测算中的计算错误，评标委员会可要求投标人澄清，不作为否决投标的依据。"])
    w.table([["评审内容", "分值"], ["商务部分", "15"], ["技术方案", "35"], ["财务方案", "20"], ["法律方案", "5"], ["服务费报价", "25"]])
    w.page()
    w.p("第四章 特许经营协议边界条件", bold=True, center=True)
    w.table([["序号", "条件", "内容"],
             ["1", "特许经营期", "★15年（含建设期1年），期满无偿移交"],
             ["2", "项目资本金", "不低于项目总投资的20%"],
             ["3", "项目公司", "★项目公司注册资本不低于人民币3000万元，中标人持股不低于51%"],
             ["4", "调价机制", "运营期每三年按物价指数调整一次服务费单价"]])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("第一册 商务文件", bold=True, center=True)
    w.p("商务-1 投标函", bold=True)
    w.ps(["致：" + U + "（实施机构名称）",
          "1.我方已仔细研究" + U + "（项目名称）招标文件的全部内容，愿意以垃圾收运服务费单价人民币" + U + "元/吨承担本项目的投资、建设、运营和移交。",
          "2.我方承诺中标后按招标文件要求成立项目公司并签订特许经营协议。",
          "3.随同本投标函提交投标保证金人民币壹佰万元整。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "日期：______年______月______日"])
    w.p("商务-2 法定代表人身份证明", bold=True)
    w.ps(["投标人名称：" + U, "地址：" + U, "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。", "特此证明。"])
    w.p("商务-3 授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、"
          "澄清、递交、撤回、修改" + U + "（项目名称）投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
          "投标人：" + U + "（盖单位章）", "法定代表人：" + U + "（签字）", "委托代理人：" + U + "（签字）"])
    w.p("商务-4 联合体协议书", bold=True)
    w.p("（联合体投标的填写，须明确牵头人、各方出资比例及在项目公司中的持股比例。）")
    w.p("商务-5 投标保证金", bold=True)
    w.p("（附银行保函原件或转账凭证复印件。）")
    w.p("第二册 技术方案", bold=True, center=True)
    w.p("技术-1 收运体系建设方案", bold=True)
    w.p("（包括收集点布设、转运站选址及规模、车辆配置及建设进度计划。）")
    w.p("技术-2 运营维护方案", bold=True)
    w.p("（包括收运频次、作业标准、环保措施、移交方案。）")
    w.p("第三册 财务及法律方案", bold=True, center=True)
    w.p("财务-1 服务费单价报价表", bold=True)
    w.table([["项目", "单价（元/吨）", "大写"], ["垃圾收运服务费", "", ""]])
    w.p("财务-2 投融资方案", bold=True)
    w.p("（包括资本金筹措、债务融资安排、财务测算表及敏感性分析。）")
    w.p("法律-1 特许经营协议偏离表", bold=True)
    w.table([["序号", "协议条款", "偏离内容", "理由"], ["", "", "", ""]])
    return {
        "shape": "垃圾收运特许经营招标 (.doc, bold text): 实施机构 as the buyer, a service fee per tonne with a ceiling per tonne, 总投资估算 that is no budget, deposit 壹佰万元 beside a performance bond, a delivery window before the deadline, 1． items, ★ boundary terms in a table, forms 商务-1 … 技术-1 … 财务-1 … 法律-1 in three volumes",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-15T09:30:00", "openTime": "2027-04-15T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "1000000"},
        "veto": [{"head": "投标人或其投标文件有下列情形之一的，其投标将被否决",
                  "items": ["未按规定提交投标保证金", "单价报价高于最高投标限价", "核心条款提出实质性偏离",
                            "项目资本金比例低于项目总投资20%", "牵头人不是运营单位", "特许经营期超过15年"]}],
        "not_veto": ["不作为否决投标的依据"],
        "star": ["15年（含建设期1年），期满无偿移交", "注册资本不低于人民币3000万元"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "联合体协议书"},
                  {"title": "投标保证金"}, {"title": "收运体系建设方案"}, {"title": "运营维护方案"},
                  {"title": "服务费单价报价表", "price": True}, {"title": "投融资方案"}, {"title": "特许经营协议偏离表"}],
        "also": ["商务文件", "技术方案", "财务及法律方案"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["我方已仔细研究", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["性别："]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                             ["投标人：", "company"]],
             "beyond": ["出资比例"]},
        ],
    }


def single_source_notice(w):
    """单一来源采购公示 followed by its document (.docx, bold text): the notice names the proposed supplier and
    carries the experts' opinion table, the document a 协商 at the deadline, no deposit, a budget in 万元,
    1、 items under 协商小组将拒绝其响应, ★ service terms, forms 附件一 … whose letter is signed in a table."""
    name = "南屏市第二人民医院手术机器人专用器械及维保服务采购项目"
    code = "NPEY-DYLY-2027-02"
    buyer = "南屏市第二人民医院"
    agency = "华岳招标有限公司"
    supplier = "瑞杰医疗器械技术（上海）有限公司"
    w.p(name + "单一来源采购公示", bold=True, center=True)
    w.ps(["一、项目信息",
          "采购人：" + buyer,
          "采购代理机构：" + agency,
          "项目名称：" + name,
          "项目编号：" + code,
          "拟采购的货物或服务的说明：医院现有腔镜手术机器人一台（2023年购置）所需的专用器械、附件及2027年度原厂维保服务。",
          "拟采购的货物或服务的预算金额：86.40万元",
          "二、采用单一来源采购方式的原因及相关说明",
          "该设备的专用器械、附件采用原厂芯片识别，仅能使用原厂器械；设备的软件升级及维修须由原厂工程师使用专用诊断系统完成，国内仅由原厂在华全资"
          "子公司提供，符合《中华人民共和国政府采购法》第三十一条第一项规定的情形。",
          "三、拟定供应商名称、地址",
          "名称：" + supplier,
          "地址：上海市浦东新区张江路1688号",
          "四、公示期限：2027年4月20日至2027年4月26日（5个工作日）",
          "五、其他补充事宜：任何供应商、单位或者个人对采用单一来源采购方式有异议的，可在公示期内以书面形式向采购人、采购代理机构提出。",
          "六、联系方式：采购人 " + buyer + " 设备科 邵工 0596-2911230；采购代理机构 " + agency + " 许女士 0596-2266018",
          "附件：单一来源采购专业人员论证意见"])
    w.table([["专业人员姓名", "工作单位", "职称", "论证意见"],
             ["陶某", "南屏医学院附属医院", "主任医师", "该设备器械为原厂专用，同意采用单一来源方式采购"],
             ["龚某", "南屏市医疗器械检测所", "高级工程师", "专用诊断系统仅原厂具备，同意采用单一来源方式采购"],
             ["柯某", "南屏市第一医院", "正高级工程师", "同意"]])
    w.page()
    w.p(name, bold=True, center=True)
    w.p("单一来源采购文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.page()
    w.p("第一章 采购邀请", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，公示期满无异议，现邀请" + supplier + "就" + name + "进行单一来源采购协商。")
    w.ps(["一、预算金额：人民币86.40万元。",
          "二、响应文件提交截止时间：2027年5月12日14:00；协商时间：2027年5月12日14:00起。",
          "三、地点：南屏市公共资源交易中心五楼协商室。",
          "四、本项目不收取保证金。"])
    w.p("第二章 协商程序及要求", bold=True, center=True)
    w.ps(["协商小组由采购人代表和具有相关经验的专业人员组成，与供应商就质量、价格、服务进行协商。",
          "响应文件有下列情形之一的，协商小组将拒绝其响应：",
          "1、最终报价超过预算金额的；",
          "2、未提供原厂授权或原厂直销证明的；",
          "3、维保期内开机率承诺低于95%的；",
          "4、响应文件未经法定代表人或授权代表签字并加盖公章的。",
          "协商中供应商对报价的调整，不作为拒绝其响应的理由。"])
    w.p("第三章 采购需求", bold=True, center=True)
    w.ps(["1.专用器械及附件：按附表清单供货，效期不少于12个月。",
          "★2.维保期内整机开机率不低于95%，低于的每1%顺延维保期15天。",
          "★3.故障响应时间：2小时内响应，24小时内工程师到达现场。",
          "4.每季度提供一次预防性维护保养并出具报告。"])
    w.page()
    w.p("第四章 响应文件格式", bold=True, center=True)
    w.p("附件一 响应函", bold=True, center=True)
    w.ps(["致：" + U,
          "我方收到贵方" + U + "（项目名称）单一来源采购文件（项目编号：" + U + "），经研究，愿意按采购文件的要求提供货物和服务，并承诺：",
          "1.最终报价以协商后书面确认的为准；",
          "2.响应文件自提交截止之日起90日内有效。"])
    w.table([["供应商名称（公章）", ""], ["统一社会信用代码", ""], ["通讯地址", ""], ["法定代表人或授权代表（签字）", ""],
             ["日期", ""]], bold_first=False)
    w.p("附件二 报价明细表", bold=True, center=True)
    w.table([["序号", "名称", "规格型号", "数量", "单价（元）", "合计（元）"], ["1", "专用器械及附件", "", "", "", ""],
             ["2", "2027年度原厂维保服务", "", "1年", "", ""]])
    w.p("附件三 法定代表人身份证明书", bold=True, center=True)
    w.ps([U + "（姓名）同志，现任我单位" + U + "（职务），为本单位法定代表人，特此证明。",
          "单位名称（公章）：" + U])
    w.p("附件四 法定代表人授权委托书", bold=True, center=True)
    w.ps(["我" + U + "（法定代表人姓名）系" + U + "（供应商名称）的法定代表人，现授权" + U + "（被授权人姓名）为我单位代理人，参加" + U +
          "（项目名称）的单一来源采购协商，代理人签署的一切文件我单位均予承认。",
          "被授权人职务：" + U,
          "单位名称（公章）：" + U])
    w.p("附件五 原厂授权书", bold=True, center=True)
    w.p("（提供设备制造商出具的针对本项目的授权书或直销证明。）")
    w.p("附件六 售后服务承诺书", bold=True, center=True)
    w.p("（按第三章采购需求逐条承诺，格式自拟。）")
    return {
        "shape": "单一来源采购公示 with its experts' opinion table, then the single-source document (.docx, bold text): the proposed supplier named, 协商时间 at the deadline, no deposit, 86.40万元, 1、 items under 协商小组将拒绝其响应, ★ service terms, forms 附件一 … whose letter is signed in a two-column table",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-12T14:00:00", "openTime": "", "budgetYuan": "864000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "响应文件有下列情形之一的，协商小组将拒绝其响应",
                  "items": ["最终报价超过预算金额", "未提供原厂授权或原厂直销证明", "开机率承诺低于95%", "未经法定代表人或授权代表签字"]}],
        "not_veto": ["不作为拒绝其响应的理由"],
        "star": ["整机开机率不低于95%", "2小时内响应，24小时内工程师到达现场"],
        "forms": [{"title": "响应函"}, {"title": "报价明细表", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权委托书"}, {"title": "原厂授权书"}, {"title": "售后服务承诺书"}],
        "also": [],
        "not_forms": ["专业人员论证意见"],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我方收到贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（公章）", "company"], ["统一社会信用代码", "creditCode"], ["通讯地址", "address"]],
             "beyond": ["规格型号"]},
            {"form": "法定代表人身份证明书", "blanks": [["", "legal"], ["单位名称（公章）：", "company"]],
             "beyond": ["被授权人姓名"]},
            {"form": "法定代表人授权委托书", "blanks": [["我", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                      ["被授权人职务：", "agentPost"], ["单位名称（公章）：", "company"]],
             "beyond": ["设备制造商出具"]},
        ],
    }


def maintenance_correction(w):
    """医院大型医疗设备全保维修公开招标 (PDF, running header, bold text) with its correction notice in front:
    the notice moves the deadline and the opening a week on while the body keeps the old date; no deposit;
    the invalid cases ①…⑤ in one paragraph; the format chapter (表5-1 …) stands before the requirements
    and the contract; ★ written （★） in the requirement table."""
    name = "鹭洲市中心医院2027年度大型医疗设备全保维修服务项目"
    code = "LZZC-2027-0318"
    buyer = "鹭洲市中心医院"
    agency = "闽海招标咨询有限公司"
    header = "鹭洲市中心医院大型医疗设备全保维修服务项目"
    w.running(header)
    w.p("更正公告（第1号）", bold=True, center=True)
    w.ps(["项目名称：" + name,
          "项目编号：" + code,
          "首次公告日期：2027年3月16日",
          "更正事项：采购文件",
          "更正内容：",
          "1.原“提交投标文件截止时间：2027年4月8日09:30”更正为“提交投标文件截止时间：2027年4月15日09:30”；",
          "2.开标时间相应顺延至2027年4月15日09:30，开标地点不变；",
          "3.采购需求第2项增加“CT、MR设备的维保含原厂软件升级”。",
          "本更正公告为招标文件的组成部分，与招标文件不一致的，以本更正公告为准。其他内容不变。",
          "采购代理机构：" + agency + "    2027年3月29日"])
    w.page()
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["项目概况：" + name + "的潜在投标人应在鹭洲市政府采购网获取招标文件，并于2027年4月8日09:30（北京时间）前提交投标文件。",
          "一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "预算金额：2,150,000.00元",
          "最高限价：2,150,000.00元",
          "采购需求：CT 3台、MR 2台、DR 4台及DSA 1台的全保维修服务，服务期一年。",
          "二、申请人的资格要求：满足《中华人民共和国政府采购法》第二十二条规定；本项目不接受联合体投标。",
          "三、提交投标文件截止时间、开标时间和地点",
          "2027年4月8日09:30（北京时间），地点：鹭洲市公共资源交易中心开标三室。",
          "四、本项目不收取投标保证金。",
          "五、联系方式",
          "采购人：" + buyer + "  地址：鹭洲市湖滨南路201号  联系人：设备处 何工",
          "采购代理机构：" + agency + "  地址：鹭洲市嘉禾路77号  联系人：詹女士"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标文件按第五章“投标文件格式”编制。",
          "2.投标有效期：提交投标文件截止之日起90天。"])
    w.p("第三章 评标方法", bold=True, center=True)
    w.p("出现下列情形之一的，投标无效：①未按招标文件要求签字盖章的；②投标报价超过最高限价的；③所投服务不满足招标文件中标注“★”的条款的；"
        "④投标人未提供所维保设备原厂工程师培训证明的；⑤投标有效期不足90天的。")
    w.p("投标人对非“★”条款的偏离，按评分标准扣分，不作为投标无效的依据。")
    w.table([["评分因素", "分值", "评分标准"], ["维保服务方案", "35", "方案完整、针对每台设备制定保养计划的得25-35分"],
             ["工程师配置", "20", "每提供一名具有原厂培训证明的驻场工程师得5分"], ["价格", "30", "以最低有效报价为基准价"]])
    w.p("第四章 合同授予", bold=True, center=True)
    w.p("采购人按评标委员会推荐的中标候选人顺序确定中标人。")
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("表5-1 投标函", bold=True, center=True)
    w.ps(["致：_______（采购人）",
          "我方参加_______（项目名称）（项目编号：_______）的投标，已详细阅读招标文件及更正公告，愿意按招标文件的要求提供维保服务，投标总价见开标一览表。",
          "投标人名称（公章）：_______",
          "统一社会信用代码：_______",
          "地址：_______",
          "日期：_______"])
    w.p("表5-2 开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "服务期", "备注"], ["", "", "一年", ""]])
    w.p("表5-3 维保费用分项报价表", bold=True, center=True)
    w.table([["序号", "设备名称", "品牌型号", "数量", "年度维保费（元）"], ["1", "CT", "", "3", ""], ["2", "MR", "", "2", ""]])
    w.p("表5-4 法定代表人身份证明", bold=True, center=True)
    w.ps(["投标人名称：_______", "姓名：_______  职务：_______", "系_______（投标人名称）的法定代表人。"])
    w.p("表5-5 法定代表人授权书", bold=True, center=True)
    w.ps(["本授权书声明：_______（投标人名称）的法定代表人_______（姓名）授权_______（被授权人姓名）为本公司的合法代理人，就_______（项目名称）"
          "的投标，以本公司名义处理一切与之有关的事务。",
          "被授权人职务：_______",
          "投标人名称（公章）：_______"])
    w.p("表5-6 服务偏离表", bold=True, center=True)
    w.table([["序号", "招标要求", "投标响应", "偏离说明"], ["", "", "", ""]])
    w.p("表5-7 中小企业声明函", bold=True, center=True)
    w.p("本公司郑重声明，本公司参加_______的_______采购活动，服务全部由符合政策要求的中小企业承接。")
    w.p("表5-8 维保服务方案", bold=True, center=True)
    w.p("（包括维保组织、预防性维护计划、备件保障、应急响应及培训，格式自拟。）")
    w.page()
    w.p("第六章 采购需求", bold=True, center=True)
    w.table([["序号", "项目", "要求"],
             ["1", "服务范围", "含人工、零配件、球管、探测器及软件维护的全保服务"],
             ["2", "CT球管", "（★）维保期内球管损坏的，免费更换原厂全新球管"],
             ["3", "开机率", "（★）每台设备年开机率不低于95%"],
             ["4", "响应时间", "（★）接到报修后30分钟内响应，4小时内到达现场"],
             ["5", "保养", "每季度对每台设备进行一次预防性保养"]])
    w.p("第七章 合同主要条款", bold=True, center=True)
    w.p("服务费按季度支付，每季度考核合格后支付当季服务费的25%。")
    return {
        "shape": "医疗设备全保维修公开招标 (PDF, running header, bold text) with a correction notice in front moving deadline and opening (the body keeps the old date), no deposit, invalid cases ①…⑤ in one paragraph, the format chapter (表5-1 …) before the requirements and the contract, （★） in the requirement table, short underscore blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-15T09:30:00", "openTime": "2027-04-15T09:30:00", "budgetYuan": "2150000",
                  "priceCapYuan": "2150000", "depositYuan": ""},
        "header": header,
        "veto": [{"head": "出现下列情形之一的，投标无效",
                  "items": ["未按招标文件要求签字盖章", "投标报价超过最高限价", "不满足招标文件中标注“★”的条款",
                            "未提供所维保设备原厂工程师培训证明", "投标有效期不足90天"]}],
        "not_veto": ["不作为投标无效的依据"],
        "star": ["免费更换原厂全新球管", "年开机率不低于95%", "4小时内到达现场"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "维保费用分项报价表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权书"}, {"title": "服务偏离表"}, {"title": "中小企业声明函"},
                  {"title": "维保服务方案"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["我方参加", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（公章）：", "company"], ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["投标总价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["本授权书声明"]},
            {"form": "法定代表人授权书", "blanks": [["本授权书声明：", "company"], ["的法定代表人", "legal"], ["授权", "agent"],
                                                  ["就", "projectName"], ["被授权人职务：", "agentPost"],
                                                  ["投标人名称（公章）：", "company"]],
             "beyond": ["招标要求"]},
        ],
    }


def scrap_auction(w):
    """港务集团报废车辆及废旧钢材公开竞价处置 (self-run, Word heading styles, .docx): the bidder pays, a
    reserve price kept secret (no budget, no ceiling), a 竞价保证金 in words and figures, the registration
    deadline apart from the online bidding the next day (no opening), （1） items under 其报价无效, ★ removal
    terms, forms 竞价文件（一）… with blanks drawn as underlined spaces."""
    name = "滨海港务集团2027年第一批报废车辆及废旧钢材公开竞价处置项目"
    code = "BHGW-CZ-2027-01"
    buyer = "滨海港务集团有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞价文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("处置单位：" + buyer, center=True)
    w.page()
    w.h(1, "一、竞价公告")
    w.p("经集团资产处置领导小组批准，" + buyer + "对下列报废资产以网络公开竞价方式整体处置，欢迎符合条件的单位参与竞买。")
    w.table([["序号", "标的", "数量", "存放地点"],
             ["1", "报废集装箱牵引车及港内作业车辆", "37辆", "二号港区堆场"],
             ["2", "废旧钢材（钢轨、钢丝绳、门机拆解件）", "约860吨", "三号港区废料库"]])
    w.ps(["1.竞价方式：整体竞价，价高者得；本次竞价设有保留价，保留价不公开，最高报价低于保留价的，竞价不成交。",
          "2.竞价保证金：人民币伍万元整（¥50,000.00），须于报名截止前汇入处置单位指定账户。",
          "3.报名及竞价文件递交截止时间：2027年3月3日16:00。",
          "4.网络竞价时间：2027年3月4日9:00—10:00，在滨海港务集团电子采购平台进行，每次加价幅度不低于人民币5000元。",
          "5.看样时间：2027年2月24日至3月2日工作日，联系人：资产管理部 卢工 0532-86910078。"])
    w.h(1, "二、竞买人须知")
    w.h(2, "1. 竞买人资格")
    w.p("竞买人须为依法设立的企业法人，具有再生资源回收经营备案；参与报废车辆竞买的，须具有报废机动车回收拆解资质或与具有该资质的企业签订委托拆解协议。")
    w.h(2, "2. 报价无效")
    w.ps(["竞买人有下列情形之一的，其报价无效，竞价保证金不予退还：",
          "（1）未在规定时间内缴纳竞价保证金而参与竞价的；",
          "（2）不具有再生资源回收经营备案的；",
          "（3）成交后放弃受让或未在5个工作日内付清全部价款的；",
          "（4）与其他竞买人恶意串通压价的。",
          "竞价过程中因网络故障中断的，由平台恢复后继续竞价，已提交的报价不影响其报价的有效性。"])
    w.h(2, "3. 标的交付")
    w.ps(["★3.1 竞买人须自行承担拆解、装运及运输费用，并于付清价款后10日内清运完毕。",
          "★3.2 报废机动车须交由具有报废机动车回收拆解资质的企业拆解，并向处置单位提供《报废机动车回收证明》。",
          "3.3 清运期间须遵守港区安全管理规定，发生安全事故的由竞买人承担全部责任。"])
    w.h(1, "三、竞价文件格式")
    w.h(2, "竞价文件（一）竞买申请书")
    w.p("致：" + buyer)
    ot.Writer.underlined(w, "我单位自愿参加", "（项目名称）的网络公开竞价，已仔细阅读竞价文件并现场看样，对标的现状无异议。")
    ot.Writer.underlined(w, "竞买人名称：", "")
    ot.Writer.underlined(w, "统一社会信用代码：", "")
    ot.Writer.underlined(w, "联系地址：", "")
    ot.Writer.underlined(w, "联系人及电话：", "")
    w.p("竞买人（盖章）            日期：    年  月  日")
    w.h(2, "竞价文件（二）竞买承诺书")
    w.p("我单位承诺：竞价成交后按约定付清价款，按期清运并依法拆解、处置，不将报废车辆整车或“五大总成”转卖。")
    w.h(2, "竞价文件（三）法定代表人授权委托书")
    w.ps(["本人" + U + "（法定代表人）系" + U + "（竞买人名称）的法定代表人，现委托" + U + "（被委托人）代表我单位参加" + U +
          "（项目名称）的竞价及成交后的交割事宜。",
          "被委托人职务：" + U,
          "竞买人（盖章）：" + U])
    w.h(2, "竞价文件（四）资质证明文件")
    w.p("（营业执照、再生资源回收经营备案回执、报废机动车回收拆解资质证书或委托拆解协议复印件。）")
    w.h(2, "竞价文件（五）竞价报价单")
    w.p("（网络竞价结束后，成交人当场填写并签章确认。）")
    w.table([["标的", "成交总价（元）", "大写"], ["报废车辆及废旧钢材（整体）", "", ""]])
    return {
        "shape": "国企报废资产公开竞价处置 (self-run, heading styles, .docx): the bidder pays, a secret reserve price, 竞价保证金 伍万元（¥50,000.00）, registration deadline and online bidding the next day, （1） items under 其报价无效, ★ removal terms, forms 竞价文件（一）… with underlined-space blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-03-03T16:00:00", "openTime": "", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "50000"},
        "veto": [{"head": "竞买人有下列情形之一的，其报价无效",
                  "items": ["未在规定时间内缴纳竞价保证金", "不具有再生资源回收经营备案", "放弃受让或未在5个工作日内付清全部价款",
                            "恶意串通压价"]}],
        "not_veto": ["不影响其报价的有效性"],
        "star": ["付清价款后10日内清运完毕", "交由具有报废机动车回收拆解资质的企业拆解"],
        "forms": [{"title": "竞买申请书"}, {"title": "竞买承诺书"}, {"title": "法定代表人授权委托书"}, {"title": "资质证明文件"},
                  {"title": "竞价报价单", "price": True}],
        "also": [],
        "blanks": [
            {"form": "竞买申请书", "blanks": [["我单位自愿参加", "projectName"], ["竞买人名称：", "company"],
                                             ["统一社会信用代码：", "creditCode"], ["联系地址：", "address"]],
             "beyond": ["五大总成"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["参加", "projectName"],
                                                      ["被委托人职务：", "agentPost"], ["竞买人（盖章）：", "company"]],
             "beyond": ["再生资源回收经营备案回执"]},
        ],
    }


def power_refit(w):
    """电力公司办公区改造询比采购 (non-tender SOE purchase, heading styles, .doc): the purchase run by the
    group's tendering company, the 前附表 pointing to the notice (见询比采购公告), the ceiling in words only,
    no deposit, the veto list a 序号 / 否决项 / 评审依据 table, ★ works terms, forms F.1 … with XXXXXX
    placeholders."""
    name = "东岭电力有限公司调度大楼六层办公区改造工程"
    code = "DLDL-XB-2027-0042"
    buyer = "东岭电力有限公司"
    agency = "东岭能源集团招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("询比采购文件", bold=True, center=True)
    w.p("采购编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购组织机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 询比采购公告")
    w.ps(["1.采购条件：本项目资金已落实，采用询比采购方式，由" + agency + "组织实施。",
          "2.项目概况：调度大楼六层约1450平方米办公区的拆除、隔墙、吊顶、地面、强弱电及空调末端改造，计划工期45日历天。",
          "3.响应人资格：具有建筑装修装饰工程专业承包二级及以上资质和有效的安全生产许可证；拟派项目负责人具有建筑工程专业二级及以上注册建造师执业资格。",
          "4.最高限价：人民币肆拾捌万陆仟元整（含税）。",
          "5.响应文件递交截止时间：2027年3月9日上午10:00；响应文件开启时间：同响应截止时间，地点：东岭能源集团招标有限公司三楼开标室。",
          "6.本项目不收取响应保证金。",
          "7.联系方式：采购组织机构 " + agency + "  联系人：严工  电话：0351-7730912"])
    w.h(1, "第二章 响应人须知")
    w.p("响应人须知前附表", bold=True, center=True)
    w.table([["条款号", "内容", "说明与要求"],
             ["1.1", "采购人", buyer],
             ["1.2", "采购组织机构", agency],
             ["1.3", "项目名称", name],
             ["1.4", "最高限价", "见询比采购公告第4条"],
             ["2.1", "响应截止时间", "见询比采购公告第5条"],
             ["2.2", "响应有效期", "响应截止之日起60日"],
             ["3.1", "评审方法", "经评审的最低价法"]])
    w.h(1, "第三章 评审办法")
    w.p("评审小组对响应文件进行初步评审，响应文件有下表所列情形之一的，作否决处理：")
    w.table([["序号", "否决项", "评审依据"],
             ["1", "响应函未加盖响应人公章或未经法定代表人或其授权代表签字", "响应函"],
             ["2", "响应人不具有建筑装修装饰工程专业承包二级及以上资质", "资质证书"],
             ["3", "响应报价超过最高限价", "报价一览表"],
             ["4", "响应工期超过45日历天", "响应函"],
             ["5", "拟派项目负责人在其他在建项目中任职", "承诺书"]])
    w.p("响应文件中存在的计算错误，经响应人书面确认修正的，不作否决处理。")
    w.h(1, "第四章 技术要求")
    w.ps(["★1.计划工期：45日历天，须在2027年5月31日前完工。",
          "★2.施工期间不得影响五层及七层调度业务的正常运行，噪声作业须安排在夜间或节假日。",
          "3.装修材料须符合GB 50325室内环境污染控制标准。"])
    w.h(1, "第五章 响应文件格式")
    w.h(2, "F.1 询比响应函")
    w.ps(["致：XXXXXX（采购人名称）",
          "我方已仔细研究XXXXXX（项目名称）询比采购文件（采购编号：XXXXXX），愿以人民币XXXXXX元（含税）的总价、XXXXXX日历天的工期完成本项目的全部工程。",
          "响应人名称（公章）：XXXXXX",
          "统一社会信用代码：XXXXXX",
          "注册地址：XXXXXX",
          "法定代表人或其授权代表（签字）：",
          "日期：XXXX年XX月XX日"])
    w.h(2, "F.2 法定代表人身份证明")
    w.ps(["XXXXXX（姓名）现任XXXXXX（响应人名称）XXXXXX（职务），是我单位的法定代表人。", "特此证明。", "响应人名称（公章）：XXXXXX"])
    w.h(2, "F.3 授权委托书")
    w.ps(["本人XXXXXX（姓名）系XXXXXX（响应人名称）的法定代表人，现授权XXXXXX（姓名）为我单位授权代表，参加XXXXXX（项目名称）的询比采购活动，"
          "以我单位名义签署响应文件、澄清和处理有关事宜。",
          "授权代表职务：XXXXXX",
          "响应人名称（公章）：XXXXXX"])
    w.h(2, "F.4 报价一览表")
    w.table([["项目名称", "响应总价（元，含税）", "税率", "工期（日历天）"], ["", "", "", ""]])
    w.h(2, "F.5 已标价工程量清单")
    w.p("（按采购人提供的工程量清单格式填报。）")
    w.h(2, "F.6 施工方案")
    w.p("（包括施工部署、进度计划、成品保护、不停电施工及安全文明措施。）")
    w.h(2, "F.7 项目管理人员表")
    w.table([["岗位", "姓名", "证书名称", "证书编号"], ["项目负责人", "", "", ""], ["安全员", "", "", ""]])
    w.h(2, "F.8 安全承诺书")
    w.p("我单位承诺严格遵守采购人生产区域安全管理规定，进场人员经安全培训考试合格后方可作业。")
    return {
        "shape": "电力公司询比采购 (SOE non-tender purchase, heading styles, .doc): run by the group's tendering company, a 前附表 pointing to the notice, the ceiling in words only, no deposit, the veto list a 序号/否决项/评审依据 table, ★ works terms, forms F.1 … with XXXXXX placeholders",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-09T10:00:00", "openTime": "2027-03-09T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "486000", "depositYuan": ""},
        "veto": [{"head": "响应文件有下表所列情形之一的，作否决处理",
                  "items": ["响应函未加盖响应人公章", "不具有建筑装修装饰工程专业承包二级及以上资质", "响应报价超过最高限价",
                            "响应工期超过45日历天", "在其他在建项目中任职"]}],
        "not_veto": ["不作否决处理"],
        "star": ["须在2027年5月31日前完工", "不得影响五层及七层调度业务的正常运行"],
        "forms": [{"title": "询比响应函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "报价一览表", "price": True},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工方案"}, {"title": "项目管理人员表"}, {"title": "安全承诺书"}],
        "also": [],
        "blanks": [
            {"form": "询比响应函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["采购编号：", "projectCode"],
                                             ["响应人名称（公章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["注册地址：", "address"]],
             "beyond": ["是我单位的法定代表人"]},
            {"form": "法定代表人身份证明", "blanks": [["", "legal"], ["现任", "company"], ["响应人名称（公章）：", "company"]],
             "beyond": ["现授权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                             ["授权代表职务：", "agentPost"], ["响应人名称（公章）：", "company"]],
             "beyond": ["响应总价（元，含税）"]},
        ],
    }


def car_lease(w):
    """税务局公务用车租赁服务公开招标 (.doc, bold text): the budget per year with the two-year total, a
    ceiling per car and month (no amount), no deposit, a deadline with the weekday, 1. items under a long
    head, ★ vehicle terms, forms numbered "1 投标函" without punctuation, blanks drawn as underlined tabs."""
    name = "沧澜市税务局2027—2028年度公务用车租赁服务采购项目"
    code = "CLSW-2027-GK-09"
    buyer = "国家税务总局沧澜市税务局"
    agency = "沧澜华诚项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 投标邀请", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对" + name + "进行公开招标，欢迎合格的供应商投标。")
    w.ps(["一、采购内容：租赁小型轿车18辆、7座商务车4辆，含车辆保险、年检、维修保养及替换车服务（不含驾驶员），租赁期两年。",
          "二、预算金额：人民币96万元/年，两年合计192万元。",
          "三、最高限价：小型轿车6500元/辆·月，7座商务车9800元/辆·月。",
          "四、投标保证金：本项目不收取。",
          "五、投标截止时间及开标时间：2027年4月13日（星期二）9:30",
          "开标地点：沧澜市公共资源交易中心（沧澜市政务服务中心B座4楼）",
          "六、联系方式：采购人 " + buyer + " 财务管理科 邓先生 0739-5301122；采购代理机构 " + agency + " 龙女士 0739-5218890"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标人须具有道路运输经营许可证（汽车租赁备案），不接受联合体投标。",
          "2.投标报价为两年租赁期内全部费用，按月结算。"])
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["投标文件属下列情况之一的，应当在资格性、符合性检查时按照无效投标处理：",
          "1.未按照招标文件规定要求签署、盖章的；",
          "2.不具备招标文件中规定的资格要求的；",
          "3.投标报价超过预算金额或单车月租金超过最高限价的；",
          "4.租赁车辆的排量、车龄不符合采购需求的；",
          "5.未提供拟租赁车辆行驶证及保险单复印件的。",
          "投标文件的非实质性瑕疵，评标委员会可要求投标人澄清，不作为无效投标处理。"])
    w.p("第四章 采购需求", bold=True, center=True)
    w.ps(["★1.小型轿车为1.6L（含）以下排量或纯电动车型，7座商务车为2.0L（含）以下排量，车龄均不超过3年。",
          "★2.提供备用车辆不少于2辆，车辆送修时2小时内提供同级替换车。",
          "3.车辆须投保交强险、车损险及不低于200万元的第三者责任险。"])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("1 投标函", bold=True, center=True)
    tabbed(w, ["致：", None])
    tabbed(w, ["我方参加", None, "（项目名称）（项目编号：", None, "）的投标，愿按招标文件的要求提供公务用车租赁服务，投标总价见开标一览表。"])
    w.p("本投标自开标之日起90日内有效。")
    tabbed(w, ["投标人名称（盖章）：", None])
    tabbed(w, ["统一社会信用代码：", None])
    tabbed(w, ["地址：", None])
    w.p("日期：    年  月  日")
    w.p("2 开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "小型轿车月租金（元/辆·月）", "商务车月租金（元/辆·月）"], ["", "", "", ""]])
    w.p("3 分项报价明细表", bold=True, center=True)
    w.table([["序号", "车型", "品牌型号", "数量", "月租金（元）", "两年合计（元）"], ["1", "小型轿车", "", "18", "", ""], ["2", "7座商务车", "", "4", "", ""]])
    w.p("4 法定代表人身份证明", bold=True, center=True)
    tabbed(w, ["投标人名称：", None])
    tabbed(w, ["姓名：", None, "  职务：", None])
    tabbed(w, ["系", None, "（投标人名称）的法定代表人。"])
    w.p("5 法定代表人授权委托书", bold=True, center=True)
    tabbed(w, ["本人", None, "（姓名）系", None, "（投标人名称）的法定代表人，现授权", None, "（姓名）为我方代理人，参加", None,
               "（项目名称）的投标活动，代理人签署的一切文件我方均予承认。"])
    tabbed(w, ["代理人职务：", None])
    tabbed(w, ["投标人名称（盖章）：", None])
    w.p("6 拟投入车辆一览表", bold=True, center=True)
    w.table([["序号", "车牌号", "品牌型号", "排量", "注册日期", "行驶里程（公里）"], ["", "", "", "", "", ""]])
    w.p("7 服务方案", bold=True, center=True)
    w.p("（包括车辆管理、保养维修、替换车保障、应急响应，格式自拟。）")
    w.p("8 中小企业声明函", bold=True, center=True)
    w.p("本公司郑重声明，本公司参加本项目采购活动，服务全部由符合政策要求的中小企业承接。")
    return {
        "shape": "税务局公务用车租赁公开招标 (.doc, bold text): budget per year and two-year total, a ceiling per car and month, no deposit, 2027年4月13日（星期二）9:30, 1. items, ★ vehicle terms, forms \"1 投标函\" without punctuation, blanks drawn as underlined tabs",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-13T09:30:00", "openTime": "2027-04-13T09:30:00", "budgetYuan": "1920000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "投标文件属下列情况之一的，应当在资格性、符合性检查时按照无效投标处理",
                  "items": ["未按照招标文件规定要求签署、盖章", "不具备招标文件中规定的资格要求", "单车月租金超过最高限价",
                            "排量、车龄不符合采购需求", "未提供拟租赁车辆行驶证及保险单复印件"]}],
        "not_veto": ["不作为无效投标处理"],
        "star": ["车龄均不超过3年", "备用车辆不少于2辆"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "拟投入车辆一览表"}, {"title": "服务方案"},
                  {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方参加", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（盖章）：", "company"], ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["投标总价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                      ["代理人职务：", "agentPost"], ["投标人名称（盖章）：", "company"]],
             "beyond": ["行驶里程"]},
        ],
    }


def park_rebid(w):
    """湿地公园景观提升工程（二次）施工招标 (Word heading styles, .docx): the tender published again after too
    few bids, the deadline written 2027-04-20 09:30, the deposit a share of the bid (no amount), a ceiling
    with cents, a veto item with lettered sub-items, forms under 第八章 where, as in the national standard
    text, both 法定代表人身份证明 and 授权委托书 are numbered 二、, blanks drawn as full-width spaces."""
    name = "凤鸣湖湿地公园景观提升工程（二次）"
    code = "FMH-JG-2027-003-2"
    buyer = "凤鸣新区建设管理中心"
    agency = "金穗工程项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["1.招标条件：本项目首次招标因递交投标文件的投标人不足三家而终止，现重新组织公开招标。招标人为" + buyer + "，建设资金来自区级财政资金。",
          "2.项目概况与招标范围：湿地公园园路、驳岸、栈道及约6.8万平方米的绿化种植工程，计划工期150日历天，缺陷责任期24个月。",
          "3.投标人资格要求：具备市政公用工程施工总承包三级及以上资质或园林绿化相关业绩；项目经理须具备市政公用工程专业二级及以上注册建造师执业资格。",
          "4.招标文件获取：2027-03-28 09:00至2027-04-02 17:00，在凤鸣新区电子招标投标交易平台下载。",
          "5.投标截止时间：2027-04-20 09:30；开标时间：同投标截止时间；开标地点：凤鸣新区公共资源交易中心第二开标室。",
          "6.联系方式：招标人 " + buyer + "  联系人：封工 0759-3390170；招标代理机构 " + agency + "  联系人：包工 0759-3218826"])
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", buyer],
             ["1.1.3", "招标代理机构", agency],
             ["1.1.4", "项目名称", name],
             ["3.2.4", "招标控制价", "人民币3,268,904.00元"],
             ["3.3.1", "投标有效期", "90日历天"],
             ["3.4.1", "投标保证金", "投标报价的2%，以银行保函或保证保险方式提交"],
             ["4.2.1", "投标截止时间", "见招标公告"],
             ["5.1", "开标时间和地点", "同投标截止时间，地点见招标公告"]])
    w.h(1, "第三章 评标办法（经评审的最低投标价法）")
    w.ps(["投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标：",
          "（1）投标函未按规定加盖投标人单位章且未经法定代表人或其委托代理人签字的；",
          "（2）投标人不具备招标文件规定的资格条件的；",
          "（3）投标报价有下列情形之一的：",
          "a.高于招标控制价的；",
          "b.低于成本且不能合理说明的；",
          "c.分部分项工程量清单中的项目编码、数量与招标工程量清单不一致的；",
          "（4）投标工期超过150日历天的；",
          "（5）未按规定提交投标保证金的。",
          "投标文件中的个别笔误，经评标委员会要求并经投标人书面澄清的，不作为否决投标的依据。"])
    w.h(1, "第四章 合同条款及格式")
    w.p("采用《标准施工招标文件》通用合同条款。")
    w.h(1, "第五章 工程量清单")
    w.p("（见电子招标文件附件。）")
    w.h(1, "第八章 投标文件格式")
    w.h(2, "一、投标函及投标函附录")
    w.ps(["（一）投标函",
          "致：" + FS + "（招标人名称）",
          "1.我方已仔细研究了" + FS + "（项目名称）施工招标文件的全部内容，愿意以人民币（大写）" + FS + "的投标总报价，工期" + FS + "日历天，"
          "按合同约定实施和完成承包工程。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "投标人：" + FS + "（盖单位章）",
          "法定代表人或其委托代理人：" + FS + "（签字）",
          "地址：" + FS,
          "电话：" + FS,
          "（二）投标函附录"])
    w.table([["序号", "条款名称", "约定内容"], ["1", "项目经理", "姓名："], ["2", "工期", "日历天"], ["3", "缺陷责任期", "24个月"]])
    w.h(2, "二、法定代表人身份证明")
    w.ps(["投标人名称：" + FS,
          "单位性质：" + FS,
          "地址：" + FS,
          "姓名：" + FS + "性别：" + FS + "年龄：" + FS + "职务：" + FS,
          "系" + FS + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + FS + "（盖单位章）"])
    w.h(2, "二、授权委托书")
    w.ps(["本人" + FS + "（姓名）系" + FS + "（投标人名称）的法定代表人，现委托" + FS + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、澄清、"
          "说明、补正、递交、撤回、修改" + FS + "（项目名称）施工投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
          "代理人无转委托权。",
          "投标人：" + FS + "（盖单位章）",
          "法定代表人：" + FS + "（签字）",
          "委托代理人：" + FS + "（签字）"])
    w.h(2, "三、投标保证金")
    w.p("（附银行保函或保证保险保单。）")
    w.h(2, "四、已标价工程量清单")
    w.p("（按第五章格式填报。）")
    w.h(2, "五、施工组织设计")
    w.p("（包括苗木栽植与养护、驳岸施工、雨季施工及成活率保证措施。）")
    w.h(2, "六、项目管理机构")
    w.table([["职务", "姓名", "职称", "执业资格证书编号"], ["项目经理", "", "", ""], ["技术负责人", "", "", ""]])
    w.h(2, "七、资格审查资料")
    w.p("（营业执照、资质证书、安全生产许可证、项目经理注册证书。）")
    return {
        "shape": "园林景观施工招标（二次） (heading styles, .docx): re-tendered after too few bids, 2027-04-20 09:30, deposit 投标报价的2%, 招标控制价 with .00, a 前附表 pointing to the notice, a veto item with a. b. c. sub-items, forms under 第八章 with two 二、, blanks as full-width spaces",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-20T09:30:00", "openTime": "2027-04-20T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "3268904", "depositYuan": ""},
        "veto": [{"head": "投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未按规定加盖投标人单位章", "不具备招标文件规定的资格条件", "高于招标控制价", "低于成本且不能合理说明",
                            "投标工期超过150日历天", "未按规定提交投标保证金"]}],
        "not_veto": ["不作为否决投标的依据"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "投标保证金"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"}, {"title": "项目管理机构"},
                  {"title": "资格审查资料"}],
        "also": ["投标函附录"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                             ["投标人：", "company"]],
             "beyond": ["保证保险保单"]},
        ],
    }


def bond_underwriter(w):
    """城投集团公司债券主承销商选聘 (self-run, PDF with a footer only, bold text): the price a fee rate on the
    issue (no budget, no ceiling), no deposit, responses due one day and opened days later, the invalid
    cases as —— lines, ★ terms, forms 应聘文件之一 … ."""
    name = "澜江城市投资发展集团有限公司2027年度公司债券主承销商选聘项目"
    code = "LJCT-XP-2027-002"
    buyer = "澜江城市投资发展集团有限公司"
    w.running("", footer="第{PAGE}页")
    w.p(name, bold=True, center=True)
    w.p("选聘公告及应聘须知", bold=True, center=True)
    w.p("选聘编号：" + code, center=True)
    w.page()
    w.p("一、选聘公告", bold=True)
    w.ps(["为做好本集团2027年度公司债券（拟注册规模不超过人民币20亿元，期限不超过7年）的发行工作，" + buyer + "现公开选聘主承销商一家，"
          "有关事项公告如下。",
          "（一）服务内容：债券发行方案设计、申报材料制作、注册沟通、簿记建档、承销发行及存续期管理。",
          "（二）报价方式：应聘人以承销费率（年化，按发行规模计）报价，承销费率上限为0.25%/年。",
          "（三）应聘人资格：具有中国证监会核准的证券承销与保荐业务资格；近三年（2024年至今）主承销公司债券不少于30只；近三年未受到证监会"
          "或证券交易所的行政处罚或纪律处分。",
          "（四）应聘文件递交截止时间：2027年2月26日17:00前，逾期送达的不予接收。",
          "（五）应聘文件开启时间：2027年3月1日9:30，地点：澜江城投大厦18楼第一会议室，应聘人可派代表参加。",
          "（六）本次选聘不收取保证金。",
          "（七）联系人：资金财务部 石经理  电话：0755-26618872"])
    w.p("二、评审办法", bold=True)
    w.ps(["评审小组由集团资金财务部、法务部、纪检监察部人员及外聘专家共五人组成，采用综合评分法。",
          "应聘文件有下列情形之一的，作无效应聘处理，不进入综合评分：",
          "——不具有证券承销与保荐业务资格的；",
          "——报出的承销费率高于0.25%/年或报出两个以上费率的；",
          "——近三年受到证监会或证券交易所行政处罚或纪律处分的；",
          "——拟派项目负责人不具有保荐代表人资格或债券从业经验不足五年的；",
          "——应聘文件未加盖应聘人公章的。",
          "应聘文件存在的细微偏差，评审小组可要求应聘人书面澄清，不影响其应聘的有效性。"])
    w.table([["评分项", "分值", "评分标准"], ["承销业绩", "25", "近三年主承销公司债券只数及规模排名"],
             ["发行方案", "30", "方案可行、利率预估合理、簿记组织严密的得20-30分"], ["团队配置", "15", "项目负责人为保荐代表人的得5分"],
             ["承销费率", "30", "以最低有效费率为基准"]])
    w.p("三、服务要求", bold=True)
    w.ps(["★1.中选后20个工作日内完成申报材料并提交证券交易所。",
          "★2.包销承诺：发行规模内未足额认购的部分由主承销商按不低于30%的比例余额包销。",
          "3.存续期内每年提供一次跟踪评级及信息披露辅导。"])
    w.page()
    w.p("四、应聘文件格式", bold=True)
    w.p("应聘文件之一：应聘函", bold=True, center=True)
    w.ps(["致：" + U,
          "我公司已认真阅读" + U + "（项目名称）的选聘公告及应聘须知（选聘编号：" + U + "），自愿应聘担任主承销商，并承诺所提供的资料真实、准确、完整。",
          "应聘人全称（公章）：" + U,
          "注册地址：" + U,
          "统一社会信用代码：" + U,
          "联系人及电话：" + U,
          "日期：" + U])
    w.p("应聘文件之二：承销费率报价函", bold=True, center=True)
    w.table([["服务内容", "承销费率（%/年）", "大写", "备注"], ["公司债券主承销", "", "", "按实际发行规模计"]])
    w.p("应聘文件之三：法定代表人授权书", bold=True, center=True)
    w.ps(["兹授权" + U + "（被授权人姓名，职务：" + U + "）代表我公司参加" + U + "（项目名称）的应聘活动，并签署相关文件。",
          "法定代表人：" + U + "（签字）",
          "应聘人全称（公章）：" + U])
    w.p("应聘文件之四：债券发行方案", bold=True, center=True)
    w.p("（包括发行品种与期限结构、利率区间预估、申报及发行时间表、投资者推介与簿记安排，格式自拟。）")
    w.p("应聘文件之五：承销团队介绍", bold=True, center=True)
    w.table([["姓名", "拟任职务", "从业资格", "从业年限", "主要承销项目"], ["", "", "", "", ""]])
    w.p("应聘文件之六：近三年承销业绩表", bold=True, center=True)
    w.table([["序号", "发行人", "债券简称", "发行规模（亿元）", "发行时间", "担任角色"], ["", "", "", "", "", ""]])
    w.p("应聘文件之七：廉洁承诺书", bold=True, center=True)
    w.p("我公司承诺在选聘及服务过程中不向选聘单位工作人员提供任何形式的不正当利益。")
    return {
        "shape": "城投集团债券主承销商选聘 (self-run, PDF with a footer only, bold text): priced as a fee rate (no budget, no ceiling), no deposit, responses due 17:00前 and opened three days later, —— lines under 作无效应聘处理, ★ terms, forms 应聘文件之一：…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-02-26T17:00:00", "openTime": "2027-03-01T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "应聘文件有下列情形之一的，作无效应聘处理",
                  "items": ["不具有证券承销与保荐业务资格", "承销费率高于0.25%/年或报出两个以上费率", "行政处罚或纪律处分",
                            "不具有保荐代表人资格", "未加盖应聘人公章"]}],
        "not_veto": ["不影响其应聘的有效性"],
        "star": ["20个工作日内完成申报材料", "不低于30%的比例余额包销"],
        "forms": [{"title": "应聘函"}, {"title": "承销费率报价函", "price": True}, {"title": "法定代表人授权书"}, {"title": "债券发行方案"},
                  {"title": "承销团队介绍"}, {"title": "近三年承销业绩表"}, {"title": "廉洁承诺书"}],
        "also": [],
        "blanks": [
            {"form": "应聘函", "blanks": [["致：", "purchaser"], ["我公司已认真阅读", "projectName"], ["选聘编号：", "projectCode"],
                                         ["应聘人全称（公章）：", "company"], ["注册地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["按实际发行规模计"]},
            {"form": "法定代表人授权书", "blanks": [["兹授权", "agent"], ["职务：", "agentPost"], ["参加", "projectName"],
                                                  ["应聘人全称（公章）：", "company"]],
             "beyond": ["利率区间预估"]},
        ],
    }


# name, writer function, Word heading styles, what the buyer publishes
TENDERS = [
    ("n01-insurance", insurance_selection, False, "pdf"),
    ("n02-bank", bank_escort, True, "docx"),
    ("n03-concession", waste_concession, False, "doc"),
    ("n04-notice", single_source_notice, False, "docx"),
    ("n05-correction", maintenance_correction, False, "pdf"),
    ("n06-auction", scrap_auction, True, "docx"),
    ("n07-refit", power_refit, True, "doc"),
    ("n08-lease", car_lease, False, "doc"),
    ("n09-rebid", park_rebid, True, "docx"),
    ("n10-underwriter", bond_underwriter, False, "pdf"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

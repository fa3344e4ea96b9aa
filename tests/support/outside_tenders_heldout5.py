#!/usr/bin/python3
"""A fifth held-out set of tenders: ordinary tenders of common kinds, each in its own
province's template and its agency's house style, with our key to each.

The earlier held-out sets have been mended against; this one is kept from those
who mend the rules, so it goes on saying how tenders nobody has seen fare. Where
the earlier sets sought unusual shapes, this one is the population a bid writer
meets most days, each with the small quirks of its house: a county hospital's
colour ultrasound open tender (PDF, running header) whose budget is in 万元 with
two decimals, whose invalid list runs （一）… and whose forms are 附件1-投标函 …;
a primary school's renovation works tender whose 招标控制价 has cents, whose
deadline reads 上午9：30 with a full-width colon and whose forms run 1、投标函 …;
a city's digital city-management platform (.doc) whose ceiling is stated as
equal to the budget written in words and figures, whose deadline says 9点30分,
with no deposit and forms 格式1：…; a street office's property services
consultation (磋商) whose budget covers three years, whose deposit is in words,
whose consultation time is no opening time and whose blanks are spaces; an
engineering supervision tender (PDF) with a 前附表, a ceiling in 万元, a
deposit of 1万元, veto items ①…⑥ on their own lines and opening "同投标截止时间";
a natural-resources bureau's planning consultancy (磋商) with the budget and
ceiling in 万元 and forms 附件一 …; a public-security bureau's vehicle inquiry
(.doc) whose budget is given with the unit price and whose ceiling is per car
only, with ★ parameters and the forms of an inquiry; a publicity office's
printing service (PDF, bold text, no header) priced by unit rates under a
budget, with forms 附表1 …; a district's greening maintenance open tender whose
forms carry （格式） after their titles and whose amounts have thousands
separators; and a university's office-furniture tender (.doc) with ▲ items,
its budget under 预算金额（元）： and its deadline written 上午09:00.

    outside_tenders_heldout5.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of
outside_tenders.py (its Writer, its checks and its conversion are used as they are).
As in the earlier held-out sets, a line a person signs (（签字）, 签字或盖章) is no blank
of the key, nor is a date; a 磋商/谈判 time is no opening time; an amount given only
per unit is no amount in yuan (the key leaves it "" not stated); amounts are whole
yuan (cents dropped); a blank's hint need not survive the fill.
"""

import os
import sys


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


def letter_and_powers(w, title_letter, title_cert, title_power, name_hint="（项目名称）", to="致：", code=True):
    """The three forms every bid signs, in the wording most agencies copy, under the titles the caller's
    house gives them. Returns nothing: the caller's key names the blanks."""
    w.p(title_letter, bold=True, center=True)
    w.p(to + U)
    w.p("根据贵方" + U + name_hint + ("（项目编号：" + U + "）" if code else "") +
        "的采购邀请，签字代表" + U + "（姓名、职务）经正式授权并代表投标人" + U + "（投标人名称）提交投标文件正本一份、副本四份。")
    w.ps(["据此函，签字代表宣布同意如下：",
          "1.所附投标报价表中规定的应提交和交付的货物或服务投标总价为人民币（大写）" + U + "元（¥" + U + "）。",
          "2.投标人将按招标文件的规定履行合同责任和义务。",
          "3.本投标有效期为自开标之日起90日历天。",
          "投标人名称（公章）：" + U,
          "地址：" + U,
          "联系电话：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p(title_cert, bold=True, center=True)
    w.ps(["单位名称：" + U,
          "统一社会信用代码：" + U,
          "姓名：" + U + "  性别：____  年龄：____  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人（公章）：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p(title_power, bold=True, center=True)
    w.ps(["本授权书声明：注册于" + U + "（投标人地址）的" + U + "（投标人名称）的法定代表人" + U + "（姓名），代表本公司授权" + U +
          "（被授权人姓名）为本公司的合法代理人，就" + U + name_hint + "的投标，以本公司名义处理一切与之有关的事务。",
          "本授权书于    年  月  日签字生效，特此声明。",
          "被授权人职务：" + U,
          "法定代表人（签字）：",
          "被授权人（签字）：",
          "投标人（公章）：" + U])
    w.page()


def letter_key(title_letter, title_cert, title_power, after_letter, after_cert, after_power, addressee=True, code=True):
    """The key to letter_and_powers' blanks; the titles are the forms' names, without the house's numbering."""
    letter = ([["致：", "addressee"]] if addressee else []) + [["根据贵方", "projectName"]]
    if code:
        letter.append(["项目编号：", "projectCode"])
    letter += [["代表投标人", "company"], ["投标人名称（公章）：", "company"], ["地址：", "address"]]
    return [
        {"form": title_letter, "blanks": letter, "beyond": after_letter},
        {"form": title_cert, "blanks": [["单位名称：", "company"], ["统一社会信用代码：", "creditCode"], ["姓名：", "legal"],
                                        ["系", "company"], ["投标人（公章）：", "company"]],
         "beyond": after_cert},
        {"form": title_power, "blanks": [["注册于", "address"], ["的", "company"], ["的法定代表人", "legal"],
                                         ["代表本公司授权", "agent"], ["就", "projectName"], ["被授权人职务：", "agentPost"],
                                         ["投标人（公章）：", "company"]],
         "beyond": after_power},
    ]


# ---------------------------------------------------------------------------

def hospital_ultrasound(w):
    """县人民医院彩色多普勒超声诊断仪公开招标 (PDF, Word headings, running header): 采购人信息 / 代理机构信息,
    预算 in 万元 with two decimals and a ceiling equal to it, no deposit, （一）… invalid list, ★ and ▲ in the
    technical text, forms 附件1-投标函 …"""
    name = "蓬溪县人民医院彩色多普勒超声诊断仪采购项目"
    code = "N5109212027000081"
    buyer = "蓬溪县人民医院"
    agency = "四川中诚信项目管理有限公司"
    header = "蓬溪县人民医院彩色多普勒超声诊断仪采购项目招标文件"
    w.running(header)
    w.p("政府采购", bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目名称：" + name, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年四月", center=True)
    w.page()
    w.h(1, "第一章 投标邀请")
    w.p(agency + "受" + buyer + "的委托，对" + name + "以公开招标方式进行采购，欢迎符合资格条件的供应商参加投标。")
    w.h(2, "一、项目概况")
    w.ps(["1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.采购方式：公开招标",
          "4.预算金额：168.00万元（人民币）",
          "5.最高限价：168.00万元（人民币）",
          "6.采购需求：彩色多普勒超声诊断仪1台（高端全身应用型），含安装调试、培训及五年质保。",
          "7.本项目不接受联合体投标，不接受进口产品投标。"])
    w.h(2, "二、申请人的资格要求")
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.具有有效的医疗器械经营许可证或备案凭证（生产企业提供医疗器械生产许可证）。"])
    w.h(2, "三、获取招标文件")
    w.p("时间：2027年4月12日至2027年4月19日，每天上午9:00至12:00，下午14:00至17:30（北京时间，法定节假日除外）。地点：四川政府采购网。")
    w.h(2, "四、提交投标文件截止时间、开标时间和地点")
    w.ps(["提交投标文件截止时间：2027年5月6日 09:30（北京时间）",
          "开标时间：2027年5月6日 09:30（北京时间）",
          "地点：遂宁市公共资源交易服务中心蓬溪分中心开标三室"])
    w.h(2, "五、投标保证金")
    w.p("本项目不收取投标保证金。")
    w.h(2, "六、对本次招标提出询问，请按以下方式联系")
    w.ps(["1.采购人信息", "名 称：" + buyer, "地 址：蓬溪县赤城镇人民路中段66号", "联系方式：何老师 0825-5422108",
          "2.采购代理机构信息", "名 称：" + agency, "地 址：遂宁市船山区明月路199号", "联系方式：钟工 0825-2298871"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.ps(["1.投标文件应按第六章规定的格式编制，并按顺序装订。",
          "2.投标报价应包含货物、运输、安装、调试、培训、质保期内服务等全部费用。"])
    w.h(1, "第三章 评标办法")
    w.p("3.1 投标无效情形", bold=True)
    w.ps(["投标文件有下列情形之一的，其投标无效：",
          "（一）未按照招标文件的规定提交投标文件或投标文件未按要求签字、盖章的；",
          "（二）投标人不具备招标文件中规定的资格要求的；",
          "（三）投标报价超过招标文件中规定的预算金额或者最高限价的；",
          "（四）投标文件含有采购人不能接受的附加条件的；",
          "（五）不满足招标文件中★号条款要求的；",
          "（六）法律、法规和招标文件规定的其他无效情形。",
          "3.2 评标委员会对投标文件中含义不明确的内容，可要求投标人作出必要的澄清，澄清不得超出投标文件的范围。"])
    w.h(1, "第四章 采购需求")
    w.ps(["1.主机系统：★1.1 具有全数字化超声波束形成器，数字化通道数≥65万。",
          "▲1.2 主机显示器≥21.5英寸高分辨率医用显示器。",
          "★1.3 配置探头：凸阵、线阵、相控阵、腔内探头各1把。",
          "2.售后服务：★整机免费质保期不少于5年，接到报修后2小时内响应，24小时内到达现场。"])
    w.h(1, "第五章 政府采购合同主要条款")
    w.p("（合同格式另附）")
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.p("投标文件目录", bold=True, center=True)
    w.ps(["附件1-投标函", "附件2-开标一览表", "附件3-投标分项报价表", "附件4-法定代表人身份证明书", "附件5-法定代表人授权书",
          "附件6-技术参数响应及偏离表", "附件7-售后服务承诺", "附件8-中小企业声明函"])
    w.page()
    letter_and_powers(w, "附件1-投标函", "附件4-法定代表人身份证明书", "附件5-法定代表人授权书")
    # the price forms stand in their own place in the file, after the powers, as this house prints them
    w.p("附件2-开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "交货期", "质保期"], ["", "", "", ""]])
    w.p("附件3-投标分项报价表", bold=True, center=True)
    w.table([["序号", "名称", "品牌", "型号", "产地", "数量", "单价（元）", "总价（元）"], ["1", "彩色多普勒超声诊断仪", "", "", "", "1", "", ""]])
    w.p("附件6-技术参数响应及偏离表", bold=True, center=True)
    w.table([["序号", "招标文件要求", "投标响应", "偏离情况", "证明材料页码"], ["", "", "", "", ""]])
    w.p("附件7-售后服务承诺", bold=True, center=True)
    w.p("（格式自拟，内容包括质保期、响应时间、备品备件、培训计划等。）")
    w.p("附件8-中小企业声明函", bold=True, center=True)
    w.p("本公司郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加" + buyer + "的" + name + "采购活动，提供的货物全部由符合政策要求的中小企业制造。")
    return {
        "shape": "county hospital ultrasound open tender (PDF, Word headings, running header): 168.00万元, no deposit, （一）… invalid list, ★ / ▲, forms 附件1-投标函 …",
        "header": header,
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-06T09:30:00", "openTime": "2027-05-06T09:30:00", "budgetYuan": "1680000",
                  "priceCapYuan": "1680000", "depositYuan": ""},
        "veto": [{"head": "投标文件有下列情形之一的，其投标无效",
                  "items": ["未按照招标文件的规定提交投标文件", "不具备招标文件中规定的资格要求", "超过招标文件中规定的预算金额或者最高限价",
                            "含有采购人不能接受的附加条件", "不满足招标文件中★号条款要求", "法律、法规和招标文件规定的其他无效情形"]}],
        "not_veto": ["可要求投标人作出必要的澄清"],
        "star": ["数字化通道数≥65万", "主机显示器≥21.5英寸", "相控阵、腔内探头各1把", "整机免费质保期不少于5年"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权书"}, {"title": "技术参数响应及偏离表"},
                  {"title": "售后服务承诺"}, {"title": "中小企业声明函"}],
        "also": [],
        "blanks": letter_key("投标函", "法定代表人身份证明书", "法定代表人授权书",
                             ["单位名称："], ["本授权书声明"], ["投标总价（元）"]),
    }


def school_renovation(w):
    """小学教学楼维修改造工程施工招标 (.docx, Word headings): 简易招标公告, 招标控制价 with cents, deposit 4万元,
    deadline 上午9：30 with a full-width colon, 否决 list （1）…, forms 1、投标函 … with 投标函附录."""
    name = "如东县掘港小学教学楼维修改造工程"
    code = "RDJS2027-031"
    buyer = "如东县掘港小学"
    agency = "南通汇诚建设工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招 标 人：" + buyer, center=True)
    w.p("招标代理：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["1.招标条件：本招标项目" + name + "已由如东县教育体育局批准建设，资金来自财政性资金，招标人为" + buyer +
          "，委托" + agency + "代理招标，现对该项目施工进行公开招标。",
          "2.工程概况：教学楼屋面防水、外墙涂料、门窗更换及室内吊顶改造，建筑面积约5620平方米；计划工期：60日历天（暑期施工）。",
          "3.招标控制价：2386415.00元。",
          "4.投标人资格：具备建筑工程施工总承包三级及以上资质，项目经理具备建筑工程专业二级及以上注册建造师，不接受联合体。",
          "5.投标保证金：4万元，以银行转账方式从投标人基本账户汇入交易中心保证金专户。",
          "6.投标截止时间及开标时间：2027年6月8日上午9：30，开标地点：如东县公共资源交易中心开标一室（不见面开标）。",
          "7.联系方式：招标人 " + buyer + " 联系人：吴老师 电话：0513-84512260；招标代理 " + agency + " 联系人：丁工 电话：0513-85069921。"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", buyer],
             ["1.3.2", "计划工期", "60日历天"],
             ["3.3.1", "投标有效期", "90日历天"],
             ["4.2.1", "投标截止时间", "见招标公告"]])
    w.h(1, "第三章 评标办法（经评审的最低投标价法）")
    w.ps(["3.1 投标人有下列情形之一的，评标委员会应当否决其投标：",
          "（1）投标文件未按规定加盖投标人电子印章的；",
          "（2）投标报价高于招标控制价的；",
          "（3）拟派项目经理不满足招标文件要求或有在建工程的；",
          "（4）投标工期超过招标文件规定工期的；",
          "（5）不同投标人的电子投标文件由同一台电脑编制或机器码一致的。",
          "3.2 投标报价算术错误的，评标委员会按规定修正，修正后的报价经投标人确认后对其有约束力。"])
    w.h(1, "第四章 合同条款及格式")
    w.p("（采用江苏省建设工程施工合同示范文本）")
    w.h(1, "第五章 工程量清单")
    w.p("（见电子招标文件附件）")
    w.page()
    w.h(1, "第六章 投标文件格式")
    forms = ["1、投标函及投标函附录", "2、法定代表人身份证明", "3、授权委托书", "4、已标价工程量清单", "5、项目管理机构", "6、施工组织设计", "7、资格审查资料"]
    w.ps(forms)
    w.page()
    w.h(2, forms[0])
    w.p("投标函", bold=True, center=True)
    w.ps(["致：" + U + "（招标人名称）",
          "1.我方已仔细研究了" + U + "（项目名称）施工招标文件的全部内容，愿意以人民币（大写）" + U + "（¥" + U + "）的投标总报价，"
          "工期" + U + "日历天，按合同约定实施和完成承包工程。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "网址：" + U,
          "    年  月  日"])
    w.p("投标函附录", bold=True, center=True)
    w.table([["序号", "条款名称", "约定内容"], ["1", "项目经理", "姓名："], ["2", "工期", "日历天"], ["3", "缺陷责任期", ""]])
    w.page()
    w.h(2, forms[1])
    w.ps(["投标人名称：" + U, "单位性质：" + U, "地址：" + U, "姓名：" + U + " 性别：____ 年龄：____ 职务：____",
          "系" + U + "（投标人名称）的法定代表人。", "特此证明。", "投标人：" + U + "（盖单位章）"])
    w.page()
    w.h(2, forms[2])
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、"
          "澄清、递交、撤回、修改" + U + "（项目名称）施工投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
          "代理人无转委托权。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "委托代理人：" + U + "（签字）"])
    w.page()
    w.h(2, forms[3])
    w.p("（按第五章工程量清单格式填报，并提交计价软件导出的电子文件）")
    w.h(2, forms[4])
    w.table([["职务", "姓名", "职称", "执业资格证书编号", "备注"], ["项目经理", "", "", "", ""], ["技术负责人", "", "", "", ""]])
    w.h(2, forms[5])
    w.p("（包括施工方案、质量保证措施、安全文明施工措施、工期保证措施、暑期施工组织安排。）")
    w.h(2, forms[6])
    w.ps(["（一）投标人基本情况表", "（二）近年完成的类似项目情况表"])
    return {
        "shape": "school renovation works (.docx, Word headings): 简易公告, 招标控制价 2386415.00元, deposit 4万元, 上午9：30, （1） 否决 list, forms 1、…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-08T09:30:00", "openTime": "2027-06-08T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "2386415", "depositYuan": "40000"},
        "veto": [{"head": "投标人有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未按规定加盖投标人电子印章", "投标报价高于招标控制价", "拟派项目经理不满足招标文件要求",
                            "投标工期超过招标文件规定工期", "由同一台电脑编制或机器码一致"]}],
        "not_veto": ["修正后的报价经投标人确认后对其有约束力"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "项目管理机构"}, {"title": "施工组织设计"},
                  {"title": "资格审查资料"}],
        "also": ["投标函附录", "投标人基本情况表", "近年完成的类似项目情况表"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["计价软件导出"]},
        ],
    }


def city_platform(w):
    """市数字化城市管理平台升级公开招标 (.doc, bold text): budget in words and figures, 最高限价 said to equal it,
    deadline 9点30分, no deposit, ★ in a requirement table, forms 格式1：… ."""
    name = "江门市数字化城市管理平台升级改造项目"
    code = "JMCG-2027-0266"
    buyer = "江门市城市管理和综合执法局"
    agency = "广东粤海招标咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("采购项目编号：" + code, center=True)
    w.p("采购人：" + buyer + "    采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 投标邀请函", bold=True, center=True)
    w.ps([agency + "（以下简称“代理机构”）受" + buyer + "委托，就" + name + "进行公开招标采购，欢迎合格投标人投标。",
          "一、采购项目编号：" + code,
          "二、采购项目名称：" + name,
          "三、采购预算：人民币肆佰伍拾万元整（¥4,500,000.00）",
          "四、最高限价：同采购预算，投标报价超过最高限价的投标无效。",
          "五、采购内容：城市管理信息采集子系统、智能派遣子系统、视频智能分析子系统升级及三年运维，详见用户需求书。",
          "六、投标保证金：本项目无需缴纳投标保证金。",
          "七、投标截止时间：2027年5月26日9点30分；开标时间：同投标截止时间；开标地点：江门市公共资源交易中心第二开标室。",
          "八、联系方式：采购人联系人：黎科长，0750-3506612；代理机构联系人：梁小姐，0750-3931209。"])
    w.page()
    w.p("第二章 用户需求书", bold=True, center=True)
    w.table([["序号", "需求内容", "备注"],
             ["1", "★系统须基于国产操作系统和数据库部署，通过信息安全等级保护三级测评。", "实质性条款"],
             ["2", "★项目实施周期不超过120日历天，上线后提供三年免费运维。", "实质性条款"],
             ["3", "视频智能分析支持不少于20类城市管理问题自动识别。", ""]])
    w.p("第三章 投标人须知", bold=True, center=True)
    w.ps(["1.投标人应具有独立承担民事责任的能力，本项目不接受联合体投标。",
          "2.投标有效期为投标截止之日起90天。"])
    w.p("第四章 评标方法和标准", bold=True, center=True)
    w.ps(["投标文件出现下列情况之一的，按投标无效处理：",
          "（1）投标文件未按招标文件要求签名、盖章的；",
          "（2）投标人不具备招标文件要求的资格的；",
          "（3）不满足用户需求书中带“★”的实质性条款的；",
          "（4）投标报价超过最高限价的；",
          "（5）投标人对同一项目投标时提供两套以上投标方案的。",
          "评标委员会认为投标人报价明显低于其他投标人报价的，应当要求其在评标现场合理时间内提供书面说明。"])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    letter_and_powers(w, "格式1：投标函", "格式2：法定代表人资格证明书", "格式3：法定代表人授权书")
    w.p("格式4：开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "实施周期", "运维期"], ["", "", "", ""]])
    w.p("格式5：投标报价明细表", bold=True, center=True)
    w.table([["序号", "子系统", "软件/硬件名称", "数量", "单价（元）", "合价（元）"], ["", "", "", "", "", ""]])
    w.p("格式6：用户需求响应表", bold=True, center=True)
    w.table([["序号", "需求内容", "响应情况", "偏离说明"], ["", "", "", ""]])
    w.p("格式7：项目实施方案", bold=True, center=True)
    w.p("（格式自定）")
    return {
        "shape": "city IT platform open tender (.doc, bold text): budget 肆佰伍拾万元整（¥4,500,000.00）, ceiling 同采购预算, 9点30分, no deposit, ★ in a table, forms 格式1：…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-26T09:30:00", "openTime": "2027-05-26T09:30:00", "budgetYuan": "4500000",
                  "priceCapYuan": "4500000", "depositYuan": ""},
        "veto": [{"head": "投标文件出现下列情况之一的，按投标无效处理",
                  "items": ["未按招标文件要求签名、盖章", "不具备招标文件要求的资格", "不满足用户需求书中带“★”的实质性条款",
                            "投标报价超过最高限价", "提供两套以上投标方案"]}],
        "not_veto": ["应当要求其在评标现场合理时间内提供书面说明"],
        "star": ["基于国产操作系统和数据库部署", "项目实施周期不超过120日历天"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人资格证明书"}, {"title": "法定代表人授权书"},
                  {"title": "开标一览表", "price": True}, {"title": "投标报价明细表", "price": True}, {"title": "用户需求响应表"},
                  {"title": "项目实施方案"}],
        "also": [],
        "blanks": letter_key("投标函", "法定代表人资格证明书", "法定代表人授权书",
                             ["单位名称："], ["本授权书声明"], ["投标总价（元）"]),
    }


def property_consultation(w):
    """街道办事处物业管理服务竞争性磋商 (.docx, bold text): budget for three years, deposit in words, a 磋商 time
    (no opening), invalid list 1. …, blanks drawn with spaces, forms 一、… ."""
    name = "济南市历下区姚家街道办事处办公区物业管理服务项目"
    code = "SDGP370102202702000115"
    buyer = "济南市历下区人民政府姚家街道办事处"
    agency = "山东鲁泰项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 竞争性磋商公告", bold=True, center=True)
    w.ps(["一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "预算金额：126.8万元（三年）",
          "最高限价：126.8万元",
          "采购需求：办公区保洁、秩序维护、绿化养护、会议服务及设施设备运行维护，服务期三年。",
          "二、申请人的资格要求：具有独立法人资格，本项目专门面向中小企业采购。",
          "三、获取采购文件：2027年5月10日至2027年5月14日，登录山东省政府采购网获取。",
          "四、响应文件提交",
          "截止时间：2027年5月21日14时00分",
          "地点：济南市历下区公共资源交易服务中心",
          "五、磋商时间及地点",
          "时间：2027年5月21日14时00分",
          "地点：济南市历下区公共资源交易服务中心3楼磋商室",
          "六、磋商保证金：人民币贰万元整，须于响应文件提交截止时间前从供应商基本账户转入指定账户。",
          "七、联系方式：采购人 " + buyer + "，地址：济南市历下区姚家路99号，联系人：孙主任，0531-88911276；采购代理机构 " + agency +
          "，联系人：王经理，0531-81697702。"])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["1.供应商报价应包括人员工资、社会保险、物料、设备、税费、利润等完成服务所需的全部费用。",
          "2.磋商小组所有成员集中与单一供应商分别进行磋商。"])
    w.p("第三章 磋商办法", bold=True, center=True)
    w.ps(["响应文件有下列情形之一的，按无效响应处理：",
          "1.未按磋商文件要求提交磋商保证金的；",
          "2.响应文件未按要求签字、盖章的；",
          "3.最后报价超过最高限价的；",
          "4.服务人员配置少于采购需求规定的最低人数的；",
          "5.响应文件附有采购人不能接受的条件的。",
          "磋商小组可以要求供应商对响应文件中含义不明确的内容作出澄清。"])
    w.p("第四章 采购需求", bold=True, center=True)
    w.ps(["★1.驻场服务人员不少于16人，其中项目经理1名，须具有物业管理相关从业经历5年以上。",
          "★2.秩序维护人员实行24小时值班，年龄不超过55周岁。",
          "3.保洁频次：办公区每日两次，公共卫生间每小时巡查一次。"])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("一、响应函", bold=True, center=True)
    w.ps(["致：" + S + "（采购人名称）",
          "我方已仔细阅读" + S + "（项目名称）的竞争性磋商文件，愿意参加磋商，提供磋商文件规定的全部服务。",
          "1.我方的首次报价见首次报价表，服务期三年。",
          "2.我方同意在响应文件提交截止时间起90天内遵守本响应文件中的承诺。",
          "供应商名称（盖章）：" + S,
          "地址：" + S,
          "日期：    年  月  日"])
    w.page()
    w.p("二、首次报价表", bold=True, center=True)
    w.table([["项目名称", "服务期", "首次报价（元/三年）", "备注"], ["", "三年", "", ""]])
    w.p("三、报价明细表", bold=True, center=True)
    w.table([["序号", "费用项目", "人数", "月费用（元）", "年费用（元）"], ["1", "人员费用", "", "", ""], ["2", "物料及设备费", "", "", ""]])
    w.p("四、法定代表人身份证明", bold=True, center=True)
    w.ps(["供应商名称：" + S, "姓名：" + S + "性别：" + S + "职务：" + S, "系" + S + "（供应商名称）的法定代表人。", "特此证明。"])
    w.page()
    w.p("五、法定代表人授权委托书", bold=True, center=True)
    w.ps(["本人" + S + "（姓名）系" + S + "（供应商名称）的法定代表人，现委托" + S + "（姓名）为我方代理人，以我方名义参加" + S +
          "（项目名称）的磋商，签署响应文件、进行磋商、签订合同，其法律后果由我方承担。",
          "委托代理人身份证号码：" + S,
          "供应商名称（盖章）：" + S])
    w.page()
    w.p("六、服务方案", bold=True, center=True)
    w.p("（包括人员配置方案、保洁方案、秩序维护方案、应急预案等，格式自拟。）")
    w.p("七、中小企业声明函", bold=True, center=True)
    w.p("本公司郑重声明，本公司参加本项目采购活动，服务全部由符合政策要求的中小企业承接。")
    return {
        "shape": "street office property services consultation (.docx, bold text): 126.8万元（三年）, deposit 贰万元整 in words, 磋商时间 (no opening), 1. invalid items, blanks of spaces, forms 一、…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-21T14:00:00", "openTime": "", "budgetYuan": "1268000",
                  "priceCapYuan": "1268000", "depositYuan": "20000"},
        "veto": [{"head": "响应文件有下列情形之一的，按无效响应处理",
                  "items": ["未按磋商文件要求提交磋商保证金", "未按要求签字、盖章", "最后报价超过最高限价",
                            "服务人员配置少于采购需求规定的最低人数", "附有采购人不能接受的条件"]}],
        "not_veto": ["作出澄清"],
        "star": ["驻场服务人员不少于16人", "年龄不超过55周岁"],
        "forms": [{"title": "响应函"}, {"title": "首次报价表", "price": True}, {"title": "报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "服务方案"},
                  {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我方已仔细阅读", "projectName"], ["供应商名称（盖章）：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["首次报价（元/三年）"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"],
                                                      ["以我方名义参加", "projectName"], ["供应商名称（盖章）：", "company"]],
             "beyond": ["人员配置方案"]},
        ],
    }


def supervision_tender(w):
    """房屋建筑工程监理招标 (PDF, Word headings): 前附表 with 监理服务费最高投标限价 in 万元, deposit 1万元, opening
    同投标截止时间, 否决 items ①…⑥ each on its own line, forms 一、… with a 监理大纲."""
    name = "襄阳市东津新区第二中学新建工程监理"
    code = "XYJL-2027-014"
    buyer = "襄阳东津城市发展集团有限公司"
    agency = "湖北楚天工程建设咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("监理招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["1.招标条件：本招标项目" + name + "的建设工程已由襄阳市发展和改革委员会批准建设，招标人为" + buyer + "，现对该项目的监理进行公开招标。",
          "2.项目概况与招标范围：新建教学楼、实验楼、学生宿舍及风雨操场，总建筑面积约4.2万平方米，监理范围为施工准备阶段至缺陷责任期满的全过程监理。",
          "3.投标人资格要求：具有房屋建筑工程监理甲级及以上资质，拟派总监理工程师具有房屋建筑工程专业注册监理工程师证书。",
          "4.投标文件递交截止时间：2027年6月3日10时00分，地点：襄阳市公共资源交易中心。",
          "5.联系方式：招标人 " + buyer + "，联系人：高工，0710-3356010；招标代理机构 " + agency + "，联系人：熊工，0710-3218806。"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", "名称：" + buyer],
             ["1.1.3", "招标代理机构", "名称：" + agency],
             ["1.1.4", "项目名称", name],
             ["1.3.2", "监理服务期", "施工工期（约540日历天）及缺陷责任期"],
             ["3.2.4", "最高投标限价", "监理服务费最高投标限价：185.6万元"],
             ["3.4.1", "投标保证金", "投标保证金金额：1万元"],
             ["4.2.1", "投标截止时间", "2027年6月3日10时00分"],
             ["5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：襄阳市公共资源交易中心开标五室"]])
    w.h(1, "第三章 评标办法（综合评估法）")
    w.ps(["投标人有下列情形之一的，评标委员会应当否决其投标：",
          "①投标文件未经投标人盖章和单位负责人签字的；",
          "②投标人不符合国家或者招标文件规定的资格条件的；",
          "③投标报价高于最高投标限价的；",
          "④拟派总监理工程师不满足招标文件要求的；",
          "⑤投标文件没有对招标文件的实质性要求和条件作出响应的；",
          "⑥投标人有串通投标、弄虚作假、行贿等违法行为的。",
          "评标委员会发现投标人的报价明显低于其他投标报价的，应当要求该投标人作出书面说明并提供相应的证明材料。"])
    w.h(1, "第四章 合同条款及格式")
    w.p("（采用《建设工程监理合同（示范文本）》）")
    w.h(1, "第五章 委托人要求")
    w.p("监理人应按国家规范及本项目特点配备监理人员，总监理工程师每周驻场不少于5天。")
    w.page()
    w.h(1, "第六章 投标文件格式")
    forms = ["一、投标函", "二、法定代表人身份证明", "三、授权委托书", "四、投标保证金", "五、监理报价", "六、监理大纲", "七、监理机构", "八、资格审查资料"]
    w.ps(forms)
    w.page()
    w.h(2, forms[0])
    w.ps([U + "（招标人名称）：",
          "1.我方已仔细研究了" + U + "（项目名称）监理招标文件的全部内容，愿意以人民币（大写）" + U + "（¥" + U + "）的投标价格，"
          "按合同约定完成监理工作。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "电话：" + U,
          "    年  月  日"])
    w.page()
    w.h(2, forms[1])
    w.ps(["投标人名称：" + U, "单位性质：" + U, "地址：" + U, "姓名：" + U + " 性别：____ 年龄：____ 职务：____",
          "系" + U + "（投标人名称）的法定代表人。", "特此证明。", "投标人：" + U + "（盖单位章）"])
    w.page()
    w.h(2, forms[2])
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、"
          "澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）监理投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
          "委托期限：" + U + "。", "代理人无转委托权。",
          "投标人：" + U + "（盖单位章）", "法定代表人：" + U + "（签字）", "委托代理人：" + U + "（签字）"])
    w.page()
    w.h(2, forms[3])
    w.p("（提供投标保证金转账凭证或电子保函）")
    w.h(2, forms[4])
    w.table([["项目名称", "监理服务费（元）", "费率或计费方式", "备注"], ["", "", "", ""]])
    w.h(2, forms[5])
    w.p("（监理大纲包括监理工作目标、质量控制、进度控制、投资控制、安全生产管理的监理工作、合同与信息管理、组织协调。）")
    w.h(2, forms[6])
    w.p("（一）总监理工程师简历表")
    w.table([["姓名", "", "年龄", ""], ["注册证书编号", "", "职称", ""]])
    w.p("（二）主要监理人员表")
    w.h(2, forms[7])
    w.ps(["（一）投标人基本情况表", "（二）近年完成的类似项目情况表"])
    return {
        "shape": "engineering supervision tender (PDF, Word headings): 前附表 ceiling 185.6万元, deposit 1万元, opening 同投标截止时间, ①…⑥ 否决 items on their own lines, forms 一、… with 监理大纲",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-03T10:00:00", "openTime": "2027-06-03T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "1856000", "depositYuan": "10000"},
        "veto": [{"head": "投标人有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未经投标人盖章和单位负责人签字", "不符合国家或者招标文件规定的资格条件", "投标报价高于最高投标限价",
                            "拟派总监理工程师不满足招标文件要求", "没有对招标文件的实质性要求和条件作出响应", "串通投标、弄虚作假、行贿"]}],
        "not_veto": ["作出书面说明并提供相应的证明材料"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "投标保证金"},
                  {"title": "监理报价", "price": True}, {"title": "监理大纲"}, {"title": "监理机构"}, {"title": "资格审查资料"}],
        "also": ["总监理工程师简历表", "主要监理人员表", "投标人基本情况表", "近年完成的类似项目情况表"],
        "blanks": [
            {"form": "投标函", "blanks": [["", "addressee"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["电子保函"]},
        ],
    }


def planning_consultancy(w):
    """自然资源局乡镇国土空间规划编制竞争性磋商 (.docx, Word headings): budget and ceiling in 万元 with one decimal,
    no deposit, a 磋商 time, invalid items 1）…, forms 附件一 … ."""
    name = "宁都县乡镇国土空间总体规划编制服务采购项目"
    code = "NDZC2027-C019"
    buyer = "宁都县自然资源局"
    agency = "江西赣才工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一部分 竞争性磋商公告")
    w.ps([agency + "受" + buyer + "委托，采用竞争性磋商方式对" + name + "进行采购，现邀请合格供应商参加磋商。",
          "一、项目编号：" + code,
          "二、项目名称：" + name,
          "三、预算金额：35.6万元；最高限价：35.6万元",
          "四、服务内容：全县24个乡镇国土空间总体规划编制，含现状调查、专题研究、规划成果及数据库建设，服务期10个月。",
          "五、供应商资格：具有城乡规划编制资质（乙级及以上）。",
          "六、本项目不收取磋商保证金。",
          "七、响应文件提交截止时间：2027年5月27日9:00；磋商时间：2027年5月27日9:00；地点：宁都县公共资源交易中心。",
          "八、联系方式：采购人：" + buyer + "，联系人：温股长，电话：0797-6832156；采购代理机构：" + agency + "，联系人：曾工，电话：0797-8125066。"])
    w.page()
    w.h(1, "第二部分 供应商须知")
    w.ps(["1.供应商应按第五部分格式编制响应文件。", "2.磋商结束后，磋商小组要求所有实质性响应的供应商在规定时间内提交最后报价。"])
    w.h(1, "第三部分 评审办法")
    w.ps(["有下列情形之一的，视为供应商未实质性响应磋商文件，其响应无效：",
          "1）响应文件未按磋商文件规定签署、盖章的；",
          "2）供应商不具备磋商文件规定的资格条件的；",
          "3）最后报价超过最高限价的；",
          "4）服务期超过磋商文件规定的；",
          "5）响应文件含有虚假材料的。",
          "磋商小组对响应文件中含义不明确的内容，以书面形式要求供应商作出澄清、说明。"])
    w.h(1, "第四部分 采购需求")
    w.ps(["★1.规划成果须符合《江西省乡镇国土空间总体规划编制技术指南》，并通过省级数据库质检。",
          "★2.项目负责人须具有注册城乡规划师资格，驻场时间不少于60天。",
          "3.成果提交：纸质文本10套及电子文件2套。"])
    w.page()
    w.h(1, "第五部分 响应文件格式")
    w.p("附件一：响应函", bold=True, center=True)
    w.ps(["致：" + U,
          "我单位已详细阅读" + U + "（项目名称）（项目编号：" + U + "）竞争性磋商文件的全部内容，愿意按磋商文件的要求提供服务。",
          "1.我方承诺按磋商文件规定的服务期完成全部工作。",
          "2.我方同意响应文件自提交截止之日起90天内有效。",
          "供应商（公章）：" + U,
          "统一社会信用代码：" + U,
          "通讯地址：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p("附件二：报价一览表", bold=True, center=True)
    w.table([["项目名称", "首次报价（元）", "服务期", "备注"], ["", "", "", ""]])
    w.p("附件三：法定代表人身份证明书", bold=True, center=True)
    w.ps(["供应商名称：" + U, "法定代表人姓名：" + U, "职务：" + U, "系" + U + "（供应商名称）的法定代表人。"])
    w.page()
    w.p("附件四：法定代表人授权委托书", bold=True, center=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现授权委托" + U + "（姓名）为我单位代理人，以本单位名义参加" + U +
          "（项目名称）的竞争性磋商，代理人所签署的一切文件和处理与之有关的一切事务，我单位均予以承认。",
          "代理人职务：" + U,
          "供应商（公章）：" + U])
    w.page()
    w.p("附件五：服务方案", bold=True, center=True)
    w.p("（包括编制思路、技术路线、进度安排、质量保障、人员配置。）")
    w.p("附件六：拟投入人员情况表", bold=True, center=True)
    w.table([["序号", "姓名", "职称", "注册资格", "本项目任职"], ["", "", "", "", ""]])
    return {
        "shape": "planning consultancy consultation (.docx, Word headings): 35.6万元 budget and ceiling, no deposit, 磋商时间, 1）items, forms 附件一：…",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-27T09:00:00", "openTime": "", "budgetYuan": "356000",
                  "priceCapYuan": "356000", "depositYuan": ""},
        "veto": [{"head": "有下列情形之一的，视为供应商未实质性响应磋商文件，其响应无效",
                  "items": ["未按磋商文件规定签署、盖章", "不具备磋商文件规定的资格条件", "最后报价超过最高限价",
                            "服务期超过磋商文件规定", "含有虚假材料"]}],
        "not_veto": ["以书面形式要求供应商作出澄清、说明"],
        "star": ["通过省级数据库质检", "驻场时间不少于60天"],
        "forms": [{"title": "响应函"}, {"title": "报价一览表", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权委托书"}, {"title": "服务方案"}, {"title": "拟投入人员情况表"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我单位已详细阅读", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商（公章）：", "company"], ["统一社会信用代码：", "creditCode"], ["通讯地址：", "address"]],
             "beyond": ["首次报价（元）"]},
            {"form": "法定代表人身份证明书", "blanks": [["供应商名称：", "company"], ["法定代表人姓名：", "legal"], ["系", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                                      ["以本单位名义参加", "projectName"], ["代理人职务：", "agentPost"],
                                                      ["供应商（公章）：", "company"]],
             "beyond": ["技术路线"]},
        ],
    }


def police_vehicles(w):
    """公安局执法执勤车辆询价采购 (.doc, bold text): budget with the unit price beside it, ceiling per car only,
    no deposit, 报价截止 and 开启 at one time, ★ parameters, forms 询价响应文件格式 numbered （一）… ."""
    name = "鹤壁市公安局淇滨分局执法执勤车辆采购项目"
    code = "HBCG-XJ-2027-047"
    buyer = "鹤壁市公安局淇滨分局"
    agency = "河南中原信达招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("询 价 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购单位：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 询价公告", bold=True, center=True)
    w.ps(["受" + buyer + "委托，" + agency + "对" + name + "进行询价采购，欢迎合格供应商参加。",
          "1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.采购预算：72万元（共4辆，每辆18万元）",
          "4.最高限价：每辆18万元",
          "5.采购内容：执法执勤越野车4辆，含警用标识喷涂及警灯警报器加装。",
          "6.供应商资格：汽车生产企业或其授权经销商，所投车型须列入《道路机动车辆生产企业及产品公告》。",
          "7.保证金：不收取。",
          "8.响应文件提交截止时间：2027年5月20日15:00；响应文件开启时间：2027年5月20日15:00；地点：鹤壁市公共资源交易中心开标二室。",
          "9.联系人：采购单位 冯警官 0392-3317760；代理机构 牛女士 0392-2190358。"])
    w.page()
    w.p("第二章 采购需求", bold=True, center=True)
    w.table([["序号", "参数要求"],
             ["1", "★排量2.0T及以下，国六B排放标准"],
             ["2", "★四轮驱动，5座"],
             ["3", "整车质保不少于3年或10万公里"],
             ["4", "★警用标识符合GA 524-2004的规定"]])
    w.p("第三章 询价须知", bold=True, center=True)
    w.ps(["1.每个供应商只能报一个不可更改的价格。",
          "2.采购人根据符合采购需求、质量和服务相等且报价最低的原则确定成交供应商。",
          "3.有下列情况之一的，其响应文件无效：",
          "（1）响应文件未加盖供应商公章的；",
          "（2）单车报价超过最高限价的；",
          "（3）所投车型未列入工业和信息化部产品公告的；",
          "（4）不满足采购需求中★号参数的。",
          "4.报价中有计算错误的，以单价为准修正总价。"])
    w.page()
    w.p("第四章 响应文件格式", bold=True, center=True)
    w.p("（一）询价响应函", bold=True, center=True)
    w.ps(["致：" + U,
          "我方收到" + U + "（项目名称）询价文件，经详细研究，决定参加该项目的报价，并作如下承诺：",
          "1.我方所报车辆完全满足询价文件的技术要求，交货期为合同签订后30日内。",
          "2.我方接受询价文件的全部条款。",
          "供应商名称（盖章）：" + U,
          "地址：" + U,
          "联系人及电话：" + U,
          "日期：    年  月  日"])
    w.p("（二）报价一览表", bold=True, center=True)
    w.table([["品牌型号", "数量（辆）", "单价（元）", "总价（元）", "交货期"], ["", "4", "", "", ""]])
    w.p("（三）技术参数响应表", bold=True, center=True)
    w.table([["序号", "询价要求", "响应参数", "偏离"], ["", "", "", ""]])
    w.p("（四）法定代表人身份证明及授权委托书", bold=True, center=True)
    w.ps(["兹证明" + U + "（姓名）为" + U + "（供应商名称）的法定代表人，现委托" + U + "（姓名）作为我单位代理人参加" + U +
          "（项目名称）的询价活动，全权处理报价、签约等事宜。",
          "供应商名称（盖章）：" + U,
          "（附法定代表人及被授权人身份证复印件）"])
    w.p("（五）售后服务承诺书", bold=True, center=True)
    w.p("（格式自拟）")
    return {
        "shape": "police vehicle inquiry (.doc, bold text): 72万元（共4辆，每辆18万元）, ceiling per car only, no deposit, 开启时间, ★ in a table, forms （一）询价响应函 …, certificate and power in one form",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-20T15:00:00", "openTime": "2027-05-20T15:00:00", "budgetYuan": "720000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "有下列情况之一的，其响应文件无效",
                  "items": ["未加盖供应商公章", "单车报价超过最高限价", "未列入工业和信息化部产品公告", "不满足采购需求中★号参数"]}],
        "not_veto": ["以单价为准修正总价"],
        "star": ["排量2.0T及以下", "四轮驱动", "警用标识符合GA 524-2004"],
        "forms": [{"title": "询价响应函"}, {"title": "报价一览表", "price": True}, {"title": "技术参数响应表"},
                  {"title": "法定代表人身份证明及授权委托书"}, {"title": "售后服务承诺书"}],
        "also": [],
        "blanks": [
            {"form": "询价响应函", "blanks": [["致：", "addressee"], ["我方收到", "projectName"], ["供应商名称（盖章）：", "company"],
                                             ["地址：", "address"]],
             "beyond": ["品牌型号"]},
            {"form": "法定代表人身份证明及授权委托书", "blanks": [["兹证明", "legal"], ["为", "company"], ["现委托", "agent"],
                                                              ["代理人参加", "projectName"], ["供应商名称（盖章）：", "company"]],
             "beyond": ["格式自拟"]},
        ],
    }


def printing_service(w):
    """宣传部宣传资料印刷服务公开招标 (PDF, bold text, no header): unit-rate quotes under a budget, a ceiling equal to
    the budget, deadline 14:30, no deposit, invalid items 1. …, forms 附表1 … ."""
    name = "泉州市委宣传部2027年度宣传资料印刷服务采购项目"
    code = "QZZFCG[2027]0318"
    buyer = "中共泉州市委宣传部"
    agency = "福建闽兴招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["项目概况：" + name + "的潜在投标人应在福建省政府采购网获取招标文件，并于2027年6月10日14:30（北京时间）前递交投标文件。",
          "一、项目基本情况",
          "招标编号：" + code,
          "项目名称：" + name,
          "预算金额：28万元",
          "最高限价：28万元",
          "采购需求：宣传册、海报、折页、画册等宣传资料印刷，按实际印量结算，服务期一年。",
          "二、申请人的资格要求：具有有效的《印刷经营许可证》（经营范围含出版物、包装装潢印刷品印刷）。",
          "三、提交投标文件截止时间、开标时间和地点",
          "2027年6月10日14:30（北京时间）",
          "地点：泉州市公共资源交易中心（丰泽区东海大街1号）",
          "四、本项目不收取投标保证金。",
          "五、联系方式：采购人 " + buyer + " 陈女士 0595-22567381；采购代理机构 " + agency + " 洪先生 0595-28039926"])
    w.page()
    w.p("第二章 招标内容及要求", bold=True, center=True)
    w.ps(["1.报价方式：投标人按附表2所列印刷品规格报综合单价，评标价按预估印量计算。",
          "★2.接到印制任务后，一般印件3个工作日内交货，急件24小时内交货。",
          "★3.中标人不得将印刷业务转包或分包。",
          "4.纸张采用环保纸张，油墨采用大豆油墨。"])
    w.p("第三章 投标人须知", bold=True, center=True)
    w.ps(["投标文件有下列情形之一的，投标无效：",
          "1.投标文件未按招标文件要求签署、盖章的；",
          "2.投标人不具备《印刷经营许可证》的；",
          "3.评标总价超过最高限价的；",
          "4.单价漏报或缺项的；",
          "5.投标人之间存在串通投标情形的。",
          "投标文件中的大写金额和小写金额不一致的，以大写金额为准。"])
    w.page()
    w.p("第四章 投标文件格式", bold=True, center=True)
    w.p("附表1 投标函", bold=True, center=True)
    w.ps(["致：" + U,
          "我方参加贵方组织的" + U + "（项目名称）（招标编号：" + U + "）的投标，并提交投标文件。",
          "1.我方承诺按招标文件规定的质量和时间完成印刷服务。",
          "2.我方已详细审查全部招标文件，完全理解并同意放弃对这方面有不明及误解的权利。",
          "投标人（盖章）：" + U,
          "统一社会信用代码：" + U,
          "地址：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p("附表2 综合单价报价表", bold=True, center=True)
    w.table([["序号", "印刷品", "规格", "预估印量", "综合单价（元）", "小计（元）"],
             ["1", "宣传册", "A4 32P 铜版纸", "20000册", "", ""], ["2", "海报", "大度对开", "5000张", "", ""]])
    w.p("附表3 法定代表人身份证明", bold=True, center=True)
    w.ps(["投标人名称：" + U, "姓名：" + U + "  职务：" + U, "系" + U + "（投标人名称）的法定代表人。"])
    w.page()
    w.p("附表4 授权委托书", bold=True, center=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，以我方名义参加" + U +
          "（项目名称）的投标活动。代理人在投标、开标、评标、合同谈判过程中所签署的一切文件，我方均予以承认。",
          "代理人职务：" + U,
          "投标人（盖章）：" + U])
    w.page()
    w.p("附表5 印刷设备及资质情况表", bold=True, center=True)
    w.table([["序号", "设备名称", "型号", "数量", "购置年份"], ["", "", "", "", ""]])
    w.p("附表6 服务承诺", bold=True, center=True)
    w.p("（格式自拟）")
    return {
        "shape": "printing service open tender (PDF, bold text): unit rates under a 28万元 budget and ceiling, 14:30, no deposit, 1. invalid items, forms 附表1 …",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-10T14:30:00", "openTime": "2027-06-10T14:30:00", "budgetYuan": "280000",
                  "priceCapYuan": "280000", "depositYuan": ""},
        "veto": [{"head": "投标文件有下列情形之一的，投标无效",
                  "items": ["未按招标文件要求签署、盖章", "不具备《印刷经营许可证》", "评标总价超过最高限价", "单价漏报或缺项",
                            "存在串通投标情形"]}],
        "not_veto": ["以大写金额为准"],
        "star": ["急件24小时内交货", "不得将印刷业务转包或分包"],
        "forms": [{"title": "投标函"}, {"title": "综合单价报价表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "授权委托书"}, {"title": "印刷设备及资质情况表"}, {"title": "服务承诺"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方参加贵方组织的", "projectName"], ["招标编号：", "projectCode"],
                                         ["投标人（盖章）：", "company"], ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["预估印量"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["以我方名义参加", "projectName"],
                                            ["代理人职务：", "agentPost"], ["投标人（盖章）：", "company"]],
             "beyond": ["购置年份"]},
        ],
    }


def greening_maintenance(w):
    """区城市绿化养护服务公开招标 (.docx, Word headings): amounts with thousands separators, deposit 3万元, forms whose
    titles carry （格式）, invalid items 1. …, ★ service terms."""
    name = "绍兴市越城区城区道路绿化养护服务项目（2027—2028年度）"
    code = "YCZFCG-2027-GK-052"
    buyer = "绍兴市越城区综合行政执法局"
    agency = "浙江越信工程管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购组织机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["项目概况",
          name + "招标项目的潜在投标人应在浙江政府采购网获取招标文件，并于2027年6月17日9:30（北京时间）前递交投标文件。",
          "一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "预算金额（元）：3,960,000",
          "最高限价（元）：3,960,000",
          "采购需求：城区主次干道、街头绿地约86万平方米绿化养护，服务期两年。",
          "二、申请人的资格要求：满足《中华人民共和国政府采购法》第二十二条规定；本项目专门面向中小企业。",
          "三、提交投标文件截止时间、开标时间和地点",
          "提交投标文件截止时间：2027年6月17日9:30",
          "投标地点：绍兴市公共资源交易中心越城分中心",
          "开标时间：2027年6月17日9:30",
          "四、投标保证金：人民币3万元。",
          "五、联系方式",
          "采购人名称：" + buyer + "；地址：绍兴市越城区人民东路1号；联系方式：俞科长 0575-85127706",
          "采购代理机构名称：" + agency + "；地址：绍兴市越城区中兴南路356号；联系方式：章工 0575-88621019"])
    w.page()
    w.h(1, "第二章 招标需求")
    w.ps(["★1.养护质量须达到《浙江省城市园林绿化养护管理标准》一级养护标准。",
          "★2.投标人须配备不少于40名专职养护人员及洒水车不少于4辆。",
          "3.每月对行道树病虫害巡查不少于2次。"])
    w.h(1, "第三章 投标人须知")
    w.ps(["1.投标文件由资格文件、商务技术文件和报价文件三部分组成，分别编制。",
          "2.投标有效期：自投标截止之日起90天。"])
    w.h(1, "第四章 评标办法及评分标准")
    w.ps(["投标文件有下列情形之一的，投标无效：",
          "1.投标人不具备招标文件中规定的资格要求的；",
          "2.投标文件未按规定签署、盖章的；",
          "3.未按规定提交投标保证金的；",
          "4.报价超过最高限价的；",
          "5.投标文件不满足招标文件带★号的实质性要求的。",
          "评标委员会认为投标人的报价明显低于其他通过符合性审查投标人的报价，有可能影响服务质量的，应当要求其提供书面说明。"])
    w.page()
    w.h(1, "第五章 投标文件格式")
    w.h(2, "一、资格文件")
    w.p("投标声明书（格式）", bold=True, center=True)
    w.ps(["致：" + U + "（采购人名称）",
          U + "（投标人名称）是中华人民共和国依法登记注册的合法企业，在参加" + U + "（项目名称）的投标活动中，郑重声明如下：",
          "1.我方参加政府采购活动前三年内，在经营活动中没有重大违法记录。",
          "2.我方具有履行合同所必需的设备和专业技术能力。",
          "投标人（盖章）：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p("法定代表人授权委托书（格式）", bold=True, center=True)
    w.ps(["致：" + U + "（采购人名称）",
          "我" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权委托本单位在职职工" + U + "（姓名）以我方的名义参加" + U +
          "项目的投标活动，并代表我方全权办理针对上述项目的投标、开标、签约等具体事务和签署相关文件。",
          "代理人无转委托权。",
          "被授权人身份证号码：" + U,
          "投标人（盖章）：" + U])
    w.page()
    w.h(2, "二、商务技术文件")
    w.p("投标函（格式）", bold=True, center=True)
    w.ps(["致：" + U + "（采购人名称）",
          "我方已仔细阅读" + U + "（项目名称）（项目编号：" + U + "）招标文件的全部内容，愿意按照招标文件的要求提供服务。",
          "1.我方的投标报价详见开标一览表。",
          "2.我方承诺在投标有效期内不撤销投标文件。",
          "投标人名称（盖章）：" + U,
          "地址：" + U,
          "日期：    年  月  日"])
    w.page()
    w.p("养护实施方案（格式）", bold=True, center=True)
    w.p("（包括养护组织架构、人员和机械配置、日常养护、应急保障措施。）")
    w.p("拟投入人员及机械设备表（格式）", bold=True, center=True)
    w.table([["序号", "类别", "名称/姓名", "数量/职称", "备注"], ["", "", "", "", ""]])
    w.h(2, "三、报价文件")
    w.p("开标一览表（格式）", bold=True, center=True)
    w.table([["项目名称", "投标报价（元/两年）", "服务期"], ["", "", "两年"]])
    w.p("分项报价表（格式）", bold=True, center=True)
    w.table([["序号", "养护内容", "面积（平方米）", "单价（元/平方米·年）", "合价（元）"], ["", "", "", "", ""]])
    return {
        "shape": "district greening maintenance open tender (.docx, Word headings): 3,960,000 budget and ceiling under （元）, deposit 3万元, forms titled 投标函（格式） in three files",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-17T09:30:00", "openTime": "2027-06-17T09:30:00", "budgetYuan": "3960000",
                  "priceCapYuan": "3960000", "depositYuan": "30000"},
        "veto": [{"head": "投标文件有下列情形之一的，投标无效",
                  "items": ["不具备招标文件中规定的资格要求", "未按规定签署、盖章", "未按规定提交投标保证金", "报价超过最高限价",
                            "不满足招标文件带★号的实质性要求"]}],
        "not_veto": ["应当要求其提供书面说明"],
        "star": ["一级养护标准", "不少于40名专职养护人员"],
        "forms": [{"title": "投标声明书"}, {"title": "法定代表人授权委托书"}, {"title": "投标函"}, {"title": "养护实施方案"},
                  {"title": "拟投入人员及机械设备表"}, {"title": "开标一览表", "price": True}, {"title": "分项报价表", "price": True}],
        "also": ["资格文件", "商务技术文件", "报价文件"],
        "blanks": [
            {"form": "投标声明书", "blanks": [["致：", "addressee"], ["", "company"], ["在参加", "projectName"],
                                             ["投标人（盖章）：", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["致：", "addressee"], ["我", "legal"], ["系", "company"],
                                                      ["在职职工", "agent"], ["以我方的名义参加", "projectName"],
                                                      ["投标人（盖章）：", "company"]],
             "beyond": ["我方已仔细阅读"]},
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细阅读", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["养护组织架构"]},
        ],
    }


def furniture_purchase(w):
    """高校办公家具采购公开招标 (.doc, bold text): 预算金额（元）：, ▲ items, deadline 上午09:00, deposit 1.5万元,
    invalid items （1）…, forms 格式一 … with a 开标一览表 before the letter."""
    name = "安徽建工职业学院新校区办公家具采购项目"
    code = "AHJZ-ZB-2027-021"
    buyer = "安徽建工职业学院"
    agency = "安徽皖信项目管理咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("集中采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["一、项目基本情况",
          "1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.预算金额（元）：850000",
          "4.最高限价（元）：850000",
          "5.采购需求：办公桌椅、文件柜、会议桌椅、沙发等办公家具的供货、运输、安装，详见第五章。",
          "二、投标保证金：1.5万元，以转账或保函形式提交。",
          "三、开标时间及地点",
          "投标截止时间及开标时间：2027年6月15日上午09:00",
          "地点：合肥市公共资源交易中心",
          "四、联系方式",
          "采购人：" + buyer + "  地址：合肥市经济技术开发区紫云路66号  联系人：方老师  电话：0551-63812201",
          "代理机构：" + agency + "  联系人：汪工  电话：0551-65529870"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标人须提供所投产品的检测报告（甲醛释放量等环保指标）。", "2.交货期：合同签订后45日历天内安装完毕。"])
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["有下列情形之一的，投标无效：",
          "（1）投标文件未按照招标文件要求签署、盖章的；",
          "（2）未按规定提交投标保证金的；",
          "（3）投标报价超过最高限价的；",
          "（4）所投产品未提供甲醛释放量检测报告或检测结果不符合E1级的；",
          "（5）投标有效期不足的。",
          "评标委员会可以要求投标人对投标文件中的细微偏差予以补正。"])
    w.p("第四章 合同主要条款", bold=True, center=True)
    w.p("付款方式：验收合格后支付合同价的95%，余款质保期满后支付。")
    w.p("第五章 采购需求", bold=True, center=True)
    w.ps(["▲1.办公桌基材采用E0级中密度纤维板，厚度≥25mm。",
          "▲2.办公椅五星脚为铝合金材质，气压棒通过SGS检测。",
          "3.文件柜采用0.8mm冷轧钢板，静电喷涂。",
          "▲4.所有产品质保期不少于5年。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("格式一 开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "交货期", "质保期"], ["", "", "", ""]])
    w.p("格式二 投标分项报价表", bold=True, center=True)
    w.table([["序号", "产品名称", "品牌", "规格型号", "数量", "单价（元）", "合价（元）"], ["", "", "", "", "", "", ""]])
    w.page()
    letter_and_powers(w, "格式三 投标函", "格式四 法定代表人身份证明", "格式五 法定代表人授权书")
    w.p("格式六 技术参数偏离表", bold=True, center=True)
    w.table([["序号", "招标要求", "投标响应", "偏离"], ["", "", "", ""]])
    w.p("格式七 售后服务方案", bold=True, center=True)
    w.p("（格式自拟）")
    return {
        "shape": "university office-furniture open tender (.doc, bold text): 预算金额（元）：850000, deposit 1.5万元, 上午09:00, ▲ items, forms 格式一 … with the price forms first",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-15T09:00:00", "openTime": "2027-06-15T09:00:00", "budgetYuan": "850000",
                  "priceCapYuan": "850000", "depositYuan": "15000"},
        "veto": [{"head": "有下列情形之一的，投标无效",
                  "items": ["未按照招标文件要求签署、盖章", "未按规定提交投标保证金", "投标报价超过最高限价",
                            "未提供甲醛释放量检测报告", "投标有效期不足"]}],
        "not_veto": ["细微偏差予以补正"],
        "star": ["E0级中密度纤维板", "五星脚为铝合金材质", "所有产品质保期不少于5年"],
        "forms": [{"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True}, {"title": "投标函"},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权书"}, {"title": "技术参数偏离表"},
                  {"title": "售后服务方案"}],
        "also": [],
        "blanks": letter_key("投标函", "法定代表人身份证明", "法定代表人授权书",
                             ["单位名称："], ["本授权书声明"], ["招标要求"]),
    }


TENDERS = [
    ("p01-ultrasound", hospital_ultrasound, True, "pdf"),
    ("p02-renovation", school_renovation, True, "docx"),
    ("p03-platform", city_platform, False, "doc"),
    ("p04-property", property_consultation, False, "docx"),
    ("p05-supervision", supervision_tender, True, "pdf"),
    ("p06-planning", planning_consultancy, True, "docx"),
    ("p07-vehicles", police_vehicles, False, "doc"),
    ("p08-printing", printing_service, False, "pdf"),
    ("p09-greening", greening_maintenance, True, "docx"),
    ("p10-furniture", furniture_purchase, False, "doc"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

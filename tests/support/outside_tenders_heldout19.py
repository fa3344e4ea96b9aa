#!/usr/bin/python3
"""A twentieth set of tenders (d01–d10), with our key to each: training material.

Those who mend the rules read and run this set. It leans toward government goods and services
bought by request for quotations, competitive consultation, framework agreements and e-malls, for
hospitals, schools, public security, culture and tourism, and IT and software:

  d01  a Guiyang district public security branch's body-worn cameras, request for quotations (询价)
       (.docx, bold text, a cover as a two-column table): a budget in words, a ceiling in 元 with
       cents, no deposit, responses opened (开启) at the deadline, an invalid list ①…, ★ in a
       parameter table's cells, forms 格式1 …
  d02  a Fuzhou district education bureau's exercise-book printing, second stage of a framework
       agreement (二次竞价) among the admitted suppliers (PDF, bold text, running header, no agency):
       a budget in 万元, a ceiling only as the admitted unit prices, no deposit, a deadline with
       hyphens, no opening, an invalid list 1.…, forms 附件1 …
  d03  a Linyi hospital's internet-hospital platform, competitive consultation (竞争性磋商) (.docx,
       Word headings, a 供应商须知前附表): a budget in 万元 with one decimal, a lower ceiling, a
       磋商保证金 in words and figures, a 磋商 time that is no opening, an invalid list （一）… and a
       single sentence on a low final price, ★ terms, forms 一、… with 首次报价 and 最后报价
  d04  a Sanya culture-and-tourism bureau's festival events in two lots, open tender (.doc, bold
       text): a total budget in 万元 and lot budgets and ceilings, no deposit, deadline and opening
       under one label written 上午九时整, an invalid list 1)…, ★ event terms, forms 附件一 …
  d05  a Beijing district government-service bureau's one-stop platform upgrade, open tender (PDF,
       Word headings, running header): a budget in words only and a ceiling in 万元, no deposit,
       an invalid list as a table, ★ in a requirements table, forms 6.1 …
  d06  a Pingxiang hospital's desktop computers on the province's government e-mall (电子卖场)
       竞价 (.docx, bold text, a field table): budget and ceiling in the table with thousands
       separators, a 竞价截止时间 in hyphen form with seconds, no opening, no agency, an invalid
       list (1)…, forms 附件1 …
  d07  a Wuxi district education bureau's after-school service providers, competitive consultation
       (.docx, Word headings, a two-column cover table): a yearly total budget, the price capped only
       per pupil and lesson, a 磋商保证金 in words, a deadline written 下午2点30分, no opening, an
       invalid list 1.…, ★ safety terms, forms 格式一 …
  d08  a Zhuzhou cultural centre's stage lighting and sound, goods open tender (.docx, Word
       headings, a 前附表): budget and ceiling in 元 with separators, a deposit in words and
       figures, times with full-width colons, opening 当日 at the deadline, an invalid list
       （ 1 ）… with spaced brackets, ★ in a parameter table, forms 一、…
  d09  a Lanzhou traffic police detachment's enforcement-camera maintenance for three years, open
       tender (PDF, bold text, running header): a three-year budget, a ceiling only per year, a
       deposit in 元 with separators, a deadline written 09点30分 and opening 同上, two invalid
       lists, ★ service terms, forms （一）…
  d10  a Tianjin university's smart-campus data platform, open tender (.doc, Word headings): a
       budget in 万元 with spaces, a ceiling with separators, a deposit in words, a 符合性审查 table
       whose every row voids the bid, ★ terms, forms 附件1： …

    outside_tenders_heldout19.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of outside_tenders.py (its
Writer, its checks and its conversion are used as they are). As in the earlier sets: a line a person
signs is no blank of the key, nor a date, an ID number or a telephone; a 磋商/谈判/竞价 time is no
opening time, an opening of the quotations or responses (开启) is one; an amount given only per unit
(per pupil and lesson, per year, per book) or as admitted unit prices is no amount in yuan (the key
leaves it "" not stated); a performance bond is no bid deposit; a budget over several years is the
total the tender states; for a tender in lots the budget is the total the tender states and a
ceiling given only per lot is left ""; a framework agreement's first-stage collector is no agency of
its second stage; amounts are whole yuan (cents dropped); a blank's hint need not survive the fill.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


# ---------------------------------------------------------------------------

def body_camera_inquiry(w):
    name = "观山湖分局执法记录仪及采集工作站采购项目"
    code = "GYGSG-XJ-2027-0016"
    buyer = "贵阳市公安局观山湖分局"
    agency = "贵州黔诚招标代理有限公司"
    w.p("政府采购", center=True)
    w.p("询 价 通 知 书", bold=True, center=True)
    w.table([["项目名称", name], ["项目编号", code], ["采 购 人", buyer], ["采购代理机构", agency],
             ["采购方式", "询价"], ["发布日期", "二〇二七年三月"]], bold_first=False)
    w.page()
    w.p("第一章 询价公告", bold=True, center=True)
    w.ps(["项目概况",
          name + "的潜在供应商应在贵州省政府采购网获取询价通知书，并于2027年3月16日（星期二）上午9:30（北京时间）前提交响应文件。",
          "一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "采购方式：询价",
          "预算金额：人民币肆拾捌万陆仟元整",
          "最高限价：486000.00元",
          "采购需求：执法记录仪120台、采集工作站8套，详见第四章。",
          "合同履行期限：合同签订后20日内交货并完成安装调试。",
          "本项目不接受联合体。",
          "二、申请人的资格要求",
          "1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.未被列入“信用中国”网站失信被执行人、重大税收违法失信主体名单。",
          "三、获取询价通知书",
          "时间：2027年3月9日至2027年3月12日，每天上午9:00至12:00，下午14:00至17:00。",
          "四、响应文件提交",
          "响应文件提交截止时间：2027年3月16日（星期二）上午9:30",
          "地点：贵阳市公共资源交易中心（观山湖区长岭北路）",
          "五、响应文件开启",
          "响应文件开启时间：同响应文件提交截止时间",
          "开启地点：贵阳市公共资源交易中心第3开标室",
          "六、其他补充事宜",
          "响应保证金：本项目不收取。",
          "七、对本次采购提出询问，请按以下方式联系。"])
    w.table([["采购人信息", "采购代理机构信息"],
             ["名  称：" + buyer, "名  称：" + agency],
             ["地  址：观山湖区林城西路58号", "地  址：观山湖区金阳南路6号世纪金源购物中心B座12楼"],
             ["联系方式：0851-84119906", "联系方式：0851-84822713"]])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["1.本询价通知书适用于" + name + "。",
          "2.供应商应按第五章“响应文件格式”编制响应文件，一式三份（正本一份、副本二份）。",
          "3.报价为交货到采购人指定地点并完成安装调试的全部费用。"])
    w.page()
    w.p("第三章 询价程序及成交原则", bold=True, center=True)
    w.ps(["一、询价小组由采购人代表1人和评审专家2人组成。",
          "二、供应商有下列情形之一的，其响应文件按无效处理：",
          "①未按询价通知书要求提供有效的报价或报价超过最高限价的；",
          "②响应文件未按规定加盖公章或签字的；",
          "③不满足询价通知书中标注“★”的技术参数的；",
          "④提交的报价有选择性或附有条件的；",
          "⑤单项产品报价超过第四章所列分项控制价的。",
          "三、非“★”参数的负偏离按询价小组意见记录在案，不作为无效响应的依据。",
          "四、成交原则：询价小组按照符合采购需求、质量和服务相等且报价最低的原则确定成交供应商。"])
    w.page()
    w.p("第四章 采购需求", bold=True, center=True)
    w.table([["序号", "货物名称", "技术参数及要求", "数量", "分项控制价（元）"],
             ["1", "执法记录仪", "★有效像素不低于3600万；★防护等级不低于IP68；续航不低于10小时", "120台", "3200"],
             ["2", "采集工作站", "支持8台记录仪同时接入，存储容量不低于24TB", "8套", "12000"]])
    w.ps(["★3.所投执法记录仪须具有公安部安全与警用电子产品质量检测中心出具的检测报告，响应文件中提供复印件。",
          "4.质保期：整机质保三年。"])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("格式1 询价响应函", bold=True)
    w.ps(["致：" + U + "（采购人名称）",
          "我方收到" + U + "（项目名称）（项目编号：" + U + "）的询价通知书，经详细研究，决定参加该项目的询价。",
          "1.我方愿意按询价通知书的要求提供货物及服务，报价详见报价一览表。",
          "2.我方的响应文件自提交截止之日起60日内有效。",
          "供应商名称（公章）：" + U,
          "地址：" + U,
          "联系电话：" + U,
          "日期：" + U])
    w.p("格式2 报价一览表", bold=True)
    w.table([["项目名称", "总报价（大写）", "总报价（小写）", "交货期"], ["", "", "", ""]])
    w.p("格式3 分项报价表", bold=True)
    w.table([["序号", "货物名称", "品牌型号", "数量", "单价（元）", "小计（元）"], ["", "", "", "", "", ""]])
    w.p("格式4 技术参数响应偏离表", bold=True)
    w.table([["序号", "询价通知书要求", "响应情况", "偏离"], ["", "", "", ""]])
    w.p("格式5 法定代表人身份证明", bold=True)
    w.ps(["供应商名称：" + U,
          "注册地址：" + U,
          "姓名：" + U + " 性别：" + U + " 年龄：" + U + " 职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "特此证明。"])
    w.p("格式6 法定代表人授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，参加" + U +
          "（项目名称）的询价活动，代理人在询价过程中签署的一切文件，我方均予承认。",
          "代理人无转委托权。",
          "法定代表人（签字）：" + U,
          "委托代理人（签字）：" + U])
    w.p("格式7 中小企业声明函", bold=True)
    w.p("本公司（联合体）郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加" + U + "的采购活动，提供的货物全部由符合政策要求的中小企业制造。")
    w.p("格式8 供应商资格承诺函", bold=True)
    w.p("我单位承诺满足《中华人民共和国政府采购法》第二十二条规定的条件，如有虚假，愿承担相应法律责任。")
    return {
        "shape": "询价 for police body cameras, Guizhou, .docx bold text, a two-column cover table, budget in words, ceiling with cents, ①… invalid list, ★ in table cells, 格式1 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-16T09:30:00", "openTime": "2027-03-16T09:30:00", "budgetYuan": "486000",
                  "priceCapYuan": "486000", "depositYuan": ""},
        "veto": [{"head": "供应商有下列情形之一的，其响应文件按无效处理",
                  "items": ["报价超过最高限价", "未按规定加盖公章或签字", "标注“★”的技术参数", "报价有选择性或附有条件",
                            "超过第四章所列分项控制价"]}],
        "not_veto": ["不作为无效响应的依据"],
        "star": ["有效像素不低于3600万", "防护等级不低于IP68", "公安部安全与警用电子产品质量检测中心出具的检测报告"],
        "forms": [{"title": "询价响应函"}, {"title": "报价一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "技术参数响应偏离表"}, {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"},
                  {"title": "中小企业声明函"}, {"title": "供应商资格承诺函"}],
        "also": [],
        "blanks": [
            {"form": "询价响应函", "blanks": [["致：", "addressee"], ["我方收到", "projectName"], ["项目编号：", "projectCode"],
                                           ["供应商名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["总报价（大写）", "品牌型号"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                   ["系", "company"]],
             "beyond": ["现委托", "代理人无转委托权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"],
                                                     ["参加", "projectName"]],
             "beyond": ["本公司（联合体）郑重声明", "第二十二条规定的条件"]},
        ],
    }


def framework_second_stage(w):
    name = "鼓楼区中小学2027年春季学期作业本印制服务"
    code = "GLJY-KJ2-2027-003"
    buyer = "福州市鼓楼区教育局"
    w.running("鼓楼区教育局框架协议采购二次竞价文件")
    w.p(name, bold=True, center=True)
    w.p("框架协议采购第二阶段", center=True)
    w.p("二 次 竞 价 文 件", bold=True, center=True)
    w.p("采购项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.p("一、采购项目基本情况", bold=True)
    w.ps(["采购项目名称：" + name,
          "采购项目编号：" + code,
          "所属框架协议：福建省2026—2027年度印刷服务框架协议（框架协议编号：FJCG-KJXY-2026-118，征集人：福建省政府采购中心）",
          "确定成交供应商的方式：二次竞价",
          "本次采购预算：人民币27.38万元",
          "最高限价：各印制品单价不得高于入围供应商在框架协议中的入围单价。",
          "竞价保证金：不收取。",
          "本次二次竞价由采购人自行组织，不委托代理机构。"])
    w.p("二、参加竞价的供应商", bold=True)
    w.ps(["本框架协议第一阶段入围的全部印刷服务供应商均可参加本次二次竞价。非入围供应商不得参加。"])
    w.p("三、采购需求", bold=True)
    w.table([["序号", "品名", "规格", "数量（本）", "入围单价上限（元/本）"],
             ["1", "小学生作业本（16K）", "70g书写纸，内芯36页", "186000", "0.62"],
             ["2", "中学生练习本（B5）", "70g书写纸，内芯60页", "152000", "0.96"]])
    w.ps(["交货期：收到订单后15日内分校送达。",
          "质量标准：执行框架协议约定的质量标准，纸张须为国家环保标志认证产品。"])
    w.p("四、报价及时间安排", bold=True)
    w.ps(["报价截止时间：2027-02-20 16:00",
          "报价方式：入围供应商在福建省政府采购网上公开信息系统框架协议模块内提交报价，并上传盖章的报价单。",
          "成交原则：在满足需求的前提下，以总报价最低的入围供应商为成交供应商；总报价相同的，以入围排名在前者为成交供应商。"])
    w.p("五、无效报价", bold=True)
    w.ps(["有下列情形之一的，报价无效：",
          "1.非本框架协议入围供应商提交的报价；",
          "2.任一品名报价高于入围单价上限的；",
          "3.未在报价截止时间前提交报价或未上传盖章报价单的；",
          "4.未承诺按框架协议约定的质量标准履约的。",
          "报价单中的文字错误经供应商书面澄清后不影响报价的有效性。"])
    w.p("六、联系方式", bold=True)
    w.ps(["采购人：" + buyer + "  地址：福州市鼓楼区湖东路168号  联系人：郑老师  电话：0591-87535210"])
    w.page()
    w.p("七、响应文件格式", bold=True, center=True)
    w.p("附件1 二次竞价报价单", bold=True)
    w.ps(["入围供应商名称：" + U,
          "采购项目名称：" + U,
          "采购项目编号：" + U])
    w.table([["序号", "品名", "数量（本）", "报价单价（元/本）", "小计（元）"], ["1", "小学生作业本（16K）", "186000", "", ""],
             ["2", "中学生练习本（B5）", "152000", "", ""], ["合计", "", "", "", ""]])
    w.ps(["供应商（盖章）：" + U, "报价日期：" + U])
    w.p("附件2 履约承诺函", bold=True)
    w.ps(["致：" + U + "（采购人名称）",
          "我公司" + U + "（供应商名称）作为框架协议入围供应商，承诺按框架协议约定的质量标准、交货期限和服务要求履行本次订单。",
          "供应商地址：" + U,
          "供应商（盖章）：" + U])
    return {
        "shape": "框架协议第二阶段二次竞价 by a school bureau, Fujian, PDF bold text with running header, no agency, budget in 万元, ceiling only as unit prices, hyphen deadline, no opening, 附件1 forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-02-20T16:00:00", "openTime": "", "budgetYuan": "273800",
                  "priceCapYuan": "", "depositYuan": ""},
        "header": "鼓楼区教育局框架协议采购二次竞价文件",
        "veto": [{"head": "有下列情形之一的，报价无效",
                  "items": ["非本框架协议入围供应商提交的报价", "报价高于入围单价上限", "未上传盖章报价单",
                            "未承诺按框架协议约定的质量标准履约"]}],
        "not_veto": ["不影响报价的有效性"],
        "star": [],
        "forms": [{"title": "二次竞价报价单", "price": True}, {"title": "履约承诺函"}],
        "also": [],
        "blanks": [
            {"form": "二次竞价报价单", "blanks": [["入围供应商名称：", "company"], ["采购项目名称：", "projectName"],
                                              ["采购项目编号：", "projectCode"], ["供应商（盖章）：", "company"]],
             "beyond": ["作为框架协议入围供应商"]},
            {"form": "履约承诺函", "blanks": [["致：", "addressee"], ["我公司", "company"], ["供应商地址：", "address"],
                                           ["供应商（盖章）：", "company"]],
             "beyond": []},
        ],
    }


def internet_hospital_consult(w):
    name = "临沂市人民医院互联网医院平台建设项目"
    code = "SDGP371300202702000117"
    buyer = "临沂市人民医院"
    agency = "山东正信招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年三月", center=True)
    w.page()
    w.contents([("第一章 竞争性磋商公告", 1), ("第二章 供应商须知", 4), ("第三章 磋商程序及评审办法", 12),
                ("第四章 采购需求", 18), ("第五章 合同条款", 26), ("第六章 响应文件格式", 30)])
    w.page()
    w.h(1, "第一章 竞争性磋商公告")
    w.ps(["项目概况：" + name + "的潜在供应商应在山东省政府采购网获取采购文件，并于2027年4月8日14时30分（北京时间）前提交响应文件。",
          "一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "预算金额：186.5万元",
          "最高限价：180万元",
          "采购需求：建设互联网医院平台，含在线问诊、处方流转、医保在线支付、药品配送对接等功能。",
          "二、供应商资格要求",
          "1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.本项目专门面向中小企业采购。",
          "三、获取采购文件：2027年3月24日至2027年3月30日，在山东省政府采购网免费下载。",
          "四、响应文件提交截止时间、磋商时间和地点",
          "截止时间及磋商时间：2027年4月8日14时30分",
          "地点：临沂市公共资源交易中心第六磋商室"])
    w.h(1, "第二章 供应商须知")
    w.p("供应商须知前附表", bold=True, center=True)
    w.table([["条款号", "内容", "说明与要求"],
             ["1", "采购人", buyer + "\n地址：临沂市兰山区解放路东段27号"],
             ["2", "采购代理机构", agency + "\n地址：临沂市北城新区北京路37号"],
             ["3", "项目名称", name],
             ["4", "预算金额", "人民币壹佰捌拾陆万伍仟元整（¥1865000元）"],
             ["5", "最高限价", "人民币壹佰捌拾万元整，首次报价和最后报价均不得超过最高限价"],
             ["6", "磋商保证金", "人民币壹万捌仟元（¥18,000），须于响应文件提交截止时间前从基本账户转入代理机构账户"],
             ["7", "响应文件提交截止时间", "2027年4月8日14时30分"],
             ["8", "磋商时间", "2027年4月8日14时30分起，按签到顺序逐一磋商"],
             ["9", "履约保证金", "成交金额的5%"],
             ["10", "响应有效期", "提交截止之日起90日历天"]])
    w.p("供应商应按第六章“响应文件格式”编制响应文件，由法定代表人或其授权代表签字并加盖公章。")
    w.h(1, "第三章 磋商程序及评审办法")
    w.h(2, "一、无效响应")
    w.ps(["响应文件有下列情况之一的，按无效响应处理：",
          "（一）未按照磋商文件规定要求密封、签署、盖章的；",
          "（二）首次报价或最后报价超过最高限价的；",
          "（三）不符合磋商文件中“★”条款要求的；",
          "（四）供应商不具备磋商文件中规定的资格要求的；",
          "（五）响应文件含有采购人不能接受的附加条件的。",
          "供应商的最后报价明显低于其他供应商报价，有可能影响产品质量或者不能诚信履约的，磋商小组应当要求其在合理时间内提供书面说明，"
          "供应商不能证明其报价合理性的，磋商小组应当将其作为无效响应处理。",
          "供应商提供的系统演示视频超过10分钟的，超出部分不予评审，不作无效响应处理。"])
    w.h(2, "二、评分标准")
    w.table([["评审因素", "分值", "评分标准"], ["技术方案", "40", "方案完整、可行性强的得40分"], ["价格", "10", "满足要求的最低最后报价为基准价"]])
    w.h(1, "第四章 采购需求")
    w.ps(["★1.平台须通过国家信息安全等级保护三级测评，成交供应商在验收前提供测评报告。",
          "★2.项目须在合同签订后120日历天内上线运行。",
          "3.平台应与医院现有HIS、LIS、PACS系统对接。"])
    w.h(1, "第五章 合同条款")
    w.ps(["甲方：" + buyer, "乙方：", "合同金额：以成交价为准。"])
    w.h(1, "第六章 响应文件格式")
    w.h(2, "一、响应函")
    w.ps(["致：" + U,
          "我方全面研究了" + U + "项目（项目编号：" + U + "）竞争性磋商文件，决定参加磋商。",
          "1.我方首次报价详见首次报价表，最后报价以磋商现场提交的最后报价表为准。",
          "2.我方承诺响应有效期为提交截止之日起90日历天。",
          "供应商：" + U + "（公章）",
          "地址：" + U,
          "日期：" + U])
    w.h(2, "二、首次报价表")
    w.table([["项目名称", "首次报价（元）", "实施周期", "备注"], ["", "", "", ""]])
    w.h(2, "三、分项报价明细表")
    w.table([["序号", "功能模块", "单价（元）", "数量", "合计（元）"], ["", "", "", "", ""]])
    w.h(2, "四、最后报价表（磋商现场填写）")
    w.table([["项目名称", "最后报价（大写）", "最后报价（小写）"], ["", "", ""]])
    w.h(2, "五、法定代表人身份证明书")
    w.ps(["单位名称：" + U,
          "地址：" + U,
          "姓名：" + U + "  性别：" + U + "  身份证号码：" + U,
          "系" + U + "的法定代表人。",
          "供应商（公章）：" + U])
    w.h(2, "六、授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现授权" + U + "（姓名）为我方代理人，以我方名义参加" + U +
          "项目的磋商，签署响应文件、进行报价和处理有关事宜。",
          "授权代表（签字）：" + U,
          "法定代表人（签字）：" + U])
    w.h(2, "七、技术需求偏离表")
    w.table([["序号", "磋商文件要求", "响应内容", "偏离情况"], ["", "", "", ""]])
    w.h(2, "八、商务条款偏离表")
    w.table([["序号", "商务条款", "响应内容", "偏离情况"], ["", "", "", ""]])
    w.h(2, "九、拟投入项目人员表")
    w.table([["姓名", "岗位", "职称或证书", "类似项目经历"], ["", "", "", ""]])
    w.h(2, "十、类似项目业绩表")
    w.table([["项目名称", "用户单位", "合同金额", "联系人及电话"], ["", "", "", ""]])
    return {
        "shape": "竞争性磋商 for a hospital's internet platform, Shandong, .docx Word headings, contents, 供应商须知前附表, budget 186.5万元, lower ceiling, 磋商 time no opening, （一）… invalid list and a sentence, 一、… forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-08T14:30:00", "openTime": "", "budgetYuan": "1865000",
                  "priceCapYuan": "1800000", "depositYuan": "18000"},
        "veto": [{"head": "响应文件有下列情况之一的，按无效响应处理",
                  "items": ["未按照磋商文件规定要求密封、签署、盖章", "首次报价或最后报价超过最高限价", "不符合磋商文件中“★”条款要求",
                            "不具备磋商文件中规定的资格要求", "含有采购人不能接受的附加条件"]},
                 {"head": "磋商小组应当将其作为无效响应处理", "items": ["不能证明其报价合理性"]}],
        "not_veto": ["不作无效响应处理"],
        "star": ["国家信息安全等级保护三级测评", "合同签订后120日历天内上线运行"],
        "forms": [{"title": "响应函"}, {"title": "首次报价表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "最后报价表", "price": True}, {"title": "法定代表人身份证明书"}, {"title": "授权委托书"},
                  {"title": "技术需求偏离表"}, {"title": "商务条款偏离表"}, {"title": "拟投入项目人员表"}, {"title": "类似项目业绩表"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我方全面研究了", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商：", "company"], ["地址：", "address"]],
             "beyond": ["首次报价（元）", "功能模块"]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["供应商（公章）：", "company"]],
             "beyond": ["现授权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"]],
             "beyond": ["磋商文件要求", "偏离情况"]},
        ],
    }


def festival_lots(w):
    name = "2027三亚国际文化旅游节活动策划执行项目"
    code = "SYZC2027-0043"
    buyer = "三亚市旅游和文化广电体育局"
    agency = "海南中咨招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("2027年4月", center=True)
    w.page()
    w.p("第一章 投标邀请", bold=True, center=True)
    w.ps([agency + "受" + buyer + "委托，就" + name + "进行公开招标，欢迎合格的供应商前来投标。",
          "1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.本项目预算总金额：236万元，分两个包："])
    w.table([["包号", "包名称", "预算金额（万元）", "最高限价（万元）", "服务期"],
             ["包1", "开闭幕式策划执行", "156", "156", "2027年10月"],
             ["包2", "宣传推广", "80", "78", "2027年7月至11月"]])
    w.ps(["4.投标人可兼投两个包，兼投不兼中，兼投本身不作为投标无效的理由。",
          "5.投标人资格要求：满足《中华人民共和国政府采购法》第二十二条规定；包1投标人须具有大型活动策划执行经验。",
          "6.投标保证金：不收取。",
          "7.投标截止时间（开标时间）：2027年5月10日上午九时整",
          "8.开标地点：三亚市公共资源交易中心开标厅（三亚市吉阳区迎宾路339号）",
          "9.联系方式：",
          "采购人：" + buyer + "，联系人：符女士，电话：0898-88269312",
          "采购代理机构：" + agency + "，联系人：王先生，电话：0898-88661207"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.本招标文件适用于" + name + "。",
          "2.投标人应按包分别编制投标文件，兼投的应分别装订。",
          "3.投标文件格式见第六章。"])
    w.page()
    w.p("第三章 评标方法及标准", bold=True, center=True)
    w.ps(["一、评标方法：综合评分法。",
          "二、投标文件出现下列情形之一的，按无效投标处理：",
          "1)投标人不具备招标文件中规定的资格要求的；",
          "2)投标报价超过所投包最高限价的；",
          "3)投标文件含有采购人不能接受的附加条件的；",
          "4)对同一包提交两个以上不同投标方案的；",
          "5)包1活动方案未包含应急安全预案的。",
          "三、评分标准（略）"])
    w.page()
    w.p("第四章 采购需求", bold=True, center=True)
    w.ps(["包1 开闭幕式策划执行",
          "★1.开幕式演出时长不少于90分钟，须有本地非物质文化遗产节目不少于3个。",
          "2.舞台、灯光、音响、LED屏的搭建与拆除。",
          "包2 宣传推广",
          "★1.须在三亚市区主流媒体投放宣传不少于30天。",
          "2.新媒体推广阅读量不少于500万次。"])
    w.page()
    w.p("第五章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "付款方式：活动结束验收合格后支付合同价款的95%，余款一年后付清。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("附件一 投标函", bold=True)
    w.ps(["致：" + agency,
          "我方收到贵方" + U + "项目（项目编号：" + U + "）第____包的招标文件，经仔细研究，决定参加投标。",
          "1.我方投标报价详见开标一览表。",
          "2.我方承诺投标有效期为开标之日起90天。",
          "投标人名称：" + U + "（盖章）",
          "通讯地址：" + U,
          "日期：    年  月  日"])
    w.p("附件二 开标一览表（分包）", bold=True)
    w.table([["包号", "投标报价（元）", "服务期", "备注"], ["", "", "", ""]])
    w.p("附件三 投标分项报价表", bold=True)
    w.table([["序号", "费用名称", "金额（元）", "说明"], ["", "", "", ""]])
    w.p("附件四 法定代表人资格证明书", bold=True)
    w.ps(["单位名称：" + U,
          "单位地址：" + U,
          "姓名：" + U + "  性别：" + U + "  年龄：" + U + "  职务：" + U,
          "系" + U + "的法定代表人。",
          "投标人（盖章）：" + U])
    w.p("附件五 法定代表人授权书", bold=True)
    w.ps(["本授权书声明：注册于" + U + "的" + U + "（投标人名称）的法定代表人" + U + "，代表本公司授权" + U +
          "为本公司的合法代理人，就" + U + "项目的投标，以本公司名义处理一切与之有关的事务。",
          "被授权人（签字）：" + U,
          "法定代表人（签字）：" + U])
    w.p("附件六 活动策划方案", bold=True)
    w.p("（格式自拟，包1须含应急安全预案）")
    w.p("附件七 投标人业绩一览表", bold=True)
    w.table([["序号", "活动名称", "委托单位", "合同金额", "时间"], ["", "", "", "", ""]])
    w.p("附件八 残疾人福利性单位声明函", bold=True)
    w.p("本单位郑重声明，根据《财政部 民政部 中国残疾人联合会关于促进残疾人就业政府采购政策的通知》的规定，本单位为符合条件的残疾人福利性单位。")
    return {
        "shape": "文旅活动公开招标 in two lots, Hainan, .doc bold text, total budget 236万元 with lot budgets and ceilings in a table, no deposit, deadline and opening under one label written 上午九时整, 1)… invalid list, 附件一 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-10T09:00:00", "openTime": "2027-05-10T09:00:00", "budgetYuan": "2360000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "投标文件出现下列情形之一的，按无效投标处理",
                  "items": ["不具备招标文件中规定的资格要求", "投标报价超过所投包最高限价", "含有采购人不能接受的附加条件",
                            "对同一包提交两个以上不同投标方案", "活动方案未包含应急安全预案"]}],
        "not_veto": ["兼投本身不作为投标无效的理由"],
        "star": ["开幕式演出时长不少于90分钟", "须在三亚市区主流媒体投放宣传不少于30天"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "法定代表人资格证明书"}, {"title": "法定代表人授权书"}, {"title": "活动策划方案"},
                  {"title": "投标人业绩一览表"}, {"title": "残疾人福利性单位声明函"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["我方收到贵方", "projectName"], ["项目编号：", "projectCode"], ["投标人名称：", "company"],
                                         ["通讯地址：", "address"]],
             "beyond": ["投标报价（元）", "费用名称"]},
            {"form": "法定代表人资格证明书", "blanks": [["单位名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["投标人（盖章）：", "company"]],
             "beyond": ["本授权书声明"]},
            {"form": "法定代表人授权书", "blanks": [["注册于", "address"], ["的法定代表人", "legal"], ["代表本公司授权", "agent"],
                                                  ["就", "projectName"]],
             "beyond": ["格式自拟", "委托单位"]},
        ],
    }


def one_stop_platform(w):
    name = "朝阳区政务服务“一网通办”平台升级改造（二期）项目"
    code = "CYZW-2027-GK019"
    buyer = "北京市朝阳区政务服务管理局"
    agency = "北京国建招标有限公司"
    w.running(name + " 招标文件")
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer + "    采购代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["项目概况",
          name + "招标项目的潜在投标人应在北京市政府采购电子交易平台获取招标文件，并于2027年5月12日09:30（北京时间）前递交投标文件。"])
    w.h(2, "一、项目基本情况")
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "预算金额：人民币叁佰贰拾万元整",
          "最高限价：320.00万元",
          "采购需求：对现有“一网通办”平台进行升级，新增统一身份认证、电子证照调用、智能导办等功能。",
          "合同履行期限：合同签订之日起150日历天。"])
    w.h(2, "二、申请人的资格要求")
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；", "2.本项目不接受联合体投标。"])
    w.h(2, "三、提交投标文件截止时间、开标时间和地点")
    w.ps(["投标截止时间：2027年5月12日09:30", "开标时间：2027年5月12日 9:30",
          "地点：北京市朝阳区政务服务中心三层开标室（不见面开标）"])
    w.h(2, "四、其他补充事宜")
    w.ps(["本项目不收取投标保证金。", "履约保证金：合同金额的5%。"])
    w.h(2, "五、联系方式")
    w.ps(["采购人：" + buyer + "，地址：北京市朝阳区朝阳北路107号", "采购代理机构：" + agency + "，地址：北京市海淀区北三环西路43号"])
    w.h(1, "第二章 投标人须知")
    w.ps(["1.投标文件应使用数字证书加密后在截止时间前上传。", "2.投标文件格式见第六章。"])
    w.h(1, "第三章 评标方法和评标标准")
    w.p("评标委员会认定投标人有下列情形之一的，投标无效：")
    w.table([["序号", "无效投标情形"],
             ["1", "投标文件未按要求加密或不能解密的"],
             ["2", "投标报价超过最高限价的"],
             ["3", "不满足招标文件★号条款要求的"],
             ["4", "投标人被列入失信被执行人名单的"],
             ["5", "所投软件著作权存在权属争议的"]])
    w.p("投标人对非★号条款存在负偏离的，按评分标准扣分，不视为投标无效。")
    w.h(1, "第四章 采购需求")
    w.table([["序号", "指标项", "要求"],
             ["1", "统一身份认证", "★统一身份认证须支持国密SM2/SM3算法"],
             ["2", "性能", "★系统并发用户数不低于5000"],
             ["3", "智能导办", "支持事项智能问答"]])
    w.h(1, "第五章 合同条款")
    w.ps(["甲方：" + buyer, "乙方：", "知识产权：定制开发部分的著作权归甲方所有。"])
    w.h(1, "第六章 投标文件格式")
    w.h(2, "6.1 投标函")
    w.ps(["致：" + U,
          "根据贵方" + U + "项目（项目编号：" + U + "）招标文件，我方正式授权签字代表提交投标文件。",
          "1.我方投标总报价见开标一览表。",
          "2.我方同意投标有效期为开标之日起90日历天。",
          "投标人名称（公章）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.h(2, "6.2 开标一览表")
    w.table([["项目名称", "投标总价（元）", "开发周期", "质保期"], ["", "", "", ""]])
    w.h(2, "6.3 投标分项报价表")
    w.table([["序号", "功能模块", "人天数", "单价（元/人天）", "合计（元）"], ["", "", "", "", ""]])
    w.h(2, "6.4 法定代表人身份证明")
    w.ps(["投标人名称：" + U, "地址：" + U, "姓名：" + U + " 性别：" + U + " 职务：" + U, "系" + U + "的法定代表人。"])
    w.h(2, "6.5 法定代表人授权书")
    w.ps(["我" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权" + U + "（姓名）为我方签字代表，以我方名义参加" + U +
          "项目的投标活动。", "签字代表（签字）：" + U, "法定代表人（签字）：" + U])
    w.h(2, "6.6 技术偏离表")
    w.table([["序号", "招标要求", "投标响应", "偏离"], ["", "", "", ""]])
    w.h(2, "6.7 商务偏离表")
    w.table([["序号", "商务要求", "投标响应", "偏离"], ["", "", "", ""]])
    w.h(2, "6.8 知识产权承诺书")
    w.p("我方承诺所投软件不侵犯任何第三方的知识产权，如发生纠纷由我方承担全部责任。")
    return {
        "shape": "政务软件公开招标, Beijing, PDF Word headings with running header, budget in words only, ceiling 320.00万元, no deposit, invalid list as a table, ★ in a requirements table, 6.1 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-12T09:30:00", "openTime": "2027-05-12T09:30:00", "budgetYuan": "3200000",
                  "priceCapYuan": "3200000", "depositYuan": ""},
        "header": name + "招标文件",
        "veto": [{"head": "评标委员会认定投标人有下列情形之一的，投标无效",
                  "items": ["未按要求加密或不能解密", "投标报价超过最高限价", "不满足招标文件★号条款要求", "被列入失信被执行人名单",
                            "所投软件著作权存在权属争议"]}],
        "not_veto": ["不视为投标无效"],
        "star": ["统一身份认证须支持国密SM2/SM3算法", "系统并发用户数不低于5000"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权书"}, {"title": "技术偏离表"}, {"title": "商务偏离表"},
                  {"title": "知识产权承诺书"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["根据贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["投标总价（元）", "人天数"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                   ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权书", "blanks": [["我", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"]],
             "beyond": ["招标要求", "商务要求"]},
        ],
    }


def hospital_emall(w):
    name = "萍乡市第二人民医院办公及医生工作站计算机采购"
    code = "JXMALL-JJ-20270315-0087"
    buyer = "萍乡市第二人民医院"
    w.p("江西省政府采购电子卖场", center=True)
    w.p("竞 价 公 告", bold=True, center=True)
    w.table([["采购单位", buyer],
             ["项目名称", name],
             ["竞价编号", code],
             ["预算金额（元）", "398,000.00"],
             ["最高限价（元）", "398,000.00"],
             ["竞价开始时间", "2027-03-15 09:00:00"],
             ["竞价截止时间", "2027-03-18 17:00:00"],
             ["收货地址", "萍乡市安源区跃进北路128号"],
             ["付款方式", "验收合格后30日内一次性支付"]], bold_first=False)
    w.p("一、采购清单", bold=True)
    w.table([["序号", "商品名称", "参考配置", "数量", "单位"],
             ["1", "台式计算机", "处理器不低于8核，内存16GB，固态硬盘512GB，23.8英寸显示器，国产操作系统", "80", "台"],
             ["2", "医生工作站", "处理器不低于12核，内存32GB，双显示器输出", "20", "台"]])
    w.p("二、供应商须知", bold=True)
    w.ps(["1.本次竞价在江西省政府采购电子卖场进行，供应商须为电子卖场注册供应商。",
          "2.本次竞价不收取保证金。",
          "3.供应商在竞价截止时间前可多次报价，以最后一次有效报价为准；竞价截止后系统按最低报价确定成交供应商。",
          "4.交货期：合同签订后10日内送货到指定地点并安装。"])
    w.p("三、报价无效的情形", bold=True)
    w.ps(["有下列情形之一的，报价无效：",
          "(1)所报产品品牌型号与参考配置不符且低于参考配置的；",
          "(2)报价高于最高限价的；",
          "(3)未上传报价单或报价单未加盖公章的；",
          "(4)交货期超过合同签订后10日的。"])
    w.p("四、响应文件（在电子卖场上传）", bold=True)
    w.p("附件1 竞价报价单", bold=True)
    w.ps(["项目名称：" + U, "竞价编号：" + U, "供应商名称（盖章）：" + U])
    w.table([["序号", "商品名称", "品牌型号", "数量", "单价（元）", "合价（元）"], ["", "", "", "", "", ""]])
    w.p("附件2 售后服务承诺书", bold=True)
    w.ps(["致：" + buyer, "我公司" + U + "郑重承诺：所供计算机整机质保三年，接到报修后4小时内响应，24小时内到场。",
          "供应商地址：" + U])
    w.p("附件3 供应商资格承诺函", bold=True)
    w.p("我公司承诺具备《中华人民共和国政府采购法》第二十二条规定的条件，参加本次竞价前三年内在经营活动中没有重大违法记录。")
    return {
        "shape": "政府采购电子卖场竞价公告 by a hospital, Jiangxi, .docx bold text, a field table with budget and ceiling, hyphen times with seconds, no opening, no agency, (1)… invalid list, 附件1 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-03-18T17:00:00", "openTime": "", "budgetYuan": "398000",
                  "priceCapYuan": "398000", "depositYuan": ""},
        "veto": [{"head": "有下列情形之一的，报价无效",
                  "items": ["所报产品品牌型号与参考配置不符", "报价高于最高限价", "未上传报价单或报价单未加盖公章", "交货期超过合同签订后10日"]}],
        "not_veto": [],
        "star": [],
        "forms": [{"title": "竞价报价单", "price": True}, {"title": "售后服务承诺书"}, {"title": "供应商资格承诺函"}],
        "also": [],
        "blanks": [
            {"form": "竞价报价单", "blanks": [["项目名称：", "projectName"], ["竞价编号：", "projectCode"],
                                           ["供应商名称（盖章）：", "company"]],
             "beyond": ["郑重承诺", "整机质保三年"]},
            {"form": "售后服务承诺书", "blanks": [["我公司", "company"], ["供应商地址：", "address"]],
             "beyond": ["第二十二条规定的条件"]},
        ],
    }


def after_school_consult(w):
    name = "梁溪区义务教育学校2027学年课后服务第三方机构引进项目"
    code = "LXJY2027-CS-011"
    buyer = "无锡市梁溪区教育局"
    agency = "江苏天正招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞 争 性 磋 商 文 件", bold=True, center=True)
    w.table([["采购人：" + buyer, "采购代理机构：" + agency],
             ["地址：无锡市梁溪区解放西路18号", "地址：无锡市滨湖区蠡湖大道2018号"],
             ["项目编号：" + code, "日期：2027年2月"]], bold_first=False)
    w.page()
    w.h(1, "第一章 磋商公告")
    w.ps(["一、项目编号：" + code,
          "二、项目名称：" + name,
          "三、采购内容：为区内27所义务教育学校引进课后服务第三方机构，提供体育、艺术、科普、劳动等课程。",
          "四、预算：按每生每课时不超过3.5元结算，年度预算总额不超过260万元。",
          "五、磋商保证金：贰万元整，以银行转账或保函形式提交。",
          "六、响应文件递交截止时间：2027年3月2日下午2点30分",
          "七、磋商时间：同响应文件递交截止时间；磋商地点：无锡市公共资源交易中心梁溪分中心。",
          "八、供应商资格要求：具有独立承担民事责任的能力；具有教育培训或体育、艺术类服务经营范围。"])
    w.h(1, "第二章 供应商须知")
    w.ps(["1.报价为每生每课时单价，含师资、耗材、保险等全部费用。",
          "2.成交供应商可以为一家或多家，按学校课程需求分配。"])
    w.h(1, "第三章 磋商与评审")
    w.ps(["出现下列情况之一的，响应文件无效：",
          "1.未按磋商文件要求提交磋商保证金的；",
          "2.拟派课后服务教师无教师资格证或相关专业资质证书的；",
          "3.报价单价超过每生每课时3.5元的；",
          "4.未提供进校服务人员无犯罪记录承诺的；",
          "5.响应文件附有采购人不能接受的条件的。",
          "评审因素中的加分项未提供证明材料的，该项不得分，不影响其响应文件的有效性。"])
    w.h(1, "第四章 采购需求")
    w.ps(["★1.所有进校服务人员须提供公安机关出具的无犯罪记录证明。",
          "★2.每校配备不少于1名专职安全管理员，负责学生签到及离校交接。",
          "3.课程按周编排，每周不少于5课时。"])
    w.h(1, "第五章 合同主要条款")
    w.ps(["甲方：" + buyer, "乙方：", "结算：按实际服务课时和学生人数每学期结算一次。"])
    w.h(1, "第六章 响应文件格式")
    w.h(2, "格式一 响应函")
    w.ps(["致：" + U,
          "我方已详细研究了" + U + "（项目名称）（项目编号：" + U + "）的磋商文件，愿意参加磋商并按要求提供课后服务。",
          "我方报价为每生每课时人民币" + U + "元。",
          "供应商名称（公章）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.h(2, "格式二 报价单")
    w.table([["服务类别", "每生每课时单价（元）", "备注"], ["体育类", "", ""], ["艺术类", "", ""], ["科普及劳动类", "", ""]])
    w.h(2, "格式三 法定代表人身份证明")
    w.ps(["单位名称：" + U, "单位地址：" + U, "姓名：" + U + "  职务：" + U, "系" + U + "的法定代表人。"])
    w.h(2, "格式四 法定代表人授权委托书")
    w.ps(["委托人：" + U + "（法定代表人姓名）",
          "受托人：" + U + "（姓名）",
          "本人系" + U + "（供应商名称）的法定代表人，现委托受托人以我方名义参加" + U + "的磋商，受托人签署的文件我方均予承认。",
          "委托人（签字）：" + U, "受托人（签字）：" + U])
    w.h(2, "格式五 课后服务实施方案")
    w.p("（含课程设置、师资安排、安全管理、应急预案）")
    w.h(2, "格式六 拟派服务人员一览表")
    w.table([["姓名", "课程类别", "资格证书", "服务学校"], ["", "", "", ""]])
    w.h(2, "格式七 无犯罪记录承诺书")
    w.p("我单位承诺所有进校服务人员均无犯罪记录，并在进校前提交公安机关出具的证明。")
    w.h(2, "格式八 磋商保证金缴纳凭证")
    w.p("（附银行转账凭证或保函复印件）")
    return {
        "shape": "课后服务竞争性磋商 by a district education bureau, Jiangsu, .docx Word headings, two-column cover table, yearly budget with the price capped per pupil and lesson, 磋商保证金 in words, 下午2点30分 deadline, no opening, 格式一 … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-02T14:30:00", "openTime": "", "budgetYuan": "2600000",
                  "priceCapYuan": "", "depositYuan": "20000"},
        "veto": [{"head": "出现下列情况之一的，响应文件无效",
                  "items": ["未按磋商文件要求提交磋商保证金", "无教师资格证或相关专业资质证书", "报价单价超过每生每课时3.5元",
                            "未提供进校服务人员无犯罪记录承诺", "附有采购人不能接受的条件"]}],
        "not_veto": ["不影响其响应文件的有效性"],
        "star": ["公安机关出具的无犯罪记录证明", "每校配备不少于1名专职安全管理员"],
        "forms": [{"title": "响应函"}, {"title": "报价单", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "法定代表人授权委托书"}, {"title": "课后服务实施方案"}, {"title": "拟派服务人员一览表"},
                  {"title": "无犯罪记录承诺书"}, {"title": "磋商保证金缴纳凭证"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我方已详细研究了", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["科普及劳动类"]},
            {"form": "法定代表人身份证明", "blanks": [["单位名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                   ["系", "company"]],
             "beyond": ["委托人：", "受托人："]},
            {"form": "法定代表人授权委托书", "blanks": [["委托人：", "legal"], ["受托人：", "agent"], ["本人系", "company"],
                                                     ["参加", "projectName"]],
             "beyond": ["课程设置、师资安排"]},
        ],
    }


def stage_lighting_goods(w):
    name = "株洲市文化馆剧场舞台灯光音响设备采购项目"
    code = "ZZCG-2027-0126"
    buyer = "株洲市文化馆"
    agency = "湖南省招标有限责任公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("（货物类 公开招标）", center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps(["受" + buyer + "委托，" + agency + "对" + name + "进行公开招标，现欢迎国内合格的供应商投标。",
          "1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.预算金额：2,850,000.00元",
          "4.最高限价：2,800,000.00元",
          "5.本项目允许采购进口产品（仅限采购需求第3、7项）。",
          "6.投标截止时间：2027年6月3日上午9：00（北京时间）",
          "7.开标时间：投标截止时间当日，即2027年6月3日上午9：00",
          "8.开标地点：株洲市公共资源交易中心三楼第二开标室"])
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["序号", "项目", "内容"],
             ["1", "采购人", buyer + "，地址：株洲市天元区神农城文化艺术中心"],
             ["2", "采购代理机构", agency + "，地址：长沙市雨花区韶山中路419号"],
             ["3", "投标保证金", "人民币伍万元（¥50,000.00），以转账、银行保函或保证保险方式提交"],
             ["4", "投标有效期", "开标之日起90天"],
             ["5", "投标截止时间", "2027年6月3日上午9：00"],
             ["6", "评标方法", "综合评分法"],
             ["7", "履约保证金", "合同金额的3%"]])
    w.h(1, "第三章 评标办法")
    w.ps(["投标人存在下列情况之一的，投标无效：",
          "（ 1 ）未按照招标文件的规定提交投标保证金的；",
          "（ 2 ）投标文件未按招标文件要求签署、盖章的；",
          "（ 3 ）不具备招标文件中规定的资格要求的；",
          "（ 4 ）报价超过招标文件中规定的预算金额或者最高限价的；",
          "（ 5 ）投标文件含有采购人不能接受的附加条件的。",
          "投标文件中的计算错误按招标文件规定修正，修正后的报价经投标人确认后产生约束力，计算错误本身不作为无效投标的理由。"])
    w.h(1, "第四章 采购需求")
    w.table([["序号", "货物名称", "技术参数", "数量"],
             ["1", "LED染色灯", "★光源采用LED光源，功率不低于600W；色温2700K～8000K可调", "24台"],
             ["2", "数字调音台", "★调音台输入通道不少于48路；支持Dante网络音频", "1台"],
             ["3", "线阵列扬声器", "频响范围55Hz～18kHz（进口）", "8只"]])
    w.h(1, "第五章 合同条款")
    w.ps(["甲方：" + buyer, "乙方：", "质保期：验收合格之日起三年。"])
    w.h(1, "第六章 投标文件格式")
    w.h(2, "一、投标函")
    w.ps(["致：" + U + "（采购代理机构）",
          "根据贵方" + U + "（项目名称、项目编号）的招标公告，签字代表" + U + "（全名、职务）经正式授权并代表投标人" + U +
          "（投标人名称、地址）提交投标文件正本一份、副本四份。",
          "1.我方投标总价见开标一览表。",
          "2.我方承诺在投标有效期内不撤销投标。",
          "投标人（公章）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.h(2, "二、开标一览表")
    w.table([["项目名称", "投标总价（元）", "交货期", "质保期"], ["", "", "", ""]])
    w.h(2, "三、分项报价表")
    w.table([["序号", "货物名称", "品牌", "型号", "产地", "数量", "单价", "合价"], ["", "", "", "", "", "", "", ""]])
    w.h(2, "四、货物技术参数响应表")
    w.table([["序号", "货物名称", "招标技术参数", "投标技术参数", "偏离"], ["", "", "", "", ""]])
    w.h(2, "五、商务条款偏离表")
    w.table([["序号", "招标商务条款", "投标响应", "偏离"], ["", "", "", ""]])
    w.h(2, "六、法定代表人身份证明书")
    w.ps(["投标人名称：" + U, "单位性质：" + U, "地址：" + U, "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。"])
    w.h(2, "七、法定代表人授权书")
    w.ps(["本人" + U + "系" + U + "的法定代表人，现授权" + U + "为我公司代理人，以本公司的名义参加" + U +
          "的投标活动，代理人在开标、评标、合同谈判过程中所签署的一切文件和处理与之有关的一切事务，我均予以承认。",
          "代理人：" + U + "  性别：" + U + "  职务：" + U,
          "投标人（公章）：" + U])
    w.h(2, "八、售后服务承诺")
    w.p("（格式自定，须含响应时间、驻场调试及培训安排）")
    w.h(2, "九、节能环保产品明细表")
    w.table([["序号", "产品名称", "认证证书编号", "金额（元）"], ["", "", "", ""]])
    return {
        "shape": "文化馆舞台灯光音响货物公开招标, Hunan, .docx Word headings, 前附表, budget and ceiling with separators, deposit in words and figures, full-width colon times, （ 1 ）… invalid list, ★ in a parameter table, 一、… forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-03T09:00:00", "openTime": "2027-06-03T09:00:00", "budgetYuan": "2850000",
                  "priceCapYuan": "2800000", "depositYuan": "50000"},
        "veto": [{"head": "投标人存在下列情况之一的，投标无效",
                  "items": ["未按照招标文件的规定提交投标保证金", "未按招标文件要求签署、盖章", "不具备招标文件中规定的资格要求",
                            "报价超过招标文件中规定的预算金额或者最高限价", "含有采购人不能接受的附加条件"]}],
        "not_veto": ["计算错误本身不作为无效投标的理由"],
        "star": ["光源采用LED光源，功率不低于600W", "调音台输入通道不少于48路"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "货物技术参数响应表"}, {"title": "商务条款偏离表"}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权书"}, {"title": "售后服务承诺"}, {"title": "节能环保产品明细表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["签字代表", "agent"], ["代表投标人", "company"],
                                         ["投标人（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["投标总价（元）", "产地"]},
            {"form": "法定代表人身份证明书", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                  ["代理人：", "agent"], ["投标人（公章）：", "company"]],
             "beyond": ["格式自定", "驻场调试及培训安排"]},
        ],
    }


def traffic_camera_upkeep(w):
    name = "兰州市公安局交通警察支队交通技术监控设备运维服务项目（2027—2029年度）"
    code = "LZGA-JJ-2027-GK008"
    buyer = "兰州市公安局交通警察支队"
    agency = "甘肃中天项目管理有限公司"
    header = "兰州市交警支队交通技术监控设备运维服务项目招标文件"
    w.running(header)
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["一、项目编号：" + code,
          "二、项目名称：" + name,
          "三、采购预算：人民币567万元（三年，每年189万元）",
          "四、年度服务费最高限价：189万元/年",
          "五、服务内容：全市电子警察、卡口、测速及违停抓拍设备共1862套的巡检、维修、配件更换及数据上传保障。",
          "六、服务期：三年，合同一年一签，考核合格后续签。",
          "七、投标保证金：56,700元",
          "八、提交投标文件截止时间：2027年4月26日09点30分",
          "九、开标时间：同上；开标地点：兰州市公共资源交易中心（城关区南昌路1500号）",
          "十、本项目不接受联合体投标。"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标人须签署保密承诺书，对运维中接触的公安数据负有保密义务。",
          "2.投标报价为年度服务费报价，评标以三年总价计。"])
    w.page()
    w.p("第三章 评标方法", bold=True, center=True)
    w.ps(["一、无效投标",
          "投标文件存在下列情形之一的，投标无效：",
          "（1）未按规定缴纳投标保证金的；",
          "（2）投标人或其拟派项目负责人近三年有行贿犯罪记录的；",
          "（3）未签署保密承诺书的；",
          "（4）年度报价超过年度服务费最高限价的；",
          "（5）投标有效期不足90天的。",
          "二、串通投标的认定",
          "有下列情形之一的，视为投标人串通投标，其投标无效：",
          "（1）不同投标人的投标文件由同一单位或者个人编制；",
          "（2）不同投标人的投标保证金从同一单位或者个人的账户转出；",
          "（3）不同投标人的投标文件载明的项目管理成员为同一人。",
          "三、投标文件格式存在轻微瑕疵，不影响实质性响应的，不认定为无效投标。"])
    w.page()
    w.p("第四章 采购需求", bold=True, center=True)
    w.ps(["★1.故障响应时间：接报后30分钟内到达现场，4小时内修复。",
          "★2.设备完好率不低于98%，按月考核。",
          "3.运维人员不少于20人，配备高空作业车不少于2台。"])
    w.page()
    w.p("第五章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "服务费按季度支付，考核扣款从当季服务费中扣除。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("（一）投标函", bold=True)
    w.ps([U + "（采购人名称）：",
          "我方已仔细研究了" + U + "（项目名称）的招标文件，愿意按招标文件要求提供运维服务，年度服务费报价为人民币（大写）" + U + "。",
          "投标人名称：" + U + "（公章）",
          "地址：" + U,
          "日期：" + U])
    w.p("（二）开标一览表", bold=True)
    w.table([["项目名称", "年度服务费报价（元/年）", "三年总价（元）", "服务期"], ["", "", "", "三年"]])
    w.p("（三）年度服务费报价明细表", bold=True)
    w.table([["序号", "费用项目", "金额（元/年）"], ["1", "人工费", ""], ["2", "配件费", ""], ["3", "车辆及设备费", ""]])
    w.p("（四）法定代表人身份证明", bold=True)
    w.ps(["投标人名称：" + U, "地址：" + U, "姓名：" + U + "  职务：" + U, "系" + U + "（投标人名称）的法定代表人。"])
    w.p("（五）授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人，以我方名义办理" + U +
          "（项目名称）的投标事宜。", "代理人（签字）：" + U, "法定代表人（签字）：" + U])
    w.p("（六）保密承诺书", bold=True)
    w.p("我单位郑重承诺：对运维过程中接触的公安交通管理数据严格保密，不以任何形式泄露、复制或用于其他用途。")
    w.p("（七）运维服务方案", bold=True)
    w.p("（含巡检计划、故障处置流程、备品备件方案）")
    w.p("（八）拟投入人员及车辆设备表", bold=True)
    w.table([["类别", "名称或姓名", "数量或证书", "备注"], ["", "", "", ""]])
    return {
        "shape": "公安交警设备运维三年公开招标, Gansu, PDF bold text with running header, three-year budget, ceiling per year only, deposit with separators, 09点30分 deadline and opening 同上, two invalid lists, ★ service terms, （一）… forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-26T09:30:00", "openTime": "2027-04-26T09:30:00", "budgetYuan": "5670000",
                  # a ceiling stated only for one year is that year's ceiling, as a yearly budget is the budget
                  "priceCapYuan": "1890000", "depositYuan": "56700"},
        "header": header,
        "veto": [{"head": "投标文件存在下列情形之一的，投标无效",
                  "items": ["未按规定缴纳投标保证金", "近三年有行贿犯罪记录", "未签署保密承诺书", "年度报价超过年度服务费最高限价",
                            "投标有效期不足90天"]},
                 {"head": "视为投标人串通投标，其投标无效",
                  "items": ["由同一单位或者个人编制", "从同一单位或者个人的账户转出", "项目管理成员为同一人"]}],
        "not_veto": ["不认定为无效投标"],
        "star": ["接报后30分钟内到达现场", "设备完好率不低于98%"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "年度服务费报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "保密承诺书"}, {"title": "运维服务方案"},
                  {"title": "拟投入人员及车辆设备表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["", "addressee"], ["我方已仔细研究了", "projectName"], ["投标人名称：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["三年总价（元）", "车辆及设备费"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                   ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["办理", "projectName"]],
             "beyond": ["严格保密", "巡检计划"]},
        ],
    }


def data_platform_tender(w):
    name = "天津职业技术师范大学智慧校园数据中台建设项目"
    code = "TJGJ-2027-HW0618"
    buyer = "天津职业技术师范大学"
    agency = "天津国际招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招 标 人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("二〇二七年五月", center=True)
    w.page()
    w.contents([("第一章 投标邀请", 1), ("第二章 投标人须知", 3), ("第三章 评标办法", 10), ("第四章 技术需求", 15),
                ("第五章 合同条款", 22), ("第六章 投标文件格式", 25)], leader="…")
    w.page()
    w.h(1, "第一章 投标邀请")
    w.ps([agency + "受" + buyer + "委托，对" + name + "进行公开招标。",
          "一、招标编号：" + code,
          "二、项目名称：" + name,
          "三、预算金额：人民币 268.00 万元",
          "四、最高投标限价：2,680,000元",
          "五、投标保证金：人民币叁万元整",
          "六、投标截止时间：2027年6月18日上午10:00",
          "七、开标时间：2027年6月18日上午10:00，地点：天津市政府采购中心开标大厅",
          "八、联系方式：招标人 " + buyer + "，地址：天津市河西区大沽南路1310号；招标代理机构 " + agency +
          "，地址：天津市和平区南京路189号"])
    w.h(1, "第二章 投标人须知")
    w.ps(["1.投标人应具备软件开发能力，具有有效的CMMI三级及以上或ISO27001认证。",
          "2.投标文件格式见第六章，投标人应逐项填写。"])
    w.h(1, "第三章 评标办法")
    w.h(2, "一、符合性审查")
    w.p("符合性审查（以下任何一项不满足，投标无效）：")
    w.table([["序号", "审查项", "合格条件"],
             ["1", "投标报价", "投标报价未超过最高投标限价"],
             ["2", "投标有效期", "投标有效期为开标后90日历天"],
             ["3", "实质性条款", "满足招标文件中★号条款要求"],
             ["4", "开发周期", "软件开发周期不超过180日历天"]])
    w.h(2, "二、详细评审")
    w.p("采用综合评分法，技术60分、商务20分、价格20分。")
    w.h(1, "第四章 技术需求")
    w.ps(["★1.数据中台须支持与学校现有统一身份认证系统对接，实现单点登录。",
          "★2.须提供不少于12个月的免费运维服务。",
          "3.支持教务、学工、人事、科研、财务等业务数据的汇聚与治理。"])
    w.h(1, "第五章 合同条款")
    w.ps(["甲方：" + buyer, "乙方：", "付款：验收合格后支付95%，质保期满支付5%。"])
    w.h(1, "第六章 投标文件格式")
    w.h(2, "附件1：投标函")
    w.ps(["致：" + buyer,
          "我方" + U + "（投标人名称）已研究" + U + "（项目名称）招标文件（招标编号：" + U + "），现提交投标文件。",
          "投标人：" + U + "（盖章）",
          "地址：" + U,
          "日期：" + U])
    w.h(2, "附件2：开标一览表")
    w.table([["项目名称", "投标报价（元）", "开发周期", "免费运维期"], ["", "", "", ""]])
    w.h(2, "附件3：软件功能模块报价明细表")
    w.table([["序号", "模块名称", "报价（元）"], ["", "", ""]])
    w.h(2, "附件4：法定代表人身份证明")
    w.ps(["单位名称：" + U, "统一社会信用代码：" + U, "地址：" + U, "姓名：" + U + "  职务：" + U, "系" + U + "的法定代表人。"])
    w.h(2, "附件5：法定代表人授权委托书")
    w.ps(["本人" + U + "系" + U + "的法定代表人，现授权委托" + U + "（姓名）为我单位代理人，参加" + U + "项目的投标。",
          "代理人身份证号码：" + U, "投标人：" + U + "（盖章）"])
    w.h(2, "附件6：技术规格偏离表")
    w.table([["序号", "招标技术要求", "投标响应", "偏离说明"], ["", "", "", ""]])
    w.h(2, "附件7：项目实施团队")
    w.table([["姓名", "角色", "证书", "从业年限"], ["", "", "", ""]])
    w.h(2, "附件8：信用承诺书")
    w.p("我单位承诺未被列入失信被执行人、重大税收违法失信主体、政府采购严重违法失信行为记录名单。")
    return {
        "shape": "高校数据中台公开招标, Tianjin, .doc Word headings, contents with … leaders, budget 268.00 万元 with spaces, ceiling with separators, deposit in words, a 符合性审查 table that voids on any row, ★ terms, 附件1： … forms",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-18T10:00:00", "openTime": "2027-06-18T10:00:00", "budgetYuan": "2680000",
                  "priceCapYuan": "2680000", "depositYuan": "30000"},
        "veto": [{"head": "以下任何一项不满足，投标无效",
                  "items": ["投标报价未超过最高投标限价", "投标有效期为开标后90日历天", "满足招标文件中★号条款要求",
                            "软件开发周期不超过180日历天"]}],
        "not_veto": [],
        "star": ["与学校现有统一身份认证系统对接", "不少于12个月的免费运维服务"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "软件功能模块报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "技术规格偏离表"},
                  {"title": "项目实施团队"}, {"title": "信用承诺书"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["我方", "company"], ["已研究", "projectName"], ["招标编号：", "projectCode"],
                                         ["投标人：", "company"], ["地址：", "address"]],
             "beyond": ["免费运维期", "模块名称"]},
            {"form": "法定代表人身份证明", "blanks": [["单位名称：", "company"], ["统一社会信用代码：", "creditCode"],
                                                   ["地址：", "address"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                                     ["参加", "projectName"], ["投标人：", "company"]],
             "beyond": ["招标技术要求", "从业年限"]},
        ],
    }


TENDERS = [
    ("d01-bodycam", body_camera_inquiry, False, "docx"),
    ("d02-framework2", framework_second_stage, False, "pdf"),
    ("d03-nethospital", internet_hospital_consult, True, "docx"),
    ("d04-festival", festival_lots, False, "doc"),
    ("d05-oneweb", one_stop_platform, True, "pdf"),
    ("d06-emall", hospital_emall, False, "docx"),
    ("d07-afterschool", after_school_consult, True, "docx"),
    ("d08-stage", stage_lighting_goods, True, "docx"),
    ("d09-trafficcam", traffic_camera_upkeep, False, "pdf"),
    ("d10-datahub", data_platform_tender, True, "doc"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

#!/usr/bin/python3
"""An eleventh held-out set of tenders (v01–v10), with our key to each.

Kept from those who mend the rules, so that it goes on saying how tenders nobody has tuned for
fare. Six are ordinary tenders of common kinds, each in its own province's or platform's house
style and under its own procedure; four are kinds a bid writer meets less often:

  v01  a Linyi district court's security-guard service, open tender, Shandong procurement platform
       house style (.docx, Word headings, a cover): an 18-digit SDGP project code, a 采购包 table with
       budget and ceiling, no deposit, the deadline as 09点30分, an invalid list （1）… and a single
       invalid sentence on abnormally low prices, ★ staffing terms, ▲ scoring rows, forms 一、… as
       headings with a cover page first
  v02  a Suzhou hospital's elevator maintenance, request for quotations (询价), Jiangsu house style (PDF
       with a running header and page footer): 报价供应商 / 报价文件, budget and ceiling in words and
       figures, the quotations opened at the deadline, a deposit-free inquiry, an invalid list 1.…,
       ★ maintenance terms, forms 附件1 … (报价函, 报价一览表, 分项报价表 per lift)
  v03  a Sichuan expressway company's geotechnical survey, tender on the standard survey template
       (.doc, Word headings): a 前附表 table holding a 勘察费最高投标限价 with cents, a deposit in words
       and figures, opening 同投标截止时间, a total investment that is no budget, a 否决 list (1)…,
       forms 一、… with 投标函附录 and a 勘察费用清单
  v04  a Chongqing district's selection (比选) of a construction cost consultant (.docx, bold text):
       比选人 / 比选申请人, the fee quoted as a 下浮率 on the city's fee scale (no yuan ceiling), an
       investment that is no budget, a 比选保证金 in words, the applications opened at the deadline,
       按废标处理 items ①…, forms 附件1 … with a 费率报价表
  v05  an Anhui city's closed framework-agreement call (征集) for designated repair of official
       vehicles (PDF, bold text, no header): 征集人 / 供应商 / 响应文件, an estimated total that is the
       budget, ceilings per work-hour and as a discount on parts only, no deposit, the responses opened
       online at the deadline, an invalid list （一）…, ★ workshop terms, forms 格式一 …
  v06  a Hunan county education bureau's supplementary teaching books, competitive consultation
       (竞争性磋商, .docx, Word headings): a budget in 万元, the quote a discount rate on the list price
       with a highest rate, a 磋商保证金 in figures, one time for the deadline and the consultation (no
       opening), an invalid list 1）…, ★ supply terms, forms 附件一 … with 首次报价表
  v07  a Henan city bus company's battery-electric buses in two lots, open tender (.doc, bold text,
       a cover): a total budget in 万元 and per-lot budgets and ceilings in a table (no single ceiling),
       no deposit, deadline 上午9:30, ★ / ▲ parameters inside a table's cells, an invalid list （1）…,
       forms 第一部分 … with a 开标一览表 per lot
  v08  a Beijing district library's single-source purchase: the 单一来源采购公示 with the experts'
       opinion, followed by the 单一来源采购文件 for the 谈判 (.docx, bold text): a budget, no ceiling,
       no deposit, a negotiation time that is no opening, an invalid list (一)…, forms 格式1 …
  v09  a Shaanxi forestry bureau's aerial seeding afforestation flights, competitive negotiation
       (竞争性谈判, PDF, bold text, no header): a budget in 万元 and a ceiling per mu only, a 谈判保证金
       in figures, a negotiation time that is no opening, flight and seed-rate ★ terms, an invalid
       list 1.…, forms 一、… with a 报价表
  v10  a Wuhan hospital's selection (遴选) of drug distributors (PDF, Word headings, a running header):
       遴选申请人 / 遴选文件, no budget and no price ceiling, a performance bond that is no bid
       deposit, submission and opening at one time, an invalid list （一）…, ★ distribution terms,
       forms 附件1 … with a 配送承诺书

    outside_tenders_heldout10.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of outside_tenders.py (its
Writer, its checks and its conversion are used as they are). As in the earlier sets: a line a person
signs is no blank of the key, nor a date or a telephone; a 磋商/谈判 time is no opening time, an
opening of the quotations or responses (开启) is one; an amount given only per unit (per work-hour,
per mu) or as a rate or discount is no amount in yuan (the key leaves it "" not stated); an
investment is no budget; a performance bond is no bid deposit; for a tender in lots the budget is the
total the tender states and a ceiling given only per lot is left ""; amounts are whole yuan (cents
dropped); a blank's hint need not survive the fill.
"""

import os
import sys


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


# ---------------------------------------------------------------------------

def court_security(w):
    """v01: a district court's security-guard service, open tender, Shandong platform house style."""
    name = "临沂市兰华区人民法院2027年度安保服务采购项目"
    code = "SDGP371302202702000015"
    buyer = "临沂市兰华区人民法院"
    agency = "山东鲁正招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购计划编号：SDGP371302202700000873", center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年一月", center=True)
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 5), ("第三章 评标方法和标准", 17),
                ("第四章 采购需求", 24), ("第五章 政府采购合同", 29), ("第六章 投标文件格式", 34)], leader="…")
    w.page()
    w.h(1, "第一章 招标公告")
    w.p("项目概况", bold=True)
    w.p(name + "的潜在投标人应在山东省政府采购信息公开平台获取招标文件，并于2027年01月26日 09点30分（北京时间）前递交投标文件。")
    w.h(2, "一、项目基本情况")
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "采购方式：公开招标",
          "预算总金额（元）：1386000",
          "采购需求："])
    w.table([["采购包", "标的名称", "数量", "简要技术需求或服务要求", "预算金额（元）", "最高限价（元）"],
             ["1", "安保服务", "1项", "法院审判区、办公区的门岗值守、安检、巡逻及突发事件处置", "1386000.00", "1386000.00"]])
    w.ps(["合同履行期限：自合同签订之日起12个月。",
          "本项目（否）接受联合体投标。"])
    w.h(2, "二、申请人的资格要求")
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.落实政府采购政策需满足的资格要求：本项目专门面向中小企业采购；",
          "3.本项目的特定资格要求：投标人须具有公安机关核发的有效的《保安服务许可证》。"])
    w.h(2, "三、获取招标文件")
    w.ps(["时间：2027年01月05日 至 2027年01月11日，每天上午09:00至12:00，下午13:00至17:00（北京时间，法定节假日除外）",
          "地点：山东省政府采购信息公开平台",
          "方式：线上获取",
          "售价：0元"])
    w.h(2, "四、提交投标文件截止时间、开标时间和地点")
    w.ps(["2027年01月26日 09点30分（北京时间）",
          "地点：临沂市兰华区公共资源交易中心开标室（远程不见面开标）"])
    w.h(2, "五、公告期限")
    w.p("自本公告发布之日起5个工作日。")
    w.h(2, "六、其他补充事宜")
    w.ps(["1.本项目不收取投标保证金。",
          "2.投标人应使用CA数字证书对电子投标文件进行电子签章。"])
    w.h(2, "七、对本次招标提出询问，请按以下方式联系")
    w.ps(["1.采购人信息",
          "名    称：" + buyer,
          "地    址：临沂市兰华区沂蒙路166号",
          "联系方式：孙先生 0539-8125601",
          "2.采购代理机构信息",
          "名    称：" + agency,
          "地    址：临沂市北城新区府右路28号",
          "联系方式：魏女士 0539-8339760",
          "3.项目联系方式",
          "项目联系人：魏女士",
          "电    话：0539-8339760"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["序号", "内容", "说明与要求"],
             ["1", "采购人", buyer],
             ["2", "采购代理机构", agency],
             ["3", "项目属性", "服务类"],
             ["4", "投标有效期", "提交投标文件截止之日起90日历天"],
             ["5", "投标保证金", "不收取"],
             ["6", "履约保证金", "不收取"],
             ["7", "评标方法", "综合评分法"],
             ["8", "代理服务费", "由中标人按国家发展改革委规定的收费标准的80%支付"]])
    w.h(2, "一、总则")
    w.ps(["1.本招标文件仅适用于" + name + "。",
          "2.投标人参加投标的费用自理。"])
    w.h(2, "二、投标文件")
    w.ps(["3.投标文件应按第六章“投标文件格式”编制，投标报价以开标一览表为准。",
          "4.投标人不得以低于成本的报价竞标。"])
    w.page()
    w.h(1, "第三章 评标方法和标准")
    w.h(2, "一、资格性审查和符合性审查")
    w.p("资格性审查和符合性审查由评标委员会按附表逐项进行，任何一项不满足的，其投标不得进入综合评审。")
    w.h(2, "二、投标无效的情形")
    w.ps(["投标人存在下列情况之一的，投标无效：",
          "（1）未按照招标文件要求进行电子签章的；",
          "（2）不具备招标文件中规定的资格要求的；",
          "（3）投标报价超过采购包预算金额或者最高限价的；",
          "（4）派驻人员数量少于采购需求规定人数的；",
          "（5）投标文件含有采购人不能接受的附加条件的；",
          "（6）属于串通投标或者依法被视为串通投标的。",
          "评标委员会认为投标人的报价明显低于其他通过符合性审查投标人的报价，有可能影响服务质量或者不能诚信履约的，"
          "应当要求其在评标现场合理的时间内提供书面说明，必要时提交相关证明材料；投标人不能证明其报价合理性的，"
          "评标委员会应当将其作为无效投标处理。",
          "投标文件中的文字表述、格式等方面的细微偏差，评标委员会可要求投标人澄清，不作为无效投标处理。"])
    w.h(2, "三、评分标准")
    w.table([["序号", "评审因素", "分值", "评分标准"],
             ["1", "▲安保服务方案", "30", "方案针对法院安保特点，内容完整、措施可行的得30分，每缺少一项扣5分"],
             ["2", "▲突发事件应急处置预案", "15", "预案科学合理、可操作性强的得15分，一般的得8分"],
             ["3", "人员配置", "15", "项目负责人具有五年以上安保管理经历的得5分"],
             ["4", "价格", "10", "满足招标文件要求且投标价格最低的投标报价为评标基准价"]])
    w.page()
    w.h(1, "第四章 采购需求")
    w.h(2, "一、服务内容")
    w.p("负责法院审判法庭区、诉讼服务中心及办公区的门岗值守、安全检查、日常巡逻、监控值班和突发事件先期处置。")
    w.h(2, "二、服务要求")
    w.ps(["★1.派驻保安人员不少于18人，均须持有公安机关颁发的保安员证。",
          "★2.安检岗实行工作日全天候值守，夜间及节假日安排不少于2人值班。",
          "3.保安人员年龄在18周岁至50周岁之间，身体健康，无违法犯罪记录。",
          "4.服务期内人员更换须提前3日书面报采购人同意。"])
    w.page()
    w.h(1, "第五章 政府采购合同")
    w.ps(["甲方（采购人）：" + buyer, "乙方（中标人）：", "一、服务内容及期限", "二、合同价款及支付方式"])
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.p("（投标文件封面）", center=True)
    w.ps(["项目名称：", "项目编号：", "投标人：（电子签章）", "日期："])
    w.page()
    w.h(2, "一、投标函")
    w.ps(["致：" + U + "（采购人名称）",
          "根据贵方" + U + "（项目名称）（项目编号：" + U + "）的招标公告，我方正式授权签字代表参加投标，并作如下承诺：",
          "1.我方同意按照招标文件的全部要求提供服务，投标报价见开标一览表。",
          "2.我方的投标自提交投标文件截止之日起90日历天内有效。",
          "3.我方承诺所提交的全部资料真实、合法、有效。",
          "投标人名称（电子签章）：" + U,
          "统一社会信用代码：" + U,
          "通讯地址：" + U,
          "联系电话：" + U,
          "日期：" + U])
    w.h(2, "二、开标一览表")
    w.table([["采购包", "项目名称", "投标总价（元）", "服务期限", "备注"], ["1", "", "", "", ""]])
    w.p("投标人名称（电子签章）：" + U)
    w.h(2, "三、投标分项报价表")
    w.table([["序号", "费用项目", "人数", "月单价（元）", "月数", "合计（元）"], ["1", "保安人员工资及社保", "", "", "12", ""],
             ["2", "装备及管理费", "", "", "12", ""], ["3", "税金", "", "", "", ""]])
    w.h(2, "四、法定代表人身份证明")
    w.ps(["投标人名称：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "姓名：" + U + " 性别：" + U + " 年龄：" + U + " 职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "附：法定代表人身份证复印件（正反面）",
          "投标人（电子签章）：" + U])
    w.h(2, "五、法定代表人授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、说明、补正、递交、撤回、修改本项目投标文件，其法律后果由我方承担。",
          "委托期限：自本授权书签署之日起至投标有效期满。",
          "代理人无转委托权。",
          "代理人姓名：" + U + " 职务：" + U,
          "身份证号码：" + U,
          "法定代表人（签字或印章）：" + U,
          "投标人（电子签章）：" + U])
    w.h(2, "六、资格证明文件")
    w.ps(["1.营业执照；", "2.保安服务许可证；", "3.具备履行合同所必需的设备和专业技术能力的书面声明；",
          "4.参加政府采购活动前三年内在经营活动中没有重大违法记录的书面声明。"])
    w.h(2, "七、中小企业声明函（服务）")
    w.p("本公司郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司参加" + U + "（单位名称）的" + U +
        "（项目名称）采购活动，服务全部由符合政策要求的中小企业承接。")
    w.h(2, "八、服务承诺书")
    w.p("我方承诺严格按照采购需求组织人员上岗，接受采购人的监督考核。")
    return {
        "shape": "山东公开招标 (court security): SDGP code, 采购包 table, 09点30分, （1） invalid list and a single sentence, 一、… forms as headings (.docx, Word headings)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-01-26T09:30:00", "openTime": "2027-01-26T09:30:00", "budgetYuan": "1386000",
                  "priceCapYuan": "1386000", "depositYuan": ""},
        "veto": [{"head": "投标人存在下列情况之一的，投标无效",
                  "items": ["未按照招标文件要求进行电子签章", "不具备招标文件中规定的资格要求", "超过采购包预算金额或者最高限价",
                            "派驻人员数量少于采购需求规定人数", "含有采购人不能接受的附加条件", "依法被视为串通投标"]},
                 {"head": "应当将其作为无效投标处理", "items": ["不能证明其报价合理性"]}],
        "not_veto": ["不作为无效投标处理", "服务期内人员更换须提前3日"],
        "star": ["派驻保安人员不少于18人", "安检岗实行工作日全天候值守", "安保服务方案", "突发事件应急处置预案"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "资格证明文件"},
                  {"title": "中小企业声明函"}, {"title": "服务承诺书"}],
        "also": ["投标文件封面"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["根据贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（电子签章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                         ["通讯地址：", "address"]],
             "beyond": ["投标总价（元）", "服务期限"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现授权", "转委托权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"],
                                                      ["代理人姓名：", "agent"], ["职务：", "agentPost"]],
             "beyond": ["保安服务许可证；", "重大违法记录的书面声明"]},
        ],
    }


def elevator_inquiry(w):
    """v02: a hospital's elevator maintenance, request for quotations, Jiangsu house style, PDF with a header."""
    name = "苏州市吴门中西医结合医院电梯维保服务项目"
    code = "JSZC-320508-JZCG-X2027-0007"
    buyer = "苏州市吴门中西医结合医院"
    agency = "江苏苏采项目管理有限公司"
    w.running(name + " 询价文件")
    w.p(name, bold=True, center=True)
    w.p("询 价 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("2027年1月", center=True)
    w.page()
    w.p("第一章 询价公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，就" + name + "进行询价采购，现邀请符合资格条件的供应商参加报价。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.采购方式：询价",
          "4.采购预算：人民币叁拾叁万陆仟元整（¥336,000.00）",
          "5.最高限价：人民币叁拾贰万元整（¥320,000.00），报价超过最高限价的按无效报价处理。",
          "6.采购需求：医院门诊楼、住院楼共12台电梯（客梯8台、医用床梯4台）一年的维护保养服务。",
          "7.服务期限：2027年3月1日至2028年2月29日。"])
    w.p("二、报价供应商资格要求", bold=True)
    w.ps(["1.符合《中华人民共和国政府采购法》第二十二条规定的条件；",
          "2.具有市场监督管理部门核发的有效的特种设备生产（安装、改造、修理）许可证（电梯）；",
          "3.本项目不接受联合体报价。"])
    w.p("三、获取询价文件", bold=True)
    w.p("时间：2027年1月20日至2027年1月26日；地点：江苏政府采购网（免费下载）。")
    w.p("四、报价文件递交截止时间及报价开启时间、地点", bold=True)
    w.ps(["1.报价文件递交截止时间：2027年2月3日14:00",
          "2.报价开启时间：同报价文件递交截止时间",
          "3.地点：苏州市姑苏区政府采购中心第3会议室",
          "4.本项目不收取报价保证金。"])
    w.p("五、联系方式", bold=True)
    w.ps(["采购人：" + buyer + "  地址：苏州市十梓街402号  联系人：钱工  电话：0512-65231870",
          "采购代理机构：" + agency + "  地址：苏州市工业园区星海街9号  联系人：沈女士  电话：0512-62957713"])
    w.page()
    w.p("第二章 报价供应商须知", bold=True, center=True)
    w.ps(["1.询价程序：报价开启后，询价小组对报价文件进行资格审查和符合性审查。",
          "2.成交原则：询价小组根据符合采购需求、质量和服务相等且报价最低的原则确定成交供应商。",
          "3.报价供应商在规定的时间内只能提交一次报价，提交后不得更改。",
          "4.报价文件有下列情形之一的，按无效报价处理：",
          "1.报价文件未按询价文件要求签署、盖章的；",
          "2.报价供应商不具备询价文件规定的资格条件的；",
          "3.报价超过最高限价的；",
          "4.维保服务期限短于询价文件要求的；",
          "5.未提供有效的电梯维修许可证复印件的；",
          "6.报价文件中提供两个或两个以上报价的。",
          "5.报价文件中的计算错误，以大写金额为准进行修正，修正后的报价经报价供应商确认后产生约束力。"])
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    w.p("一、电梯清单", bold=True)
    w.table([["序号", "位置", "品牌", "类型", "层站", "数量"],
             ["1", "门诊楼", "奥的斯", "乘客电梯", "9层9站", "4台"],
             ["2", "住院楼", "日立", "乘客电梯", "16层16站", "4台"],
             ["3", "住院楼", "日立", "医用床梯", "16层16站", "4台"]])
    w.p("二、维保服务要求", bold=True)
    w.ps(["★1.接到电梯困人报警后，维保人员须在30分钟内到达现场实施救援。",
          "★2.每台电梯每15日进行一次清洁、润滑、调整和检查，并如实填写维保记录。",
          "3.维保单位负责配合特种设备检验机构完成年度定期检验。",
          "4.价值500元以下的易损件由维保单位免费更换。"])
    w.page()
    w.p("第四章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "一、维保范围", "二、付款方式：按季度支付。"])
    w.page()
    w.p("第五章 报价文件格式", bold=True, center=True)
    w.p("附件1 报价函", bold=True)
    w.ps(["致：" + U + "（采购人）",
          "我方收到" + U + "（项目名称）询价文件（项目编号：" + U + "），经详细研究，决定参加报价，并承诺如下：",
          "1.我方报价总价为人民币（大写）" + U + "（¥" + U + "），服务期一年。",
          "2.我方报价自报价截止之日起60天内有效。",
          "报价供应商名称（公章）：" + U,
          "地址：" + U,
          "联系人及电话：" + U,
          "日期：    年    月    日"])
    w.p("附件2 报价一览表", bold=True)
    w.table([["项目名称", "电梯台数", "报价总价（元）", "服务期限", "备注"], ["", "12台", "", "一年", ""]])
    w.p("附件3 分项报价表", bold=True)
    w.table([["序号", "位置", "类型", "数量（台）", "每台年维保费（元）", "小计（元）"], ["1", "门诊楼", "乘客电梯", "4", "", ""],
             ["2", "住院楼", "乘客电梯", "4", "", ""], ["3", "住院楼", "医用床梯", "4", "", ""]])
    w.p("附件4 法定代表人身份证明书", bold=True)
    w.ps(["报价供应商名称：" + U,
          "注册地址：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "的法定代表人。",
          "特此证明。",
          "报价供应商（公章）：" + U])
    w.p("附件5 授权委托书", bold=True)
    w.ps(["兹授权" + U + "同志为我公司参加" + U + "（项目名称）询价采购活动的代理人，全权代表我公司处理报价、询价及签约等有关事宜。",
          "被授权人姓名：" + U,
          "职务：" + U,
          "被授权人身份证号码：" + U,
          "法定代表人（签字）：" + U,
          "授权单位（公章）：" + U])
    w.p("附件6 资格承诺函", bold=True)
    w.ps(["我方承诺具有独立承担民事责任的能力，具有良好的商业信誉和健全的财务会计制度。", "报价供应商（公章）：" + U])
    w.p("附件7 维保服务方案", bold=True)
    w.p("（包括维保人员配置、保养计划、应急救援措施、备品备件保障等）")
    w.p("附件8 质疑函格式", bold=True)
    w.ps(["一、质疑供应商基本信息", "质疑供应商：", "二、质疑事项具体内容"])
    return {
        "shape": "江苏询价 (elevator maintenance): PDF with running header, 报价供应商, budget and ceiling in words and figures, 附件1 … forms, a complaint template last",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-03T14:00:00", "openTime": "2027-02-03T14:00:00", "budgetYuan": "336000",
                  "priceCapYuan": "320000", "depositYuan": ""},
        "header": name + " 询价文件",
        "veto": [{"head": "报价文件有下列情形之一的，按无效报价处理",
                  "items": ["未按询价文件要求签署、盖章", "不具备询价文件规定的资格条件", "报价超过最高限价",
                            "维保服务期限短于询价文件要求", "未提供有效的电梯维修许可证复印件", "提供两个或两个以上报价"]}],
        "not_veto": ["修正后的报价经报价供应商确认后产生约束力"],
        "star": ["30分钟内到达现场实施救援", "每台电梯每15日进行一次清洁、润滑、调整和检查"],
        "forms": [{"title": "报价函"}, {"title": "报价一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "授权委托书"}, {"title": "资格承诺函"}, {"title": "维保服务方案"}],
        "also": [],
        "not_forms": ["质疑函"],
        "blanks": [
            {"form": "报价函", "blanks": [["致：", "purchaser"], ["我方收到", "projectName"], ["项目编号：", "projectCode"],
                                         ["报价供应商名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["电梯台数", "每台年维保费"]},
            {"form": "法定代表人身份证明书", "blanks": [["报价供应商名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["兹授权"]},
            {"form": "授权委托书", "blanks": [["兹授权", "agent"], ["为我公司参加", "projectName"], ["被授权人姓名：", "agent"],
                                            ["职务：", "agentPost"], ["授权单位（公章）：", "company"]],
             "beyond": ["资格承诺函", "健全的财务会计制度"]},
        ],
    }


def highway_survey(w):
    """v03: an expressway's geotechnical survey on the standard survey template, Sichuan."""
    name = "遂蓬高速公路新建工程工程地质勘察"
    code = "SPGS-KC-2027-01"
    buyer = "四川遂蓬高速公路开发有限公司"
    agency = "四川锦程工程招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("勘 察 招 标 文 件", bold=True, center=True)
    w.p("标段：KC1", center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("2027年1月", center=True)
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 5), ("第三章 评标办法（综合评估法）", 21),
                ("第四章 合同条款及格式", 30), ("第五章 发包人要求", 44), ("第六章 投标文件格式", 50)])
    w.page()
    w.h(1, "第一章 招标公告")
    w.p(name + "招标公告", bold=True, center=True)
    w.h(2, "1. 招标条件")
    w.p("本招标项目遂蓬高速公路新建工程已由四川省发展和改革委员会以川发改基础〔2026〕388号文批准建设，项目业主为" + buyer +
        "，建设资金来自项目资本金及银行贷款，招标人为" + buyer + "。项目已具备招标条件，现对该项目的工程地质勘察进行公开招标。")
    w.h(2, "2. 项目概况与招标范围")
    w.ps(["2.1 建设地点：遂宁市船山区至蓬溪县。",
          "2.2 建设规模：路线全长46.2公里，双向四车道，设计速度100公里/小时，项目总投资约68.4亿元。",
          "2.3 招标范围：全线路基、桥梁、隧道及互通立交的初步工程地质勘察和详细工程地质勘察，含勘察外业、室内试验及勘察报告编制。",
          "2.4 勘察服务期限：90日历天。",
          "2.5 标段划分：本次招标共1个勘察标段（KC1）。"])
    w.h(2, "3. 投标人资格要求")
    w.ps(["3.1 本次招标要求投标人具备工程勘察综合资质甲级或工程勘察专业类（岩土工程）甲级资质，近五年完成过1项及以上高速公路"
          "工程地质勘察业绩。拟派项目负责人须具有注册土木工程师（岩土）执业资格。",
          "3.2 本次招标不接受联合体投标。"])
    w.h(2, "4. 招标文件的获取")
    w.p("4.1 凡有意参加投标者，请于2027年1月12日至2027年1月18日，登录四川省公共资源交易信息网下载电子招标文件。")
    w.h(2, "5. 投标文件的递交")
    w.ps(["5.1 投标文件递交的截止时间（投标截止时间，下同）为2027年2月9日10时00分，投标人应在截止时间前通过电子交易平台递交电子投标文件。",
          "5.2 逾期送达的投标文件，电子交易平台将予以拒收。"])
    w.h(2, "6. 发布公告的媒介")
    w.p("本次招标公告在四川省公共资源交易信息网、中国招标投标公共服务平台上发布。")
    w.h(2, "7. 联系方式")
    w.table([["招 标 人：" + buyer, "招标代理机构：" + agency],
             ["地    址：遂宁市河东新区五彩缤纷路299号", "地    址：成都市武侯区人民南路四段45号"],
             ["联 系 人：罗工", "联 系 人：杨女士"],
             ["电    话：0825-2381166", "电    话：028-85561972"]], bold_first=False)
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", "名称：" + buyer + "\n联系人：罗工"],
             ["1.1.3", "招标代理机构", "名称：" + agency + "\n联系人：杨女士"],
             ["1.1.4", "招标项目名称", name],
             ["1.3.1", "招标范围", "全线初步工程地质勘察和详细工程地质勘察"],
             ["1.3.2", "勘察服务期限", "90日历天，其中外业勘察60日历天"],
             ["1.3.3", "质量要求", "符合《公路工程地质勘察规范》（JTG C20）的要求"],
             ["1.4.2", "是否接受联合体投标", "不接受"],
             ["2.2.1", "投标人要求澄清招标文件的截止时间", "投标截止时间15日前"],
             ["3.2.4", "最高投标限价", "勘察费最高投标限价：人民币18,637,452.60元"],
             ["3.3.1", "投标有效期", "120日历天"],
             ["3.4.1", "投标保证金", "投标保证金金额：人民币叁拾万元整（¥300,000.00）\n递交形式：银行保函或从投标人基本账户转账"],
             ["4.2.1", "投标截止时间", "2027年2月9日10时00分"],
             ["5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：四川省公共资源交易中心（不见面开标）"],
             ["6.1.1", "评标委员会的组建", "评标委员会构成：7人，其中招标人代表2人，专家5人"],
             ["7.3.1", "履约保证金", "中标合同金额的10%"]])
    w.h(2, "1. 总则")
    w.ps(["1.1 本招标项目已具备招标条件，现对本标段勘察进行招标。",
          "1.2 本招标项目的资金来源：见投标人须知前附表。"])
    w.h(2, "3. 投标文件")
    w.ps(["3.1 投标文件应包括：投标函及投标函附录、法定代表人身份证明或授权委托书、投标保证金、勘察费用清单、资格审查资料、"
          "勘察纲要及其他材料。",
          "3.2 投标文件应按第六章“投标文件格式”编写。"])
    w.page()
    w.h(1, "第三章 评标办法（综合评估法）")
    w.h(2, "3. 评标程序")
    w.ps(["3.1 初步评审",
          "3.1.1 评标委员会依据评标办法前附表规定的标准对投标文件进行初步评审。",
          "3.1.2 投标人有以下情形之一的，评标委员会应当否决其投标：",
          "(1) 投标文件未经投标人盖章和单位负责人签字的；",
          "(2) 投标人不符合国家或者招标文件规定的资格条件的；",
          "(3) 投标报价高于勘察费最高投标限价的；",
          "(4) 拟派项目负责人不具有注册土木工程师（岩土）执业资格的；",
          "(5) 勘察服务期限超过招标文件规定期限的；",
          "(6) 投标人存在串通投标、弄虚作假或以他人名义投标的。",
          "3.1.3 评标委员会对投标文件的审查，仅依据投标文件本身的内容，不寻求外部的证据。",
          "3.2 详细评审",
          "3.2.1 评标委员会按评分标准对勘察纲要、项目负责人、类似业绩及投标报价进行打分。"])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.ps(["第一节 通用合同条款（采用《标准勘察招标文件》通用合同条款）", "第二节 专用合同条款", "第三节 合同附件格式"])
    w.page()
    w.h(1, "第五章 发包人要求")
    w.ps(["1.勘察依据：《公路工程地质勘察规范》（JTG C20）及初步设计文件。",
          "★2.桥梁墩台须逐墩布设钻孔，隧道洞口及浅埋段须布设钻孔控制。",
          "★3.勘察成果须通过交通运输主管部门组织的外业验收和审查。",
          "4.勘察报告提交份数：纸质版8套，电子版2套。"])
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.p(name, bold=True, center=True)
    w.p("投 标 文 件", bold=True, center=True)
    w.p("投标人：" + U + "（盖单位章）")
    w.p("法定代表人或其委托代理人：" + U + "（签字）")
    w.page()
    w.h(2, "一、投标函及投标函附录")
    w.p("（一）投标函", bold=True, center=True)
    w.ps(["致：" + U + "（招标人名称）",
          "1.我方已仔细研究了" + U + "（项目名称）" + U + "标段勘察招标文件的全部内容，愿意以勘察费报价人民币（大写）" + U +
          "元（¥" + U + "），勘察服务期限" + U + "日历天，按合同约定完成勘察工作。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "3.随同本投标函提交投标保证金一份，金额为人民币（大写）" + U + "元（¥" + U + "）。",
          "4.我方在此声明，所递交的投标文件及有关资料内容完整、真实和准确。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "网址：" + U,
          "电话：" + U,
          "______年______月______日"])
    w.p("（二）投标函附录", bold=True, center=True)
    w.table([["序号", "条款名称", "合同条款号", "约定内容", "备注"],
             ["1", "项目负责人", "1.1.2.8", "姓名：", ""],
             ["2", "勘察服务期限", "1.1.4.2", "日历天", ""],
             ["3", "逾期违约金", "15.3", "", ""]])
    w.h(2, "二、法定代表人身份证明")
    w.ps(["投标人名称：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "成立时间：______年______月______日",
          "姓名：" + U + " 性别：______ 年龄：______ 职务：______",
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖单位章）"])
    w.h(2, "三、授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）勘察投标文件、签订合同和处理有关事宜，"
          "其法律后果由我方承担。",
          "委托期限：" + U,
          "代理人无转委托权。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "委托代理人：" + U + "（签字）",
          "身份证号码：" + U])
    w.h(2, "四、联合体协议书")
    w.p("（本项目不接受联合体投标，本格式不适用）")
    w.h(2, "五、投标保证金")
    w.ps(["（银行保函格式或转账凭证）", "保函编号：" + U])
    w.h(2, "六、勘察费用清单")
    w.table([["序号", "费用名称", "计费依据", "金额（元）"], ["1", "工程勘察实物工作收费", "", ""],
             ["2", "工程勘察技术工作收费", "", ""], ["3", "勘察报告编制", "", ""], ["", "合计", "", ""]])
    w.h(2, "七、资格审查资料")
    w.ps(["（一）投标人基本情况表", "（二）近年财务状况表", "（三）近年完成的类似勘察项目情况表", "（四）拟委任的项目负责人简历表"])
    w.h(2, "八、勘察纲要")
    w.p("（包括勘察工作量布置、勘察手段与方法、质量与安全保证措施、进度计划等）")
    w.h(2, "九、其他材料")
    return {
        "shape": "勘察招标 on the standard survey template (expressway): 前附表 table, ceiling with cents and thousands separators, investment that is no budget, (1) 否决 list, 一、… forms (.doc, Word headings)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-09T10:00:00", "openTime": "2027-02-09T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "18637452", "depositYuan": "300000"},
        "veto": [{"head": "投标人有以下情形之一的，评标委员会应当否决其投标",
                  "items": ["未经投标人盖章和单位负责人签字", "不符合国家或者招标文件规定的资格条件", "高于勘察费最高投标限价",
                            "不具有注册土木工程师（岩土）执业资格", "勘察服务期限超过招标文件规定期限",
                            "串通投标、弄虚作假或以他人名义投标"]}],
        "not_veto": ["不寻求外部的证据"],
        "star": ["桥梁墩台须逐墩布设钻孔", "通过交通运输主管部门组织的外业验收"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "联合体协议书"},
                  {"title": "投标保证金"}, {"title": "勘察费用清单", "price": True}, {"title": "资格审查资料"},
                  {"title": "勘察纲要"}, {"title": "其他材料"}],
        "also": ["投标函附录", "投标人基本情况表", "近年财务状况表", "近年完成的类似勘察项目情况表", "拟委任的项目负责人简历表"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "purchaser"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位性质", "成立时间"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["不接受联合体投标，本格式不适用", "保函编号"]},
        ],
    }


def cost_consult_selection(w):
    """v04: a Chongqing district's selection of a cost consultant, priced as a fee rate."""
    name = "璧山区老城片区城市更新一期项目全过程造价咨询服务"
    code = "BSCG-BX-2027-003"
    buyer = "重庆市璧山区城市更新建设中心"
    agency = "重庆巴渝招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("比 选 文 件", bold=True, center=True)
    w.p("比选编号：" + code, center=True)
    w.p("比选人：" + buyer, center=True)
    w.p("比选代理机构：" + agency, center=True)
    w.p("二〇二七年一月", center=True)
    w.page()
    w.p("第一章 比选公告", bold=True, center=True)
    w.p("一、比选条件", bold=True)
    w.p("璧山区老城片区城市更新一期项目已经璧山区发展和改革委员会批准（璧发改投〔2026〕211号），项目总投资约4.8亿元，"
        "资金来源为财政资金及专项债券。比选人为" + buyer + "，现对该项目的全过程造价咨询服务进行公开比选，欢迎符合条件的单位参加。")
    w.p("二、项目概况与比选范围", bold=True)
    w.ps(["1.项目名称：" + name,
          "2.比选范围：项目施工阶段至竣工结算阶段的全过程造价咨询，包括施工图预算编制、招标控制价编制、施工过程造价控制、"
          "工程变更及签证审核、竣工结算审核。",
          "3.服务期限：自合同签订之日起至项目竣工结算审定完成止。",
          "4.报价方式：以《重庆市建设工程造价咨询服务收费标准》为计费基础，比选申请人以收费标准的下浮率报价，"
          "下浮率不得低于10%，不得高于30%。"])
    w.p("三、比选申请人资格条件", bold=True)
    w.ps(["1.具有独立法人资格，具备工程造价咨询能力，在重庆市住房和城乡建设委员会造价咨询企业信息库中登记；",
          "2.拟派项目负责人须为本单位注册的一级造价工程师（土木建筑工程专业）；",
          "3.本次比选不接受联合体。"])
    w.p("四、比选文件的获取", bold=True)
    w.p("2027年1月13日至2027年1月19日，在重庆市公共资源交易网（璧山区）免费下载。")
    w.p("五、比选申请文件的递交", bold=True)
    w.ps(["1.比选申请文件递交截止时间及开启时间：2027年2月2日9:30（北京时间）。",
          "2.递交及开启地点：璧山区公共资源交易中心三楼开标二室。",
          "3.逾期送达或未按规定密封的比选申请文件，比选人不予受理。"])
    w.p("六、比选保证金", bold=True)
    w.p("比选保证金：人民币贰万元整，须于比选申请文件递交截止时间前从比选申请人基本账户转入比选人指定账户。")
    w.p("七、联系方式", bold=True)
    w.ps(["比选人：" + buyer, "地址：璧山区璧泉街道双星大道63号", "联系人：邓工  电话：023-41426603",
          "比选代理机构：" + agency, "地址：重庆市渝中区中山三路131号", "联系人：冉女士  电话：023-63871150"])
    w.page()
    w.p("第二章 比选须知", bold=True, center=True)
    w.ps(["1.比选方法：本项目采用综合评分法，比选小组按得分由高到低的顺序推荐3名中选候选人。",
          "2.比选人不承诺将合同授予报价最低的比选申请人。",
          "3.比选申请文件有下列情形之一的，按废标处理：",
          "①未按规定加盖比选申请人公章及法定代表人或其授权代理人签字或盖章的；",
          "②比选申请人不具备比选文件规定的资格条件的；",
          "③未按规定提交比选保证金的；",
          "④报价下浮率低于10%或高于30%的；",
          "⑤拟派项目负责人不是本单位注册的一级造价工程师的；",
          "⑥比选申请文件附有比选人不能接受的条件的。",
          "4.比选申请人对比选文件有疑问的，应于递交截止时间3日前以书面形式向比选人提出。"])
    w.p("评分标准", bold=True)
    w.table([["评分因素", "分值", "评分标准"],
             ["报价", "30", "以所有有效报价下浮率的算术平均值为基准，下浮率等于基准值的得满分"],
             ["咨询服务方案", "35", "方案针对本项目特点、内容完整、措施可行的得25～35分"],
             ["类似业绩", "20", "近三年每完成1个城市更新或市政项目全过程造价咨询业绩得5分，最高20分"],
             ["项目团队", "15", "项目负责人具有高级工程师职称的得5分"]])
    w.page()
    w.p("第三章 服务要求", bold=True, center=True)
    w.ps(["★1.驻场造价人员不少于3人，其中一级造价工程师不少于1人。",
          "★2.工程变更及现场签证资料，咨询人须在收到资料后5个工作日内出具审核意见。",
          "3.咨询人应建立造价控制台账，每月向比选人报送造价动态分析报告。",
          "4.咨询成果因咨询人原因出现重大差错的，由咨询人承担相应的经济责任。"])
    w.page()
    w.p("第四章 合同主要条款", bold=True, center=True)
    w.ps(["委托人：" + buyer, "咨询人：", "一、服务内容", "二、咨询费计取：按收费标准下浮后的费率计取。"])
    w.page()
    w.p("第五章 比选申请文件格式", bold=True, center=True)
    w.p("附件1 比选申请函", bold=True, center=True)
    w.ps(["致：" + U + "（比选人）",
          "我方已详细阅读了" + U + "（项目名称）比选文件的全部内容，自愿参加比选，并承诺如下：",
          "1.我方按收费标准下浮" + U + "%报价，承担本项目的全过程造价咨询服务。",
          "2.我方承诺比选申请文件自递交截止之日起90日内有效。",
          "比选申请人名称（盖章）：" + U,
          "统一社会信用代码：" + U,
          "单位地址：" + U,
          "法定代表人或委托代理人（签字）：" + U,
          "日期：    年  月  日"])
    w.p("附件2 费率报价表", bold=True, center=True)
    w.table([["项目名称", "计费依据", "下浮率（%）", "备注"], ["", "《重庆市建设工程造价咨询服务收费标准》", "", ""]])
    w.p("附件3 法定代表人身份证明书", bold=True, center=True)
    w.ps(["单位名称：" + U,
          "地址：" + U,
          "兹证明" + U + "（姓名）在我单位任" + U + "职务，是我单位的法定代表人。",
          "特此证明。",
          "比选申请人（盖章）：" + U])
    w.p("附件4 法定代表人授权委托书", bold=True, center=True)
    w.ps(["我" + U + "（法定代表人姓名）系" + U + "（比选申请人名称）的法定代表人，现授权委托" + U + "（姓名）为我单位参加" + U +
          "（项目名称）比选活动的委托代理人，代理人在比选过程中所签署的一切文件和处理与之有关的一切事务，我均予以承认。",
          "委托代理人职务：" + U,
          "委托代理人（签字）：" + U,
          "法定代表人（签字或盖章）：" + U,
          "比选申请人（盖章）：" + U])
    w.p("附件5 比选申请人基本情况表", bold=True, center=True)
    w.table([["单位名称", ""], ["注册地址", ""], ["造价咨询企业登记编号", ""], ["注册造价工程师人数", ""]])
    w.p("附件6 拟派项目人员配置表", bold=True, center=True)
    w.table([["姓名", "拟任职务", "职称", "注册证书编号", "驻场与否"], ["", "项目负责人", "", "", ""]])
    w.p("附件7 类似项目业绩一览表", bold=True, center=True)
    w.table([["序号", "项目名称", "委托单位", "工程造价（万元）", "服务时间"], ["", "", "", "", ""]])
    w.p("附件8 咨询服务方案", bold=True, center=True)
    w.p("（包括对本项目造价控制重点难点的分析、各阶段工作流程、质量保证措施等）")
    w.p("附件9 廉洁承诺书", bold=True, center=True)
    w.p("我单位承诺在比选及合同履行过程中遵守廉洁从业规定，不向比选人工作人员提供任何形式的利益。")
    return {
        "shape": "重庆比选 (cost consultancy): 比选人 / 比选申请人, fee as a 下浮率, investment that is no budget, 比选保证金 in words, ① 废标 list, 附件1 … forms (.docx, bold text)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-02T09:30:00", "openTime": "2027-02-02T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "20000"},
        "veto": [{"head": "比选申请文件有下列情形之一的，按废标处理",
                  "items": ["未按规定加盖比选申请人公章", "不具备比选文件规定的资格条件", "未按规定提交比选保证金",
                            "报价下浮率低于10%或高于30%", "不是本单位注册的一级造价工程师", "附有比选人不能接受的条件"]}],
        "not_veto": ["不承诺将合同授予报价最低的比选申请人", "以书面形式向比选人提出"],
        "star": ["驻场造价人员不少于3人", "5个工作日内出具审核意见"],
        "forms": [{"title": "比选申请函"}, {"title": "费率报价表", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权委托书"}, {"title": "比选申请人基本情况表"}, {"title": "拟派项目人员配置表"},
                  {"title": "类似项目业绩一览表"}, {"title": "咨询服务方案"}, {"title": "廉洁承诺书"}],
        "also": [],
        "blanks": [
            {"form": "比选申请函", "blanks": [["致：", "purchaser"], ["我方已详细阅读了", "projectName"],
                                             ["比选申请人名称（盖章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["单位地址：", "address"]],
             "beyond": ["计费依据", "下浮率（%）"]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["地址：", "address"], ["兹证明", "legal"],
                                                      ["比选申请人（盖章）：", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["我", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                                      ["为我单位参加", "projectName"], ["委托代理人职务：", "agentPost"],
                                                      ["比选申请人（盖章）：", "company"]],
             "beyond": ["造价咨询企业登记编号", "注册造价工程师人数"]},
        ],
    }


def vehicle_repair_framework(w):
    """v05: a city's closed framework-agreement call for designated official vehicle repair, Anhui."""
    name = "安庆市市直机关2027—2028年度公务用车定点维修框架协议采购项目"
    code = "AQZC-KJXY-2027-001"
    buyer = "安庆市机关事务管理局"
    agency = "安徽宜诚招标咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("框架协议采购征集文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("征集人：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.p("2027年1月", center=True)
    w.page()
    w.p("第一章 征集公告", bold=True, center=True)
    w.p("项目概况：" + name + "的潜在供应商应在徽采云平台获取征集文件，并于2027年02月05日 09:00（北京时间）前提交响应文件。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "采购方式：框架协议采购（封闭式框架协议，公开征集）",
          "框架协议期限：2027年3月1日至2028年12月31日",
          "本框架协议期内预估采购金额：人民币360万元（仅为预估，不作为征集人的采购承诺）",
          "最高限制单价：工时费最高限制单价为每工时100元；配件价格的最高限制折扣率为厂家指导价的85%。",
          "拟确定入围供应商数量：不超过8家",
          "本项目不接受联合体。"])
    w.p("二、申请人的资格要求", bold=True)
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.具有有效的机动车维修经营备案，维修类别为一类或二类；",
          "3.未被列入失信被执行人和重大税收违法失信主体名单。"])
    w.p("三、获取征集文件", bold=True)
    w.p("时间：2027年01月14日至2027年01月20日；方式：登录徽采云平台免费获取。")
    w.p("四、响应文件提交", bold=True)
    w.ps(["响应文件提交截止时间：2027年02月05日 09:00（北京时间）",
          "提交方式：通过徽采云平台上传加密电子响应文件。"])
    w.p("五、响应文件开启", bold=True)
    w.ps(["开启时间：同响应文件提交截止时间",
          "开启地点：徽采云平台（在线开启，供应商无需到达现场）"])
    w.p("六、其他补充事宜", bold=True)
    w.ps(["1.本项目不收取响应保证金。",
          "2.确定入围供应商的方法：质量优先法。",
          "3.确定成交供应商的方法：采购人或服务对象从入围供应商中直接选定。"])
    w.p("七、联系方式", bold=True)
    w.ps(["征集人：" + buyer + "，地址：安庆市菱湖南路59号，联系人：汪先生，电话：0556-5360218",
          "代理机构：" + agency + "，地址：安庆市宜秀区独秀大道88号，联系人：何女士，电话：0556-5891236"])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["一、总则",
          "1.入围供应商在框架协议有效期内不得退出框架协议，无正当理由拒绝承接维修任务的，征集人可以解除与其签订的框架协议。",
          "2.入围后，维修单价不得高于其响应报价。",
          "二、无效响应",
          "响应文件有下列情形之一的，作无效响应处理：",
          "（一）未按征集文件要求加盖电子签章的；",
          "（二）不具备征集文件规定的资格条件的；",
          "（三）工时费报价超过最高限制单价的；",
          "（四）配件折扣率报价高于最高限制折扣率的；",
          "（五）维修场所面积或维修设备不满足征集文件要求的；",
          "（六）响应文件含有征集人不能接受的附加条件的。",
          "三、评审",
          "评审小组对通过资格审查和符合性审查的响应文件按评分细则打分，按得分由高到低排序确定入围供应商。"])
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    w.ps(["一、服务内容：市直机关公务用车的日常维护保养、故障维修、事故车辆修复及年检代办。",
          "二、服务要求",
          "★1.维修厂须在安庆市主城区内，维修场所面积不少于800平方米，并配备四轮定位仪、举升机等设备。",
          "★2.更换配件须为原厂件或同质件，质保期不少于6个月或1万公里（以先到者为准）。",
          "3.维修结算须出具维修清单，经用车单位确认后按月结算。",
          "4.入围供应商须提供24小时道路救援服务。"])
    w.page()
    w.p("第四章 框架协议主要条款", bold=True, center=True)
    w.ps(["甲方（征集人）：" + buyer, "乙方（入围供应商）：", "一、协议期限", "二、价格及结算"])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("格式一 响应函", bold=True)
    w.ps(["致：" + U + "（征集人名称）",
          "我方参加" + U + "（项目名称）（项目编号：" + U + "）征集活动，承诺如下：",
          "1.我方完全理解并接受征集文件的全部内容，按报价表所列单价及折扣率承担维修服务。",
          "2.我方承诺入围后在框架协议期内不退出框架协议。",
          "供应商名称（电子签章）：" + U,
          "统一社会信用代码：" + U,
          "地址：" + U,
          "日期：" + U])
    w.p("格式二 报价表", bold=True)
    w.table([["序号", "报价内容", "最高限制", "响应报价"], ["1", "工时费（元/工时）", "100", ""],
             ["2", "配件价格折扣率（厂家指导价的%）", "85%", ""]])
    w.p("格式三 法定代表人身份证明", bold=True)
    w.ps(["供应商名称：" + U,
          "地址：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "供应商（电子签章）：" + U])
    w.p("格式四 授权委托书", bold=True)
    w.ps(["本人" + U + "（法定代表人姓名）系" + U + "（供应商名称）的法定代表人，现授权" + U + "（被授权人姓名）为我方代理人，"
          "以我方名义参加本项目的征集活动，签署响应文件及框架协议，处理与之有关的一切事务。",
          "被授权人：" + U + " 职务：" + U,
          "被授权人联系电话：" + U,
          "供应商（电子签章）：" + U])
    w.p("格式五 维修服务能力承诺书", bold=True)
    w.p("我方承诺维修场所、设备及技术人员满足征集文件要求，并接受征集人的实地核查。")
    w.p("格式六 维修设备清单", bold=True)
    w.table([["序号", "设备名称", "规格型号", "数量", "购置时间"], ["", "", "", "", ""]])
    w.p("格式七 中小企业声明函", bold=True)
    w.p("本公司郑重声明，本公司参加" + U + "（单位名称）的" + U + "（项目名称）采购活动，服务全部由符合政策要求的中小企业承接。")
    return {
        "shape": "安徽框架协议征集 (vehicle repair): estimated total as the budget, ceilings per work-hour and as a discount, online opening, （一） invalid list, 格式一 … forms (PDF, bold text)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-05T09:00:00", "openTime": "2027-02-05T09:00:00", "budgetYuan": "3600000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "响应文件有下列情形之一的，作无效响应处理",
                  "items": ["未按征集文件要求加盖电子签章", "不具备征集文件规定的资格条件", "工时费报价超过最高限制单价",
                            "配件折扣率报价高于最高限制折扣率", "维修场所面积或维修设备不满足", "含有征集人不能接受的附加条件"]}],
        "not_veto": ["征集人可以解除与其签订的框架协议", "维修单价不得高于其响应报价"],
        "star": ["维修场所面积不少于800平方米", "质保期不少于6个月或1万公里"],
        "forms": [{"title": "响应函"}, {"title": "报价表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "授权委托书"}, {"title": "维修服务能力承诺书"}, {"title": "维修设备清单"}, {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "purchaser"], ["我方参加", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（电子签章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                         ["地址：", "address"]],
             "beyond": ["工时费（元/工时）", "配件价格折扣率"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["被授权人：", "agent"],
                                            ["职务：", "agentPost"]],
             "beyond": ["维修服务能力承诺书", "实地核查"]},
        ],
    }


def school_books_consult(w):
    """v06: a county education bureau's supplementary teaching books by discount rate, consultation, Hunan."""
    name = "桃江县教育局2027年春季学期中小学教辅材料采购项目"
    code = "TJZC2027-CS-006"
    buyer = "桃江县教育局"
    agency = "湖南湘资招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("政府采购计划编号：益财采计〔2027〕000318号", center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年一月", center=True)
    w.page()
    w.h(1, "第一章 竞争性磋商公告")
    w.p(agency + "受" + buyer + "的委托，对" + name + "以竞争性磋商方式进行采购，欢迎合格的供应商参加。")
    w.h(2, "一、项目基本情况")
    w.ps(["1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.采购预算：286.5万元",
          "4.报价方式：以教辅材料定价为基数报折扣率，最高折扣率不得高于定价的78%。",
          "5.采购需求：全县中小学2027年春季学期教辅材料（评议推荐目录内品种）约21.6万册的征订、配送及售后服务。",
          "6.合同履行期限：2027年春季学期。"])
    w.h(2, "二、供应商资格要求")
    w.ps(["1.符合《中华人民共和国政府采购法》第二十二条规定；",
          "2.具有有效的《出版物经营许可证》；",
          "3.本项目不接受联合体参加磋商。"])
    w.h(2, "三、获取磋商文件")
    w.p("2027年1月25日至2027年1月29日，在湖南省政府采购电子卖场及湖南省政府采购网下载。")
    w.h(2, "四、响应文件提交截止时间及磋商时间")
    w.ps(["响应文件提交截止时间及磋商时间：2027年2月20日上午9时30分",
          "地点：桃江县公共资源交易中心第一磋商室"])
    w.h(2, "五、磋商保证金")
    w.p("磋商保证金：20000元，须在响应文件提交截止时间前以转账方式缴入指定账户，未按规定缴纳的响应无效。")
    w.h(2, "六、联系方式")
    w.ps(["采购人：" + buyer + "  地址：桃江县桃花江镇桃花东路1号  联系人：曹老师  电话：0737-8822316",
          "采购代理机构：" + agency + "  地址：益阳市赫山区康富北路10号  联系人：易女士  电话：0737-4220958"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.ps(["1.磋商小组所有成员集中与单一供应商分别进行磋商，磋商结束后，供应商在规定时间内提交最后报价。",
          "2.提交最后报价的供应商不得少于3家（符合政策规定情形的除外）。",
          "3.供应商须对所供教辅材料的质量负责，出现印刷质量问题的须无条件调换。"])
    w.page()
    w.h(1, "第三章 磋商程序及评审办法")
    w.h(2, "一、无效响应")
    w.ps(["响应文件有下列情形之一的，为无效响应：",
          "1）未按磋商文件规定签字、盖章的；",
          "2）供应商不具备磋商文件规定的资格条件的；",
          "3）最后报价折扣率高于定价的78%的；",
          "4）所供教辅材料不在湖南省中小学教辅材料评议推荐目录内的；",
          "5）不能承诺在开学前完成配送的；",
          "6）供应商提供虚假材料的。"])
    w.h(2, "二、评分标准")
    w.table([["评审因素", "分值", "评分标准"],
             ["价格", "30", "满足磋商文件要求且最后报价折扣率最低的为评审基准价，其价格分为满分"],
             ["供货服务方案", "40", "征订、分拣、配送及调换方案完整可行的得30～40分"],
             ["配送能力", "20", "在本县设有仓储配送网点的得10分"],
             ["售后服务", "10", "承诺缺书、错书24小时内补齐调换的得10分"]])
    w.p("磋商小组对响应文件中含义不明确的内容可以书面要求供应商作出必要的澄清，该澄清不得超出响应文件的范围。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.ps(["★1.所供教辅材料须为湖南省教育厅公布的评议推荐目录内品种，严禁搭售目录外读物。",
          "★2.开学前5日内将教辅材料分校分班送达各学校，分发差错率不超过0.5%。",
          "3.教辅材料由学生自愿征订，供应商不得以任何形式强制征订。",
          "4.结算以各学校确认的实际征订册数乘以定价再乘以成交折扣率计算。"])
    w.page()
    w.h(1, "第五章 合同主要条款")
    w.ps(["甲方：" + buyer, "乙方：", "一、供货内容", "二、结算方式"])
    w.page()
    w.h(1, "第六章 响应文件格式")
    w.h(2, "附件一 响应函")
    w.ps(["致：" + U + "（采购人）",
          "根据贵方" + U + "（项目名称）竞争性磋商文件（项目编号：" + U + "），我方正式提交响应文件，并承诺：",
          "1.我方愿意按照磋商文件的全部要求提供教辅材料及配送服务。",
          "2.我方承诺响应文件自提交截止之日起60天内有效。",
          "供应商名称（公章）：" + U,
          "通讯地址：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "日期：" + U])
    w.h(2, "附件二 首次报价表")
    w.table([["项目名称", "报价折扣率（定价的%）", "供货期", "备注"], ["", "", "开学前5日", ""]])
    w.h(2, "附件三 最后报价表")
    w.p("（磋商时现场填写）")
    w.table([["项目名称", "最后报价折扣率（定价的%）", "备注"], ["", "", ""]])
    w.h(2, "附件四 法定代表人身份证明书")
    w.ps(["供应商名称：" + U,
          "统一社会信用代码：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "特此证明。",
          "供应商（公章）：" + U])
    w.h(2, "附件五 法定代表人授权委托书")
    w.ps(["本授权委托书声明：我" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现授权委托" + U + "（姓名）为我公司代理人，"
          "以本公司的名义参加" + U + "（采购人）组织的" + U + "（项目名称）竞争性磋商活动。代理人在磋商过程中所签署的一切文件和"
          "处理与之有关的一切事务，我均予以承认。",
          "代理人职务：" + U,
          "代理人（签字）：" + U,
          "供应商（公章）：" + U])
    w.h(2, "附件六 供应商资格证明文件")
    w.ps(["1.营业执照复印件；", "2.出版物经营许可证复印件；", "3.参加政府采购活动前三年内无重大违法记录声明。"])
    w.h(2, "附件七 供货服务方案")
    w.p("（包括征订组织、仓储分拣、配送路线、调换及售后措施等）")
    w.h(2, "附件八 质疑函（范本）")
    w.ps(["一、质疑供应商基本信息", "质疑供应商：", "二、质疑事项具体内容"])
    return {
        "shape": "湖南竞争性磋商 (school books): budget in 万元, a discount-rate quote with a highest rate, 磋商保证金 in figures, one time for deadline and consultation, 1） invalid list, 附件一 … forms as headings (.docx, Word headings)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-20T09:30:00", "openTime": "", "budgetYuan": "2865000",
                  "priceCapYuan": "", "depositYuan": "20000"},
        "veto": [{"head": "响应文件有下列情形之一的，为无效响应",
                  "items": ["未按磋商文件规定签字、盖章", "不具备磋商文件规定的资格条件", "最后报价折扣率高于定价的78%",
                            "不在湖南省中小学教辅材料评议推荐目录内", "不能承诺在开学前完成配送", "提供虚假材料"]}],
        "not_veto": ["该澄清不得超出响应文件的范围", "出现印刷质量问题的须无条件调换"],
        "star": ["严禁搭售目录外读物", "分发差错率不超过0.5%"],
        "forms": [{"title": "响应函"}, {"title": "首次报价表", "price": True}, {"title": "最后报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权委托书"}, {"title": "供应商资格证明文件"},
                  {"title": "供货服务方案"}],
        "also": [],
        "not_forms": ["质疑函"],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "purchaser"], ["根据贵方", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（公章）：", "company"], ["通讯地址：", "address"]],
             "beyond": ["报价折扣率（定价的%）"]},
            {"form": "法定代表人身份证明书", "blanks": [["供应商名称：", "company"], ["统一社会信用代码：", "creditCode"],
                                                      ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["本授权委托书声明"]},
            {"form": "法定代表人授权委托书", "blanks": [["我", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                                      ["以本公司的名义参加", "purchaser"], ["代理人职务：", "agentPost"],
                                                      ["供应商（公章）：", "company"]],
             "beyond": ["出版物经营许可证复印件"]},
        ],
    }


def city_buses_lots(w):
    """v07: a city bus company's battery-electric buses in two lots, open tender, Henan."""
    name = "平顶山市公共交通有限公司2027年纯电动城市客车采购项目"
    code = "PDSZFCG-G2027-0018"
    buyer = "平顶山市公共交通有限公司"
    agency = "河南中豫建设管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.p("二〇二七年二月", center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.p("项目概况", bold=True)
    w.p(name + "招标项目的潜在投标人应在河南省公共资源交易中心网站获取招标文件，并于2027年02月24日上午9:30（北京时间）前递交投标文件。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["1.项目编号：" + code,
          "2.项目名称：" + name,
          "3.采购方式：公开招标",
          "4.预算金额：4320万元",
          "5.最高限价：见下表",
          "6.采购需求："])
    w.table([["包号", "包名称", "数量", "预算金额（万元）", "最高限价（万元）"],
             ["1", "10.5米纯电动城市客车", "30辆", "3240", "3210"],
             ["2", "8.5米纯电动城市客车", "15辆", "1080", "1065"]])
    w.ps(["7.合同履行期限：合同签订后90日内交付全部车辆。",
          "8.本项目不接受联合体投标；投标人可投一个或两个包，每包单独评标、单独确定中标人。"])
    w.p("二、申请人的资格要求", bold=True)
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.投标人须为所投车辆的生产企业，所投车型须列入工业和信息化部《道路机动车辆生产企业及产品公告》；",
          "3.本项目的特定资格要求：无。"])
    w.p("三、获取招标文件", bold=True)
    w.p("时间：2027年02月02日至2027年02月08日，每天上午08:30至12:00，下午14:30至17:30；方式：凭CA数字证书登录交易系统下载。")
    w.p("四、投标截止时间及地点", bold=True)
    w.ps(["1.时间：2027年02月24日上午9:30（北京时间）",
          "2.地点：平顶山市公共资源交易中心（电子投标文件通过交易系统上传）"])
    w.p("五、开标时间及地点", bold=True)
    w.ps(["1.时间：2027年02月24日上午9:30（北京时间）", "2.地点：平顶山市公共资源交易中心开标一室"])
    w.p("六、其他补充事宜", bold=True)
    w.ps(["1.本项目免收投标保证金。", "2.履约保证金：中标金额的5%。"])
    w.p("七、联系方式", bold=True)
    w.ps(["采购人：" + buyer + "，地址：平顶山市新华区建设路中段208号，联系人：张先生，电话：0375-2935816",
          "代理机构：" + agency + "，地址：平顶山市湛河区开源路南段12号，联系人：郭女士，电话：0375-3378205"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标人应对所投包的全部数量进行投标，只对部分数量投标的，该包投标无效。",
          "2.投标报价应包括车辆、充电接口适配、上牌前检测、培训、运输及税费等全部费用。"])
    w.page()
    w.p("第三章 评标方法及评分标准", bold=True, center=True)
    w.p("一、投标无效的情形", bold=True)
    w.ps(["投标文件有下列情形之一的，其投标无效：",
          "（1）未按招标文件规定加盖电子签章的；",
          "（2）投标人不具备招标文件规定的资格条件的；",
          "（3）投标报价超过所投包预算金额或最高限价的；",
          "（4）所投车型未列入《道路机动车辆生产企业及产品公告》的；",
          "（5）不满足招标文件中带“★”号条款的；",
          "（6）交付期超过招标文件要求的；",
          "（7）投标人之间存在恶意串通的。"])
    w.p("二、评分标准", bold=True)
    w.table([["评分项目", "分值", "评分标准"],
             ["技术参数", "35", "全部满足招标要求得35分；▲号参数每负偏离一项扣3分，一般参数每负偏离一项扣1分"],
             ["售后服务", "15", "在平顶山市设有售后服务站的得8分"],
             ["价格", "30", "满足招标文件要求且投标价格最低的投标报价为评标基准价"]])
    w.p("评标委员会判定投标文件存在细微偏差的，应书面要求投标人在评标结束前予以补正，补正不得改变投标文件的实质性内容。")
    w.page()
    w.p("第四章 采购需求", bold=True, center=True)
    w.p("包1：10.5米纯电动城市客车", bold=True)
    w.table([["序号", "项目", "技术参数要求"],
             ["1", "整车尺寸", "长×宽×高：10500×2500×3200（mm），允许偏差±50mm"],
             ["2", "动力电池", "★磷酸铁锂电池，电池系统总电量≥280kWh\n▲电池系统质保8年或40万公里"],
             ["3", "续驶里程", "★等速法续驶里程≥400km"],
             ["4", "驾驶区", "▲配置驾驶员防护隔离设施"]])
    w.p("包2：8.5米纯电动城市客车", bold=True)
    w.table([["序号", "项目", "技术参数要求"],
             ["1", "整车尺寸", "长×宽×高：8500×2400×3000（mm）"],
             ["2", "动力电池", "★磷酸铁锂电池，电池系统总电量≥170kWh"],
             ["3", "车门", "▲前后双门，后门配置无障碍渡板"]])
    w.p("★交付期：合同签订后90日内将全部车辆交付至采购人指定场站。")
    w.page()
    w.p("第五章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "一、车辆型号、数量及价格", "二、交付及验收"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("投标文件（封面格式）", center=True)
    w.ps(["项目名称：", "项目编号：", "投标包号：", "投标人：（盖章）"])
    w.page()
    w.p("第一部分 投标函", bold=True, center=True)
    w.ps(["致：" + U + "（采购人或代理机构名称）",
          "我方已收到" + U + "（项目名称）招标文件（项目编号：" + U + "），经详细研究，决定参加第" + U + "包的投标。",
          "1.我方愿意按照招标文件的规定提供车辆及服务，投标总价见开标一览表。",
          "2.我方的投标自开标之日起90日内有效。",
          "投标人名称：" + U + "（盖章）",
          "统一社会信用代码：" + U,
          "地址：" + U,
          "日期：" + U])
    w.p("第二部分 开标一览表", bold=True, center=True)
    w.p("开标一览表（包1）")
    w.table([["包号", "车型", "数量（辆）", "单价（万元）", "投标总价（万元）", "交付期"], ["1", "", "30", "", "", ""]])
    w.p("开标一览表（包2）")
    w.table([["包号", "车型", "数量（辆）", "单价（万元）", "投标总价（万元）", "交付期"], ["2", "", "15", "", "", ""]])
    w.p("第三部分 投标分项报价表", bold=True, center=True)
    w.table([["序号", "名称", "品牌型号", "数量", "单价（元）", "合计（元）"], ["1", "整车", "", "", "", ""],
             ["2", "随车工具及备件", "", "", "", ""]])
    w.p("第四部分 法定代表人身份证明书", bold=True, center=True)
    w.ps(["单位名称：" + U,
          "单位地址：" + U,
          "姓名：" + U + " 性别：" + U + " 年龄：" + U + " 职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人（盖章）：" + U])
    w.p("第五部分 法定代表人授权书", bold=True, center=True)
    w.ps(["兹授权我公司" + U + "（姓名）作为授权代表，参加贵方组织的" + U + "（项目名称）招标活动，全权处理投标、澄清、签约等一切事宜。",
          "法定代表人姓名：" + U,
          "授权代表职务：" + U,
          "授权代表身份证号：" + U,
          "法定代表人（签字）：" + U + "      授权代表（签字）：" + U,
          "投标人名称（盖章）：" + U])
    w.p("第六部分 技术参数响应及偏离表", bold=True, center=True)
    w.table([["序号", "招标文件技术参数", "投标车型参数", "偏离情况", "说明"], ["", "", "", "", ""]])
    w.p("第七部分 售后服务承诺", bold=True, center=True)
    w.p("（包括售后服务网点、配件供应、维修响应时间、驾驶员及维修人员培训等）")
    w.p("第八部分 资格证明材料", bold=True, center=True)
    w.ps(["1.营业执照；", "2.所投车型列入《道路机动车辆生产企业及产品公告》的证明材料；", "3.依法缴纳税收和社会保障资金的证明材料。"])
    return {
        "shape": "河南公开招标 in two lots (city buses): total budget in 万元, per-lot budgets and ceilings in a table, ★ / ▲ in table cells, （1） invalid list, 第一部分 … forms with 开标一览表 per lot (.doc, bold text, a cover)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-24T09:30:00", "openTime": "2027-02-24T09:30:00", "budgetYuan": "43200000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "投标文件有下列情形之一的，其投标无效",
                  "items": ["未按招标文件规定加盖电子签章", "不具备招标文件规定的资格条件", "超过所投包预算金额或最高限价",
                            "所投车型未列入《道路机动车辆生产企业及产品公告》", "带“★”号条款", "交付期超过招标文件要求",
                            "存在恶意串通"]}],
        "not_veto": ["补正不得改变投标文件的实质性内容"],
        "star": ["电池系统总电量≥280kWh", "电池系统质保8年或40万公里", "等速法续驶里程≥400km", "配置驾驶员防护隔离设施",
                 "电池系统总电量≥170kWh", "后门配置无障碍渡板", "合同签订后90日内将全部车辆交付"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权书"}, {"title": "技术参数响应及偏离表"},
                  {"title": "售后服务承诺"}, {"title": "资格证明材料"}],
        "also": ["封面格式"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已收到", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称：", "company"], ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["开标一览表（包1）", "投标总价（万元）"]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["兹授权我公司"]},
            {"form": "法定代表人授权书", "blanks": [["兹授权我公司", "agent"], ["参加贵方组织的", "projectName"],
                                                  ["法定代表人姓名：", "legal"], ["授权代表职务：", "agentPost"],
                                                  ["投标人名称（盖章）：", "company"]],
             "beyond": ["投标车型参数", "偏离情况"]},
        ],
    }


def single_source_library(w):
    """v08: a district library's single-source purchase, Beijing: the notice (公示) then the document."""
    name = "北京市怀柔区图书馆自助借还系统扩容项目"
    code = "11011627210200011208-XM001"
    buyer = "北京市怀柔区图书馆"
    agency = "北京京采联合招标有限公司"
    supplier = "北京书联智讯科技有限公司"
    w.p(name + "单一来源采购方式公示", bold=True, center=True)
    w.p("一、采购人、采购项目名称和内容", bold=True)
    w.ps(["采购人：" + buyer,
          "项目名称：" + name,
          "项目编号：" + code,
          "采购内容：在现有RFID自助借还系统上添购自助借还机4台、安全门禁2套、标签转换工作站2套，并扩容系统管理软件授权。",
          "采购预算：26.5万元"])
    w.p("二、采用单一来源采购方式的原因及说明", bold=True)
    w.p("我馆现有RFID自助借还系统于2024年由" + supplier + "建设（原合同金额268万元），系统的标签编码、数据接口及管理软件为该公司"
        "自主研发。为保证与原有系统的一致性和服务配套要求，需继续从原供应商处添购，且添购资金总额不超过原合同采购金额的百分之十，"
        "符合《中华人民共和国政府采购法》第三十一条第（三）项规定的情形。")
    w.p("三、拟定的唯一供应商名称、地址", bold=True)
    w.p("供应商名称：" + supplier + "；地址：北京市海淀区上地信息路26号。")
    w.p("四、专业人员对相关供应商因专利、专有技术等原因具有唯一性的具体论证意见", bold=True)
    w.table([["专家姓名", "职称", "工作单位", "论证意见"],
             ["韩某某", "研究馆员", "北京某大学图书馆", "同意采用单一来源采购方式"],
             ["吕某某", "高级工程师", "某信息技术研究院", "同意采用单一来源采购方式"],
             ["温某某", "副研究馆员", "某区文化和旅游局", "同意采用单一来源采购方式"]])
    w.p("五、公示期限", bold=True)
    w.p("2027年01月08日至2027年01月14日（5个工作日）。")
    w.p("六、其他补充事宜", bold=True)
    w.p("任何供应商、单位或者个人对采用单一来源采购方式有异议的，可在公示期内以书面形式反馈至采购人或采购代理机构。")
    w.p("七、联系方式", bold=True)
    w.ps(["采购人：" + buyer + "  地址：北京市怀柔区青春路12号  联系人：尹老师  电话：010-69642735",
          "采购代理机构：" + agency + "  地址：北京市西城区阜成门外大街22号  联系人：包女士  电话：010-68395520"])
    w.page()
    w.p(name, bold=True, center=True)
    w.p("单一来源采购文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 单一来源采购邀请", bold=True, center=True)
    w.ps([supplier + "：",
          agency + "受" + buyer + "委托，就" + name + "采用单一来源方式进行采购，现邀请贵公司提交响应文件并参加谈判。",
          "1.采购预算：人民币贰拾陆万伍仟元整（¥265,000.00）。",
          "2.响应文件提交截止时间：2027年01月22日09:30（北京时间）。",
          "3.谈判时间：2027年01月22日09:30，地点：北京市西城区阜成门外大街22号3层第2谈判室。",
          "4.本项目不收取保证金。"])
    w.page()
    w.p("第二章 谈判程序", bold=True, center=True)
    w.ps(["一、谈判小组由采购人代表和有关专家共3人组成，与供应商就技术、服务、价格等进行商定。",
          "二、供应商的最终报价不得超过采购预算，价格须合理，不得高于该产品近一年的市场成交价格。",
          "三、响应文件有下列情形之一的，按无效响应处理：",
          "(一)响应文件未按要求签署、盖章的；",
          "(二)最终报价超过采购预算的；",
          "(三)新增设备不能与现有系统兼容对接的；",
          "(四)响应文件附有采购人不能接受的条件的；",
          "(五)响应文件有效期短于采购文件规定的。",
          "四、谈判达成一致的，采购人与供应商签订合同；谈判未达成一致的，终止采购。"])
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    w.table([["序号", "名称", "数量", "主要要求"],
             ["1", "自助借还机", "4台", "★须与现有系统无缝对接，读者数据、馆藏数据统一管理"],
             ["2", "安全门禁", "2套", "检测通道宽度≥90cm，误报率≤0.5%"],
             ["3", "标签转换工作站", "2套", "支持条码与RFID标签批量转换"],
             ["4", "管理软件授权扩容", "1项", "新增终端授权不少于10个"]])
    w.p("★质保期：自验收合格之日起3年，质保期内免费上门维修。")
    w.page()
    w.p("第四章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "一、合同标的", "二、合同价款及支付"])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("格式1 响应函", bold=True)
    w.ps(["致：" + U + "（采购人名称）",
          "我方已详细研究了" + U + "（项目名称）单一来源采购文件，愿意按采购文件的要求提供货物及服务，最终报价以谈判确定的为准。",
          "我方承诺响应文件自提交截止之日起90日内有效。",
          "供应商名称（公章）：" + U,
          "地址：" + U,
          "电话：" + U,
          "日期：" + U])
    w.p("格式2 报价一览表", bold=True)
    w.table([["项目名称", "响应报价（元）", "交货期", "质保期"], ["", "", "", ""]])
    w.p("格式3 分项报价明细表", bold=True)
    w.table([["序号", "名称", "型号", "数量", "单价（元）", "小计（元）"], ["1", "自助借还机", "", "4台", "", ""],
             ["2", "安全门禁", "", "2套", "", ""]])
    w.p("格式4 法定代表人身份证明", bold=True)
    w.ps(["供应商名称：" + U,
          "注册地址：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "供应商（公章）：" + U])
    w.p("格式5 法定代表人授权委托书", bold=True)
    w.ps(["本人" + U + "（法定代表人姓名）为" + U + "（供应商名称）法定代表人，现授权" + U + "（被授权人姓名）为本单位代理人，参加" + U +
          "（项目名称）的单一来源采购谈判活动，代理人签署的一切文件，本单位均予承认。",
          "被授权人职务：" + U,
          "被授权人（签字）：" + U,
          "供应商（公章）：" + U])
    w.p("格式6 技术响应表", bold=True)
    w.table([["序号", "采购需求", "响应内容", "偏离说明"], ["", "", "", ""]])
    w.p("格式7 售后服务承诺书", bold=True)
    w.p("（包括质保期、响应时间、备品备件及培训安排等）")
    return {
        "shape": "北京单一来源: the 公示 with the experts' table, then the document with an invitation to the named supplier, a 谈判 time, (一) invalid list, 格式1 … forms (.docx, bold text)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-01-22T09:30:00", "openTime": "", "budgetYuan": "265000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "响应文件有下列情形之一的，按无效响应处理",
                  "items": ["未按要求签署、盖章", "最终报价超过采购预算", "不能与现有系统兼容对接", "附有采购人不能接受的条件",
                            "有效期短于采购文件规定"]}],
        "not_veto": ["谈判未达成一致的，终止采购", "不得高于该产品近一年的市场成交价格"],
        "star": ["须与现有系统无缝对接", "质保期：自验收合格之日起3年"],
        "forms": [{"title": "响应函"}, {"title": "报价一览表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"}, {"title": "技术响应表"},
                  {"title": "售后服务承诺书"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "purchaser"], ["我方已详细研究了", "projectName"],
                                         ["供应商名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["响应报价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["现授权", "agent"], ["参加", "projectName"],
                                                      ["被授权人职务：", "agentPost"]],
             "beyond": ["响应内容", "偏离说明"]},
        ],
    }


def aerial_seeding(w):
    """v09: a county forestry bureau's aerial seeding afforestation flights, competitive negotiation, Shaanxi."""
    name = "定边县2027年度飞播造林飞行作业采购项目"
    code = "DBZC-2027-TP012"
    buyer = "定边县林业和草原局"
    agency = "陕西秦诚项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.p("第一章 竞争性谈判公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对" + name + "进行竞争性谈判采购，欢迎具备条件的通用航空企业参加。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "采购方式：竞争性谈判",
          "预算金额：187.2万元",
          "最高限价：飞行作业费每亩不超过31.2元",
          "采购内容：在定边县南部白于山区实施飞播造林6万亩的飞行作业（含调机、航线设计、装种及播种飞行），"
          "种子由采购人另行采购并负责丸粒化处理。",
          "作业期：2027年6月15日至2027年7月10日（视降雨情况由采购人确定具体播种日期）。"])
    w.p("二、供应商资格要求", bold=True)
    w.ps(["1.符合《中华人民共和国政府采购法》第二十二条规定；",
          "2.具有中国民用航空局颁发的通用航空经营许可证，经营项目含农林喷洒作业；",
          "3.具有近三年内完成飞播造林作业的业绩；",
          "4.本项目不接受联合体。"])
    w.p("三、获取谈判文件", bold=True)
    w.p("2027年2月20日至2027年2月24日，在陕西省政府采购网下载。")
    w.p("四、响应文件递交截止时间及谈判时间", bold=True)
    w.ps(["响应文件递交截止时间：2027年3月2日10时00分",
          "谈判时间：同响应文件递交截止时间",
          "地点：榆林市定边县公共资源交易中心二楼谈判室"])
    w.p("五、谈判保证金", bold=True)
    w.p("谈判保证金：35000元，以银行转账方式于响应文件递交截止时间前缴纳。")
    w.p("六、联系方式", bold=True)
    w.ps(["采购人：" + buyer + "，地址：定边县定边街道长城北路16号，联系人：高工，电话：0912-4212568",
          "采购代理机构：" + agency + "，地址：西安市雁塔区科技路37号，联系人：薛女士，电话：029-88325617"])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["1.谈判小组所有成员集中与单一供应商分别进行谈判，谈判结束后供应商提交最后报价。",
          "2.供应商报价包括调机费、飞行费、机场保障费、人员食宿及保险等全部费用，以每亩单价乘以飞播面积计算总价。",
          "3.有下列情形之一的，视为响应无效：",
          "1.未按规定缴纳谈判保证金的；",
          "2.不具备通用航空经营许可证或许可证经营项目不含农林喷洒作业的；",
          "3.最后报价超过预算金额或每亩单价超过最高限价的；",
          "4.投入飞机少于2架的；",
          "5.响应文件未按谈判文件要求签署、盖章的；",
          "6.响应文件附有采购人不能接受的条件的。",
          "4.因天气原因不能按期作业的，作业期可顺延，不视为供应商违约。"])
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    w.ps(["一、作业区概况：播区海拔1450—1820米，年降水量约300毫米，播区划分为4个播带。",
          "二、作业技术要求",
          "★1.飞播机型为运-5B或同等性能机型，投入飞机不少于2架，并配备持有有效执照的机组人员。",
          "★2.飞行高度距地面60—80米，播幅偏差不超过±15米，飞行轨迹须全程北斗定位记录。",
          "★3.落种均匀，经检测有种面积率不低于85%。",
          "4.作业结束后15日内提交飞行作业报告及航迹图。"])
    w.page()
    w.p("第四章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "一、作业面积及价款", "二、验收：以有种面积率检测结果为准。"])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("一、响应函", bold=True)
    w.ps(["致：" + U + "（采购人）",
          "我方收到" + U + "（项目名称）竞争性谈判文件（项目编号：" + U + "），经详细研究，决定参加谈判。",
          "1.我方愿意按谈判文件的要求完成飞播造林飞行作业，报价见报价表。",
          "2.我方承诺响应文件自递交截止之日起60天内有效。",
          "供应商全称（公章）：" + U,
          "地址：" + U,
          "日期：" + U])
    w.p("二、报价表", bold=True)
    w.table([["项目名称", "飞播面积（万亩）", "每亩单价（元）", "总价（元）", "作业期"], ["", "6", "", "", ""]])
    w.p("三、法定代表人身份证明", bold=True)
    w.ps(["单位名称：" + U,
          "地址：" + U,
          "姓名：" + U + " 性别：" + U + " 年龄：" + U + " 职务：" + U,
          "系" + U + "（单位名称）的法定代表人。",
          "供应商（公章）：" + U])
    w.p("四、授权委托书", bold=True)
    w.ps(["本授权书声明：" + U + "（供应商名称）法定代表人" + U + "（姓名）授权" + U + "（被授权人姓名）为本单位合法代理人，就" + U +
          "（项目名称）的谈判、签约及合同履行中的有关事务，以本单位名义处理。",
          "被授权人职务：" + U,
          "被授权人（签字）：" + U,
          "供应商（公章）：" + U])
    w.p("五、飞机及机组人员情况表", bold=True)
    w.table([["序号", "机型", "注册号", "适航证有效期", "机长姓名", "执照编号"], ["", "", "", "", "", ""]])
    w.p("六、飞播作业实施方案", bold=True)
    w.p("（包括航线设计、作业组织、质量控制、安全保障及应急措施等）")
    w.p("七、类似业绩一览表", bold=True)
    w.table([["序号", "项目名称", "作业面积（万亩）", "委托单位", "完成时间"], ["", "", "", "", ""]])
    w.p("八、资格证明文件", bold=True)
    w.ps(["1.营业执照；", "2.通用航空经营许可证；", "3.近三年飞播造林业绩证明。"])
    return {
        "shape": "陕西竞争性谈判 (aerial seeding): budget in 万元, a ceiling per mu only, 谈判保证金 in figures, a 谈判 time, 1. invalid list inside 须知 numbering, 一、… forms (PDF, bold text)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-02T10:00:00", "openTime": "", "budgetYuan": "1872000",
                  "priceCapYuan": "", "depositYuan": "35000"},
        "veto": [{"head": "有下列情形之一的，视为响应无效",
                  "items": ["未按规定缴纳谈判保证金", "经营项目不含农林喷洒作业", "每亩单价超过最高限价", "投入飞机少于2架",
                            "未按谈判文件要求签署、盖章", "附有采购人不能接受的条件"]}],
        "not_veto": ["不视为供应商违约"],
        "star": ["投入飞机不少于2架", "播幅偏差不超过±15米", "有种面积率不低于85%"],
        "forms": [{"title": "响应函"}, {"title": "报价表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "授权委托书"}, {"title": "飞机及机组人员情况表"}, {"title": "飞播作业实施方案"},
                  {"title": "类似业绩一览表"}, {"title": "资格证明文件"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "purchaser"], ["我方收到", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商全称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["飞播面积（万亩）", "每亩单价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["单位名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["本授权书声明"]},
            {"form": "授权委托书", "blanks": [["本授权书声明：", "company"], ["法定代表人", "legal"], ["授权", "agent"],
                                            ["就", "projectName"], ["被授权人职务：", "agentPost"]],
             "beyond": ["适航证有效期", "机长姓名"]},
        ],
    }


def drug_distributor_selection(w):
    """v10: a hospital's selection of drug distributors, Wuhan, PDF with a running header, no agency."""
    name = "武汉市琴台医院2027—2029年度药品配送企业遴选项目"
    code = "QTYY-LX-2027-01"
    buyer = "武汉市琴台医院"
    w.running("武汉市琴台医院药品配送企业遴选文件")
    w.p(name, bold=True, center=True)
    w.p("遴 选 文 件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("遴选人：" + buyer, center=True)
    w.p("二〇二七年二月", center=True)
    w.page()
    w.h(1, "第一章 遴选公告")
    w.p("为规范药品配送管理，保障临床用药供应，" + buyer + "决定对本院2027—2029年度药品配送企业进行公开遴选，欢迎符合条件的药品经营企业参加。")
    w.h(2, "一、项目概况")
    w.ps(["1.项目名称：" + name,
          "2.项目编号：" + code,
          "3.遴选内容：本院在湖北省医药价格和招标采购平台采购的西药、中成药的配送服务，药品价格执行平台挂网价格，配送企业不另收取配送费。",
          "4.拟遴选配送企业数量：不超过5家。",
          "5.配送期限：自配送协议签订之日起至2029年12月31日。"])
    w.h(2, "二、遴选申请人资格条件")
    w.ps(["1.具有有效的《药品经营许可证》（批发），经营范围涵盖本次遴选品种；",
          "2.在湖北省医药价格和招标采购平台注册并具有配送资格；",
          "3.在武汉市内设有符合药品经营质量管理规范要求的仓库。"])
    w.h(2, "三、遴选文件的获取")
    w.p("2027年2月8日至2027年2月15日，在本院官方网站“招标采购”栏目下载。")
    w.h(2, "四、遴选申请文件的递交与开启")
    w.ps(["1.递交截止时间及开启时间：2027年2月26日14:30",
          "2.递交及开启地点：" + buyer + "行政楼四楼第一会议室"])
    w.h(2, "五、履约保证金")
    w.p("入选的配送企业在签订配送协议前须向遴选人缴纳履约保证金30万元，协议期满无违约的无息退还。")
    w.h(2, "六、联系方式")
    w.ps(["遴选人：" + buyer, "地址：武汉市汉阳区琴台大道558号", "联系人：药学部 熊老师  电话：027-84726539",
          "监督电话：027-84726100（纪检监察室）"])
    w.page()
    w.h(1, "第二章 遴选须知")
    w.ps(["1.遴选小组由本院药学、财务、纪检等部门人员及外聘专家共7人组成。",
          "2.遴选采用综合评分法，按得分由高到低确定入选配送企业。",
          "3.遴选申请文件有下列情形之一的，作无效处理：",
          "（一）未加盖遴选申请人公章的；",
          "（二）不具有有效的《药品经营许可证》（批发）的；",
          "（三）未在湖北省医药价格和招标采购平台注册并具有配送资格的；",
          "（四）承诺配送品规覆盖率低于90%的；",
          "（五）近三年内被列入医药价格和招采失信事项目录清单严重失信等级的；",
          "（六）提供虚假材料的。",
          "4.入选企业在配送期内出现断供、延迟配送累计3次以上的，遴选人可暂停其配送资格。"])
    w.h(2, "评分标准")
    w.table([["评分项目", "分值", "评分标准"],
             ["配送品规覆盖率", "30", "覆盖率达到100%的得30分，每降低1个百分点扣1分"],
             ["配送能力", "30", "自有配送车辆不少于10台且具备冷链车辆的得20分"],
             ["信息化水平", "20", "能与本院药品管理系统对接实现订单、发票电子化的得20分"],
             ["服务承诺", "20", "承诺内容具体可行的得10～20分"]])
    w.page()
    w.h(1, "第三章 配送要求")
    w.ps(["★1.常规药品接到订单后24小时内送达，急救药品2小时内送达。",
          "★2.配送企业须具备冷链药品全程温控能力，温度记录可追溯。",
          "3.配送药品的有效期须在12个月以上（效期不足1年的品种除外）。",
          "4.配送企业应按月与本院对账，发票随货同行。"])
    w.page()
    w.h(1, "第四章 遴选申请文件格式")
    w.h(2, "附件1 遴选申请函")
    w.ps(["致：" + U + "（遴选人）",
          "我单位自愿参加" + U + "（项目名称）的遴选，已详细阅读遴选文件的全部内容，愿意按遴选文件要求提供药品配送服务。",
          "我单位承诺所提交的材料真实、合法、有效。",
          "遴选申请人（公章）：" + U,
          "统一社会信用代码：" + U,
          "注册地址：" + U,
          "日期：" + U])
    w.h(2, "附件2 配送承诺书")
    w.ps(["我单位承诺配送品规覆盖率为" + U + "%，常规药品24小时内、急救药品2小时内送达。", "遴选申请人（公章）：" + U])
    w.h(2, "附件3 法定代表人身份证明书")
    w.ps(["企业名称：" + U,
          "地址：" + U,
          "姓名：" + U + " 性别：" + U + " 职务：" + U,
          "系" + U + "（企业名称）的法定代表人。",
          "特此证明。",
          "遴选申请人（公章）：" + U])
    w.h(2, "附件4 法定代表人授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（企业名称）的法定代表人，现授权" + U + "为我单位代理人，参加本项目的遴选活动，"
          "代理人签署的一切文件，我单位均予承认。",
          "被授权人姓名：" + U + " 职务：" + U,
          "被授权人身份证号码：" + U,
          "法定代表人（签字）：" + U,
          "遴选申请人（公章）：" + U])
    w.h(2, "附件5 企业基本情况表")
    w.table([["企业名称", ""], ["药品经营许可证编号", ""], ["仓库地址及面积", ""], ["上年度药品销售额（万元）", ""]])
    w.h(2, "附件6 配送能力情况表")
    w.table([["序号", "车辆类型", "车牌号", "是否冷链", "备注"], ["", "", "", "", ""]])
    w.h(2, "附件7 冷链设施设备清单")
    w.table([["序号", "设备名称", "数量", "温控范围"], ["", "", "", ""]])
    w.h(2, "附件8 廉洁购销承诺书")
    w.p("我单位承诺在药品购销活动中不以任何形式向医院工作人员给予回扣或其他不正当利益。")
    return {
        "shape": "湖北医院遴选 (drug distributors): 遴选人 / 遴选申请人, no price, a performance bond that is no deposit, one time for submission and opening, （一） invalid list, 附件1 … forms (PDF, Word headings, running header)",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-02-26T14:30:00", "openTime": "2027-02-26T14:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": ""},
        "header": "武汉市琴台医院药品配送企业遴选文件",
        "veto": [{"head": "遴选申请文件有下列情形之一的，作无效处理",
                  "items": ["未加盖遴选申请人公章", "不具有有效的《药品经营许可证》（批发）", "未在湖北省医药价格和招标采购平台注册",
                            "配送品规覆盖率低于90%", "严重失信等级", "提供虚假材料"]}],
        "not_veto": ["遴选人可暂停其配送资格"],
        "star": ["急救药品2小时内送达", "冷链药品全程温控能力"],
        "forms": [{"title": "遴选申请函"}, {"title": "配送承诺书"}, {"title": "法定代表人身份证明书"},
                  {"title": "法定代表人授权委托书"}, {"title": "企业基本情况表"}, {"title": "配送能力情况表"},
                  {"title": "冷链设施设备清单"}, {"title": "廉洁购销承诺书"}],
        "also": [],
        "blanks": [
            {"form": "遴选申请函", "blanks": [["致：", "purchaser"], ["我单位自愿参加", "projectName"],
                                             ["遴选申请人（公章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["注册地址：", "address"]],
             "beyond": ["配送品规覆盖率为"]},
            {"form": "法定代表人身份证明书", "blanks": [["企业名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"],
                                                      ["被授权人姓名：", "agent"], ["职务：", "agentPost"]],
             "beyond": ["药品经营许可证编号", "仓库地址及面积"]},
        ],
    }


TENDERS = [
    ("v01-security", court_security, True, "docx"),
    ("v02-elevator", elevator_inquiry, False, "pdf"),
    ("v03-survey", highway_survey, True, "doc"),
    ("v04-costconsult", cost_consult_selection, False, "docx"),
    ("v05-repair", vehicle_repair_framework, False, "pdf"),
    ("v06-books", school_books_consult, True, "docx"),
    ("v07-buses", city_buses_lots, False, "doc"),
    ("v08-single", single_source_library, False, "docx"),
    ("v09-seeding", aerial_seeding, False, "pdf"),
    ("v10-drugs", drug_distributor_selection, True, "pdf"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

#!/usr/bin/python3
"""A seventeenth held-out set of tenders (a01–a10), with our key to each.

Kept from those who mend the rules: they neither read nor run it, so that it goes on saying how
tenders nobody has tuned for fare. Its buyers and kinds are ones the earlier sets do not have:
heritage restoration works, an airport's consumables, a sports event, a postal enterprise's
vehicles, farm plant-protection flights, a broadcaster's outside-broadcast van, a
prequalification, a power-grid framework works tender in packages, a trade fair's exhibition
build and a hospital's medical-waste disposal:

  a01  an Anhui township's restoration of a group of historic dwellings (文物保护修缮), works tender
       on the standard template (.doc, bold text, cover and dotted contents): a 补遗（第1号）bound in
       front that moves the deadline and opening a week later than the notice and 前附表 say, a
       招标控制价 in 万元 with four decimals, a deposit in words, a 否决 list 1. … and a sentence on
       arithmetic errors that is no veto, forms 一、… with 投标函附录
  a02  an Inner Mongolia airport company's aircraft de-icing fluid for two seasons, enterprise open
       tender through an agency (PDF, Word headings, running header): an estimated two-year total
       that is the budget, a ceiling per tonne only, a deposit in words and figures, deadline
       上午10:00 with opening 同投标截止时间, a 否决 list （一）…, ★ certification and delivery terms,
       forms 附件一 … with 开标一览表 and 分项报价表
  a03  a Huzhou sports bureau's city marathon operation, competitive consultation (.docx, bold
       text): budget and a lower ceiling in 元 with separators and cents, no deposit, one time for
       the deadline and the consultation (no opening), a 无效响应 list (1)…, ★ medical and timing
       terms, forms 表1 … with a 首次报价一览表 and a 中小企业声明函
  a04  a provincial postal company's delivery electric tricycles, enterprise 询比采购 by its own
       purchasing (.docx, Word headings, no agency): 应答人 / 应答文件, a total ceiling 含税 beside
       a per-vehicle cap, no deposit, the answers opened (开启) the morning after the deadline, a
       否决 list 1）…, ★ vehicle terms, forms 一、… with a 报价表
  a05  a Jiangsu county agriculture bureau's rice pest control by drone spraying, request for
       quotations (询价) (PDF, bold text, running header): a budget in 万元 with a per-mu cap only,
       no deposit, quotations opened at the deadline, an 无效报价 list 1、…, ★ flight-record terms,
       forms （一）… with blanks drawn as spaces
  a06  a Hebei city broadcaster's 4K outside-broadcast van system integration, goods open tender
       (.doc, Word headings, contents): budget and a lower ceiling in 万元 with separators, a deposit
       of 12万元, deadline 09时30分 and opening at it, an 投标无效 list (1)…, ★ / ▲ parameters in a
       table, forms 投标文件格式一 … with 开标一览表 and 分项报价明细表
  a07  a Liaoning expressway company's prequalification of supervision firms (资格预审文件, .docx,
       Word headings): an application deadline, no opening, no price, no deposit, an investment
       that is no budget, a 不能通过资格预审 list (1)…, forms 一、资格预审申请函 … with the
       applicant's tables
  a08  a Sichuan power supply company's distribution-network works framework tender in packages
       (.docx, Word headings): a batch estimate that is the budget, ceilings per package only, no
       deposit, deadline 9:30 and opening at it, a 否决 list (1)…, a one-package-per-bidder rule
       that is no veto, forms 1 … with an 投标报价汇总表
  a09  a Harbin commerce bureau's trade-fair theme hall design and build, services open tender
       (PDF, bold text, no header, no 前附表: facts in prose): amounts in words and figures, the
       deadline written 2027.05.18 上午9:30, a deposit in words, an invalid list 1. …, ★ completion
       terms, forms unnumbered one to a page
  a10  a Jiujiang hospital's medical-waste collection and disposal for three years, competitive
       consultation (PDF, Word headings, running header, two-column cover table): a yearly and a
       three-year budget, a per-kilogram cap only, a 磋商保证金 in words, one time for the deadline
       and the consultation (no opening), an invalid list （一）…, ★ licence and frequency terms,
       forms 1. … with a 报价一览表

    outside_tenders_heldout16.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of outside_tenders.py (its
Writer, its checks and its conversion are used as they are). As in the earlier sets: a line a person
signs is no blank of the key, nor a date, an ID number or a telephone; a 磋商/谈判 time is no opening
time, an opening of the quotations or answers (开启) is one; a prequalification's application
deadline is its deadline and it has no opening; an amount given only per unit (per tonne, per mu,
per kilogram, per vehicle beside a total) or per package is no amount in yuan (the key leaves it ""
not stated); an investment is no budget; a performance bond is no bid deposit; a budget over
several years is the total the tender states; where a bound-in correction moves a date, the key
holds the corrected date; amounts are whole yuan (cents dropped); a blank's hint need not survive
the fill.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


# ---------------------------------------------------------------------------

def heritage_restoration_works(w):
    name = "歙县许村古民居群（第三批）保护修缮工程"
    code = "SXJS-2027-GJ-019"
    buyer = "歙县许村镇人民政府"
    agency = "黄山新衡建设项目管理有限公司"
    w.p(name, bold=True, center=True)
    w.p("施 工 招 标 文 件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招 标 人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("二〇二七年五月", center=True)
    w.page()
    w.p("招标文件补遗（第1号）", bold=True, center=True)
    w.ps(["各潜在投标人：",
          "因设计单位对第6号、第9号民居大木作修缮图纸进行调整，现对" + name + "招标文件作如下修改：",
          "1. 原招标文件第一章第5.1款及投标人须知前附表第4.2.1项规定的投标截止时间“2027年6月8日9时30分”变更为"
          "“2027年6月15日9时30分”；",
          "2. 开标时间相应顺延至2027年6月15日9时30分，开标地点不变；",
          "3. 本补遗为招标文件的组成部分，与招标文件不一致的，以本补遗为准。",
          "招标人：" + buyer,
          "2027年5月30日"])
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 4), ("第三章 评标办法（经评审的最低投标价法）", 16),
                ("第四章 合同条款及格式", 22), ("第五章 工程量清单", 35), ("第六章 图纸", 36),
                ("第七章 技术标准和要求", 37), ("第八章 投标文件格式", 40)], leader="·")
    w.page()
    w.h(1, "第一章 招标公告")
    w.p(name + "施工招标公告", bold=True, center=True)
    w.ps(["1. 招标条件",
          "本招标项目" + name + "已由安徽省文物局以皖文物函〔2027〕88号批复修缮方案，建设资金来自中央文物保护专项资金及县级配套，"
          "招标人为" + buyer + "。项目已具备招标条件，现对该项目的施工进行公开招标。",
          "2. 项目概况与招标范围",
          "2.1 建设地点：歙县许村镇许村村。",
          "2.2 建设规模：修缮明清古民居14幢，含大木作、小木作、砖石作、屋面挑顶及白蚁防治，建筑面积约4860平方米。",
          "2.3 计划工期：210日历天。",
          "3. 投标人资格要求",
          "3.1 投标人须具有文物保护工程施工二级及以上资质，拟派项目负责人须具有文物保护工程责任工程师证书；",
          "3.2 本次招标不接受联合体投标。",
          "4. 招标文件的获取",
          "凡有意参加投标者，请于2027年5月18日至2027年5月24日在黄山市公共资源交易网下载招标文件。",
          "5. 投标文件的递交",
          "5.1 投标文件递交的截止时间（投标截止时间，下同）为2027年6月8日9时30分，地点为歙县公共资源交易中心开标室。",
          "5.2 逾期送达的投标文件，招标人不予受理。",
          "6. 联系方式",
          "招 标 人：" + buyer + "    联 系 人：汪先生    电 话：0559-6541208",
          "招标代理机构：" + agency + "    联 系 人：程女士    电 话：0559-2356617"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条 款 名 称", "编 列 内 容"],
             ["1.1.2", "招标人", buyer],
             ["1.1.3", "招标代理机构", agency],
             ["1.1.4", "项目名称", name],
             ["1.2.1", "资金来源", "中央文物保护专项资金及县级配套资金"],
             ["1.3.2", "计划工期", "210日历天"],
             ["1.3.3", "质量要求", "合格，并符合《古建筑木结构维护与加固技术标准》"],
             ["3.2.4", "招标控制价", "招标控制价：386.2157万元（其中安全文明施工费18.4200万元，不可竞争）"],
             ["3.3.1", "投标有效期", "90日历天"],
             ["3.4.1", "投标保证金", "金额：人民币柒万元整\n形式：银行转账、银行保函或工程担保公司保函"],
             ["4.2.1", "投标截止时间", "2027年6月8日9时30分"],
             ["5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：歙县公共资源交易中心开标室"],
             ["7.3.1", "履约担保", "中标合同金额的10%"]])
    w.ps(["1. 总则",
          "1.1 本工程为全国重点文物保护单位的修缮工程，投标人应遵循不改变文物原状、最低限度干预的原则组织施工。",
          "3. 投标文件",
          "3.1 投标文件应按第八章“投标文件格式”进行编写。"])
    w.page()
    w.h(1, "第三章 评标办法（经评审的最低投标价法）")
    w.ps(["1. 初步评审",
          "1.1 有下列情形之一的，评标委员会应当否决其投标：",
          "1. 投标文件未按规定加盖投标人单位章或未经法定代表人或其委托代理人签字的；",
          "2. 投标人不具备文物保护工程施工二级及以上资质的；",
          "3. 拟派项目负责人不具有文物保护工程责任工程师证书的；",
          "4. 投标报价高于招标控制价的；",
          "5. 投标文件载明的工期超过210日历天的；",
          "6. 投标人以他人名义投标、串通投标或者以其他方式弄虚作假的。",
          "1.2 投标报价有算术错误的，评标委员会按规定进行修正，修正后的报价经投标人书面确认后具有约束力，"
          "此种修正不作为否决投标的依据。",
          "2. 详细评审",
          "评标委员会按经评审的投标价由低到高的顺序推荐中标候选人。"])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.ps(["第一节 通用合同条款", "第二节 专用合同条款", "第三节 合同附件格式"])
    w.h(1, "第五章 工程量清单")
    w.p("（另册提供）")
    w.h(1, "第六章 图纸")
    w.p("（另册提供）")
    w.h(1, "第七章 技术标准和要求")
    w.ps(["1. 木构件更换应采用与原构件相同树种的干燥木材，含水率不大于18%。",
          "2. 拆卸构件须编号登记，原位归安。"])
    w.page()
    w.h(1, "第八章 投标文件格式")
    w.p(name, bold=True, center=True)
    w.p("投 标 文 件", bold=True, center=True)
    w.p("投标人：" + U + "（盖单位章）")
    w.p("法定代表人或其委托代理人：" + U + "（签字）")
    w.page()
    w.p("目    录", bold=True, center=True)
    forms = ["一、投标函及投标函附录", "二、法定代表人身份证明", "三、授权委托书", "四、投标保证金", "五、已标价工程量清单",
             "六、施工组织设计", "七、项目管理机构", "八、资格审查资料"]
    w.ps(forms)
    w.page()
    w.p(forms[0], bold=True)
    w.p("（一）投标函", bold=True, center=True)
    w.ps(["致：" + U + "（招标人名称）",
          "1. 我方已仔细研究了" + U + "（项目名称）施工招标文件（含补遗）的全部内容，愿意以人民币（大写）" + U + "（¥" + U +
          "）的投标总报价，工期" + U + "日历天，按合同约定实施和完成修缮工程，工程质量达到" + U + "。",
          "2. 我方承诺在投标有效期内不修改、撤销投标文件。",
          "3. 随同本投标函提交投标保证金一份，金额为人民币（大写）" + U + "。",
          "投 标 人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地    址：" + U,
          "电    话：" + U,
          "______年______月______日"])
    w.p("（二）投标函附录", bold=True, center=True)
    w.table([["序号", "条款名称", "合同条款号", "约定内容"],
             ["1", "项目负责人", "1.1.2.4", "姓名："], ["2", "工期", "1.1.4.3", "    日历天"], ["3", "缺陷责任期", "1.1.4.5", ""]])
    w.page()
    w.p(forms[1], bold=True)
    w.ps(["投标人名称：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "成立时间：______年______月______日",
          "姓名：" + U + " 性别：______ 年龄：______ 职务：______",
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖单位章）"])
    w.page()
    w.p(forms[2], bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）施工投标文件、签订合同和处理有关事宜，"
          "其法律后果由我方承担。",
          "委托期限：" + U,
          "代理人无转委托权。",
          "投 标 人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "委托代理人：" + U + "（签字）",
          "______年______月______日"])
    w.page()
    w.p(forms[3], bold=True)
    w.p("（附投标保证金银行转账凭证或保函复印件）")
    w.p(forms[4], bold=True)
    w.p("（按第五章“工程量清单”填报）")
    w.p(forms[5], bold=True)
    w.ps(["（包括文物构件保护措施、大木作修缮工艺、白蚁防治方案、雨季施工措施、安全文明施工措施）"])
    w.p(forms[6], bold=True)
    w.table([["职务", "姓名", "职称", "证书名称", "证书编号"], ["项目负责人", "", "", "", ""], ["技术负责人", "", "", "", ""]])
    w.p(forms[7], bold=True)
    w.ps(["（一）投标人基本情况表", "（二）近年完成的类似文物修缮项目情况表"])
    return {
        "shape": "文物保护修缮工程施工招标, standard works template, .doc bold text, a bound-in 补遗 moving the deadline",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-06-15T09:30:00", "openTime": "2027-06-15T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "3862157", "depositYuan": "70000"},
        "veto": [{"head": "有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未按规定加盖投标人单位章", "不具备文物保护工程施工二级及以上资质", "不具有文物保护工程责任工程师证书",
                            "投标报价高于招标控制价", "工期超过210日历天", "以他人名义投标、串通投标"]}],
        "not_veto": ["此种修正不作为否决投标的依据"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "投标保证金"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"}, {"title": "项目管理机构"},
                  {"title": "资格审查资料"}],
        "also": ["投标函附录", "投标人基本情况表", "近年完成的类似文物修缮项目情况表"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位性质", "成立时间"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托", "代理人无转委托权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["投标保证金银行转账凭证", "白蚁防治方案"]},
        ],
    }


def airport_deicing_fluid(w):
    name = "呼和浩特白塔国际机场2027—2029年度飞机除冰液采购项目"
    code = "NMJC-HW-2027-031"
    buyer = "内蒙古民航机场集团有限责任公司呼和浩特分公司"
    agency = "内蒙古正衡招标有限责任公司"
    w.running("呼和浩特白塔国际机场飞机除冰液采购项目招标文件")
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("2027年7月", center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps([agency + "受" + buyer + "委托，对" + name + "进行国内公开招标，欢迎符合条件的投标人参加投标。"])
    w.h(2, "一、项目概况")
    w.ps(["1. 招标编号：" + code,
          "2. 采购内容：II型飞机除冰液（原液），两个冬季除冰季预计用量约290吨，以实际订货量结算。",
          "3. 采购估算金额：约人民币486万元（两个年度合计）。",
          "4. 最高限价：II型除冰液单价不超过16,800元/吨（含税、含运至机场油料库的运杂费）。",
          "5. 供货期：2027年10月1日至2029年4月30日，按招标人订货通知分批供货。"])
    w.h(2, "二、投标人资格要求")
    w.ps(["1. 投标人须为所投除冰液的生产厂家或其授权代理商；",
          "2. 所投产品须取得SAE AMS 1428标准符合性检测报告，并列入中国民航局认可的除冰液产品清单。"])
    w.h(2, "三、投标文件的递交")
    w.ps(["1. 投标截止时间：2027年8月19日上午10:00（北京时间）。",
          "2. 递交地点：呼和浩特市赛罕区敕勒川大街17号内蒙古正衡招标有限责任公司第一开标室。",
          "3. 开标时间：同投标截止时间；开标地点：同递交地点。"])
    w.h(2, "四、投标保证金")
    w.p("投标保证金：人民币伍万元整（¥50,000.00），须于投标截止时间前从投标人基本账户转入代理机构指定账户。")
    w.h(2, "五、联系方式")
    w.ps(["招标人：" + buyer + "  联系人：乌女士  电话：0471-4962218",
          "招标代理机构：" + agency + "  联系人：高先生  电话：0471-6617736"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.ps(["1. 投标有效期：90日历天。",
          "2. 中标人应在签订合同前提交合同金额5%的履约保证金。",
          "3. 评标办法：综合评估法。"])
    w.page()
    w.h(1, "第三章 评标办法")
    w.h(2, "一、否决投标条款")
    w.ps(["投标人存在下列情形之一的，其投标将被否决：",
          "（一）投标文件未按招标文件要求签字、盖章的；",
          "（二）投标人未提供所投产品SAE AMS 1428标准符合性检测报告的；",
          "（三）投标单价高于最高限价的；",
          "（四）投标有效期不足90日历天的；",
          "（五）不满足招标文件中标注“★”号条款的；",
          "（六）投标人与招标人存在利害关系可能影响招标公正性的。"])
    w.h(2, "二、评分标准")
    w.table([["评分项", "分值", "评分标准"],
             ["产品性能", "30", "冰点缓冲温度、保持时间优于标准的酌情加分"],
             ["供货保障", "20", "在呼和浩特市300公里内设有储备库的得10分"],
             ["投标报价", "40", "满足要求的最低单价为基准价"]])
    w.p("投标人未提供储备库租赁合同的，该项不得分，但不因此否决其投标。")
    w.page()
    w.h(1, "第四章 技术要求")
    w.table([["序号", "技术指标", "要求"],
             ["1", "★产品标准", "★所投II型除冰液须符合SAE AMS 1428标准"],
             ["2", "★供货响应", "★接到订货通知后72小时内送达机场油料库"],
             ["3", "包装", "1000升IBC吨桶，桶身标明批号和生产日期"]])
    w.page()
    w.h(1, "第五章 合同主要条款")
    w.ps(["买方：" + buyer, "卖方：", "结算方式：按季度以实际供货量结算。"])
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.h(2, "附件一 投标函")
    w.ps(["致：" + agency,
          "根据贵方" + U + "（项目名称）招标文件（招标编号：" + U + "），正式授权的下述签字人" + U + "（姓名、职务）代表投标人" + U +
          "（投标人名称），提交投标文件正本一份、副本四份。",
          "1. 我方承诺投标单价见开标一览表，并按招标文件要求分批供货。",
          "2. 本投标自开标之日起90日历天内有效。",
          "投标人名称（盖章）：" + U,
          "投标人地址：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "日期：    年    月    日"])
    w.h(2, "附件二 开标一览表")
    w.table([["产品名称", "品牌及型号", "投标单价（元/吨，含税）", "供货期", "备注"], ["II型除冰液", "", "", "", ""]])
    w.h(2, "附件三 分项报价表")
    w.table([["序号", "费用名称", "单价（元/吨）", "说明"], ["1", "产品价格", "", ""], ["2", "运杂费", "", ""], ["3", "税金", "", ""]])
    w.h(2, "附件四 法定代表人身份证明书")
    w.ps(["投标人名称：" + U,
          "注册地址：" + U,
          "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "投标人（盖章）：" + U])
    w.h(2, "附件五 法定代表人授权委托书")
    w.ps(["致：" + agency,
          "本授权委托书声明：我" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权委托" + U + "（姓名）为我公司代理人，"
          "以本公司的名义参加" + U + "（项目名称）的投标活动。代理人在开标、评标、合同谈判过程中所签署的一切文件和处理与之有关的一切事务，"
          "我均予以承认。",
          "代理人无转委托权。特此委托。",
          "代理人（签字）：" + U + "  身份证号码：" + U,
          "投标人（盖章）：" + U,
          "法定代表人（签字）：" + U])
    w.h(2, "附件六 技术规格偏离表")
    w.table([["序号", "招标文件技术要求", "投标响应", "偏离"], ["", "", "", ""]])
    w.h(2, "附件七 产品检测报告及认可证明")
    w.p("（附SAE AMS 1428符合性检测报告及民航认可清单页复印件）")
    w.h(2, "附件八 类似供货业绩表")
    w.table([["序号", "用户名称", "供货数量（吨）", "合同签订时间", "联系人及电话"], ["", "", "", "", ""]])
    return {
        "shape": "机场除冰液 enterprise open tender, Inner Mongolia, PDF Word headings, running header, per-tonne cap only",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-08-19T10:00:00", "openTime": "2027-08-19T10:00:00", "budgetYuan": "4860000",
                  "priceCapYuan": "", "depositYuan": "50000"},
        "header": "呼和浩特白塔国际机场飞机除冰液采购项目招标文件",
        "veto": [{"head": "投标人存在下列情形之一的，其投标将被否决",
                  "items": ["未按招标文件要求签字、盖章", "未提供所投产品SAE AMS 1428标准符合性检测报告", "投标单价高于最高限价",
                            "投标有效期不足90日历天", "不满足招标文件中标注“★”号条款", "存在利害关系可能影响招标公正性"]}],
        "not_veto": ["不因此否决其投标"],
        "star": ["所投II型除冰液须符合SAE AMS 1428标准", "接到订货通知后72小时内送达机场油料库"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权委托书"}, {"title": "技术规格偏离表"},
                  {"title": "产品检测报告及认可证明"}, {"title": "类似供货业绩表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["根据贵方", "projectName"], ["招标编号：", "projectCode"], ["代表投标人", "company"],
                                         ["投标人名称（盖章）：", "company"], ["投标人地址：", "address"]],
             "beyond": ["品牌及型号", "投标单价（元/吨，含税）"]},
            {"form": "法定代表人身份证明书", "blanks": [["投标人名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["投标人（盖章）：", "company"]],
             "beyond": ["本授权委托书声明", "现授权委托"]},
            {"form": "法定代表人授权委托书", "blanks": [["致：", "addressee"], ["我", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                                      ["参加", "projectName"], ["投标人（盖章）：", "company"]],
             "beyond": ["招标文件技术要求", "投标响应"]},
        ],
    }


def marathon_operation_consult(w):
    name = "2027湖州马拉松赛事运营服务项目"
    code = "HZTY-CS-2027-006"
    buyer = "湖州市体育局"
    agency = "湖州衡正招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采 购 人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("二〇二七年八月", center=True)
    w.page()
    w.h(1, "第一章 竞争性磋商公告")
    w.p(agency + "受" + buyer + "委托，就" + name + "采用竞争性磋商方式进行采购，欢迎符合资格条件的供应商参加。")
    w.ps(["一、项目基本情况",
          "项目编号：" + code,
          "项目名称：" + name,
          "采购方式：竞争性磋商",
          "项目预算：¥2,950,000.00元",
          "最高限价：¥2,880,000.00元",
          "采购需求：赛事组织运营、赛道布置、计时服务、医疗保障、志愿者管理及宣传推广，赛事规模约2.5万人。",
          "合同履行期限：合同签订之日起至赛事结束后30日。",
          "本项目不接受联合体。",
          "二、申请人的资格要求",
          "1. 满足《中华人民共和国政府采购法》第二十二条规定；",
          "2. 具有组织过参赛规模1万人以上的马拉松或半程马拉松赛事的运营经历。",
          "三、获取采购文件",
          "时间：2027年8月24日至2027年8月30日，每天上午8:30至11:30，下午14:00至17:00。",
          "四、响应文件提交",
          "截止时间：2027年9月7日下午14:30（北京时间）",
          "地点：湖州市公共资源交易中心（湖州市仁皇山路666号）三楼",
          "五、磋商时间及地点",
          "磋商时间：同响应文件提交截止时间",
          "磋商地点：湖州市公共资源交易中心三楼第二磋商室",
          "六、磋商保证金",
          "本项目不收取磋商保证金。",
          "七、联系方式",
          "采购人：" + buyer + "，联系人：沈先生，电话：0572-2398816",
          "采购代理机构：" + agency + "，联系人：姚女士，电话：0572-2076625"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.ps(["一、响应文件的组成：资格证明文件、商务技术文件、报价文件。",
          "二、首次报价与最后报价：供应商应在响应文件中提交首次报价，磋商结束后按磋商小组要求提交最后报价。",
          "三、无效响应",
          "响应文件有下列情形之一的，按无效响应处理：",
          "(1) 未按磋商文件要求签署、盖章的；",
          "(2) 供应商不具备磋商文件规定的资格条件的；",
          "(3) 首次报价或最后报价超过最高限价的；",
          "(4) 不满足磋商文件中带“★”条款要求的；",
          "(5) 响应文件含有采购人不能接受的附加条件的；",
          "(6) 供应商之间存在串通行为的。"])
    w.page()
    w.h(1, "第三章 评审办法")
    w.table([["评审因素", "分值", "评审标准"],
             ["赛事运营方案", "30", "方案完整、针对性强的得24-30分"],
             ["安全保障方案", "15", "应急预案全面可行的得12-15分"],
             ["价格", "10", "满足磋商文件要求且最后报价最低的为评审基准价"]])
    w.p("供应商提供的业绩未附合同复印件的，该业绩不予计分，但不视为无效响应。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.ps(["1. 赛事项目：全程马拉松、半程马拉松及健康跑。",
          "★2. 赛道沿线医疗保障点间隔不超过2.5公里，每个保障点配备AED及持证急救人员不少于2人。",
          "★3. 计时服务须采用芯片计时，成绩须在赛后2小时内公布。",
          "4. 志愿者不少于1800人，须在赛前完成不少于2次培训。"])
    w.page()
    w.h(1, "第五章 合同主要条款")
    w.ps(["甲方：" + buyer, "乙方：", "付款方式：合同签订后支付30%，赛事结束验收合格后支付70%。"])
    w.page()
    w.h(1, "第六章 响应文件格式")
    w.p("表1 磋商响应函", bold=True)
    w.ps(["致：" + buyer,
          "我方收到贵方" + S + "（项目名称）竞争性磋商文件（项目编号：" + S + "）后，经详细研究，决定参加磋商。",
          "1. 我方愿意按照磋商文件的全部要求提供赛事运营服务，首次报价详见首次报价一览表。",
          "2. 我方承诺响应文件自提交截止之日起90日内有效。",
          "供应商名称（公章）：" + S,
          "地址：" + S,
          "授权代表（签字）：" + S,
          "日期：" + S])
    w.p("表2 首次报价一览表", bold=True)
    w.table([["项目名称", "首次报价（元）", "服务期限", "备注"], ["", "", "", ""]])
    w.p("表3 法定代表人身份证明", bold=True)
    w.ps(["供应商名称：" + S,
          "单位地址：" + S,
          "姓名：" + S + "性别：" + S + "年龄：" + S + "职务：" + S,
          "系" + S + "（供应商名称）的法定代表人。",
          "供应商名称（公章）：" + S])
    w.p("表4 法定代表人授权书", bold=True)
    w.ps(["致：" + buyer,
          "本人" + S + "（姓名）系" + S + "（供应商名称）的法定代表人，现授权" + S + "（姓名）为我方授权代表，以我方名义参加" + S +
          "（项目名称）的竞争性磋商，并签署响应文件、进行磋商、提交最后报价。",
          "授权代表（签字）：" + S,
          "法定代表人（签字或盖章）：" + S,
          "供应商名称（公章）：" + S])
    w.p("表5 服务承诺书", bold=True)
    w.p("我方承诺按采购需求完成赛事运营，因我方原因造成赛事延误或安全事故的，承担全部责任。")
    w.p("表6 项目团队人员表", bold=True)
    w.table([["姓名", "岗位", "职称或资格", "参与赛事经历"], ["", "赛事总监", "", ""]])
    w.p("表7 中小企业声明函", bold=True)
    w.p("本公司郑重声明，本公司参加" + S + "（采购人）的" + S + "（项目名称）采购活动，服务全部由符合政策要求的中小企业承接。")
    return {
        "shape": "马拉松赛事运营竞争性磋商, Zhejiang, .docx bold text, no deposit, blanks drawn as spaces, forms 表1 …",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-09-07T14:30:00", "openTime": "", "budgetYuan": "2950000",
                  "priceCapYuan": "2880000", "depositYuan": ""},
        "veto": [{"head": "响应文件有下列情形之一的，按无效响应处理",
                  "items": ["未按磋商文件要求签署、盖章", "不具备磋商文件规定的资格条件", "首次报价或最后报价超过最高限价",
                            "不满足磋商文件中带“★”条款要求", "含有采购人不能接受的附加条件", "供应商之间存在串通行为"]}],
        "not_veto": ["但不视为无效响应"],
        "star": ["医疗保障点间隔不超过2.5公里", "计时服务须采用芯片计时"],
        "forms": [{"title": "磋商响应函"}, {"title": "首次报价一览表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "法定代表人授权书"}, {"title": "服务承诺书"}, {"title": "项目团队人员表"}, {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "磋商响应函", "blanks": [["致：", "addressee"], ["我方收到贵方", "projectName"], ["项目编号：", "projectCode"],
                                             ["供应商名称（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["首次报价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["供应商名称（公章）：", "company"]],
             "beyond": ["现授权", "提交最后报价"]},
            {"form": "法定代表人授权书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"],
                                                  ["以我方名义参加", "projectName"], ["供应商名称（公章）：", "company"]],
             "beyond": ["赛事延误或安全事故"]},
        ],
    }


def postal_tricycles_inquiry(w):
    name = "中国邮政集团有限公司甘肃省分公司2027年投递电动三轮车采购项目"
    code = "YZGS-XB-2027-0412"
    buyer = "中国邮政集团有限公司甘肃省分公司"
    w.p(name, bold=True, center=True)
    w.p("询比采购文件", bold=True, center=True)
    w.p("采购编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("2027年6月", center=True)
    w.page()
    w.h(1, "第一章 询比采购公告")
    w.ps([buyer + "拟对" + name + "进行询比采购，现邀请符合条件的供应商提交应答文件。"])
    w.h(2, "1. 采购内容")
    w.ps(["1.1 采购编号：" + code,
          "1.2 采购数量：投递用电动三轮车320辆，交付至全省14个市州分公司指定地点。",
          "1.3 本项目最高限价为人民币192万元（含13%增值税），单车价格不超过6000元/辆，应答报价超过最高限价的，其应答将被否决。"])
    w.h(2, "2. 应答人资格要求")
    w.ps(["2.1 应答人须为所投车辆的生产企业，所投车型须列入工业和信息化部《道路机动车辆生产企业及产品公告》；",
          "2.2 应答人近三年未被列入邮政集团供应商黑名单。"])
    w.h(2, "3. 应答文件的递交与开启")
    w.ps(["3.1 应答文件递交截止时间：2027年7月12日16:00。应答人应通过中国邮政电子采购与供应平台上传应答文件。",
          "3.2 应答文件开启时间：2027年7月13日9:00，在平台线上开启，应答人可在线查看开启记录。",
          "3.3 本项目免收应答保证金。"])
    w.h(2, "4. 联系方式")
    w.ps(["采购人：" + buyer, "地址：兰州市城关区庆阳路339号", "联系人：马先生  电话：0931-8416620"])
    w.page()
    w.h(1, "第二章 应答人须知")
    w.ps(["1. 应答文件由商务部分、技术部分和报价部分组成。",
          "2. 应答有效期：自应答文件递交截止之日起120天。",
          "3. 成交人应在合同签订前提交合同金额3%的履约保证金。"])
    w.page()
    w.h(1, "第三章 评审办法")
    w.ps(["3.1 评审采用综合评分法，价格权重40%。",
          "3.2 应答人有下列情形之一的，其应答将被否决：",
          "1）应答文件未加盖应答人电子印章的；",
          "2）所投车型未列入《道路机动车辆生产企业及产品公告》的；",
          "3）应答报价超过最高限价或单车价格超过6000元/辆的；",
          "4）不满足第四章中标注“★”的技术要求的；",
          "5）应答人提供虚假材料的。",
          "3.3 应答文件中非实质性的格式问题，评审小组可要求应答人澄清，不作否决处理。"])
    w.page()
    w.h(1, "第四章 技术要求")
    w.ps(["1. 车型：封闭厢式电动三轮车，厢体颜色为邮政绿，喷涂中国邮政标识。",
          "★2. 动力电池为磷酸铁锂电池，容量不低于72V100Ah，续航里程不少于120公里。",
          "★3. 整车质保期不少于2年或3万公里（以先到者为准），电池质保不少于3年。",
          "4. 售后服务：在每个市州设有服务网点或签约维修点。"])
    w.page()
    w.h(1, "第五章 应答文件格式")
    w.h(2, "一、应答函")
    w.ps(["致：" + buyer,
          "我方已仔细研究" + U + "（项目名称）询比采购文件的全部内容，愿意按照采购文件的要求供货，应答总报价详见报价表。",
          "我方承诺在应答有效期内不撤销应答文件。",
          "应答人（盖章）：" + U,
          "统一社会信用代码：" + U,
          "地址：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "日期：" + U])
    w.h(2, "二、报价表")
    w.table([["序号", "车型", "数量（辆）", "单价（元，含税）", "总价（元，含税）", "交付期"], ["1", "", "320", "", "", ""]])
    w.h(2, "三、法定代表人身份证明书")
    w.ps(["应答人名称：" + U,
          "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（应答人名称）的法定代表人。",
          "应答人（盖章）：" + U])
    w.h(2, "四、授权委托书")
    w.ps(["本人" + U + "（法定代表人姓名）系" + U + "（应答人名称）的法定代表人，现授权委托" + U + "（被授权人姓名）为我方代理人，"
          "以我方名义参加" + U + "（项目名称）的应答、澄清及合同签订等事宜。",
          "被授权人职务：" + U,
          "被授权人（签字）：" + U,
          "法定代表人（签字）：" + U,
          "应答人（盖章）：" + U])
    w.h(2, "五、技术参数响应表")
    w.table([["序号", "技术要求", "应答响应", "偏离说明"], ["", "", "", ""]])
    w.h(2, "六、售后服务承诺书")
    w.p("（应答人自行编写，须列明各市州服务网点名称、地址及联系人）")
    return {
        "shape": "邮政企业询比采购, Gansu, .docx Word headings, no agency, 应答人, answers opened the morning after the deadline",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-07-12T16:00:00", "openTime": "2027-07-13T09:00:00", "budgetYuan": "",
                  "priceCapYuan": "1920000", "depositYuan": ""},
        "veto": [{"head": "应答人有下列情形之一的，其应答将被否决",
                  "items": ["未加盖应答人电子印章", "所投车型未列入《道路机动车辆生产企业及产品公告》", "应答报价超过最高限价",
                            "不满足第四章中标注“★”的技术要求", "提供虚假材料"]},
                 {"head": "应答报价超过最高限价的，其应答将被否决", "items": ["超过最高限价"]}],
        "not_veto": ["不作否决处理"],
        "star": ["容量不低于72V100Ah", "整车质保期不少于2年或3万公里"],
        "forms": [{"title": "应答函"}, {"title": "报价表", "price": True}, {"title": "法定代表人身份证明书"},
                  {"title": "授权委托书"}, {"title": "技术参数响应表"}, {"title": "售后服务承诺书"}],
        "also": [],
        "blanks": [
            {"form": "应答函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["应答人（盖章）：", "company"],
                                         ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["数量（辆）", "单价（元，含税）"]},
            {"form": "法定代表人身份证明书", "blanks": [["应答人名称：", "company"], ["姓名：", "legal"], ["系", "company"],
                                                      ["应答人（盖章）：", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                            ["以我方名义参加", "projectName"], ["被授权人职务：", "agentPost"],
                                            ["应答人（盖章）：", "company"]],
             "beyond": ["应答响应", "偏离说明"]},
        ],
    }


def drone_pest_control_inquiry(w):
    name = "射阳县2027年水稻病虫害统防统治作业服务项目"
    code = "SYCG2027-XJ-058"
    buyer = "射阳县农业农村局"
    agency = "江苏盐衡工程咨询有限公司"
    w.running("射阳县2027年水稻病虫害统防统治作业服务项目询价文件")
    w.p(name, bold=True, center=True)
    w.p("询 价 采 购 文 件", bold=True, center=True)
    w.p("采购编号：" + code, center=True)
    w.p("采购人：" + buyer + "    采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一部分 询价公告", bold=True, center=True)
    w.ps([agency + "受" + buyer + "委托，对" + name + "以询价方式进行采购，欢迎合格供应商参加。",
          "一、采购编号：" + code,
          "二、项目名称：" + name,
          "三、预算金额：86.4万元（作业面积约12万亩次，作业单价不超过7.2元/亩次）",
          "四、服务内容：使用植保无人机对全县水稻开展病虫害统防统治作业，每季不少于3次，药剂由采购人统一提供。",
          "五、供应商资格：",
          "1. 符合《中华人民共和国政府采购法》第二十二条规定；",
          "2. 拥有自有或租赁的植保无人机不少于40架，飞手持有民用无人驾驶航空器操控员执照。",
          "六、报价文件递交截止时间：2027年7月2日9时00分",
          "七、报价文件开启时间：同递交截止时间；开启地点：射阳县公共资源交易中心询价室",
          "八、本项目不收取保证金。",
          "九、联系方式：采购人：" + buyer + "，联系人：吴先生，电话：0515-82316620；代理机构：" + agency +
          "，联系人：卞女士，电话：0515-88219930"])
    w.page()
    w.p("第二部分 供应商须知", bold=True, center=True)
    w.ps(["1. 成交原则：在符合采购需求、质量和服务相等的前提下，以报价最低的供应商为成交供应商。",
          "2. 报价：以作业单价（元/亩次）报价，成交后按实际作业面积结算。",
          "3. 无效报价",
          "报价文件有下列情况之一的，视为无效报价：",
          "1、报价文件未按要求盖章或签字的；",
          "2、作业单价超过7.2元/亩次的；",
          "3、供应商不具备询价文件规定的资格条件的；",
          "4、不满足询价文件中标注“★”的服务要求的；",
          "5、报价有选择性或附有采购人不能接受的条件的。"])
    w.page()
    w.p("第三部分 服务要求", bold=True, center=True)
    w.ps(["1. 作业时间：根据县植保站发布的病虫情报，在通知后48小时内开始作业，5日内完成当次作业。",
          "★2. 作业无人机须具备实时作业轨迹记录功能，作业数据接入县级统防统治监管平台。",
          "★3. 同一地块漏喷、重喷面积不得超过5%。",
          "4. 作业结束后提交作业面积确认单，经村组和农户签字确认。"])
    w.page()
    w.p("第四部分 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "结算方式：按当季实际作业面积和成交单价结算。"])
    w.page()
    w.p("第五部分 报价文件格式", bold=True, center=True)
    w.p("（一）询价响应函", bold=True)
    w.ps(["致：" + agency,
          "我方已详细研究" + S + "（项目名称）询价文件（采购编号：" + S + "），自愿参加报价，作业单价见报价单。",
          "我方承诺服务达到询价文件的全部要求。",
          "供应商（盖章）：" + S,
          "地址：" + S,
          "日期：" + S])
    w.p("（二）报价单", bold=True)
    w.table([["项目名称", "作业单价（元/亩次）", "预计作业面积（亩次）", "备注"], ["", "", "120000", ""]])
    w.p("（三）法定代表人身份证明及授权委托书", bold=True)
    w.ps(["供应商名称：" + S,
          "法定代表人姓名：" + S + "职务：" + S,
          "现授权" + S + "（姓名）为我单位代理人，参加" + S + "（项目名称）的询价活动。",
          "供应商（盖章）：" + S])
    w.p("（四）植保无人机及飞手清单", bold=True)
    w.table([["序号", "无人机型号", "数量（架）", "飞手姓名", "执照编号"], ["", "", "", "", ""]])
    w.p("（五）资格承诺函", bold=True)
    w.p("我单位承诺符合《中华人民共和国政府采购法》第二十二条规定的条件，所提供材料真实有效。")
    return {
        "shape": "农业植保统防统治询价, Jiangsu, PDF bold text, running header, per-mu cap only, blanks drawn as spaces",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-07-02T09:00:00", "openTime": "2027-07-02T09:00:00", "budgetYuan": "864000",
                  "priceCapYuan": "", "depositYuan": ""},
        "header": "射阳县2027年水稻病虫害统防统治作业服务项目询价文件",
        "veto": [{"head": "报价文件有下列情况之一的，视为无效报价",
                  "items": ["未按要求盖章或签字", "作业单价超过7.2元/亩次", "不具备询价文件规定的资格条件",
                            "不满足询价文件中标注“★”的服务要求", "附有采购人不能接受的条件"]}],
        "not_veto": [],
        "star": ["具备实时作业轨迹记录功能", "漏喷、重喷面积不得超过5%"],
        "forms": [{"title": "询价响应函"}, {"title": "报价单", "price": True}, {"title": "法定代表人身份证明及授权委托书"},
                  {"title": "植保无人机及飞手清单"}, {"title": "资格承诺函"}],
        "also": [],
        "blanks": [
            {"form": "询价响应函", "blanks": [["致：", "addressee"], ["我方已详细研究", "projectName"], ["采购编号：", "projectCode"],
                                             ["供应商（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["作业单价（元/亩次）"]},
            {"form": "法定代表人身份证明及授权委托书", "blanks": [["供应商名称：", "company"], ["法定代表人姓名：", "legal"],
                                                              ["现授权", "agent"], ["参加", "projectName"],
                                                              ["供应商（盖章）：", "company"]],
             "beyond": ["无人机型号", "执照编号"]},
        ],
    }


def broadcast_van_goods(w):
    name = "唐山市广播电视台4K超高清转播车系统集成采购项目"
    code = "TSCG-2027-GK-0087"
    buyer = "唐山市广播电视台"
    agency = "河北冀衡招标有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.p("2027年9月", center=True)
    w.page()
    w.contents([("第一章 投标邀请", 1), ("第二章 投标人须知", 4), ("第三章 评标方法和标准", 15),
                ("第四章 采购需求", 20), ("第五章 合同条款", 31), ("第六章 投标文件格式", 36)])
    w.page()
    w.h(1, "第一章 投标邀请")
    w.p(agency + "受" + buyer + "的委托，对" + name + "进行公开招标，欢迎合格的供应商前来投标。")
    w.h(2, "一、项目基本情况")
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "预算金额：1,280.00万元",
          "最高限价：1,260.00万元",
          "采购需求：4K超高清转播车1辆（含车体改装、视频系统、音频系统、通话系统、供电及空调系统集成），交钥匙验收。",
          "本项目允许采购进口产品的部件为：4K讯道摄像机及镜头。"])
    w.h(2, "二、投标人的资格要求")
    w.ps(["1. 满足《中华人民共和国政府采购法》第二十二条规定；",
          "2. 投标人须具有广播电视系统集成相关业绩。"])
    w.h(2, "三、提交投标文件截止时间、开标时间和地点")
    w.ps(["提交投标文件截止时间：2027年10月15日09时30分（北京时间）",
          "开标时间：投标截止时间",
          "地点：唐山市公共资源交易中心（唐山市路北区卫国北路1698号）开标一室"])
    w.h(2, "四、投标保证金")
    w.p("投标保证金金额：人民币壹拾贰万元整（¥120,000.00），以转账、保函或保险方式提交。")
    w.h(2, "五、联系方式")
    w.ps(["采购人：" + buyer + "  联系人：杨先生  电话：0315-2812076",
          "采购代理机构：" + agency + "  联系人：赵女士  电话：0315-5913308"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.ps(["1. 投标有效期：投标截止之日起90日。",
          "2. 投标人应按采购需求逐条响应，技术参数偏离表中的偏离须如实填写。"])
    w.page()
    w.h(1, "第三章 评标方法和标准")
    w.h(2, "一、投标无效情形")
    w.ps(["投标人存在下列情况之一的，投标无效：",
          "(1) 未按照招标文件规定要求签署、盖章的；",
          "(2) 不具备招标文件中规定的资格要求的；",
          "(3) 报价超过招标文件中规定的预算金额或者最高限价的；",
          "(4) 未按招标文件要求提交投标保证金的；",
          "(5) 投标文件中任一条“★”号技术参数不满足的；",
          "(6) 投标文件含有采购人不能接受的附加条件的。"])
    w.h(2, "二、评分标准")
    w.table([["评分因素", "分值", "评分标准"],
             ["技术参数响应", "40", "▲号参数每负偏离一项扣3分，一般参数每负偏离一项扣1分"],
             ["系统集成方案", "15", "方案科学合理的得12-15分"],
             ["价格", "30", "满足招标文件要求且投标价格最低的投标报价为评标基准价"]])
    w.page()
    w.h(1, "第四章 采购需求")
    w.p("一、主要技术参数")
    w.table([["序号", "系统", "技术参数"],
             ["1", "车体", "★底盘轴距不小于5900mm，改装后整车总质量不超过18吨"],
             ["2", "视频系统", "★配置不少于8台4K/HDR讯道摄像机，支持12G-SDI及ST 2110"],
             ["3", "视频切换台", "▲切换台不少于4M/E，输入不少于80路"],
             ["4", "音频系统", "▲数字调音台输入通道不少于96路"],
             ["5", "供电系统", "配置UPS，后备时间不少于30分钟"]])
    w.p("二、商务要求：交付期为合同签订后240日历天，质保期3年。")
    w.page()
    w.h(1, "第五章 合同条款")
    w.ps(["甲方：" + buyer, "乙方：", "付款方式：验收合格后支付合同金额的95%，质保期满无质量问题支付余款。"])
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.h(2, "投标文件格式一：投标函")
    w.ps(["致：" + buyer,
          "我方收到" + U + "（项目名称）招标文件（项目编号：" + U + "）后，经详细研究，决定参加投标。",
          "1. 我方愿意按照招标文件的全部要求提供货物和服务，投标总报价见开标一览表。",
          "2. 我方已提交投标保证金，金额为人民币" + U + "元。",
          "投标人名称（公章）：" + U,
          "通讯地址：" + U,
          "法定代表人或被授权代表（签字）：" + U,
          "日期：" + U])
    w.h(2, "投标文件格式二：开标一览表")
    w.table([["项目名称", "投标总价（万元）", "交付期", "质保期"], ["", "", "", ""]])
    w.h(2, "投标文件格式三：分项报价明细表")
    w.table([["序号", "设备名称", "品牌型号", "原产地", "数量", "单价（元）", "合价（元）"], ["", "", "", "", "", "", ""]])
    w.h(2, "投标文件格式四：法定代表人身份证明")
    w.ps(["投标人名称：" + U,
          "地址：" + U,
          "姓名：" + U + "  性别：" + U + "  年龄：" + U + "  职务：" + U,
          "系" + U + "的法定代表人。",
          "投标人（公章）：" + U])
    w.h(2, "投标文件格式五：法定代表人授权书")
    w.ps(["本授权书声明：" + U + "（投标人名称）的法定代表人" + U + "（姓名）授权" + U + "（被授权人姓名）为我方合法代理人，"
          "就" + U + "（项目名称）的投标、澄清及合同签订，以本公司名义处理一切与之有关的事务。",
          "被授权人职务：" + U,
          "法定代表人（签字）：" + U,
          "被授权人（签字）：" + U,
          "投标人（公章）：" + U])
    w.h(2, "投标文件格式六：技术参数偏离表")
    w.table([["序号", "招标要求", "投标响应", "偏离情况", "证明材料页码"], ["", "", "", "", ""]])
    w.h(2, "投标文件格式七：进口产品说明")
    w.p("（列明进口部件的名称、原产地及报关方式）")
    w.h(2, "投标文件格式八：中小企业声明函")
    w.p("本公司郑重声明，本公司参加" + U + "（采购人名称）的" + U + "（项目名称）采购活动，提供的货物全部由符合政策要求的中小企业制造。")
    return {
        "shape": "广电转播车系统集成公开招标, Hebei, .doc Word headings, contents, ★/▲ in a parameter table, forms 投标文件格式一 …",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-10-15T09:30:00", "openTime": "2027-10-15T09:30:00", "budgetYuan": "12800000",
                  "priceCapYuan": "12600000", "depositYuan": "120000"},
        "veto": [{"head": "投标人存在下列情况之一的，投标无效",
                  "items": ["未按照招标文件规定要求签署、盖章", "不具备招标文件中规定的资格要求", "超过招标文件中规定的预算金额或者最高限价",
                            "未按招标文件要求提交投标保证金", "任一条“★”号技术参数不满足", "含有采购人不能接受的附加条件"]}],
        "not_veto": [],
        "star": ["底盘轴距不小于5900mm", "配置不少于8台4K/HDR讯道摄像机", "切换台不少于4M/E", "数字调音台输入通道不少于96路"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "法定代表人身份证明"}, {"title": "法定代表人授权书"}, {"title": "技术参数偏离表"},
                  {"title": "进口产品说明"}, {"title": "中小企业声明函"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方收到", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（公章）：", "company"], ["通讯地址：", "address"]],
             "beyond": ["投标总价（万元）"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人（公章）：", "company"]],
             "beyond": ["本授权书声明"]},
            {"form": "法定代表人授权书", "blanks": [["本授权书声明：", "company"], ["的法定代表人", "legal"], ["授权", "agent"],
                                                  ["就", "projectName"], ["被授权人职务：", "agentPost"],
                                                  ["投标人（公章）：", "company"]],
             "beyond": ["证明材料页码"]},
        ],
    }


def expressway_prequalification(w):
    name = "G228丹东至庄河段改扩建工程施工监理"
    code = "DZGS-JL-ZGYS-2027-01"
    buyer = "辽宁丹庄高速公路建设管理有限公司"
    agency = "辽宁交衡工程招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("资 格 预 审 文 件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("2027年3月", center=True)
    w.page()
    w.h(1, "第一章 资格预审公告")
    w.ps(["1. 招标条件",
          "本招标项目" + name + "已由辽宁省发展和改革委员会以辽发改交通〔2026〕512号批准建设，项目概算总投资约48.6亿元，"
          "招标人为" + buyer + "，招标代理机构为" + agency + "。项目已具备招标条件，现进行公开招标，特邀请有兴趣的潜在投标人提出资格预审申请。",
          "2. 项目概况与招标范围",
          "路线全长约62.4公里，本次招标为施工监理，划分为JL1、JL2两个标段，每个申请人最多可对一个标段提出申请。",
          "3. 申请人资格要求",
          "3.1 申请人须具备公路工程专业甲级及以上监理资质；",
          "3.2 拟任总监理工程师须具有交通运输部颁发的公路水运工程监理工程师资格（或注册监理工程师交通运输工程专业）。",
          "4. 资格预审方法",
          "本次资格预审采用有限数量制，每个标段通过资格预审的申请人不超过12家。",
          "5. 资格预审申请文件的递交",
          "5.1 递交资格预审申请文件截止时间（申请截止时间）为2027年4月28日9时00分，地点为辽宁省公共资源交易中心。",
          "5.2 逾期送达的资格预审申请文件，招标人不予受理。",
          "6. 联系方式",
          "招标人：" + buyer + "  地址：丹东市振兴区江城大街88号  联系人：于工  电话：0415-2261870",
          "招标代理机构：" + agency + "  地址：沈阳市和平区南京南街26号  联系人：白工  电话：024-23518860"])
    w.page()
    w.h(1, "第二章 申请人须知")
    w.ps(["1. 资格预审申请文件的组成：资格预审申请函、法定代表人身份证明或授权委托书、联合体协议书、申请人基本情况表、"
          "近年财务状况表、近年完成的类似项目情况表、拟委任的总监理工程师资历表、近年发生的诉讼及仲裁情况、其他材料。",
          "2. 资格预审申请文件份数：正本一份，副本四份。",
          "3. 资格预审结果的通知：招标人将以书面形式通知通过资格预审的申请人，并发出投标邀请书。"])
    w.page()
    w.h(1, "第三章 资格审查办法（有限数量制）")
    w.ps(["1. 初步审查",
          "申请人有下列情形之一的，不能通过资格预审：",
          "(1) 资格预审申请函未加盖申请人单位章或未经法定代表人或其委托代理人签字的；",
          "(2) 申请人不具备公路工程专业甲级及以上监理资质的；",
          "(3) 拟任总监理工程师不符合资格预审文件规定的；",
          "(4) 申请人被暂停或取消投标资格的；",
          "(5) 申请人在资格预审申请文件中提供虚假材料的；",
          "(6) 同一申请人对两个标段均提出申请的。",
          "2. 详细审查",
          "通过初步审查的申请人按评分标准打分，按得分由高到低确定通过资格预审的申请人。"])
    w.table([["评分因素", "分值", "评分标准"],
             ["类似项目业绩", "40", "近五年每完成一项高速公路施工监理业绩得8分"],
             ["总监理工程师", "30", "具有高级工程师职称的得10分"],
             ["信用等级", "30", "交通运输部公路施工监理企业信用评价AA级得30分"]])
    w.p("申请人业绩证明材料不完整的，该业绩不计分，不影响其通过初步审查。")
    w.page()
    w.h(1, "第四章 资格预审申请文件格式")
    w.h(2, "一、资格预审申请函")
    w.ps(["致：" + U + "（招标人名称）",
          "1. 按照资格预审文件的要求，我方递交的资格预审申请文件及有关资料，用于你方审查我方参加" + U + "（项目名称）" + U +
          "标段施工监理招标的投标资格。",
          "2. 我方的资格预审申请文件包含第二章“申请人须知”规定的全部内容。",
          "3. 我方接受你方的授权代表进行调查，以审核我方提交的文件和资料。",
          "申请人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "电话：" + U,
          "______年______月______日"])
    w.h(2, "二、法定代表人身份证明")
    w.ps(["申请人：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "姓名：" + U + "  性别：" + U + "  年龄：" + U + "  职务：" + U,
          "系" + U + "（申请人名称）的法定代表人。",
          "特此证明。",
          "申请人：" + U + "（盖单位章）"])
    w.h(2, "三、授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（申请人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、递交、撤回、修改" + U + "（项目名称）标段施工监理资格预审申请文件，其法律后果由我方承担。",
          "委托期限：" + U,
          "代理人无转委托权。",
          "申请人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "委托代理人：" + U + "（签字）"])
    w.h(2, "四、联合体协议书")
    w.p("（本项目不接受联合体申请，此页不填）")
    w.h(2, "五、申请人基本情况表")
    w.table([["申请人名称", "", "注册地址", ""], ["法定代表人", "", "资质等级", ""], ["员工总人数", "", "注册监理工程师人数", ""]])
    w.h(2, "六、近年财务状况表")
    w.p("（附经会计师事务所审计的近三年财务报表）")
    w.h(2, "七、近年完成的类似项目情况表")
    w.table([["项目名称", "项目所在地", "发包人名称", "合同价格", "监理服务期", "总监理工程师"], ["", "", "", "", "", ""]])
    w.h(2, "八、拟委任的总监理工程师资历表")
    w.table([["姓名", "年龄", "职称", "监理工程师证书编号", "类似项目经历"], ["", "", "", "", ""]])
    w.h(2, "九、近年发生的诉讼及仲裁情况")
    w.p("（近三年内发生的诉讼及仲裁情况，没有的填“无”）")
    w.h(2, "十、其他材料")
    w.p("（申请人认为需要提供的其他材料）")
    return {
        "shape": "高速公路施工监理资格预审文件, Liaoning, .docx Word headings: application deadline, no opening, no price",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-04-28T09:00:00", "openTime": "", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "申请人有下列情形之一的，不能通过资格预审",
                  "items": ["未加盖申请人单位章", "不具备公路工程专业甲级及以上监理资质", "拟任总监理工程师不符合资格预审文件规定",
                            "被暂停或取消投标资格", "提供虚假材料", "对两个标段均提出申请"]}],
        "not_veto": ["不影响其通过初步审查"],
        "star": [],
        "forms": [{"title": "资格预审申请函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "联合体协议书"},
                  {"title": "申请人基本情况表"}, {"title": "近年财务状况表"}, {"title": "近年完成的类似项目情况表"},
                  {"title": "拟委任的总监理工程师资历表"}, {"title": "近年发生的诉讼及仲裁情况"}, {"title": "其他材料"}],
        "also": [],
        "blanks": [
            {"form": "资格预审申请函", "blanks": [["致：", "addressee"], ["我方参加", "projectName"], ["申请人：", "company"],
                                                ["地址：", "address"]],
             "beyond": ["单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["申请人：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["现委托", "代理人无转委托权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["申请人：", "company"]],
             "beyond": ["本项目不接受联合体申请", "员工总人数"]},
        ],
    }


def grid_framework_packages(w):
    name = "国网宜宾供电公司2027年第二批配网工程施工框架招标"
    code = "SGSCYB-2027-PW02"
    buyer = "国网四川省电力公司宜宾供电公司"
    agency = "四川蜀电招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.ps([buyer + "（招标人）委托" + agency + "，对" + name + "进行公开招标，本批次采用框架协议方式，中标人在框架期内按招标人下达的"
          "单项工程任务书组织施工。"])
    w.h(2, "1. 项目概况与分包")
    w.ps(["1.1 框架期：自框架协议签订之日起12个月。",
          "1.2 本批次估算金额合计：2,386.50万元，划分为三个包，各包最高限价见下表。",
          "1.3 每个投标人可对多个包投标，但最多只能中标一个包。"])
    w.table([["包号", "包名称", "工程地点", "估算金额（万元）", "最高限价（万元）"],
             ["包1", "翠屏区、叙州区配网工程", "翠屏区、叙州区", "912.40", "895.00"],
             ["包2", "南溪区、江安县、长宁县配网工程", "南溪区、江安县、长宁县", "786.30", "770.00"],
             ["包3", "高县、珙县、筠连县、兴文县、屏山县配网工程", "南部及西部五县", "687.80", "672.00"]])
    w.h(2, "2. 投标人资格要求")
    w.ps(["2.1 投标人须具有电力工程施工总承包三级及以上资质，或输变电工程专业承包三级及以上资质；",
          "2.2 投标人须具有承装（修、试）电力设施许可证（承装类、承修类、承试类均为四级及以上）。"])
    w.h(2, "3. 投标文件的递交")
    w.ps(["3.1 投标截止时间：2027年5月21日9:30，投标人应通过国家电网公司新一代电子商务平台（ECP）递交电子投标文件。",
          "3.2 开标时间同投标截止时间，开标在平台线上进行。",
          "3.3 本批次招标不收取投标保证金。"])
    w.h(2, "4. 联系方式")
    w.ps(["招标人：" + buyer + "  联系人：何工  电话：0831-8215703",
          "招标代理机构：" + agency + "  联系人：罗工  电话：028-86175526"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.ps(["1. 投标有效期：120日历天。",
          "2. 中标人应在框架协议签订前提交履约保证金20万元。",
          "3. 投标人对多个包投标的，须对每个包分别编制商务和报价文件。"])
    w.page()
    w.h(1, "第三章 评标办法")
    w.ps(["1. 初步评审",
          "投标人有下列情形之一的，其投标被否决：",
          "(1) 投标文件未按要求加盖投标人电子签章的；",
          "(2) 投标人不具备承装（修、试）电力设施许可证或资质等级不满足要求的；",
          "(3) 投标报价超过所投包最高限价的；",
          "(4) 投标人或其法定代表人、拟派项目经理近三年有行贿犯罪记录的；",
          "(5) 投标人被国家电网公司列入供应商不良行为处理名单且在处理期内的。",
          "2. 中标人的确定",
          "按包号顺序依次确定中标人，已被确定为前一包中标人的投标人，在其后各包的评审中不再作为中标候选人，但其投标不因此被否决。"])
    w.page()
    w.h(1, "第四章 技术规范")
    w.ps(["1. 施工应符合《配电网工程施工及验收规范》及国家电网公司标准工艺要求。",
          "2. 每个单项工程应配备专职安全员，开工前完成三级安全交底。"])
    w.page()
    w.h(1, "第五章 投标文件格式")
    w.h(2, "1 投标函")
    w.ps(["致：" + buyer,
          "我方已仔细研究" + U + "（项目名称）招标文件的全部内容，愿意对第" + U + "包投标，并按框架协议的约定完成单项工程施工任务。",
          "我方承诺：投标报价以投标报价汇总表为准，在投标有效期内不撤回投标。",
          "投标人名称：" + U + "（电子签章）",
          "统一社会信用代码：" + U,
          "地址：" + U,
          "法定代表人或授权委托人：" + U + "（签字）",
          "日期：" + U])
    w.h(2, "2 法定代表人身份证明书")
    w.ps(["投标人名称：" + U,
          "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "投标人名称：" + U + "（电子签章）"])
    w.h(2, "3 授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权" + U + "（姓名）为我方代理人，以我方名义参加" + U +
          "（项目名称）的投标及框架协议签订，代理人所签署的一切文件，我方均予承认。",
          "被授权人身份证号：" + U,
          "法定代表人：" + U + "（签字）",
          "被授权人：" + U + "（签字）",
          "投标人名称：" + U + "（电子签章）"])
    w.h(2, "4 投标报价汇总表")
    w.table([["包号", "投标报价（万元）", "费率下浮率（%）", "备注"], ["", "", "", ""]])
    w.h(2, "5 资质证书及许可证")
    w.p("（附资质证书及承装（修、试）电力设施许可证扫描件）")
    w.h(2, "6 拟派项目管理人员表")
    w.table([["岗位", "姓名", "证书名称", "证书编号"], ["项目经理", "", "", ""], ["安全员", "", "", ""]])
    w.h(2, "7 施工组织设计")
    w.p("（包括施工组织机构、停电计划配合、安全管控措施、质量保证措施）")
    return {
        "shape": "电网配网工程施工框架招标 in packages, Sichuan, .docx Word headings, batch estimate, per-package ceilings",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-21T09:30:00", "openTime": "2027-05-21T09:30:00", "budgetYuan": "23865000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "投标人有下列情形之一的，其投标被否决",
                  "items": ["未按要求加盖投标人电子签章", "不具备承装（修、试）电力设施许可证", "投标报价超过所投包最高限价",
                            "近三年有行贿犯罪记录", "列入供应商不良行为处理名单"]}],
        "not_veto": ["其投标不因此被否决"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明书"}, {"title": "授权委托书"},
                  {"title": "投标报价汇总表", "price": True}, {"title": "资质证书及许可证"}, {"title": "拟派项目管理人员表"},
                  {"title": "施工组织设计"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["投标人名称：", "company"],
                                         ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["的法定代表人", "现授权"]},
            {"form": "法定代表人身份证明书", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现授权", "框架协议签订"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"],
                                            ["以我方名义参加", "projectName"], ["投标人名称：", "company"]],
             "beyond": ["费率下浮率"]},
        ],
    }


def trade_fair_hall_services(w):
    name = "第三十四届哈尔滨国际经济贸易洽谈会主题馆展陈设计与搭建服务项目"
    code = "HSCG-2027-GK-0316"
    buyer = "哈尔滨市商务局"
    agency = "黑龙江省正衡招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对" + name + "（项目编号：" + code + "）进行公开招标。本项目预算金额为人民币叁佰陆拾万元"
        "（¥3,600,000.00），投标报价不得超过最高限价人民币叁佰伍拾万元（¥3,500,000.00）。采购内容为主题馆约6000平方米的展陈设计、"
        "特装搭建、多媒体设备租赁、现场运维及撤展服务，服务期自合同签订之日起至撤展验收完成。")
    w.p("投标人须满足《中华人民共和国政府采购法》第二十二条规定，并具有展览陈列工程设计与施工一体化相关能力。本项目不接受联合体投标。")
    w.p("有意参加投标者请于2027.04.22至2027.04.28登录黑龙江省政府采购网获取招标文件。投标截止时间：2027.05.18 上午9:30（北京时间），"
        "投标文件递交地点：哈尔滨市公共资源交易中心（哈尔滨市松北区世纪大道1号）四楼。开标时间：2027.05.18 上午9:30，开标地点同递交地点。")
    w.p("投标人应于投标截止时间前提交投标保证金人民币叁万陆仟元整，以转账或电子保函形式提交。")
    w.p("采购人：" + buyer + "，地址：哈尔滨市道里区友谊路286号，联系人：刘女士，电话：0451-84663127；采购代理机构：" + agency +
        "，联系人：王先生，电话：0451-82357790。")
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.p("投标文件应由投标函、开标一览表、法定代表人身份证明、法定代表人授权书、资格承诺函、服务方案及拟投入人员一览表等组成，"
        "投标有效期为投标截止之日起90日。中标人应在合同签订前提交合同金额5%的履约保证金。")
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["本项目采用综合评分法。投标文件有下列情形之一的，视为投标无效：",
          "1. 投标文件未按招标文件要求签字、盖章的；",
          "2. 投标人不符合招标文件规定的资格条件的；",
          "3. 投标报价超过最高限价的；",
          "4. 未按招标文件要求提交投标保证金的；",
          "5. 不满足招标文件中带“★”的实质性要求的；",
          "6. 投标人提供的设计方案效果图存在抄袭他人作品的。",
          "评分因素包括设计方案（35分）、搭建施工方案（20分）、项目团队（10分）、价格（30分）及服务承诺（5分）。"
          "投标人未提供效果图的，设计方案项得零分，但不以此认定其投标无效。"])
    w.page()
    w.p("第四章 采购需求", bold=True, center=True)
    w.ps(["主题馆分为序厅、城市发展成就展区、对俄合作展区和数字体验区。",
          "★主题馆搭建须在2027年6月10日前全部完工，并通过消防部门验收。",
          "★特装展台主体结构须使用阻燃等级不低于B1级的材料，并提供检测报告。",
          "现场运维人员在展期内每日不少于12人。"])
    w.page()
    w.p("第五章 合同主要条款", bold=True, center=True)
    w.ps(["甲方：" + buyer, "乙方：", "付款方式：合同签订后预付30%，撤展验收合格后支付余款。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.page()
    w.p("投标函", bold=True, center=True)
    w.ps(["致：" + buyer,
          "根据贵方" + U + "（项目名称）的招标公告及招标文件（项目编号：" + U + "），我方" + U + "（投标人名称）正式提交投标文件，"
          "并承诺按招标文件要求完成全部服务。",
          "投标总报价详见开标一览表，投标有效期为投标截止之日起90日。",
          "投标人（公章）：" + U,
          "地址：" + U,
          "法定代表人或授权代表（签字）：" + U,
          "日期：" + U])
    w.page()
    w.p("开标一览表", bold=True, center=True)
    w.table([["项目名称", "投标总价（元）", "服务期", "备注"], ["", "", "", ""]])
    w.page()
    w.p("法定代表人身份证明", bold=True, center=True)
    w.ps(["投标人名称：" + U,
          "地址：" + U,
          "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人，特此证明。",
          "投标人（公章）：" + U])
    w.page()
    w.p("法定代表人授权书", bold=True, center=True)
    w.ps(["致：" + buyer,
          "本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现授权" + U + "（姓名、职务）为我方授权代表，参加" + U +
          "（项目名称）的投标活动，全权处理投标、开标、签约事宜。",
          "授权代表（签字）：" + U,
          "法定代表人（签字）：" + U,
          "投标人（公章）：" + U])
    w.page()
    w.p("资格承诺函", bold=True, center=True)
    w.p("我单位承诺符合《中华人民共和国政府采购法》第二十二条规定的条件，所提供的全部资料真实、有效。")
    w.page()
    w.p("服务方案", bold=True, center=True)
    w.p("（包括设计理念、效果图、搭建工艺、进度计划、安全保障、撤展及废弃物处理方案）")
    w.page()
    w.p("拟投入人员一览表", bold=True, center=True)
    w.table([["序号", "姓名", "拟任岗位", "职称或资格", "类似项目经验"], ["", "", "设计总监", "", ""]])
    return {
        "shape": "展会主题馆展陈设计搭建公开招标, Heilongjiang, PDF bold text, facts in prose, dates 2027.05.18, forms unnumbered",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-05-18T09:30:00", "openTime": "2027-05-18T09:30:00", "budgetYuan": "3600000",
                  "priceCapYuan": "3500000", "depositYuan": "36000"},
        "veto": [{"head": "投标文件有下列情形之一的，视为投标无效",
                  "items": ["未按招标文件要求签字、盖章", "不符合招标文件规定的资格条件", "投标报价超过最高限价",
                            "未按招标文件要求提交投标保证金", "不满足招标文件中带“★”的实质性要求", "效果图存在抄袭他人作品"]}],
        "not_veto": ["但不以此认定其投标无效"],
        "star": ["须在2027年6月10日前全部完工", "阻燃等级不低于B1级"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "法定代表人身份证明"},
                  {"title": "法定代表人授权书"}, {"title": "资格承诺函"}, {"title": "服务方案"}, {"title": "拟投入人员一览表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["根据贵方", "projectName"], ["项目编号：", "projectCode"], ["我方", "company"],
                                         ["投标人（公章）：", "company"], ["地址：", "address"]],
             "beyond": ["投标总价（元）"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人（公章）：", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                  ["投标人（公章）：", "company"]],
             "beyond": ["第二十二条规定的条件"]},
        ],
    }


def medical_waste_consult(w):
    name = "九江市第一人民医院2027—2029年度医疗废物收集处置服务项目"
    code = "JJYY-CS-2027-019"
    buyer = "九江市第一人民医院"
    agency = "江西浔衡项目管理有限公司"
    w.running("九江市第一人民医院医疗废物收集处置服务项目 竞争性磋商文件")
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.table([["采购人：" + buyer, "采购代理机构：" + agency],
             ["地址：九江市浔阳区塔岭南路48号", "地址：九江市濂溪区长虹大道219号"],
             ["项目编号：" + code, "日期：2027年10月"]], bold_first=False)
    w.page()
    w.h(1, "第一章 磋商公告")
    w.ps([agency + "受" + buyer + "委托，就" + name + "进行竞争性磋商采购，欢迎合格供应商参加。",
          "一、项目编号：" + code,
          "二、项目名称：" + name,
          "三、采购预算：年度预算48万元，服务期三年，总预算144万元。",
          "四、最高限价：医疗废物处置单价不超过3.6元/公斤（含收集、转运、处置全部费用）。",
          "五、采购内容：医院本部及两个院区产生的感染性、损伤性、病理性、药物性及化学性医疗废物的收集、转运和无害化处置，"
          "预计年产生量约13万公斤。",
          "六、供应商资格要求：",
          "1. 满足《中华人民共和国政府采购法》第二十二条规定；",
          "2. 持有生态环境部门核发的危险废物经营许可证。",
          "七、响应文件提交截止时间及磋商时间：2027年11月3日9:30（北京时间）",
          "八、磋商地点：九江市公共资源交易中心（九江市濂溪区前进东路1号）第三磋商室",
          "九、磋商保证金：人民币伍仟元整，须于响应文件提交截止时间前转入代理机构账户。",
          "十、联系方式：采购人联系人：熊先生，电话：0792-8596021；代理机构联系人：曹女士，电话：0792-8123376"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.ps(["1. 磋商程序：磋商小组与供应商分别进行磋商，供应商在规定时间内提交最后报价。",
          "2. 成交供应商应提交合同金额5%的履约保证金。"])
    w.h(2, "无效响应")
    w.ps(["供应商有下列情形之一的，其响应文件按无效处理：",
          "（一）响应文件未按磋商文件要求签字、盖章的；",
          "（二）供应商未持有有效的危险废物经营许可证或许可类别不含HW01医疗废物的；",
          "（三）最后报价单价超过3.6元/公斤的；",
          "（四）未按规定提交磋商保证金的；",
          "（五）不满足磋商文件“★”号条款的；",
          "（六）响应文件附有采购人不能接受的条件的。"])
    w.page()
    w.h(1, "第三章 评审方法")
    w.table([["评审内容", "分值", "评审标准"],
             ["收集转运方案", "25", "路线合理、频次满足要求的得20-25分"],
             ["应急处置方案", "15", "应急预案完善的得12-15分"],
             ["价格", "30", "最后报价最低的为评审基准价"]])
    w.p("供应商未提供转运车辆行驶证的，该项不得分，不作为无效响应处理。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.ps(["★1. 供应商须持有危险废物经营许可证，核准经营类别包含HW01医疗废物。",
          "★2. 收集转运频次：每日不少于1次，节假日不间断，医疗废物在院内暂存时间不得超过48小时。",
          "3. 转运车辆须为专用医疗废物转运车，安装GPS定位并接入监管平台。",
          "4. 每次交接须填写危险废物转移联单。"])
    w.page()
    w.h(1, "第五章 合同主要条款")
    w.ps(["甲方：" + buyer, "乙方：", "结算方式：按月以实际处置重量和成交单价结算。"])
    w.page()
    w.h(1, "第六章 响应文件格式")
    w.h(2, "1. 响应函")
    w.ps(["致：" + agency,
          "我方已仔细研究了" + U + "（项目名称）竞争性磋商文件（项目编号：" + U + "）的全部内容，愿意参加磋商并按磋商文件要求提供服务。",
          "我方承诺最后报价不超过首次报价。",
          "供应商名称（盖章）：" + U,
          "地址：" + U,
          "授权代表（签字）：" + U,
          "日期：" + U])
    w.h(2, "2. 报价一览表")
    w.table([["项目名称", "处置单价（元/公斤）", "预计年处置量（公斤）", "服务期", "备注"], ["", "", "130000", "三年", ""]])
    w.h(2, "3. 法定代表人证明书")
    w.ps(["供应商名称：" + U,
          "地址：" + U,
          "姓名：" + U + "  性别：" + U + "  职务：" + U,
          "系" + U + "（供应商名称）的法定代表人。",
          "供应商名称（盖章）：" + U])
    w.h(2, "4. 授权委托书")
    w.ps(["致：" + agency,
          "我" + U + "（姓名）系" + U + "（供应商名称）的法定代表人，现授权委托" + U + "（姓名）为我方代理人，以我方的名义参加" + U +
          "（项目名称）的竞争性磋商活动，并签署一切有关文件。",
          "代理人职务：" + U,
          "代理人（签字）：" + U,
          "法定代表人（签字）：" + U,
          "供应商名称（盖章）：" + U])
    w.h(2, "5. 危险废物经营许可证")
    w.p("（附许可证正副本扫描件）")
    w.h(2, "6. 收集转运及应急处置方案")
    w.p("（供应商自行编写）")
    w.h(2, "7. 转运车辆一览表")
    w.table([["序号", "车牌号", "车辆类型", "核定载质量", "GPS终端编号"], ["", "", "", "", ""]])
    return {
        "shape": "医疗废物处置竞争性磋商, Jiangxi hospital, PDF Word headings, running header, two-column cover table, per-kg cap only",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-11-03T09:30:00", "openTime": "", "budgetYuan": "1440000",
                  "priceCapYuan": "", "depositYuan": "5000"},
        "header": "九江市第一人民医院医疗废物收集处置服务项目 竞争性磋商文件",
        "veto": [{"head": "供应商有下列情形之一的，其响应文件按无效处理",
                  "items": ["未按磋商文件要求签字、盖章", "许可类别不含HW01医疗废物", "最后报价单价超过3.6元/公斤",
                            "未按规定提交磋商保证金", "不满足磋商文件“★”号条款", "附有采购人不能接受的条件"]}],
        "not_veto": ["不作为无效响应处理"],
        "star": ["核准经营类别包含HW01医疗废物", "收集转运频次：每日不少于1次"],
        "forms": [{"title": "响应函"}, {"title": "报价一览表", "price": True}, {"title": "法定代表人证明书"},
                  {"title": "授权委托书"}, {"title": "危险废物经营许可证"}, {"title": "收集转运及应急处置方案"},
                  {"title": "转运车辆一览表"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我方已仔细研究了", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（盖章）：", "company"], ["地址：", "address"]],
             "beyond": ["处置单价（元/公斤）"]},
            {"form": "法定代表人证明书", "blanks": [["供应商名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                  ["系", "company"], ["供应商名称（盖章）：", "company"]],
             "beyond": ["现授权委托"]},
            {"form": "授权委托书", "blanks": [["致：", "addressee"], ["我", "legal"], ["系", "company"], ["现授权委托", "agent"],
                                            ["以我方的名义参加", "projectName"], ["代理人职务：", "agentPost"],
                                            ["供应商名称（盖章）：", "company"]],
             "beyond": ["许可证正副本扫描件"]},
        ],
    }


# name, writer function, Word heading styles, what the buyer publishes
TENDERS = [
    ("a01-heritage", heritage_restoration_works, False, "doc"),
    ("a02-deicing", airport_deicing_fluid, True, "pdf"),
    ("a03-marathon", marathon_operation_consult, False, "docx"),
    ("a04-postal", postal_tricycles_inquiry, True, "docx"),
    ("a05-dronespray", drone_pest_control_inquiry, False, "pdf"),
    ("a06-obvan", broadcast_van_goods, True, "doc"),
    ("a07-prequal", expressway_prequalification, True, "docx"),
    ("a08-gridframe", grid_framework_packages, True, "docx"),
    ("a09-tradefair", trade_fair_hall_services, False, "pdf"),
    ("a10-medwaste", medical_waste_consult, True, "pdf"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

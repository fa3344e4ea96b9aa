#!/usr/bin/python3
"""A nineteenth set of tenders (c01–c10), with our key to each: training material.

Those who mend the rules read and run this set. It leans toward works and engineering
services, the own procurement of state-owned enterprises, utilities and transport, and .doc
and PDF layouts:

  c01  a Guangxi port group's berth maintenance dredging, open tender on the group's own
       e-platform (.doc, bold text, a two-column cover table): a 招标控制价 in 万元 with four
       decimals, a deposit of 20万元, opening at the deadline written 同投标截止时间, a 否决 list
       (一)… and single 否决 sentences, forms 格式一 … with a 投标报价汇总表
  c02  a Heilongjiang city water-supply company's leak detection of its pipe network,
       competitive negotiation under the company's own rules (PDF, Word headings, running
       header): 供应商 / 响应文件, a budget in words and 万元, the budget as the ceiling, a 谈判保证金
       of 5000元, a 谈判 time that is no opening, an invalid list 1、…, ★ instrument terms
  c03  a Shandong power-supply company's substation civil works, open tender on the grid's
       own template (.docx, bold text, a cover, contents and a 前附表): a ceiling in 元 with
       thousands separators and cents, a deposit in words, a separate opening time written with
       a full-width colon, a 否决 list 1.… in the 前附表's chapter, forms 3.1 … as bold lines
  c04  a Chengdu metro company's station fit-out works supervision (监理), open tender (PDF,
       bold text, dotted contents): a supervision fee ceiling given as an amount and a rate, a
       deposit 人民币贰万元（￥20000）, opening at the deadline, a 否决 list （1）…, ★ staffing terms,
       forms 附件1 … with a 监理费报价表
  c05  a Hebei county gas company's pipeline safety inspection service, 询价 on its own platform
       (.doc, Word headings): a ceiling of 8.6万元 and no budget, no deposit (免收), quotations
       opened right after the deadline (a date in figures with dashes), an invalid list ①…,
       forms 一、… with a 报价单
  c06  an airport group's baggage handling system maintenance for two years, competitive
       consultation under the group's rules (.docx, Word headings, running header): a
       two-year budget, no ceiling beyond it, a 磋商保证金 of 1万元, one time for the deadline and
       the consultation (no opening), an invalid list (1)…, ★ response terms, forms 格式1 …
  c07  a Jiangxi highway administration's bridge strengthening works, open tender on the
       highway works template (PDF, Word headings, a 投标人须知前附表): a ceiling in 元, a deposit
       in 元, the deadline written 09时00分 and the opening 上午9:00, a 否决 list (1)… in the
       evaluation chapter, forms 一、… with 投标函附录 and 工程量清单
  c08  a Taiyuan heat company's boiler low-nitrogen retrofit design-build, invitation tender
       (.doc, bold text): an investment estimate that is no budget, a ceiling in 万元, a deposit
       of 8万元 as a guarantee letter, opening at the deadline, a 否决 list a.…, forms 第一部分 …
  c09  a Qingdao bus group's shelter cleaning and upkeep for three years, 比选 on its own terms
       (.docx, bold text, no agency): 比选申请人 / 比选申请文件, a three-year ceiling, no deposit,
       the applications opened at the deadline, an invalid list 一、… and a sentence, forms 附表1 …
  c10  a Changsha metro operation company's escalator maintenance, open tender in two envelopes
       (PDF, bold text, running header): a budget and a ceiling in 元, a deposit in 万元, the
       first envelope opened at the deadline and the price envelope later, a 否决 list （一）…,
       ★ terms, forms 第一信封 … 第二信封 …

    outside_tenders_heldout18.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of outside_tenders.py (its
Writer, its checks and its conversion are used as they are). As in the earlier sets: a line a person
signs is no blank of the key, nor a date or a telephone; a 磋商/谈判 time is no opening time, an opening
of the responses (开启) is one; the opening of a tender in two envelopes is the first envelope's; an
amount given only as a rate is no amount in yuan; an investment or estimate is no budget; a
performance bond is no bid deposit; a budget over several years is the total the tender states;
amounts are whole yuan (cents dropped); a blank's hint need not survive the fill.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S


# ---------------------------------------------------------------------------

def port_dredging(w):
    name = "钦州港大榄坪作业区7号至9号泊位2027年度维护性疏浚工程"
    code = "BBWG-ZB-2027-0112"
    buyer = "广西北部湾国际港务集团钦州港务有限公司"
    agency = "广西港航工程咨询有限公司"
    w.table([["招标人：", buyer], ["招标代理机构：", agency], ["招标编号：", code]], bold_first=False)
    w.p(name, bold=True, center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("（北部湾港集团电子招标采购平台）", center=True)
    w.p("二〇二七年二月", center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["1. 招标条件",
          "本招标项目" + name + "已列入集团2027年度生产性维护计划，资金来源为企业自有资金，招标人为" + buyer +
          "，招标代理机构为" + agency + "。项目已具备招标条件，现对该项目进行公开招标。",
          "2. 项目概况与招标范围",
          "2.1 疏浚范围：7号至9号泊位前沿停泊水域及回旋水域，设计底标高-15.1米（当地理论最低潮面）。",
          "2.2 疏浚工程量：约42.6万立方米（以实测为准），疏浚土外抛至指定抛泥区。",
          "2.3 工期：90日历天。",
          "2.4 招标控制价：1358.4620万元（含税）。",
          "3. 投标人资格要求",
          "3.1 具有港口与航道工程施工总承包二级及以上资质或航道工程专业承包二级及以上资质；",
          "3.2 拟投入耙吸挖泥船或绞吸挖泥船不少于1艘，舱容不小于3000立方米；",
          "3.3 项目经理具有港口与航道工程专业一级注册建造师执业资格。",
          "4. 投标文件的递交",
          "4.1 投标截止时间：2027年3月10日9时00分，投标人应通过集团电子招标采购平台递交电子投标文件。",
          "4.2 开标时间：同投标截止时间，开标地点：集团电子招标采购平台（网上开标）。",
          "5. 投标保证金：人民币20万元，以银行保函或转账方式提交。",
          "6. 联系方式",
          "招标人：" + buyer + "  联系人：韦工  电话：0777-3882106",
          "招标代理机构：" + agency + "  联系人：覃工  电话：0771-5560872"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1. 投标有效期：投标截止之日起90日历天。",
          "2. 投标人应自行踏勘现场，了解水文、气象及航道通航条件。",
          "3. 评标办法：经评审的最低投标价法。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["一、初步评审",
          "投标人有下列情形之一的，评标委员会应当否决其投标：",
          "(一) 投标文件未加盖投标人电子印章或法定代表人（委托代理人）电子签名的；",
          "(二) 投标人资质、项目经理或拟投入船舶不满足招标文件要求的；",
          "(三) 投标报价高于招标控制价的；",
          "(四) 投标工期超过90日历天的；",
          "(五) 投标人未按招标文件要求提交投标保证金的；",
          "(六) 投标人被列入集团供应商黑名单且在处罚期内的。",
          "二、其他规定",
          "投标人的投标报价低于成本价且不能合理说明的，评标委员会应当否决其投标。",
          "投标文件中个别数据的笔误，不影响投标文件实质性内容的，不作为否决投标的依据。"])
    w.page()
    w.p("第四章 合同条款", bold=True, center=True)
    w.ps(["发包人：" + buyer, "承包人：", "合同价格形式：固定单价合同，工程量按实测结算。"])
    w.p("第五章 技术要求", bold=True, center=True)
    w.ps(["1. 施工期间应服从海事部门通航管理，设置施工警示标志。",
          "2. 竣工测量由招标人委托的第三方单位实施，浅点不得超过设计底标高。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("格式一 投标函", bold=True)
    w.ps(["致：" + U + "（招标人名称）",
          "我方已仔细研究了" + U + "（项目名称）招标文件的全部内容，愿意以人民币（大写）" + U + "（¥" + U + "元）的投标总报价，"
          "工期" + U + "日历天，按合同约定实施和完成疏浚工程。",
          "投标人：" + U + "（盖电子印章）",
          "法定代表人或其委托代理人：" + U + "（电子签名）",
          "地址：" + U,
          "统一社会信用代码：" + U,
          "日期：" + U])
    w.p("格式二 法定代表人身份证明", bold=True)
    w.ps(["投标人名称：" + U,
          "姓名：" + U + "  性别：" + U + "  年龄：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖电子印章）"])
    w.p("格式三 授权委托书", bold=True)
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、"
          "澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）投标文件，其法律后果由我方承担。",
          "委托期限：自投标截止之日起90日历天。",
          "代理人无转委托权。",
          "投标人：" + U + "（盖电子印章）",
          "法定代表人：" + U + "（电子签名）",
          "委托代理人：" + U + "（电子签名）"])
    w.p("格式四 投标报价汇总表", bold=True)
    w.table([["序号", "项目", "单位", "工程量", "综合单价（元）", "合价（元）"],
             ["1", "耙吸挖泥船疏浚（含外抛）", "m³", "426000", "", ""], ["2", "施工临时设施及安全文明施工", "项", "1", "", ""],
             ["", "合计", "", "", "", ""]])
    w.p("格式五 拟投入主要船舶设备表", bold=True)
    w.table([["船舶名称", "船型", "舱容（m³）", "船籍港", "自有或租赁"], ["", "", "", "", ""]])
    w.p("格式六 项目管理机构", bold=True)
    w.table([["职务", "姓名", "职称", "注册证书编号"], ["项目经理", "", "", ""]])
    w.p("格式七 施工组织设计", bold=True)
    w.p("（包括施工船舶调遣、施工工艺、通航安全保障、环境保护及质量进度保证措施）")
    return {
        "shape": "港口疏浚工程公开招标, state-owned port group's own e-platform, Guangxi, .doc bold text, cover table",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-10T09:00:00", "openTime": "2027-03-10T09:00:00", "budgetYuan": "",
                  "priceCapYuan": "13584620", "depositYuan": "200000"},
        "veto": [{"head": "投标人有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未加盖投标人电子印章", "拟投入船舶不满足招标文件要求", "投标报价高于招标控制价",
                            "投标工期超过90日历天", "未按招标文件要求提交投标保证金", "集团供应商黑名单"]},
                 {"head": "低于成本价且不能合理说明的，评标委员会应当否决其投标", "items": ["低于成本价"]}],
        "not_veto": ["不作为否决投标的依据"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "投标报价汇总表", "price": True}, {"title": "拟投入主要船舶设备表"}, {"title": "项目管理机构"},
                  {"title": "施工组织设计"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究了", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["特此证明", "性别："]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"],
                                                    ["投标人：", "company"]],
             "beyond": ["现委托", "代理人无转委托权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["耙吸挖泥船疏浚", "综合单价（元）"]},
        ],
    }


def water_leak_negotiation(w):
    name = "齐齐哈尔市供水管网漏损检测及DMA分区计量服务项目"
    code = "QSW-TP-2027-006"
    buyer = "齐齐哈尔市自来水有限责任公司"
    agency = "黑龙江鹤城项目管理有限公司"
    w.running("齐齐哈尔市自来水有限责任公司 竞争性谈判文件")
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.h(1, "第一章 谈判邀请")
    w.ps([agency + "受" + buyer + "委托，依据《齐齐哈尔市自来水有限责任公司非招标采购管理办法》，对" + name +
          "进行竞争性谈判采购，欢迎合格的供应商参加。"])
    w.h(2, "一、项目基本情况")
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "采购预算：人民币壹佰捌拾陆万元整（186万元），本项目最高限价同采购预算，报价超出的响应文件无效。",
          "服务内容：对建华区、龙沙区约1260公里供水管网开展漏损检测，建立42个DMA分区计量小区并出具漏损分析报告。",
          "服务期：12个月。"])
    w.h(2, "二、供应商资格条件")
    w.ps(["1. 具有独立承担民事责任的能力；",
          "2. 近三年具有不少于2项地级及以上城市供水管网漏损检测业绩；",
          "3. 项目负责人具有给排水相关专业高级工程师职称。"])
    w.h(2, "三、响应文件提交及谈判")
    w.ps(["响应文件提交截止时间：2027年3月4日9:30",
          "谈判时间：2027年3月4日9:30起，供应商按抽签顺序依次参加谈判。",
          "谈判地点：齐齐哈尔市龙沙区卜奎大街205号供水大厦6楼会议室。",
          "谈判保证金：5000元，以转账方式于响应文件提交截止时间前交纳。"])
    w.h(2, "四、联系方式")
    w.ps(["采购人：" + buyer + "  管网管理部 刘工  0452-2418335",
          "代理机构：" + agency + "  王女士  0452-6109287"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.ps(["1. 谈判小组与单一供应商分别进行谈判，谈判结束后供应商在规定时间内提交最后报价。",
          "2. 响应文件有效期：提交截止之日起60日。"])
    w.page()
    w.h(1, "第三章 评审办法")
    w.p("本项目采用最低评标价法，在满足谈判文件实质性要求的供应商中，以最后报价最低者为成交候选人。")
    w.p("有下列情形之一的，视为供应商的响应文件无效：")
    w.ps(["1、响应文件未按谈判文件要求签署、盖章的；",
          "2、供应商不具备谈判文件规定的资格条件的；",
          "3、最后报价超过采购预算的；",
          "4、服务期超过12个月或DMA分区数量少于42个的；",
          "5、未交纳谈判保证金的；",
          "6、不满足带★号条款的。"])
    w.p("供应商的服务方案存在细微偏差的，谈判小组可要求其澄清，该偏差不导致响应文件无效。")
    w.page()
    w.h(1, "第四章 服务需求")
    w.ps(["1. 检测方法：采用听音、相关仪、噪声记录仪相结合的方式进行漏点定位。",
          "★2. 供应商须投入相关仪不少于3台、噪声记录仪不少于200只，进场时接受采购人查验。",
          "★3. 漏点定位误差不大于1米，开挖验证准确率不低于90%。",
          "4. 每月提交漏损检测月报，服务期满提交总报告。"])
    w.page()
    w.h(1, "第五章 响应文件格式")
    w.h(2, "一、响应函")
    w.ps(["致：" + buyer,
          "我方已认真研究了" + U + "（项目名称）谈判文件，愿意以首次报价人民币" + U + "元提供服务，服务期12个月。",
          "供应商名称：" + U + "（公章）",
          "通讯地址：" + U,
          "法定代表人或授权代表：" + U + "（签字）",
          "日期：" + U])
    w.h(2, "二、法定代表人身份证明")
    w.ps(["供应商名称：" + U,
          "法定代表人姓名：" + U + "  职务：" + U,
          "兹证明上述人员为我单位法定代表人。",
          "供应商：" + U + "（公章）"])
    w.h(2, "三、法定代表人授权委托书")
    w.ps(["兹委托" + U + "（姓名）代表我单位参加" + U + "（项目名称）的谈判及签约活动，其签署的一切文件我单位均予承认。",
          "被委托人职务：" + U,
          "委托人（法定代表人）：" + U + "（签字）",
          "供应商：" + U + "（公章）"])
    w.h(2, "四、首次报价表")
    w.table([["项目名称", "服务期", "首次报价（元）"], ["", "12个月", ""]])
    w.h(2, "五、服务方案")
    w.p("（包括检测技术路线、设备投入、人员安排、DMA分区建设方案、进度计划）")
    w.h(2, "六、类似项目业绩")
    w.table([["序号", "项目名称", "委托单位", "管网长度（公里）", "合同金额"], ["", "", "", "", ""]])
    return {
        "shape": "供水企业竞争性谈判 (leak detection), company's own rules, Heilongjiang, PDF Word headings, running header",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-04T09:30:00", "openTime": "", "budgetYuan": "1860000",
                  "priceCapYuan": "1860000", "depositYuan": "5000"},
        "header": "齐齐哈尔市自来水有限责任公司 竞争性谈判文件",
        "veto": [{"head": "有下列情形之一的，视为供应商的响应文件无效",
                  "items": ["未按谈判文件要求签署、盖章", "不具备谈判文件规定的资格条件", "最后报价超过采购预算",
                            "DMA分区数量少于42个", "未交纳谈判保证金", "带★号条款"]},
                 {"head": "报价超出的响应文件无效", "items": ["报价超出"]}],
        "not_veto": ["该偏差不导致响应文件无效"],
        "star": ["相关仪不少于3台", "漏点定位误差不大于1米"],
        "forms": [{"title": "响应函"}, {"title": "法定代表人身份证明"}, {"title": "法定代表人授权委托书"},
                  {"title": "首次报价表", "price": True}, {"title": "服务方案"}, {"title": "类似项目业绩"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["我方已认真研究了", "projectName"], ["供应商名称：", "company"], ["通讯地址：", "address"]],
             "beyond": ["兹证明上述人员"]},
            {"form": "法定代表人身份证明", "blanks": [["供应商名称：", "company"], ["法定代表人姓名：", "legal"],
                                                    ["供应商：", "company"]],
             "beyond": ["兹委托", "被委托人职务"]},
            {"form": "法定代表人授权委托书", "blanks": [["兹委托", "agent"], ["参加", "projectName"], ["被委托人职务：", "agentPost"],
                                                      ["供应商：", "company"]],
             "beyond": ["首次报价（元）"]},
        ],
    }


def substation_civil_works(w):
    name = "国网潍坊供电公司110千伏寒亭北变电站新建工程土建施工"
    code = "SDWF-2027-TJ-0031"
    buyer = "国网山东省电力公司潍坊供电公司"
    agency = "山东诚信电力工程咨询有限公司"
    w.p("国家电网有限公司", center=True)
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 4), ("第三章 评标办法", 18), ("第四章 合同条款及格式", 24),
                ("第五章 工程量清单", 40), ("第六章 技术标准和要求", 41), ("第七章 投标文件格式", 45)])
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["1. 招标条件：本招标项目" + name + "已由国网山东省电力公司批准建设，项目资金来自企业自有资金，招标人为" + buyer +
          "，委托" + agency + "进行公开招标。",
          "2. 项目概况：新建110千伏户内变电站一座，主变2×50兆伏安，建设内容包括配电装置楼、消防泵房、围墙、道路及站外排水。",
          "3. 计划工期：2027年4月15日至2027年12月20日。",
          "4. 投标人资格要求：具有电力工程施工总承包三级及以上或建筑工程施工总承包三级及以上资质，具有承装（修、试）电力设施许可证（三级及以上）。",
          "5. 投标文件递交截止时间：2027年3月16日 9:00。开标时间：2027年3月16日 9：30，开标地点：潍坊市奎文区胜利东街5288号招标室。"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", buyer],
             ["1.1.3", "招标代理机构", agency],
             ["1.1.4", "项目名称", name],
             ["1.3.2", "计划工期", "2027年4月15日至2027年12月20日"],
             ["1.9.1", "踏勘现场", "不组织，投标人自行踏勘"],
             ["3.2.3", "最高投标限价", "¥8,947,215.60元（含安全文明施工费）"],
             ["3.4.1", "投标保证金", "金额：人民币壹拾柒万元整\n形式：银行保函或电汇"],
             ["4.2.1", "投标截止时间", "2027年3月16日 9:00"],
             ["5.1", "开标时间和地点", "2027年3月16日 9：30，潍坊市奎文区胜利东街5288号招标室"],
             ["7.3.1", "履约保证金", "签约合同价的10%"]])
    w.ps(["1.4 投标人资格要求",
          "投标人应具有承装（修、试）电力设施许可证，项目经理须为本单位注册的一级建造师（机电工程或建筑工程专业）。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["1. 评标方法：综合评估法，技术40分、商务15分、价格45分。",
          "2. 初步评审",
          "投标文件存在下列情形之一的，评标委员会应否决其投标：",
          "1. 投标文件未按要求加盖单位公章或未经法定代表人（授权代表）签字的；",
          "2. 投标人未取得承装（修、试）电力设施许可证的；",
          "3. 投标报价高于最高投标限价的；",
          "4. 项目经理不是投标人本单位注册的一级建造师的；",
          "5. 投标人处于国家电网有限公司供应商不良行为处理期内的；",
          "6. 投标文件载明的工期不满足招标文件要求的。",
          "3. 投标文件中的大写金额与小写金额不一致的，以大写金额为准，不因此否决投标。"])
    w.page()
    w.p("第四章 合同条款及格式", bold=True, center=True)
    w.ps(["采用《国家电网有限公司输变电工程施工合同》示范文本。", "发包人：" + buyer])
    w.p("第五章 工程量清单", bold=True, center=True)
    w.p("（另册提供电子版工程量清单）")
    w.p("第六章 技术标准和要求", bold=True, center=True)
    w.ps(["1. 变电站建筑工程应执行《110kV～750kV架空输电线路施工及验收规范》及国家电网标准工艺。",
          "2. 配电装置楼清水混凝土施工须编制专项方案。"])
    w.page()
    w.p("第七章 投标文件格式", bold=True, center=True)
    w.p("3.1 投标函", bold=True)
    w.ps(["致：" + S + "（招标人名称）",
          "在研究了" + S + "（项目名称）施工招标文件后，我方愿以人民币（大写）" + S + "元（小写：" + S + "元）的投标价格，"
          "按合同约定完成本工程的施工和缺陷修复。",
          "投标人名称：" + S + "（盖章）",
          "投标人地址：" + S,
          "法定代表人或授权代表：" + S + "（签字）",
          "日期：" + S])
    w.p("3.2 法定代表人身份证明书", bold=True)
    w.ps(["单位名称：" + S,
          "单位性质：" + S,
          "地址：" + S,
          "姓名：" + S + "  性别：" + S + "  职务：" + S,
          "系" + S + "（投标人名称）的法定代表人。",
          "投标人：" + S + "（盖章）"])
    w.p("3.3 授权委托书", bold=True)
    w.ps(["本人" + S + "（姓名）系" + S + "（投标人名称）的法定代表人，现委托" + S + "（姓名）为我方代理人，以我方名义办理" +
          S + "（项目名称）投标的一切事宜。",
          "代理人职务：" + S,
          "投标人：" + S + "（盖章）",
          "法定代表人：" + S + "（签字）"])
    w.p("3.4 已标价工程量清单", bold=True)
    w.p("（按第五章工程量清单格式填报）")
    w.p("3.5 施工组织设计", bold=True)
    w.p("（包括施工部署、主要施工方法、质量安全保证措施、标准工艺应用及工期保证措施）")
    w.p("3.6 项目管理机构", bold=True)
    w.table([["岗位", "姓名", "职称", "证书名称及编号"], ["项目经理", "", "", ""], ["安全员", "", "", ""]])
    w.p("3.7 资格审查资料", bold=True)
    w.p("（营业执照、资质证书、承装（修、试）电力设施许可证、安全生产许可证复印件）")
    return {
        "shape": "电网变电站土建施工公开招标, state grid company's own template, Shandong, .docx bold text, contents, 前附表",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-16T09:00:00", "openTime": "2027-03-16T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "8947215", "depositYuan": "170000"},
        "veto": [{"head": "投标文件存在下列情形之一的，评标委员会应否决其投标",
                  "items": ["未按要求加盖单位公章", "未取得承装（修、试）电力设施许可证", "投标报价高于最高投标限价",
                            "项目经理不是投标人本单位注册的一级建造师", "供应商不良行为处理期", "工期不满足招标文件要求"]}],
        "not_veto": ["不因此否决投标"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明书"}, {"title": "授权委托书"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"}, {"title": "项目管理机构"},
                  {"title": "资格审查资料"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["在研究了", "projectName"], ["投标人名称：", "company"],
                                         ["投标人地址：", "address"]],
             "beyond": ["单位性质："]},
            {"form": "法定代表人身份证明书", "blanks": [["单位名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托", "代理人职务"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["办理", "projectName"],
                                            ["代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["按第五章工程量清单格式填报"]},
        ],
    }


def metro_supervision(w):
    name = "成都轨道交通19号线二期工程车站装修工程监理"
    code = "CDGJ-JL-2027-015"
    buyer = "成都轨道交通集团有限公司"
    agency = "四川天府招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("监理招标文件", bold=True, center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("二〇二七年二月", center=True)
    w.page()
    w.contents([("第一章 招标公告", 1), ("第二章 投标人须知", 3), ("第三章 评标办法", 12), ("第四章 合同条款", 17),
                ("第五章 委托人要求", 26), ("第六章 投标文件格式", 30)], leader="．")
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps(["一、招标条件",
          name + "已批准建设，建设资金来源为财政资金及企业自筹，招标人为" + buyer + "，招标代理机构为" + agency + "。",
          "二、项目概况与招标范围",
          "监理范围：19号线二期工程12座车站的公共区及设备区装修、导向标识及出入口装修工程的施工阶段监理及保修阶段服务。",
          "监理服务期：施工期18个月，保修期24个月。",
          "监理服务费最高投标限价：人民币3,265,800元，投标报价费率不得高于监理服务收费基准价的85%。",
          "三、投标人资格要求",
          "1. 具有房屋建筑工程监理甲级或工程监理综合资质；",
          "2. 总监理工程师具有注册监理工程师执业资格，并具有城市轨道交通车站装修工程监理业绩；",
          "四、投标文件的递交",
          "投标截止时间（开标时间）：2027年3月12日10时00分；地点：成都市公共资源交易服务中心（电子开标）。",
          "五、投标保证金：人民币贰万元（￥20000），以电子保函或转账形式递交。",
          "六、联系方式",
          "招标人：" + buyer + "  联系人：邓工  电话：028-82868125",
          "招标代理机构：" + agency + "  联系人：蒲工  电话：028-85516630"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1. 投标有效期：90日历天。", "2. 评标办法：综合评估法。", "3. 投标人应按第六章格式编制投标文件。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["3.1 形式、资格及响应性评审",
          "有下列情形之一的，评标委员会应当否决投标人的投标：",
          "（1）投标文件未按规定加盖电子签章的；",
          "（2）投标人资质或总监理工程师不满足资格要求的；",
          "（3）投标报价超过监理服务费最高投标限价或报价费率高于85%的；",
          "（4）监理服务期不满足招标文件要求的；",
          "（5）不响应招标文件中“★”条款的；",
          "（6）投标人或总监理工程师近三年在成都轨道交通项目中受到清退处理的。",
          "3.2 评分标准：监理大纲40分，人员配备25分，业绩10分，报价25分。",
          "投标人业绩证明材料缺失的，该项不得分，不影响投标的有效性。"])
    w.page()
    w.p("第四章 合同条款", bold=True, center=True)
    w.ps(["委托人：" + buyer, "监理人：", "监理酬金按施工进度分期支付，保修期服务费包含在监理酬金内。"])
    w.p("第五章 委托人要求", bold=True, center=True)
    w.ps(["1. 监理机构应实行总监理工程师负责制。",
          "★2. 总监理工程师每月在现场工作时间不少于20天，更换须经委托人书面同意。",
          "★3. 现场监理人员不少于14人，其中专业监理工程师不少于6人，每座车站至少配备1名监理员。",
          "4. 监理日志、旁站记录应按轨道交通工程资料管理规定实时上传。"])
    w.page()
    w.p("第六章 投标文件格式", bold=True, center=True)
    w.p("附件1 投标函", bold=True)
    w.ps(["致：" + U,
          "根据已收到的" + U + "（项目名称）监理招标文件，我方经研究上述文件及附件后，愿以监理服务费报价人民币" + U +
          "元（报价费率" + U + "%）承担本项目监理服务。",
          "投标人：" + U + "（电子签章）",
          "单位地址：" + U,
          "法定代表人或委托代理人：" + U,
          "日期：" + U])
    w.p("附件2 法定代表人身份证明", bold=True)
    w.ps(["投标人名称：" + U,
          "法定代表人：" + U + "  身份证号：" + U,
          "兹证明其为本单位法定代表人。",
          "投标人：" + U + "（电子签章）"])
    w.p("附件3 授权委托书", bold=True)
    w.ps(["致：" + U,
          "我单位授权" + U + "（姓名）为我单位参加" + U + "（项目名称）投标的委托代理人，全权处理投标、澄清及签约事宜。",
          "委托代理人职务：" + U,
          "投标人：" + U + "（电子签章）"])
    w.p("附件4 监理费报价表", bold=True)
    w.table([["项目", "监理服务收费基准价（元）", "报价费率（%）", "监理服务费报价（元）"], ["施工阶段及保修阶段监理", "3842118", "", ""]])
    w.p("附件5 监理大纲", bold=True)
    w.p("（包括监理工作目标、组织机构、质量进度投资控制措施、轨道交通车站装修监理重难点）")
    w.p("附件6 拟派监理人员汇总表", bold=True)
    w.table([["拟任岗位", "姓名", "注册资格", "职称", "车站装修监理经历"], ["总监理工程师", "", "", "", ""]])
    return {
        "shape": "地铁车站装修工程监理公开招标, Chengdu metro group, PDF bold text, dotted contents",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-12T10:00:00", "openTime": "2027-03-12T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "3265800", "depositYuan": "20000"},
        "veto": [{"head": "有下列情形之一的，评标委员会应当否决投标人的投标",
                  "items": ["未按规定加盖电子签章", "总监理工程师不满足资格要求", "报价费率高于85%", "监理服务期不满足招标文件要求",
                            "“★”条款", "受到清退处理"]}],
        "not_veto": ["不影响投标的有效性"],
        "star": ["每月在现场工作时间不少于20天", "现场监理人员不少于14人"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "监理费报价表", "price": True}, {"title": "监理大纲"}, {"title": "拟派监理人员汇总表"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["根据已收到的", "projectName"], ["投标人：", "company"],
                                         ["单位地址：", "address"]],
             "beyond": ["兹证明其为本单位法定代表人"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["法定代表人：", "legal"], ["投标人：", "company"]],
             "beyond": ["我单位授权", "委托代理人职务"]},
            {"form": "授权委托书", "blanks": [["致：", "addressee"], ["我单位授权", "agent"], ["参加", "projectName"],
                                            ["委托代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["监理服务收费基准价"]},
        ],
    }


def gas_inspection_inquiry(w):
    name = "任丘市燃气有限公司2027年度中压燃气管道安全检测服务"
    code = "RQRQ-XJ-2027-03"
    buyer = "任丘市燃气有限公司"
    w.h(1, "询价采购文件")
    w.ps(["项目名称：" + name, "项目编号：" + code, "采购人：" + buyer, "发布日期：2027年2月20日"])
    w.page()
    w.h(1, "第一章 询价公告")
    w.ps(["我公司拟通过公司采购平台以询价方式采购" + name + "，欢迎符合条件的供应商参加报价。"])
    w.h(2, "一、采购内容")
    w.ps(["对我公司所属中压燃气管道约186公里开展年度安全检测，包括管道防腐层检测、阴极保护有效性检测、泄漏检测及风险评价，出具检测报告。",
          "服务期：合同签订后150日内完成全部检测并提交报告。",
          "最高限价：8.6万元，报价超过最高限价的作无效报价处理。"])
    w.h(2, "二、供应商资格要求")
    w.ps(["1. 具有特种设备检验检测机构核准证（压力管道定期检验）；",
          "2. 具有检验检测机构资质认定证书（CMA）；",
          "3. 本项目免收报价保证金。"])
    w.h(2, "三、报价时间")
    w.ps(["报价截止时间：2027-03-02 15:00",
          "报价开启：报价截止后由采购平台即时开启，开启时间为2027-03-02 15:00。",
          "采购人联系人：张经理，电话：0317-2256710"])
    w.page()
    w.h(1, "第二章 报价须知")
    w.ps(["1. 本项目采用最低价成交，在满足询价文件全部实质性要求的供应商中，以报价最低者为成交供应商。",
          "2. 报价应包含检测、交通、食宿、报告编制及税费等全部费用。",
          "3. 供应商应一次报出不得更改的价格。"])
    w.h(2, "无效报价情形")
    w.ps(["有下列情形之一的，其报价无效：",
          "① 报价文件未加盖供应商公章的；",
          "② 供应商不具备特种设备检验检测机构核准证的；",
          "③ 报价高于最高限价的；",
          "④ 检测完成期限超过150日的；",
          "⑤ 供应商报出两个及以上报价的。",
          "供应商未提供类似业绩的，不作为无效报价处理。"])
    w.page()
    w.h(1, "第三章 技术要求")
    w.ps(["1. 检测依据《城镇燃气管道安全检测技术规程》及公司管网运行管理规定。",
          "2. 发现严重缺陷的，应在24小时内书面通知采购人。"])
    w.page()
    w.h(1, "第四章 报价文件格式")
    w.h(2, "一、报价函")
    w.ps([buyer + "：",
          "我单位参加" + U + "（项目名称）询价，报价人民币" + U + "元，服务期" + U + "日。",
          "供应商（公章）：" + U,
          "统一社会信用代码：" + U,
          "地址：" + U,
          "联系人及电话：" + U,
          "日期：" + U])
    w.h(2, "二、报价单")
    w.table([["序号", "检测项目", "单位", "数量", "单价（元）", "合价（元）"], ["1", "防腐层检测", "公里", "186", "", ""],
             ["2", "阴极保护检测", "公里", "186", "", ""], ["3", "泄漏检测及风险评价", "项", "1", "", ""], ["", "合计", "", "", "", ""]])
    w.h(2, "三、法定代表人授权书")
    w.ps(["本授权书声明：" + U + "（供应商名称）法定代表人" + U + "授权" + U + "（姓名）为本单位代理人，参加" + buyer + "组织的" + U +
          "（项目名称）询价活动。",
          "代理人职务：" + U,
          "供应商（公章）：" + U])
    w.h(2, "四、资格证明材料")
    w.p("（营业执照、特种设备检验检测机构核准证、CMA资质认定证书复印件）")
    return {
        "shape": "燃气企业询价 (pipeline inspection), own platform, Hebei, .doc Word headings, no agency",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-03-02T15:00:00", "openTime": "2027-03-02T15:00:00", "budgetYuan": "",
                  "priceCapYuan": "86000", "depositYuan": ""},
        "veto": [{"head": "有下列情形之一的，其报价无效",
                  "items": ["未加盖供应商公章", "不具备特种设备检验检测机构核准证", "报价高于最高限价", "检测完成期限超过150日",
                            "两个及以上报价"]},
                 {"head": "报价超过最高限价的作无效报价处理", "items": ["报价超过最高限价"]}],
        "not_veto": ["不作为无效报价处理"],
        "star": [],
        "forms": [{"title": "报价函"}, {"title": "报价单", "price": True}, {"title": "法定代表人授权书"}, {"title": "资格证明材料"}],
        "also": [],
        "blanks": [
            {"form": "报价函", "blanks": [["我单位参加", "projectName"], ["供应商（公章）：", "company"],
                                         ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["防腐层检测", "阴极保护检测"]},
            {"form": "法定代表人授权书", "blanks": [["本授权书声明：", "company"], ["法定代表人", "legal"], ["授权", "agent"],
                                                  ["组织的", "projectName"], ["代理人职务：", "agentPost"],
                                                  ["供应商（公章）：", "company"]],
             "beyond": ["CMA资质认定证书复印件"]},
        ],
    }


def airport_baggage_consult(w):
    name = "贵阳龙洞堡国际机场T2航站楼行李处理系统2027—2028年维保服务"
    code = "GZJC-CS-2027-021"
    buyer = "贵州省机场集团有限公司"
    agency = "贵州黔航招标有限公司"
    w.running("贵州省机场集团有限公司采购项目 磋商文件")
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.h(1, "第一章 磋商公告")
    w.ps([agency + "受" + buyer + "委托，按照《贵州省机场集团有限公司采购管理规定》，对" + name + "组织竞争性磋商。"])
    w.h(2, "一、项目概况")
    w.ps(["项目编号：" + code,
          "采购内容：T2航站楼值机岛、分拣机、早到行李存储系统及安检联动设备的日常维护、故障抢修、备件供应和年度检修。",
          "服务期限：2027年5月1日至2028年12月31日。",
          "采购预算：2027—2028年两年合计人民币735.6万元，报价超过采购预算的响应文件无效。"])
    w.h(2, "二、供应商资格要求")
    w.ps(["1. 具有民航专业工程（机场目视助航工程或民航空管工程及机场弱电系统工程）专业承包资质或行李系统原厂授权；",
          "2. 近三年具有年旅客吞吐量1000万人次以上机场行李系统维保业绩。"])
    w.h(2, "三、响应文件提交截止及磋商")
    w.ps(["响应文件提交截止时间及磋商时间：2027年3月18日（星期四）上午9时30分。",
          "地点：贵阳市南明区机场路1号集团采购中心一楼磋商室。",
          "磋商保证金：1万元，于截止时间前以转账方式交至采购代理机构账户。"])
    w.h(2, "四、联系方式")
    w.ps(["采购人：" + buyer + "  联系人：吴工  0851-85498120", "采购代理机构：" + agency + "  联系人：罗女士  0851-86817702"])
    w.page()
    w.h(1, "第二章 供应商须知")
    w.ps(["1. 磋商小组与供应商逐一磋商，供应商在磋商结束后提交最后报价。", "2. 响应有效期：90日。"])
    w.page()
    w.h(1, "第三章 磋商方法和评审标准")
    w.h(2, "3.1 响应文件无效的情形")
    w.ps(["供应商出现下列情况之一的，其响应文件无效：",
          "(1) 响应文件未按磋商文件要求签字、盖章的；",
          "(2) 不满足供应商资格要求的；",
          "(3) 最后报价超过采购预算的；",
          "(4) 未按规定交纳磋商保证金的；",
          "(5) 不满足磋商文件中“★”号条款的；",
          "(6) 响应文件含有采购人不能接受的附加条件的。"])
    w.h(2, "3.2 评分标准")
    w.table([["评审因素", "分值"], ["维保方案", "35"], ["人员配置", "15"], ["备件保障", "10"], ["价格", "40"]])
    w.p("对于响应文件中不构成实质性偏差的不规范，磋商小组可以要求供应商书面澄清，不视为响应文件无效。")
    w.page()
    w.h(1, "第四章 采购需求")
    w.ps(["1. 维保范围内设备完好率不低于99.5%。",
          "★2. 供应商须在航站楼驻场24小时值守，驻场维保人员不少于16人，其中持电工证人员不少于6人。",
          "★3. 一般故障15分钟内到达现场，影响航班的故障须在30分钟内恢复运行。",
          "4. 备件库存清单每季度报采购人备案。"])
    w.page()
    w.h(1, "第五章 响应文件格式")
    w.h(2, "格式1 响应函")
    w.ps(["致：" + buyer + "、" + agency,
          "我方" + U + "（供应商名称）参加" + U + "（项目名称）的竞争性磋商，愿按磋商文件要求提供维保服务，"
          "首次报价为人民币（大写）" + U + "（¥" + U + "元）。",
          "供应商：" + U + "（公章）",
          "通讯地址：" + U,
          "法定代表人（或授权代表）：" + U + "（签字）",
          "日期：" + U])
    w.h(2, "格式2 法定代表人证明书")
    w.ps(["供应商名称：" + U,
          "法定代表人：" + U + "  性别：" + U + "  职务：" + U,
          "供应商（公章）：" + U])
    w.h(2, "格式3 授权委托书")
    w.ps(["本人" + U + "系" + U + "（供应商名称）法定代表人，现授权" + U + "为我公司授权代表，参加" + U + "（项目名称）磋商活动，"
          "授权代表所签署的文件我公司均予认可。",
          "授权代表职务：" + U,
          "供应商（公章）：" + U])
    w.h(2, "格式4 首次报价一览表")
    w.table([["项目名称", "服务期限", "2027年报价（元）", "2028年报价（元）", "合计（元）"], ["", "20个月", "", "", ""]])
    w.h(2, "格式5 维保服务方案")
    w.p("（包括驻场组织、日常巡检、预防性维护、应急抢修、备件保障及航班保障配合措施）")
    w.h(2, "格式6 驻场人员配置表")
    w.table([["序号", "姓名", "岗位", "证书", "行李系统维保年限"], ["", "", "", "", ""]])
    return {
        "shape": "机场集团竞争性磋商 (baggage system maintenance), own rules, Guizhou, .docx Word headings, running header",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-18T09:30:00", "openTime": "", "budgetYuan": "7356000",
                  "priceCapYuan": "", "depositYuan": "10000"},
        "header": "贵州省机场集团有限公司采购项目 磋商文件",
        "veto": [{"head": "供应商出现下列情况之一的，其响应文件无效",
                  "items": ["未按磋商文件要求签字、盖章", "不满足供应商资格要求", "最后报价超过采购预算", "未按规定交纳磋商保证金",
                            "“★”号条款", "不能接受的附加条件"]},
                 {"head": "报价超过采购预算的响应文件无效", "items": ["报价超过采购预算"]}],
        "not_veto": ["不视为响应文件无效"],
        "star": ["驻场维保人员不少于16人", "影响航班的故障须在30分钟内恢复运行"],
        "forms": [{"title": "响应函"}, {"title": "法定代表人证明书"}, {"title": "授权委托书"},
                  {"title": "首次报价一览表", "price": True}, {"title": "维保服务方案"}, {"title": "驻场人员配置表"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["我方", "company"], ["参加", "projectName"], ["供应商：", "company"],
                                         ["通讯地址：", "address"]],
             "beyond": ["法定代表人证明书"]},
            {"form": "法定代表人证明书", "blanks": [["供应商名称：", "company"], ["法定代表人：", "legal"],
                                                  ["供应商（公章）：", "company"]],
             "beyond": ["现授权", "授权代表职务"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                            ["授权代表职务：", "agentPost"], ["供应商（公章）：", "company"]],
             "beyond": ["2027年报价（元）"]},
        ],
    }


def highway_bridge_works(w):
    name = "G320线萍乡境湘东段危旧桥梁加固改造工程"
    code = "PXGL-2027-SG-004"
    buyer = "萍乡市公路事业发展中心"
    agency = "江西赣通工程咨询有限公司"
    w.p("公路工程标准施工招标文件", center=True)
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("招标人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("2027年2月", center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.h(2, "1. 招标条件")
    w.p("本招标项目" + name + "已由江西省交通运输厅批准，项目业主为" + buyer + "，建设资金来自车购税补助资金和地方配套资金，"
        "项目已具备招标条件，现进行公开招标。")
    w.h(2, "2. 项目概况与招标范围")
    w.ps(["本项目共加固改造桥梁9座，主要内容包括上部结构粘贴钢板及碳纤维布加固、桥面铺装更换、伸缩缝更换、下部结构增大截面加固及施工期交通组织。",
          "计划工期：180日历天。"])
    w.h(2, "3. 投标人资格要求")
    w.ps(["具有公路工程施工总承包二级及以上资质或桥梁工程专业承包二级及以上资质，项目经理具有公路工程专业一级注册建造师执业资格。"])
    w.h(2, "4. 投标文件的递交")
    w.ps(["投标文件递交的截止时间为2027年3月23日09时00分，投标人应在截止时间前通过江西省公共资源交易平台递交电子投标文件。"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", center=True)
    w.table([["条款号", "条款名称", "编列内容"],
             ["1.1.2", "招标人", "名称：" + buyer + "\n地址：萍乡市安源区跃进北路268号\n联系人：钟工\n电话：0799-6832187"],
             ["1.1.3", "招标代理机构", "名称：" + agency + "\n联系人：易工\n电话：0791-86253390"],
             ["1.1.4", "项目名称", name],
             ["1.3.2", "计划工期", "180日历天"],
             ["1.3.3", "质量要求", "交工验收合格，竣工验收质量等级合格"],
             ["3.2.7", "最高投标限价", "本标段最高投标限价为21863500元"],
             ["3.4.1", "投标保证金", "投标保证金金额：400000元，递交方式：银行保函或电汇"],
             ["4.2.2", "投标截止时间", "2027年3月23日09时00分"],
             ["5.1", "开标时间和地点", "开标时间：2027年3月23日 上午9:00\n开标地点：萍乡市公共资源交易中心第三开标厅"],
             ["7.4.1", "履约担保", "中标价的10%"]])
    w.page()
    w.h(1, "第三章 评标办法（合理低价法）")
    w.h(2, "2.1 初步评审")
    w.ps(["投标人有以下情形之一的，其投标作否决投标处理：",
          "(1) 投标函未经法定代表人或其委托代理人签字或未加盖单位章的；",
          "(2) 投标人不具备招标文件规定的资质条件或项目经理不满足要求的；",
          "(3) 投标报价超出最高投标限价的；",
          "(4) 投标工期超过180日历天或工程质量不满足招标文件要求的；",
          "(5) 未按规定递交投标保证金的；",
          "(6) 投标人或项目经理在江西省公路建设市场信用评价中被评为D级的。"])
    w.p("投标人的投标文件存在细微偏差的，评标委员会可书面要求其在评标结束前予以补正，补正不影响其投标的有效性。")
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.p("采用《公路工程标准施工招标文件》通用合同条款及本项目专用合同条款。")
    w.h(1, "第五章 工程量清单")
    w.p("（详见电子招标文件附带的工程量清单）")
    w.h(1, "第六章 图纸")
    w.p("（另册）")
    w.h(1, "第七章 技术规范")
    w.ps(["1. 粘贴钢板加固采用A级胶，钢板表面应除锈至Sa2.5级。",
          "2. 施工期间应采取半幅封闭、半幅通行的交通组织方式，确保车辆安全通行。"])
    w.page()
    w.h(1, "第八章 投标文件格式")
    w.h(2, "一、投标函及投标函附录")
    w.ps(["（一）投标函",
          "致：" + U + "（招标人名称）",
          "在考察现场并充分研究" + U + "（项目名称）施工招标文件的全部内容后，我方兹以人民币（大写）" + U + "（¥" + U + "）的投标价格，"
          "按合同约定实施和完成承包工程。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "日期：" + U,
          "（二）投标函附录",
          "缺陷责任期：2年；逾期交工违约金：" + U + "元/天。"])
    w.h(2, "二、法定代表人身份证明")
    w.ps(["投标人名称：" + U,
          "姓名：" + U + "  性别：" + U + "  年龄：" + U + "  职务：" + U,
          "系" + U + "（投标人名称）的法定代表人。",
          "投标人：" + U + "（盖单位章）"])
    w.h(2, "三、授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，"
          "以我方名义签署、澄清、递交、撤回、修改" + U + "（项目名称）施工投标文件、签订合同和处理有关事宜。",
          "代理人身份证号：" + U,
          "投标人：" + U + "（盖单位章）"])
    w.h(2, "四、投标保证金")
    w.p("（附银行保函或电汇凭证扫描件）")
    w.h(2, "五、已标价工程量清单")
    w.p("（按第五章工程量清单填报）")
    w.h(2, "六、施工组织设计")
    w.p("（包括总体施工组织布置、主要工程项目施工方案、交通组织方案、安全保证体系、工期保证措施）")
    w.h(2, "七、项目管理机构")
    w.table([["职务", "姓名", "职称", "注册证书"], ["项目经理", "", "", ""], ["项目总工", "", "", ""]])
    w.h(2, "八、资格审查资料")
    w.p("（投标人基本情况表、近年完成的类似项目情况表、正在施工的和新承接的项目情况表）")
    return {
        "shape": "公路桥梁加固施工公开招标, highway works template, Jiangxi, PDF Word headings, 前附表",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-23T09:00:00", "openTime": "2027-03-23T09:00:00", "budgetYuan": "",
                  "priceCapYuan": "21863500", "depositYuan": "400000"},
        "veto": [{"head": "投标人有以下情形之一的，其投标作否决投标处理",
                  "items": ["投标函未经法定代表人或其委托代理人签字", "项目经理不满足要求", "投标报价超出最高投标限价",
                            "投标工期超过180日历天", "未按规定递交投标保证金", "被评为D级"]}],
        "not_veto": ["补正不影响其投标的有效性"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "投标保证金"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"}, {"title": "项目管理机构"},
                  {"title": "资格审查资料"}],
        "also": ["投标函附录"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["充分研究", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["性别："]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"],
                                                    ["投标人：", "company"]],
             "beyond": ["现委托", "代理人身份证号"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                            ["投标人：", "company"]],
             "beyond": ["银行保函或电汇凭证扫描件"]},
        ],
    }


def heat_boiler_epc(w):
    name = "太原市热力集团城南热源厂3号、4号燃气锅炉低氮改造工程总承包"
    code = "TYRL-YQ-2027-008"
    buyer = "太原市热力集团有限责任公司"
    agency = "山西晋诚招标代理有限公司"
    w.p(name, bold=True, center=True)
    w.p("邀请招标文件", bold=True, center=True)
    w.p("（设计施工总承包）", center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 投标邀请书", bold=True, center=True)
    w.ps(["致：（被邀请单位名称）",
          "1. " + buyer + "的" + name + "已批准建设，项目估算总投资约2480万元，资金来源为企业自筹及大气污染防治专项资金。"
          "招标人委托" + agency + "进行邀请招标，现邀请贵单位参加投标。",
          "2. 招标范围：3号、4号116MW燃气热水锅炉低氮燃烧器及烟气再循环系统的设计、设备采购、施工、调试及性能考核，改造后氮氧化物排放浓度不高于30mg/m³。",
          "3. 工期：2027年4月20日开工，2027年9月30日前完成改造并通过性能考核。",
          "4. 最高投标限价：1965.00万元。",
          "5. 投标人资格：具有电力行业或市政行业（热力工程）设计乙级及以上资质，并具有市政公用工程施工总承包二级及以上资质；接受设计施工联合体。",
          "6. 投标截止时间（开标时间）：2027年3月25日下午3:00，开标地点：太原市小店区长风街115号热力集团招标室。",
          "7. 投标保证金：8万元，以银行保函形式提交。",
          "8. 请于收到本邀请书后2日内以书面形式确认是否参加投标。",
          "招标代理机构：" + agency + "  联系人：郭工  电话：0351-7021896"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1. 投标文件分为商务文件、技术文件（含设计方案）和报价文件。", "2. 投标有效期：90天。", "3. 评标办法：综合评估法。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标：",
          "a. 投标文件未经投标人盖章和法定代表人或授权代表签字的；",
          "b. 联合体投标未提交联合体协议书的；",
          "c. 投标报价超过最高投标限价的；",
          "d. 承诺的氮氧化物排放浓度高于30mg/m³的；",
          "e. 投标工期晚于2027年9月30日的；",
          "f. 未按要求提交投标保证金的。",
          "设计方案深度不足的，按评分标准扣分，不构成否决投标的理由。"])
    w.page()
    w.p("第四章 发包人要求", bold=True, center=True)
    w.ps(["1. 改造期间不得影响相邻锅炉运行，改造须在非采暖季完成。",
          "2. 燃烧器须提供原厂质保，质保期不少于3年。"])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("第一部分 商务文件", bold=True)
    w.p("一、投标函", bold=True)
    w.ps(["致：" + S + "（招标人名称）",
          "我方已仔细研究" + S + "（项目名称）招标文件，愿以总价人民币（大写）" + S + "元（其中设计费" + S + "元、设备购置费" + S +
          "元、建筑安装工程费" + S + "元）承包本项目的设计、采购、施工及调试。",
          "投标人：" + S + "（盖章）",
          "地址：" + S,
          "法定代表人或授权代表：" + S + "（签字）",
          "日期：" + S])
    w.p("二、法定代表人身份证明", bold=True)
    w.ps(["单位名称：" + S,
          "姓名：" + S + "  职务：" + S,
          "系" + S + "的法定代表人。",
          "投标人：" + S + "（盖章）"])
    w.p("三、授权委托书", bold=True)
    w.ps(["本人" + S + "系" + S + "的法定代表人，现委托" + S + "为我方代理人，以我方名义参加" + S + "（项目名称）投标。",
          "代理人职务：" + S,
          "投标人：" + S + "（盖章）"])
    w.p("四、联合体协议书", bold=True)
    w.p("（联合体投标时提供，明确牵头人及各方分工）")
    w.p("第二部分 技术文件", bold=True)
    w.p("一、设计方案", bold=True)
    w.p("（包括燃烧器选型、烟气再循环系统、控制系统改造及排放保证措施）")
    w.p("二、施工组织设计", bold=True)
    w.p("（包括施工部署、拆除及安装方案、调试方案、安全措施）")
    w.p("第三部分 报价文件", bold=True)
    w.p("一、投标报价汇总表", bold=True)
    w.table([["序号", "费用名称", "金额（元）"], ["1", "设计费", ""], ["2", "设备购置费", ""], ["3", "建筑安装工程费", ""], ["", "合计", ""]])
    w.p("二、主要设备报价明细表", bold=True)
    w.table([["设备名称", "品牌型号", "数量", "单价（元）", "合价（元）"], ["低氮燃烧器", "", "2", "", ""]])
    return {
        "shape": "热力企业锅炉低氮改造工程总承包邀请招标, Shanxi, .doc bold text, forms in three parts",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-25T15:00:00", "openTime": "2027-03-25T15:00:00", "budgetYuan": "",
                  "priceCapYuan": "19650000", "depositYuan": "80000"},
        "veto": [{"head": "投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["未经投标人盖章和法定代表人或授权代表签字", "未提交联合体协议书", "投标报价超过最高投标限价",
                            "氮氧化物排放浓度高于30mg/m³", "投标工期晚于2027年9月30日", "未按要求提交投标保证金"]}],
        "not_veto": ["不构成否决投标的理由"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"}, {"title": "联合体协议书"},
                  {"title": "设计方案"}, {"title": "施工组织设计"}, {"title": "投标报价汇总表", "price": True},
                  {"title": "主要设备报价明细表", "price": True}],
        "also": ["商务文件", "技术文件", "报价文件"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["投标人：", "company"],
                                         ["地址：", "address"]],
             "beyond": ["单位名称："]},
            {"form": "法定代表人身份证明", "blanks": [["单位名称：", "company"], ["姓名：", "legal"], ["系", "company"],
                                                    ["投标人：", "company"]],
             "beyond": ["现委托", "代理人职务"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["参加", "projectName"],
                                            ["代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["明确牵头人及各方分工"]},
        ],
    }


def bus_shelter_selection(w):
    name = "青岛公交集团市区公交候车亭保洁及维护服务（2027—2029年）"
    code = "QDGJ-BX-2027-05"
    buyer = "青岛城运控股公交集团有限责任公司"
    w.table([["青岛城运控股公交集团有限责任公司", "比选文件"], ["项目编号：" + code, "2027年2月"]], bold_first=False)
    w.p(name, bold=True, center=True)
    w.p("比 选 文 件", bold=True, center=True)
    w.page()
    w.p("一、比选公告", bold=True)
    w.ps(["根据《青岛公交集团采购管理办法》，我集团对" + name + "进行公开比选，欢迎具备条件的单位报名参加。",
          "（一）项目编号：" + code,
          "（二）服务内容：市南、市北、李沧三区1128座公交候车亭的日常保洁、玻璃及广告灯箱清洗、座椅顶棚维修和应急处置。",
          "（三）服务期限：三年，2027年4月1日至2030年3月31日。",
          "（四）比选最高限价：三年合计人民币叁佰壹拾伍万元（315万元），报价超过的比选申请文件无效。",
          "（五）比选申请人资格：具有独立法人资格，近三年具有市政设施或公交站亭保洁维护业绩；本项目不收取比选保证金。",
          "（六）比选申请文件递交截止时间：2027年3月9日14:30，递交地点：青岛市市北区四流中路55号公交集团二楼采购办。",
          "（七）比选申请文件开启：截止时间当即在递交地点开启，比选申请人可派代表参加。",
          "（八）联系人：采购办 孙先生  0532-83708815"])
    w.page()
    w.p("二、比选申请人须知", bold=True)
    w.ps(["1. 比选申请文件一式三份，正本一份、副本二份，密封递交。",
          "2. 比选采用综合评分法，由比选小组评审后推荐成交候选人。",
          "3. 比选申请文件有效期：递交截止之日起90天。"])
    w.page()
    w.p("三、比选办法", bold=True)
    w.ps(["比选申请文件有下列情形之一的，按无效比选申请文件处理：",
          "一、比选申请文件未加盖比选申请人公章的；",
          "二、比选申请人不具备规定资格条件的；",
          "三、报价超过比选最高限价的；",
          "四、服务期限或服务范围不满足比选文件要求的；",
          "五、比选申请人在公交集团近三年合作中有严重违约记录的。",
          "比选申请人未按比选文件要求逐页签署但已加盖公章的，不作无效处理。",
          "评分标准：服务方案45分，人员及设备25分，报价30分。"])
    w.page()
    w.p("四、服务要求", bold=True)
    w.ps(["1. 候车亭每日保洁不少于1次，玻璃每周清洗不少于2次。",
          "2. 接到损坏报修后4小时内到场处置，24小时内修复。",
          "3. 成交人须配备保洁作业车辆不少于8台。"])
    w.page()
    w.p("五、比选申请文件格式", bold=True)
    w.p("附表1 比选申请函", bold=True)
    w.ps(["致：" + buyer,
          "我单位" + U + "已认真阅读" + U + "（项目名称）比选文件，自愿参加比选，三年报价为人民币" + U + "元。",
          "比选申请人：" + U + "（公章）",
          "统一社会信用代码：" + U,
          "地址：" + U,
          "法定代表人或授权代表：" + U + "（签字）",
          "日期：" + U])
    w.p("附表2 法定代表人身份证明及授权委托书", bold=True)
    w.ps(["兹证明" + U + "为我单位法定代表人，现授权" + U + "（职务：" + U + "）为我单位代理人，参加" + U + "（项目名称）比选活动。",
          "比选申请人：" + U + "（公章）",
          "法定代表人：" + U + "（签字）",
          "代理人：" + U + "（签字）"])
    w.p("附表3 比选报价表", bold=True)
    w.table([["服务内容", "年报价（元）", "三年报价（元）"], ["候车亭保洁及维护", "", ""]])
    w.p("附表4 服务方案", bold=True)
    w.p("（包括保洁作业组织、维修响应流程、人员车辆配置、安全及应急措施）")
    w.p("附表5 类似业绩一览表", bold=True)
    w.table([["序号", "项目名称", "委托单位", "服务期限", "合同金额"], ["", "", "", "", ""]])
    return {
        "shape": "公交集团比选 (shelter upkeep), own procurement rules, Qingdao, .docx bold text, two-column cover table, no agency",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-03-09T14:30:00", "openTime": "2027-03-09T14:30:00", "budgetYuan": "",
                  "priceCapYuan": "3150000", "depositYuan": ""},
        "veto": [{"head": "比选申请文件有下列情形之一的，按无效比选申请文件处理",
                  "items": ["未加盖比选申请人公章", "不具备规定资格条件", "报价超过比选最高限价", "服务期限或服务范围不满足比选文件要求",
                            "严重违约记录"]},
                 {"head": "报价超过的比选申请文件无效", "items": ["报价超过"]}],
        "not_veto": ["不作无效处理"],
        "star": [],
        "forms": [{"title": "比选申请函"}, {"title": "法定代表人身份证明及授权委托书"}, {"title": "比选报价表", "price": True},
                  {"title": "服务方案"}, {"title": "类似业绩一览表"}],
        "also": [],
        "blanks": [
            {"form": "比选申请函", "blanks": [["我单位", "company"], ["已认真阅读", "projectName"], ["比选申请人：", "company"],
                                           ["统一社会信用代码：", "creditCode"], ["地址：", "address"]],
             "beyond": ["兹证明"]},
            {"form": "法定代表人身份证明及授权委托书", "blanks": [["兹证明", "legal"], ["现授权", "agent"], ["职务：", "agentPost"],
                                                              ["参加", "projectName"], ["比选申请人：", "company"]],
             "beyond": ["年报价（元）", "三年报价（元）"]},
        ],
    }


def metro_escalator_two_envelope(w):
    name = "长沙轨道交通2号线、4号线自动扶梯及电梯维保服务项目"
    code = "CSGD-YY-2027-GK018"
    buyer = "长沙市轨道交通运营有限公司"
    agency = "湖南星城工程项目管理有限公司"
    w.running("长沙市轨道交通运营有限公司 招标文件（双信封）")
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("（双信封评标）", center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.ps([agency + "受" + buyer + "委托，就" + name + "进行公开招标，采用双信封评标方式。",
          "一、项目编号：" + code,
          "二、服务内容：2号线、4号线共57座车站自动扶梯486台、垂直电梯213台的日常维护保养、定期检验配合、故障维修及困人救援。",
          "三、服务期：三年。",
          "四、项目预算：人民币2,460.00万元；最高投标限价：人民币23,980,000元。",
          "五、投标人资格：具有特种设备安装改造维修许可证（电梯）A级，近三年具有城市轨道交通扶梯维保业绩。",
          "六、投标截止时间：2027年3月26日上午9:00（北京时间）。",
          "七、开标：第一信封（商务及技术文件）于投标截止时间在长沙市公共资源交易中心开启；第二信封（报价文件）在第一信封评审结束后另行通知时间开启。",
          "八、投标保证金：人民币30万元。",
          "九、联系方式：招标人 " + buyer + " 设备部 邹工 0731-85192261；代理机构 " + agency + " 彭工 0731-88609152"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1. 投标文件分第一信封和第二信封分别加密递交。", "2. 第一信封评审不合格的，其第二信封不予开启。",
          "3. 投标有效期：投标截止之日起120日。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.ps(["第一信封评审中，投标人有下列情形之一的，否决其投标：",
          "（一）投标文件未按招标文件要求签字盖章的；",
          "（二）投标人不具备特种设备安装改造维修许可证（电梯）A级的；",
          "（三）第一信封中出现投标报价的；",
          "（四）不满足招标文件中“★”条款的；",
          "（五）服务期不满足三年的。",
          "第二信封开启后，投标报价超过最高投标限价的，否决其投标。",
          "投标人技术文件中的笔误经澄清后不改变实质内容的，不影响其投标的有效性。"])
    w.page()
    w.p("第四章 用户需求书", bold=True, center=True)
    w.ps(["1. 维保单位应执行电梯维护保养规则，每15日对扶梯进行一次维护保养。",
          "★2. 中标人须在每座换乘站设维保值守点，运营时间内困人救援到达时间不超过10分钟。",
          "★3. 投入持证维保人员不少于96人，其中取得电梯作业人员证的技术骨干不少于30人。",
          "4. 维保过程中更换的零部件须为原厂或经招标人认可的同等品质配件。"])
    w.page()
    w.p("第五章 投标文件格式", bold=True, center=True)
    w.p("第一信封 商务及技术文件", bold=True)
    w.p("1. 投标函", bold=True)
    w.ps(["致：" + U,
          "我方已仔细研究" + U + "（项目名称）招标文件，愿意按招标文件要求提供维保服务，服务期三年。",
          "投标人名称：" + U + "（盖章）",
          "统一社会信用代码：" + U,
          "通讯地址：" + U,
          "日期：" + U])
    w.p("2. 法定代表人身份证明书", bold=True)
    w.ps(["投标人名称：" + U,
          "法定代表人：" + U + "  职务：" + U,
          "投标人：" + U + "（盖章）"])
    w.p("3. 授权委托书", bold=True)
    w.ps(["本人" + U + "（法定代表人姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（被授权人姓名）为我方代理人，"
          "参加" + U + "（项目名称）投标活动。",
          "被授权人职务：" + U,
          "投标人：" + U + "（盖章）"])
    w.p("4. 维保服务方案", bold=True)
    w.p("（包括组织机构、维保计划、应急救援方案、备件管理、运营配合措施）")
    w.p("5. 拟投入人员一览表", bold=True)
    w.table([["序号", "姓名", "岗位", "电梯作业人员证编号"], ["", "", "", ""]])
    w.p("第二信封 报价文件", bold=True)
    w.p("1. 报价函", bold=True)
    w.ps(["我方投标总报价为人民币（大写）" + U + "（¥" + U + "元），服务期三年。", "投标人：" + U + "（盖章）"])
    w.p("2. 分项报价表", bold=True)
    w.table([["设备类型", "台数", "年维保单价（元/台）", "三年合价（元）"], ["自动扶梯", "486", "", ""], ["垂直电梯", "213", "", ""]])
    return {
        "shape": "地铁运营公司扶梯维保双信封公开招标, Changsha, PDF bold text, running header",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-26T09:00:00", "openTime": "2027-03-26T09:00:00", "budgetYuan": "24600000",
                  "priceCapYuan": "23980000", "depositYuan": "300000"},
        "header": "长沙市轨道交通运营有限公司 招标文件（双信封）",
        "veto": [{"head": "第一信封评审中，投标人有下列情形之一的，否决其投标",
                  "items": ["未按招标文件要求签字盖章", "不具备特种设备安装改造维修许可证（电梯）A级", "第一信封中出现投标报价",
                            "“★”条款", "服务期不满足三年"]},
                 {"head": "投标报价超过最高投标限价的，否决其投标", "items": ["超过最高投标限价"]}],
        "not_veto": ["不影响其投标的有效性"],
        "star": ["困人救援到达时间不超过10分钟", "持证维保人员不少于96人"],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明书"}, {"title": "授权委托书"}, {"title": "维保服务方案"},
                  {"title": "拟投入人员一览表"}, {"title": "报价函", "price": True}, {"title": "分项报价表", "price": True}],
        "also": ["商务及技术文件", "报价文件"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["投标人名称：", "company"],
                                         ["统一社会信用代码：", "creditCode"], ["通讯地址：", "address"]],
             "beyond": ["法定代表人身份证明书"]},
            {"form": "法定代表人身份证明书", "blanks": [["投标人名称：", "company"], ["法定代表人：", "legal"], ["投标人：", "company"]],
             "beyond": ["现委托", "被授权人职务"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["参加", "projectName"],
                                            ["被授权人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["组织机构、维保计划"]},
        ],
    }


TENDERS = [
    ("c01-dredging", port_dredging, False, "doc"),
    ("c02-leakdetect", water_leak_negotiation, True, "pdf"),
    ("c03-substation", substation_civil_works, False, "docx"),
    ("c04-metrosuper", metro_supervision, False, "pdf"),
    ("c05-gasinspect", gas_inspection_inquiry, True, "doc"),
    ("c06-baggage", airport_baggage_consult, True, "docx"),
    ("c07-bridge", highway_bridge_works, True, "pdf"),
    ("c08-boilerepc", heat_boiler_epc, False, "doc"),
    ("c09-shelter", bus_shelter_selection, False, "docx"),
    ("c10-escalator", metro_escalator_two_envelope, False, "pdf"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

#!/usr/bin/python3
"""A third held-out set of tenders, in shapes neither outside_tenders.py nor the
two held-out sets before it nor the published fixtures have, with our key to each.

The earlier held-out sets have been mended against; this one is kept from those
who mend the rules, so it goes on saying how tenders nobody has seen fare. Its
ten buyers: a survey-and-design tender to the applicants a prequalification
passed, its 前附表 in four columns and its ceiling given as two fees and their
sum, invalid items numbered Ⅰ. Ⅱ. and forms 壹、贰、…; a court's property
services open tender published from an electronic platform, with the platform's
header, a download stamp in the footer, 采购包 facts, review tables and forms
whose blanks are only their bracketed hints; a highway works tender in two
envelopes whose ceiling is announced only at the second opening; an
international tender for imported instruments with every heading in Chinese and
English, a budget in US dollars and a 投标书 for the letter; a group company's
selection of a cost consultant whose facts stand in a cover table, priced as a
discount rate, with ◆ items and 【…】 placeholders; a software consultation
reserved for small firms whose invalid cases run 一是…二是… in one paragraph and
whose blanks are full-width underscores; a hospital's equipment tender whose ★ and
▲ stand in a column of their own beside each parameter and whose letter is a
table; a county's canteen food supply in three lots, each with its own deposit and
a discount-rate quote, with ××× placeholders; a village water works tender whose
notice is one four-column table and whose blanks are dotted lines; and a civil
affairs bureau's purchase of social-work services from social organisations,
its forms titled in boxes.

    outside_tenders_heldout3.py OUT_DIR

writes OUT_DIR/<name>.<ext> and OUT_DIR/key.json in the key format of
outside_tenders.py (its Writer, its checks and its conversion are used as they are).
As in the earlier held-out sets, a line a person signs (（签字）, 签字或盖章) is no blank
of the key, nor is a date; a blank's hint such as （项目名称） stays after the value.
An amount the tender states in another currency, or only as a rate, is no amount in
yuan: the key leaves it "" (not stated); as in outside_tenders.py, a 磋商时间 or 谈判时间
is no opening time.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import outside_tenders as ot  # noqa: E402

U = ot.U
S = ot.S
FU = "＿＿＿＿＿＿＿＿"  # a blank drawn with full-width underscores
DOTS = "…………"        # a blank drawn as a dotted line


def survey_design(w):
    """勘察设计招标 after a prequalification: the invitation goes to the applicants who passed, the 前附表
    has four columns (序号 / 条款号 / 条款名称 / 编列内容), the ceiling is given as the survey fee and the
    design fee with their sum, the deposit in words only, 上午10时 for the deadline, invalid items numbered
    Ⅰ. Ⅱ. …, a consortium allowed, forms 壹、贰、… (heading styles, .doc)."""
    name = "云岭新区第三污水处理厂及配套管网工程勘察设计"
    code = "YLXQ-KCSJ-2027-001"
    buyer = "云岭新区建设发展有限公司"
    agency = "滇中建设工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("勘察设计招标文件", bold=True, center=True)
    w.p("（资格预审后）", center=True)
    w.p("招 标 人：" + buyer + "（盖单位章）", center=True)
    w.p("招标代理机构：" + agency + "（盖单位章）", center=True)
    w.p("二〇二七年一月", center=True)
    w.page()
    w.h(1, "第一章 投标邀请书（代资格预审通过通知书）")
    w.p("致：各通过资格预审的申请人")
    w.p("你单位已通过" + name + "的资格预审，现邀请你单位按招标文件规定的内容，参加本项目的投标。")
    w.ps(["1.项目概况：新建日处理规模5万立方米的污水处理厂一座，配套污水主干管约14.6公里及提升泵站两座；招标范围为初步勘察、"
          "详细勘察、初步设计、施工图设计及施工配合服务。",
          "2.请你单位于2027年1月11日至2027年1月15日，登录云岭新区公共资源电子交易平台下载招标文件。",
          "3.投标文件递交的截止时间为2027年2月3日上午10时，投标人应在截止时间前通过电子交易平台递交电子投标文件。",
          "4.你单位收到本投标邀请书后，请于2027年1月16日17时前以电子邮件方式予以确认。",
          "5.联系方式：招标人 " + buyer + "，联系人：段工，电话：0871-67180022；招标代理机构 " + agency + "，联系人：普工，电话：0871-63391188。"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.p("投标人须知前附表", bold=True, center=True)
    w.table([["序号", "条款号", "条款名称", "编列内容"],
             ["1", "1.1.2", "招标人", "名称：" + buyer + "\n地址：云岭新区锦华路9号"],
             ["2", "1.1.3", "招标代理机构", "名称：" + agency + "\n地址：昆明市北京路1028号"],
             ["3", "1.1.4", "项目名称", name],
             ["4", "1.1.5", "招标项目编号", code],
             ["5", "1.3.1", "勘察设计范围", "初步勘察、详细勘察、初步设计、施工图设计及施工配合服务"],
             ["6", "1.3.2", "勘察设计周期", "勘察45日历天，初步设计60日历天，施工图设计75日历天"],
             ["7", "1.4.1", "投标人资质条件", "工程勘察综合甲级或岩土工程勘察甲级资质，且具有市政行业（排水工程）专业甲级及以上设计资质"],
             ["8", "1.4.2", "是否接受联合体投标", "接受。联合体成员不超过两家，由设计单位作为牵头人"],
             ["9", "3.2.4", "最高投标限价", "勘察费：186.40万元；设计费：432.60万元；合计：619.00万元"],
             ["10", "3.3.1", "投标有效期", "投标截止之日起120日历天"],
             ["11", "3.4.1", "投标保证金", "人民币捌万元整，以银行转账、银行保函或电子保函方式提交"],
             ["12", "4.2.1", "投标截止时间", "2027年2月3日上午10时"],
             ["13", "5.1", "开标时间和地点", "开标时间：同投标截止时间\n开标地点：云岭新区公共资源交易中心（不见面开标）"],
             ["14", "7.3", "履约担保", "中标合同价的5%"]])
    w.h(2, "1. 总则")
    w.ps(["1.1 本招标项目已由云岭新区经济发展局以云新经发〔2026〕118号批准建设，资金来源为专项债券资金及企业自筹。",
          "1.2 投标文件由商务文件和技术文件两部分组成，均按第六章“投标文件格式”编制。"])
    w.page()
    w.h(1, "第三章 评标办法（综合评估法）")
    w.h(2, "2.1 初步评审")
    w.ps(["投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标：",
          "Ⅰ. 投标函未加盖投标人电子签章或未经法定代表人（或其委托代理人）电子签名的；",
          "Ⅱ. 投标人资质等级不满足投标人须知前附表规定的；",
          "Ⅲ. 投标报价中勘察费或设计费任一项超过对应最高投标限价的；",
          "Ⅳ. 拟派项目负责人与资格预审申请文件中所报人员不一致且未经招标人书面同意的；",
          "Ⅴ. 联合体投标未提交联合体协议书，或联合体协议书未明确牵头人及各方分工的；",
          "Ⅵ. 投标人有串通投标、弄虚作假或以他人名义投标行为的。",
          "投标文件存在的细微偏差，评标委员会可要求投标人在评标结束前予以补正，补正不影响投标文件的有效性。"])
    w.h(2, "2.2 详细评审")
    w.table([["评审因素", "分值", "评审标准"],
             ["勘察纲要", "20", "勘察方案合理、工作量满足规范要求的得15-20分"],
             ["设计方案", "40", "工艺路线先进可靠、总图布置合理的得30-40分"],
             ["投标报价", "20", "以有效投标报价的算术平均值下浮5%为评标基准价"]])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.p("采用《标准勘察招标文件》《标准设计招标文件》的通用合同条款，专用合同条款另附。")
    w.h(1, "第五章 发包人要求")
    w.p("设计应执行GB 50014《室外排水设计标准》及GB 18918一级A排放标准。")
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.p("（商务文件）", center=True)
    w.h(2, "壹、投标函")
    w.ps([U + "（招标人名称）：",
          "1.我方已仔细研究了" + U + "（项目名称）勘察设计招标文件的全部内容，愿意以人民币（大写）" + U + "元的投标总报价（其中勘察费" + U +
          "元，设计费" + U + "元），按合同约定完成勘察设计工作。",
          "2.我方承诺在投标有效期内不修改、撤销投标文件。",
          "3.随同本投标函提交投标保证金一份，金额为人民币（大写）捌万元整。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人或其委托代理人：" + U + "（签字）",
          "地址：" + U,
          "网址：" + U,
          "电话：" + U,
          "______年______月______日"])
    w.h(2, "贰、投标函附录")
    w.table([["序号", "条款名称", "约定内容", "备注"], ["1", "项目负责人", "姓名：", ""], ["2", "勘察设计周期", "     日历天", ""],
             ["3", "设计成果份数", "     套", ""]])
    w.h(2, "叁、法定代表人身份证明")
    w.ps(["投标人名称：" + U,
          "单位性质：" + U,
          "地址：" + U,
          "成立时间：______年______月______日",
          "姓名：" + U + "  性别：______  年龄：______  职务：______",
          "系" + U + "（投标人名称）的法定代表人。",
          "特此证明。",
          "投标人：" + U + "（盖单位章）"])
    w.h(2, "肆、授权委托书")
    w.ps(["本人" + U + "（姓名）系" + U + "（投标人名称）的法定代表人，现委托" + U + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、"
          "澄清、说明、补正、递交、撤回、修改" + U + "（项目名称）勘察设计投标文件、签订合同和处理有关事宜，其法律后果由我方承担。",
          "委托期限：自投标截止之日起至投标有效期满。",
          "代理人无转委托权。",
          "投标人：" + U + "（盖单位章）",
          "法定代表人：" + U + "（签字）",
          "委托代理人：" + U + "（签字）",
          "身份证号码：" + U])
    w.h(2, "伍、联合体协议书")
    w.ps(["牵头人名称：" + U, "成员名称：" + U,
          "各方自愿组成联合体，以一个投标人身份共同参加" + U + "（项目名称）勘察设计投标。联合体牵头人合法代表联合体各成员负责投标文件编制和"
          "合同谈判活动。"])
    w.h(2, "陆、投标保证金")
    w.p("（附银行转账凭证、银行保函或电子保函的扫描件。）")
    w.h(2, "柒、勘察设计费报价表")
    w.table([["序号", "费用名称", "最高投标限价（万元）", "投标报价（万元）", "下浮率（%）"], ["1", "勘察费", "186.40", "", ""],
             ["2", "设计费", "432.60", "", ""], ["合计", "", "619.00", "", ""]])
    w.h(2, "捌、资格审查资料")
    w.ps(["（一）投标人基本情况表", "（二）近年完成的类似勘察设计项目情况表", "（三）拟派项目负责人及主要人员情况表"])
    w.p("（技术文件）", center=True)
    w.h(2, "玖、勘察纲要")
    w.p("（包括勘察工作量布置、勘探手段、试验项目、质量与安全保证措施。）")
    w.h(2, "拾、设计方案")
    w.p("（包括设计说明、工艺流程、总平面布置图及主要构筑物设计。）")
    return {
        "shape": "勘察设计招标 after 资格预审 (heading styles, .doc): 投标邀请书（代资格预审通过通知书）, a four-column 前附表 (序号/条款号/条款名称/编列内容), the ceiling as 勘察费 + 设计费 with 合计, the deposit in words only, 上午10时, Ⅰ. Ⅱ. … items under 应当否决其投标, forms 壹、贰、… under （商务文件）/（技术文件）",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-03T10:00:00", "openTime": "2027-02-03T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "6190000", "depositYuan": "80000"},
        "veto": [{"head": "投标人或其投标文件有下列情形之一的，评标委员会应当否决其投标",
                  "items": ["投标函未加盖投标人电子签章", "投标人资质等级不满足投标人须知前附表规定",
                            "勘察费或设计费任一项超过对应最高投标限价", "拟派项目负责人与资格预审申请文件中所报人员不一致",
                            "联合体投标未提交联合体协议书", "串通投标、弄虚作假或以他人名义投标"]}],
        "not_veto": ["补正不影响投标文件的有效性"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "投标函附录"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "联合体协议书"}, {"title": "投标保证金"}, {"title": "勘察设计费报价表", "price": True},
                  {"title": "资格审查资料"}, {"title": "勘察纲要"}, {"title": "设计方案"}],
        "also": ["投标人基本情况表", "近年完成的类似勘察设计项目情况表", "拟派项目负责人及主要人员情况表"],
        "blanks": [
            {"form": "投标函", "blanks": [["", "addressee"], ["我方已仔细研究了", "projectName"],
                                         ["投标人：", "company"], ["地址：", "address"]],
             "beyond": ["设计成果份数", "单位性质"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"], ["投标人：", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                             ["投标人：", "company"]],
             "beyond": ["牵头人名称", "各方自愿组成联合体"]},
        ],
    }


def platform_property(w):
    """A court's property-management open tender as an electronic platform publishes it (PDF): the
    platform's name as the running header, a download stamp beside the page number in the footer, the
    facts under 采购包1 with a separate 采购计划编号, 09点30分, no deposit, 资格性审查表 and 符合性审查表 with a
    是否通过 column, the invalid cases numbered （一）…, ★ in the requirement table, forms titled …（格式）
    whose blanks are only their bracketed hints, and complaint templates at the end."""
    name = "澄江市中级人民法院2027—2029年度物业管理服务采购项目"
    code = "CJZC2026-GK-1187"
    buyer = "澄江市中级人民法院"
    agency = "澄江市政府采购中心"
    header = "澄江市政府采购电子交易平台"
    w.running(header, footer="招标文件下载码：5F3A-92C1-7D04    第 {PAGE} 页 共 {NUMPAGES} 页")
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购计划编号：CJCZ-[2026]-04412", center=True)
    w.p(agency + " 编制", center=True)
    w.page()
    w.p("第一章 投标邀请", bold=True, center=True)
    w.p("项目概况", bold=True)
    w.p(name + "招标项目的潜在投标人应在澄江市政府采购电子交易平台获取招标文件，并于2027年01月20日 09点30分（北京时间）前递交投标文件。")
    w.p("一、项目基本情况", bold=True)
    w.ps(["项目编号：" + code,
          "项目名称：" + name,
          "采购方式：公开招标",
          "采购包1：",
          "采购包预算金额（元）：5,280,000.00",
          "采购包最高限价（元）：5,280,000.00",
          "采购需求：审判综合楼及附属用房共3.6万平方米的保洁、秩序维护、设施设备运行维护、绿化养护及会议服务，服务期三年。",
          "合同履行期限：2027年3月1日至2030年2月28日。",
          "本采购包不接受联合体投标。"])
    w.p("二、申请人的资格要求", bold=True)
    w.ps(["1.满足《中华人民共和国政府采购法》第二十二条规定；",
          "2.落实政府采购政策需满足的资格要求：本项目面向中小企业采购，预留份额为采购包预算金额的100%；",
          "3.本项目的特定资格要求：无。"])
    w.p("三、获取招标文件", bold=True)
    w.p("时间：2026年12月28日至2027年01月05日，每天上午00:00至12:00，下午12:00至23:59（北京时间，法定节假日除外）。")
    w.p("四、提交投标文件截止时间、开标时间和地点", bold=True)
    w.ps(["2027年01月20日 09点30分（北京时间）",
          "地点：澄江市政府采购电子交易平台（不见面开标）"])
    w.p("五、公告期限", bold=True)
    w.p("自本公告发布之日起5个工作日。")
    w.p("六、其他补充事宜", bold=True)
    w.p("1.本项目不收取投标保证金。2.本项目采用电子投标，投标人须使用CA数字证书对投标文件进行电子签章。")
    w.p("七、对本次招标提出询问，请按以下方式联系", bold=True)
    w.ps(["1.采购人信息", "名 称：" + buyer, "地 址：澄江市南屏路66号", "联系方式：政治部 邱女士 0877-2051123",
          "2.采购代理机构信息", "名 称：" + agency, "地 址：澄江市星海大道101号", "联系方式：梁工 0877-2188340"])
    w.page()
    w.p("第二章 投标人须知", bold=True, center=True)
    w.ps(["1.投标文件应按第七章“投标文件格式”编制，所有格式须完整填写，不得删减。",
          "2.投标有效期：提交投标文件截止之日起90日。",
          "3.投标人应在提交投标文件截止时间前完成投标文件的上传，解密时间为开标后30分钟内。"])
    w.page()
    w.p("第三章 资格审查与符合性审查", bold=True, center=True)
    w.p("资格性审查表", bold=True, center=True)
    w.table([["序号", "审查项", "审查标准", "是否通过"],
             ["1", "主体资格", "提供有效的营业执照（或事业单位法人证书等）", "□是 □否"],
             ["2", "信用记录", "未被列入失信被执行人、重大税收违法失信主体、政府采购严重违法失信行为记录名单", "□是 □否"],
             ["3", "中小企业声明", "按要求提供中小企业声明函", "□是 □否"]])
    w.p("符合性审查表", bold=True, center=True)
    w.table([["序号", "审查项", "审查标准", "是否通过"],
             ["1", "投标函", "按格式填写并电子签章", "□是 □否"],
             ["2", "投标报价", "不超过采购包最高限价", "□是 □否"],
             ["3", "实质性要求", "满足第五章中标注★的全部条款", "□是 □否"]])
    w.p("投标无效的情形", bold=True)
    w.ps(["投标文件存在以下情形之一的，按无效投标处理：",
          "（一）未通过资格性审查或符合性审查的；",
          "（二）投标报价超过采购包最高限价的；",
          "（三）投标文件未按规定进行电子签章的；",
          "（四）投标文件载明的服务期限短于三年的；",
          "（五）不同投标人的投标文件由同一电脑或同一CA证书编制、上传的；",
          "（六）投标人拒不按评标委员会要求对明显低于其他报价的投标报价作出书面说明的。",
          "评标委员会对投标文件中含义不明确的内容要求澄清的，投标人的澄清不得超出投标文件的范围，澄清本身不作无效投标处理。"])
    w.page()
    w.p("第四章 评标方法和评标标准", bold=True, center=True)
    w.table([["评审因素", "分值", "评审标准"],
             ["物业服务方案", "40", "针对审判区域安保、涉密区域保洁及重大庭审保障的方案，完善可行的得30-40分"],
             ["人员配置", "15", "项目经理具有物业管理相关证书且有5年以上同类项目经验的得5分"],
             ["价格", "30", "满足招标文件要求且投标价格最低的投标报价为评标基准价"]])
    w.page()
    w.p("第五章 采购需求", bold=True, center=True)
    w.table([["序号", "服务内容", "服务要求"],
             ["1", "人员配置", "★驻场服务人员不少于46人，其中秩序维护员不少于18人且年龄不超过50周岁"],
             ["2", "秩序维护", "★审判区、羁押区出入口24小时有人值守，实行人员、物品安全检查"],
             ["3", "保洁服务", "公共区域每日清洁不少于2次，法庭每次开庭后即时清洁"],
             ["4", "设施设备", "★配备持证电工不少于2人、持证电梯安全管理员不少于1人"]])
    w.p("第六章 拟签订的合同文本", bold=True, center=True)
    w.p("合同价款按季度支付，每季度考核合格后支付当季服务费。")
    w.page()
    w.p("第七章 投标文件格式", bold=True, center=True)
    w.p("一、投标函（格式）", bold=True, center=True)
    w.ps(["致：（采购人名称）",
          "我方参加你方就（项目名称）（项目编号：  ）组织的招标活动，现提交投标文件，并作出如下承诺：",
          "1.我方已详细审查全部招标文件，接受招标文件的全部条款和要求；",
          "2.本投标文件有效期为提交投标文件截止之日起90日；",
          "3.我方承诺所提交的全部资料真实、合法、有效。",
          "投标人名称：（电子签章）",
          "通讯地址：",
          "统一社会信用代码：",
          "日期：  年  月  日"])
    w.p("二、开标一览表（格式）", bold=True, center=True)
    w.table([["项目编号", "采购包", "投标总价（元）", "服务期限", "备注"], [code, "采购包1", "", "", ""]])
    w.p("三、分项报价表（格式）", bold=True, center=True)
    w.table([["序号", "费用项目", "年度费用（元）", "三年合计（元）"], ["1", "人员费用", "", ""], ["2", "物料及设备费用", "", ""],
             ["3", "管理费及税金", "", ""]])
    w.p("四、法定代表人（单位负责人）身份证明（格式）", bold=True, center=True)
    w.ps(["投标人名称：（填写单位全称）",
          "姓名：（法定代表人姓名）  性别：  职务：",
          "系（投标人名称）的法定代表人（单位负责人）。",
          "特此证明。"])
    w.p("五、授权委托书（格式）", bold=True, center=True)
    w.ps(["本人（法定代表人姓名）系（投标人名称）的法定代表人（单位负责人），现委托（被授权人姓名）为我方代理人，以我方名义参加（项目名称）"
          "的投标活动，代理人在投标、开标、评标、合同签订过程中所签署的一切文件和处理与之有关的一切事务，我方均予以承认。",
          "代理人职务：（填写职务）",
          "投标人名称：（电子签章）"])
    w.p("六、中小企业声明函（服务）（格式）", bold=True, center=True)
    w.p("本公司（联合体）郑重声明，根据《政府采购促进中小企业发展管理办法》的规定，本公司（联合体）参加（单位名称）的（项目名称）"
        "采购活动，服务全部由符合政策要求的中小企业承接。")
    w.p("七、残疾人福利性单位声明函（格式）", bold=True, center=True)
    w.p("本单位郑重声明，根据《财政部 民政部 中国残疾人联合会关于促进残疾人就业政府采购政策的通知》的规定，本单位为符合条件的残疾人福利性单位。")
    w.p("八、监狱企业证明文件（格式）", bold=True, center=True)
    w.p("（提供由省级以上监狱管理局、戒毒管理局出具的属于监狱企业的证明文件。）")
    w.p("九、服务方案（格式）", bold=True, center=True)
    w.p("（投标人根据第五章采购需求自行编制。）")
    w.page()
    w.p("附：质疑函范本", bold=True, center=True)
    w.ps(["一、质疑供应商基本信息", "质疑供应商：", "二、质疑项目基本情况", "三、质疑事项具体内容"])
    w.p("附：投诉书范本", bold=True, center=True)
    w.ps(["一、投诉相关主体基本情况", "投诉人：", "二、投诉事项具体内容"])
    return {
        "shape": "法院物业管理服务公开招标 from an electronic platform (PDF): platform name as running header, download code beside the page number, 采购包1 facts and a separate 采购计划编号, 09点30分, no deposit, review tables with 是否通过, （一）… invalid cases, ★ in a requirement table, forms …（格式） whose blanks are only bracketed hints, complaint templates",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-01-20T09:30:00", "openTime": "2027-01-20T09:30:00", "budgetYuan": "5280000",
                  "priceCapYuan": "5280000", "depositYuan": ""},
        "header": header,
        "veto": [{"head": "投标文件存在以下情形之一的，按无效投标处理",
                  "items": ["未通过资格性审查或符合性审查", "投标报价超过采购包最高限价", "未按规定进行电子签章",
                            "服务期限短于三年", "由同一电脑或同一CA证书编制、上传", "拒不按评标委员会要求"]}],
        "not_veto": ["澄清本身不作无效投标处理"],
        "star": ["驻场服务人员不少于46人", "24小时有人值守", "配备持证电工不少于2人"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价表", "price": True},
                  {"title": "身份证明"}, {"title": "授权委托书"}, {"title": "中小企业声明函"}, {"title": "残疾人福利性单位声明函"},
                  {"title": "监狱企业证明文件"}, {"title": "服务方案"}],
        "also": [],
        "not_forms": ["质疑函", "投诉书"],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方参加你方就", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称：", "company"], ["通讯地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["投标总价（元）"]},
            {"form": "身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["参加", "projectName"],
                                             ["代理人职务：", "agentPost"]],
             "beyond": ["郑重声明"]},
        ],
    }


def highway_two_envelopes(w):
    """A highway works tender in two envelopes (商务及技术文件 / 报价文件): the first envelope opens at the
    deadline, the second later; the ceiling is published only before the second opening (so not stated);
    the deposit in words and figures; invalid items numbered ⒈ ⒉ …; the format chapter in two envelopes,
    each numbered again from 一、, the price letter titled 报价函; blanks drawn with spaces and labels left
    bare (heading styles, .docx)."""
    name = "省道S312线青禾至石渠段改建工程"
    code = "QHJT-2027-SG-03"
    buyer = "青禾交通建设投资有限公司"
    agency = "陇原公路工程咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("施工招标文件", bold=True, center=True)
    w.p("（双信封）", center=True)
    w.p("招标编号：" + code, center=True)
    w.p("招标人：" + buyer, center=True)
    w.p("招标代理机构：" + agency, center=True)
    w.p("2027年1月", center=True)
    w.page()
    w.h(1, "第一章 招标公告")
    w.h(2, "1. 招标条件")
    w.p("本招标项目" + name + "已由省交通运输厅以交规划〔2026〕312号文批准建设，项目业主为" + buyer + "，建设资金来自车购税补助资金及地方配套，"
        "招标人为" + buyer + "。项目已具备招标条件，现对该项目的施工进行公开招标。")
    w.h(2, "2. 项目概况与招标范围")
    w.p("路线全长27.36公里，按二级公路标准建设，设计速度60km/h，路基宽度10米；招标范围为K0+000—K27+360段路基、路面、桥涵及交通安全设施工程。"
        "本项目划分为1个标段，计划工期24个月。")
    w.h(2, "3. 投标人资格要求")
    w.p("投标人须具备公路工程施工总承包二级及以上资质，并在人员、设备、资金等方面具备相应的施工能力；本次招标不接受联合体投标。")
    w.h(2, "4. 评标办法")
    w.p("本次招标采用双信封形式的合理低价法。第一个信封（商务及技术文件）评审合格的投标人，方可进入第二个信封（报价文件）开标。")
    w.h(2, "5. 投标文件的递交")
    w.ps(["5.1 投标文件递交的截止时间（投标截止时间，下同）为2027年3月2日9时30分。投标人应将第一个信封和第二个信封同时递交。",
          "5.2 第一个信封开标时间：同投标截止时间；第二个信封开标时间：第一个信封评审结束后另行通知。",
          "5.3 最高投标限价在第二个信封开标前3日通过交易平台公布。"])
    w.h(2, "6. 投标保证金")
    w.p("投标保证金：人民币伍拾万元（¥500,000.00），应在投标截止时间前从投标人基本账户转出。")
    w.h(2, "7. 联系方式")
    w.ps(["招 标 人：" + buyer + "  地 址：青禾市民主路33号  联系人：杜工  电 话：0930-6221001",
          "招标代理机构：" + agency + "  地 址：兰州市城关区南滨河东路569号  联系人：马工  电 话：0931-8455721"])
    w.page()
    w.h(1, "第二章 投标人须知")
    w.ps(["3.1 投标文件的组成",
          "3.1.1 第一个信封（商务及技术文件）包括：投标函、授权委托书或法定代表人身份证明、投标保证金、施工组织设计、项目管理机构、"
          "资格审查资料、承诺函。",
          "3.1.2 第二个信封（报价文件）包括：报价函、已标价工程量清单、合同用款估算表。",
          "3.1.3 两个信封应分别密封，第二个信封中出现第一个信封内容的，或第一个信封中出现投标报价的，按否决投标处理。"])
    w.page()
    w.h(1, "第三章 评标办法（合理低价法）")
    w.h(2, "3.1 第一个信封初步评审")
    w.ps(["投标人有下列情形之一的，其投标作否决处理：",
          "⒈ 第一个信封（商务及技术文件）中出现投标报价的；",
          "⒉ 投标人不具备公路工程施工总承包二级及以上资质的；",
          "⒊ 拟派项目经理未持有公路工程专业一级注册建造师证书的；",
          "⒋ 施工组织设计中的计划工期超过24个月的；",
          "⒌ 投标人被省交通运输厅评为D级信用等级的。"])
    w.h(2, "3.2 第二个信封评审")
    w.ps(["报价文件有下列情形之一的，其投标作否决处理：",
          "⒈ 投标报价超过最高投标限价的；",
          "⒉ 已标价工程量清单中删除或改动了招标人给定的暂估价、暂列金额的；",
          "⒊ 报价函未加盖投标人单位章的。",
          "已标价工程量清单中的算术性错误，评标委员会按规定修正，经投标人书面确认的修正价格对投标人起约束作用，不因此否决其投标。"])
    w.page()
    w.h(1, "第四章 合同条款及格式")
    w.p("采用《公路工程标准施工招标文件》（2018年版）通用合同条款。")
    w.h(1, "第五章 工程量清单")
    w.p("（随电子招标文件发布）")
    w.page()
    w.h(1, "第六章 投标文件格式")
    w.h(2, "第一个信封（商务及技术文件）")
    w.h(3, "一、投标函")
    w.ps(["致：" + S + "（招标人名称）",
          "在考察工程现场后，我方愿意按照" + S + "（项目名称）招标文件的全部要求承担本项目的施工，工期" + S + "个月，工程质量达到交工验收合格、"
          "竣工验收优良。我方的投标报价见第二个信封（报价文件）。",
          "我方承诺在投标有效期内不修改、撤销投标文件。",
          "投标人：",
          "单位地址：",
          "法定代表人或其委托代理人：（签字）",
          "邮政编码：",
          "日期：    年    月    日"])
    w.h(3, "二、授权委托书")
    w.ps(["本人" + S + "（姓名）系" + S + "（投标人名称）的法定代表人，现委托" + S + "（姓名）为我方代理人。代理人根据授权，以我方名义签署、澄清、"
          "递交、撤回、修改" + S + "（项目名称）施工投标文件，其法律后果由我方承担。",
          "代理人职务：" + S,
          "投标人：" + S + "（盖单位章）",
          "法定代表人：" + S + "（签字）"])
    w.h(3, "三、法定代表人身份证明")
    w.ps(["投标人名称：", "单位地址：", "姓名：" + S + "  性别：" + S + "  职务：" + S, "系" + S + "（投标人名称）的法定代表人。", "特此证明。"])
    w.h(3, "四、投标保证金")
    w.p("（附投标保证金转账凭证。）")
    w.h(3, "五、施工组织设计")
    w.p("（包括总体施工方案、路基路面及桥涵主要工程的施工方法、工期保证措施、质量与安全保证体系、环保措施。）")
    w.h(3, "六、项目管理机构")
    w.table([["职务", "姓名", "职称", "注册证书", "安全生产考核合格证"], ["项目经理", "", "", "", ""], ["项目总工", "", "", "", ""]])
    w.h(3, "七、资格审查资料")
    w.p("（营业执照、资质证书、安全生产许可证、近五年类似工程业绩。）")
    w.h(3, "八、承诺函")
    w.p("我方承诺：所报项目经理和项目总工在本项目实施期间不得更换，未在其他在建工程中任职。")
    w.h(2, "第二个信封（报价文件）")
    w.h(3, "一、报价函")
    w.ps(["致：" + S + "（招标人名称）",
          "我方愿以人民币（大写）" + S + "元（¥" + S + "）的投标总报价，按合同约定实施和完成" + S + "（项目名称）的施工。",
          "投标人：",
          "日期：    年    月    日"])
    w.h(3, "二、已标价工程量清单")
    w.p("（按第五章工程量清单格式填写，并附电子版。）")
    w.h(3, "三、合同用款估算表")
    w.table([["时间（月）", "本期用款（元）", "累计用款（元）", "累计占报价比例（%）"], ["1-3", "", "", ""], ["4-6", "", "", ""]])
    return {
        "shape": "公路施工双信封招标 (heading styles, .docx): first envelope opens at the deadline, the second on notice, the ceiling only published later (not stated), deposit 伍拾万元（¥500,000.00）, ⒈ ⒉ … items in two lists, the format chapter in two envelopes numbered again from 一、, 报价函 as the price letter, space blanks and bare labels",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-02T09:30:00", "openTime": "2027-03-02T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "500000"},
        "veto": [{"head": "投标人有下列情形之一的，其投标作否决处理",
                  "items": ["第一个信封（商务及技术文件）中出现投标报价", "不具备公路工程施工总承包二级及以上资质",
                            "未持有公路工程专业一级注册建造师证书", "计划工期超过24个月", "评为D级信用等级"]},
                 {"head": "报价文件有下列情形之一的，其投标作否决处理",
                  "items": ["投标报价超过最高投标限价", "删除或改动了招标人给定的暂估价", "报价函未加盖投标人单位章"]}],
        "not_veto": ["不因此否决其投标"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "授权委托书"}, {"title": "法定代表人身份证明"}, {"title": "投标保证金"},
                  {"title": "施工组织设计"}, {"title": "项目管理机构"}, {"title": "资格审查资料"}, {"title": "承诺函"},
                  {"title": "报价函", "price": True}, {"title": "已标价工程量清单", "price": True},
                  {"title": "合同用款估算表", "price": True}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方愿意按照", "projectName"], ["投标人：", "company"],
                                         ["单位地址：", "address"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["修改", "projectName"],
                                             ["代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["性别："]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["单位地址：", "address"], ["姓名：", "legal"],
                                                    ["系", "company"]],
             "beyond": ["转账凭证"]},
        ],
    }


def international_instruments(w):
    """机电产品国际招标 for a university's imported instruments: every heading and key line in Chinese and
    English, the 招标机构 for the agency, a budget in US dollars (no amount in yuan), the deposit in yuan
    "or its equivalent", (i) (ii) … invalid items, ★ for substantive and # for important parameters, and
    a 投标书 (Bid Form) for the letter (bold text, PDF)."""
    name = "北川大学高分辨透射电子显微镜等仪器设备采购项目"
    code = "0712-2761BC0093"
    buyer = "北川大学"
    agency = "中辰国际招标有限责任公司"
    w.running("", footer="- {PAGE} -")
    w.p("中华人民共和国", center=True)
    w.p("机电产品国际招标", center=True)
    w.p("招 标 文 件", bold=True, center=True)
    w.p("BIDDING DOCUMENTS", bold=True, center=True)
    w.p("招标编号（Bidding No.）：" + code, center=True)
    w.p("项目名称（Project Name）：" + name, center=True)
    w.p("招标人（Employer）：" + buyer, center=True)
    w.p("招标机构（Bidding Agency）：" + agency, center=True)
    w.page()
    w.p("第一章 投标邀请 Section I Invitation for Bids", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对下列产品及服务进行国际公开竞争性招标，于中国国际招标网发布招标公告，欢迎合格的投标人投标。")
    w.ps(["1.招标产品及数量：高分辨透射电子显微镜1套、场发射扫描电子显微镜1套、X射线光电子能谱仪1套，含安装、培训及三年保修。",
          "2.项目预算：128万美元（USD 1,280,000），投标报价以CIP北川大学价格报价。",
          "3.投标人资格：投标人须为所投产品制造商或其授权代理商；制造商须提供对本项目的专门授权。",
          "4.招标文件售价：人民币800元，售后不退。",
          "5.投标截止时间：2027年3月16日上午9:30（北京时间）",
          "Bid Deadline: 9:30 a.m., March 16, 2027 (Beijing Time)",
          "6.开标时间：2027年3月16日上午9:30（北京时间）",
          "开标地点：北京市海淀区西三环北路72号中辰大厦9层开标室",
          "7.投标保证金：人民币伍万元整或等值美元（RMB 50,000 or its equivalent in USD）",
          "8.联系方式：招标机构 " + agency + "，联系人：童先生、林女士，电话：010-68451234。"])
    w.page()
    w.p("第二章 投标人须知 Section II Instructions to Bidders", bold=True, center=True)
    w.ps(["1.投标文件须以中文书写，技术资料可附英文原文。",
          "2.投标报价应为在中华人民共和国境外制造的产品报CIP价，境内制造的产品报人民币价。",
          "3.投标有效期为开标之日起120日。"])
    w.page()
    w.p("第三章 评标办法 Section III Evaluation Method", bold=True, center=True)
    w.ps(["在商务评议中，投标人有下列情况之一的，其投标将被否决：",
          "(i) 投标人未提交投标保证金或金额不足、保证金形式不符合招标文件要求的；",
          "(ii) 投标文件未按招标文件要求签署、盖章的；",
          "(iii) 投标人为代理商而未提交制造商授权书的；",
          "(iv) 投标有效期不足招标文件要求的；",
          "(v) 投标人与招标人存在利害关系可能影响招标公正性的。",
          "在技术评议中，所投产品不满足招标文件中任何一条实质性要求（即标注“★”的技术参数）的，其投标将被否决。",
          "对标注“#”的重要技术参数，每有一项不满足扣减技术分2分；一般参数每有一项不满足扣减0.5分，不作为否决投标的依据。"])
    w.page()
    w.p("第四章 货物需求一览表及技术规格 Section IV Schedule of Requirements and Technical Specifications", bold=True, center=True)
    w.p("第1包 高分辨透射电子显微镜 Lot 1 HRTEM", bold=True)
    w.ps(["★1.加速电压：80kV—200kV，连续可调；",
          "★2.点分辨率：≤0.24nm；",
          "#3.STEM-HAADF分辨率：≤0.16nm；",
          "4.样品台倾转角：α≥±35°。"])
    w.p("第2包 场发射扫描电子显微镜 Lot 2 FE-SEM", bold=True)
    w.ps(["★1.二次电子分辨率：≤0.8nm@15kV，≤1.2nm@1kV；",
          "#2.放大倍数：12×—2,000,000×；",
          "3.配备能谱仪，有效面积≥60mm²。"])
    w.p("第3包 X射线光电子能谱仪 Lot 3 XPS", bold=True)
    w.ps(["★1.能量分辨率：Ag 3d5/2半峰宽≤0.45eV；",
          "2.最小分析面积：≤10μm。"])
    w.page()
    w.p("第五章 投标文件格式 Section V Bidding Forms", bold=True, center=True)
    w.p("一、投标书 Bid Form", bold=True, center=True)
    w.ps(["致：" + U + "（招标机构）",
          "To: " + U + " (Bidding Agency)",
          "根据贵方" + U + "（项目名称）的招标邀请（招标编号：" + U + "），签字代表" + U + "（姓名、职务）经正式授权并代表投标人" + U +
          "（投标人名称、地址）提交下述文件正本一份及副本四份：",
          "1.开标一览表；2.投标分项报价表；3.货物说明一览表；4.技术规格偏离表；5.商务条款偏离表；6.资格证明文件。",
          "据此函，签字代表宣布同意如下：投标人将按招标文件的规定履行合同责任和义务。",
          "投标人名称 Name of Bidder：" + U,
          "地址 Address：" + U,
          "授权代表签字 Signature of Authorized Representative：" + U,
          "日期 Date：" + U])
    w.p("二、开标一览表 Bid Summary Sheet", bold=True, center=True)
    w.table([["包号 Lot", "货物名称 Goods", "数量 Qty", "投标总价 Total Bid Price (CIP)", "币种 Currency", "交货期 Delivery"],
             ["", "", "", "", "", ""]])
    w.p("三、投标分项报价表 Price Schedule", bold=True, center=True)
    w.table([["序号", "名称", "型号", "原产地", "数量", "单价", "总价"], ["", "", "", "", "", "", ""]])
    w.p("四、货物说明一览表 Description of Goods", bold=True, center=True)
    w.table([["包号", "货物名称", "主要规格", "制造商", "原产地"], ["", "", "", "", ""]])
    w.p("五、技术规格偏离表 Technical Deviation Table", bold=True, center=True)
    w.table([["序号", "招标文件条目号", "招标规格", "投标规格", "偏离", "说明"], ["", "", "", "", "", ""]])
    w.p("六、商务条款偏离表 Commercial Deviation Table", bold=True, center=True)
    w.table([["序号", "招标文件条目号", "招标文件的商务条款", "投标文件的商务条款", "说明"], ["", "", "", "", ""]])
    w.p("七、法定代表人授权书 Power of Attorney", bold=True, center=True)
    w.ps(["本授权书声明：注册于" + U + "（国家或地区名称）的" + U + "（公司名称）的" + U + "（法定代表人姓名、职务）代表本公司授权" + U +
          "（被授权人姓名、职务）为本公司的合法代理人，就" + U + "（项目名称）的投标，以本公司名义处理一切与之有关的事务。",
          "本授权书于______年______月______日签字生效，特此声明。",
          "法定代表人签字：" + U,
          "被授权人签字：" + U,
          "单位名称（公章）：" + U])
    w.p("八、资格声明 Statement of Qualification", bold=True, center=True)
    w.p("（投标人及制造商的营业执照、制造商授权书、近三年同类产品销售业绩。）")
    w.p("九、制造商授权书 Manufacturer's Authorization", bold=True, center=True)
    w.p("我方" + U + "（制造商名称）是按" + U + "（国家名称）法律成立的制造商，兹授权" + U + "（代理商名称）就本项目提交我方制造的产品的投标。")
    return {
        "shape": "机电产品国际招标 (PDF, bold text): headings and key lines in Chinese and English, 招标机构, a budget in US dollars only (no yuan), deposit 人民币伍万元整或等值美元, (i) (ii) … items, ★ substantive and # important parameters in three lots, 投标书 (Bid Form) as the letter",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-16T09:30:00", "openTime": "2027-03-16T09:30:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": "50000"},
        "veto": [{"head": "在商务评议中，投标人有下列情况之一的，其投标将被否决",
                  "items": ["未提交投标保证金或金额不足", "未按招标文件要求签署、盖章", "未提交制造商授权书", "投标有效期不足招标文件要求",
                            "与招标人存在利害关系"]}],
        "not_veto": ["不作为否决投标的依据"],
        "star": ["加速电压：80kV—200kV", "点分辨率：≤0.24nm", "二次电子分辨率", "Ag 3d5/2半峰宽≤0.45eV"],
        "forms": [{"title": "投标书"}, {"title": "开标一览表", "price": True}, {"title": "投标分项报价表", "price": True},
                  {"title": "货物说明一览表"}, {"title": "技术规格偏离表"}, {"title": "商务条款偏离表"}, {"title": "法定代表人授权书"},
                  {"title": "资格声明"}, {"title": "制造商授权书"}],
        "also": [],
        "blanks": [
            {"form": "投标书", "blanks": [["致：", "agency"], ["根据贵方", "projectName"], ["招标编号：", "projectCode"],
                                         ["签字代表", "agent"], ["代表投标人", "company"], ["NameofBidder：", "company"],
                                         ["Address：", "address"]],
             "beyond": ["投标总价 Total Bid Price"]},
            {"form": "法定代表人授权书", "blanks": [["（国家或地区名称）的", "company"], ["的", "legal", "、"],
                                                  ["代表本公司授权", "agent"], ["合法代理人，就", "projectName"],
                                                  ["单位名称（公章）：", "company"]],
             "beyond": ["近三年同类产品销售业绩", "是按"]},
        ],
    }


def cost_consultant(w):
    """A municipal group company's public selection (公开选聘) of an engineering cost consultant: the facts
    in a two-column table on the cover page, the price a discount rate on the standard fee (so no
    ceiling), the fee budget in words and figures, 14:00前, no deposit, ◆ items under 不予通过, forms titled
    【附件N】…, blanks written as 【…】 placeholders (bold text, .docx)."""
    name = "金沙江新城城市更新项目全过程造价咨询服务"
    code = "JSJT-XP-2027-004"
    buyer = "金沙江城市建设集团有限公司"
    w.p(buyer, bold=True, center=True)
    w.p("公开选聘文件", bold=True, center=True)
    w.table([["选聘项目", name],
             ["选聘编号", code],
             ["选聘单位", buyer],
             ["选聘方式", "公开选聘（综合评分法）"],
             ["服务内容", "施工图预算编审、招标控制价编制、施工阶段全过程造价控制、竣工结算审核"],
             ["咨询费预算", "人民币壹佰叁拾伍万元（¥1,350,000.00）"],
             ["报价方式", "以《建设工程造价咨询服务收费标准》计算的基准收费为基础报下浮率，下浮率不得低于15%"],
             ["响应文件递交截止时间", "2027年1月8日（周五）14:00前"],
             ["响应文件开启时间", "2027年1月8日14:00"],
             ["开启地点", "金沙江城市建设集团有限公司12楼第三会议室"],
             ["响应保证金", "不收取"],
             ["联系人", "蒲女士  0812-3318806"]], bold_first=False)
    w.page()
    w.p("一、选聘须知", bold=True)
    w.ps(["1.本次选聘由选聘单位自行组织，选聘小组由选聘单位从内部专家库中随机抽取五人组成。",
          "2.响应人应具有独立法人资格，具有良好的商业信誉；近三年（2024年1月1日以来）承担过不少于2个建安工程费5亿元以上项目的全过程造价咨询业绩。",
          "3.本项目不接受联合体响应，中选后不得转包或分包。"])
    w.p("二、评审程序", bold=True)
    w.ps(["选聘小组对响应文件进行符合性审查，有下列情形之一的，不予通过符合性审查，不再进入下一步评审：",
          "◆ 响应文件未按【附件】格式编制或未加盖响应人公章的；",
          "◆ 下浮率低于15%或报出两个及以上下浮率的；",
          "◆ 拟派项目负责人不具有一级造价工程师注册证书的；",
          "◆ 响应人近三年在选聘单位的履约评价中被评为不合格的；",
          "◆ 响应文件载明的服务期限不满足选聘文件要求的。",
          "响应文件中的笔误可由响应人在选聘小组要求时澄清，澄清不改变响应实质内容的，仍可通过符合性审查。"])
    w.p("三、评分标准", bold=True)
    w.table([["评分项", "分值", "评分标准"],
             ["企业业绩", "20", "每提供一个符合要求的全过程造价咨询业绩得5分，最高20分"],
             ["项目团队", "25", "项目负责人为一级造价工程师且具有高级职称的得10分"],
             ["服务方案", "30", "全过程控制方案完善、针对性强的得20-30分"],
             ["报价", "25", "下浮率最高的得满分，其余按比例计分"]])
    w.p("四、服务要求", bold=True)
    w.ps(["★1.项目负责人及造价控制组主要人员须驻场办公，每月驻场不少于20个工作日。",
          "★2.竣工结算审核须在收到完整结算资料后60个日历天内完成。",
          "3.每季度向选聘单位提交造价控制动态分析报告。"])
    w.page()
    w.p("五、响应文件格式", bold=True)
    w.p("【附件1】选聘响应函", bold=True, center=True)
    w.ps(["致：【选聘单位名称】",
          "我方已详细阅读【项目名称】（选聘编号：【选聘编号】）的选聘文件，自愿参加本次选聘，现郑重承诺：",
          "一、我方对选聘文件的全部内容无异议，响应文件自递交截止之日起90日内有效；",
          "二、我方按附件2所报下浮率承担本项目全过程造价咨询服务。",
          "响应人名称（公章）：【机构名称】",
          "统一社会信用代码：【信用代码】",
          "注册地址：【注册地址】",
          "法定代表人或委托代理人（签字）：",
          "日期：【年月日】"])
    w.p("【附件2】下浮率报价函", bold=True, center=True)
    w.table([["项目名称", "下浮率（%）", "大写", "备注"], [name, "", "", "基准收费按收费标准计算"]])
    w.p("【附件3】法定代表人授权委托书", bold=True, center=True)
    w.ps(["本人【法定代表人姓名】系【机构名称】的法定代表人，现授权【代理人姓名】（职务：【代理人职务】）作为我单位的委托代理人，参加"
          "【项目名称】的选聘活动，代理人在选聘过程中签署的一切文件，我单位均予以承认。",
          "响应人名称（公章）：【机构名称】"])
    w.p("【附件4】营业执照及资质证明", bold=True, center=True)
    w.p("（提供营业执照副本、一级造价工程师注册证书复印件。）")
    w.p("【附件5】类似项目业绩一览表", bold=True, center=True)
    w.table([["序号", "项目名称", "委托单位", "建安工程费（亿元）", "服务内容", "合同签订时间"], ["", "", "", "", "", ""]])
    w.p("【附件6】项目团队人员表", bold=True, center=True)
    w.table([["姓名", "拟任岗位", "职称", "注册证书编号", "驻场安排"], ["", "", "", "", ""]])
    w.p("【附件7】全过程造价咨询服务方案", bold=True, center=True)
    w.p("（格式自拟。）")
    return {
        "shape": "集团公司公开选聘 (cost consultant, bold text, .docx): facts in a two-column table on the cover page, a discount rate on the standard fee (no ceiling), 咨询费预算 in words and figures, 14:00前, no deposit, ◆ items under 不予通过符合性审查, ★ service terms, forms 【附件N】… with 【…】 placeholders for blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": "",
                  "bidDeadline": "2027-01-08T14:00:00", "openTime": "2027-01-08T14:00:00", "budgetYuan": "1350000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "有下列情形之一的，不予通过符合性审查",
                  "items": ["未按【附件】格式编制或未加盖响应人公章", "下浮率低于15%或报出两个及以上下浮率",
                            "不具有一级造价工程师注册证书", "被评为不合格", "服务期限不满足选聘文件要求"]}],
        "not_veto": ["仍可通过符合性审查"],
        "star": ["每月驻场不少于20个工作日", "60个日历天内完成"],
        "forms": [{"title": "选聘响应函"}, {"title": "下浮率报价函", "price": True}, {"title": "法定代表人授权委托书"},
                  {"title": "营业执照及资质证明"}, {"title": "类似项目业绩一览表"}, {"title": "项目团队人员表"},
                  {"title": "全过程造价咨询服务方案"}],
        "also": [],
        "blanks": [
            {"form": "选聘响应函", "blanks": [["致：", "purchaser"], ["我方已详细阅读", "projectName"], ["选聘编号：", "projectCode"],
                                             ["响应人名称（公章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                             ["注册地址：", "address"]],
             "beyond": ["基准收费按收费标准计算"]},
            {"form": "法定代表人授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["（职务：", "agentPost"],
                                                      ["参加", "projectName"], ["响应人名称（公章）：", "company"]],
             "beyond": ["营业执照副本"]},
        ],
    }


def software_consultation(w):
    """A data bureau's competitive consultation for software development reserved for small firms: a
    磋商保证金 in figures only, budget and a lower ceiling, 14点30分, the invalid cases written 一是…；二是…
    in one paragraph, ★ items, a first and a final price sheet, forms titled with their number behind
    (磋商响应函（附件1）), full-width underscore blanks (bold text, .doc)."""
    name = "临湘市一网通办政务服务平台迭代升级开发项目"
    code = "LXSJ-CS-2027-0015"
    buyer = "临湘市政务服务和大数据管理局"
    agency = "湘楚项目管理咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性磋商文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.page()
    w.p("第一章 磋商公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对" + name + "进行竞争性磋商，本项目专门面向小微企业采购，欢迎符合条件的供应商参加。")
    w.ps(["一、采购内容：统一身份认证、事项库、智能导办及“好差评”模块的迭代开发，含一年免费运维，开发周期150日历天。",
          "二、预算金额：68.5万元；最高限价：66万元。",
          "三、磋商保证金：8000元（须在响应文件提交截止时间前到账）。",
          "四、获取磋商文件时间：2027年1月4日至2027年1月8日。",
          "五、响应文件提交截止时间：2027年1月19日14点30分（北京时间）；磋商时间：同响应文件提交截止时间。",
          "六、地点：临湘市公共资源交易中心三楼第4磋商室。",
          "七、联系方式：采购人 " + buyer + "  易先生 0730-3721186；代理机构 " + agency + "  黎女士 0730-8229901。"])
    w.page()
    w.p("第二章 磋商程序", bold=True, center=True)
    w.ps(["1.磋商小组由采购人代表和评审专家共三人组成，与通过符合性审查的供应商分别进行磋商。",
          "2.磋商结束后，磋商小组要求所有继续参加磋商的供应商在规定时间内提交最后报价，最后报价以《最后报价表》为准。",
          "3.无效响应：响应文件有下列情形之一的，按无效响应处理：一是未按规定缴纳磋商保证金的；二是供应商不属于小微企业或未提供中小企业声明函的；"
          "三是最后报价超过最高限价的；四是开发周期超过150日历天的；五是不满足采购需求中标注★号条款的。",
          "4.供应商在磋商中对非实质性内容作出的澄清或补充，不视为无效响应。"])
    w.page()
    w.p("第三章 采购需求", bold=True, center=True)
    w.ps(["★1.系统须基于国产化操作系统和数据库部署，兼容现有政务云环境。",
          "★2.须通过网络安全等级保护三级测评，测评费用由供应商承担。",
          "3.开发过程采用敏捷迭代，每两周向采购人演示一次。",
          "▲4.供应商须承诺源代码及全部技术文档的知识产权归采购人所有。"])
    w.p("第四章 评审办法", bold=True, center=True)
    w.table([["评审项", "分值", "评审标准"],
             ["技术方案", "45", "架构设计合理、模块划分清晰的得35-45分"],
             ["项目团队", "15", "项目经理具有系统架构设计师证书的得5分"],
             ["价格", "30", "满足磋商文件要求且最后报价最低的为磋商基准价"]])
    w.page()
    w.p("第五章 响应文件格式", bold=True, center=True)
    w.p("磋商响应函（附件1）", bold=True, center=True)
    w.ps(["致：" + FU,
          "我方收到" + FU + "（项目名称）的磋商文件（项目编号：" + FU + "），经研究，决定参加磋商，并承诺：",
          "1.我方同意按磋商文件的规定提供服务，首次报价见首次报价表；",
          "2.响应文件自提交截止之日起90天内有效。",
          "供应商名称（公章）：" + FU,
          "单位地址：" + FU,
          "法定代表人或授权代表（签字）：" + FU,
          "日期：" + FU])
    w.p("首次报价表（附件2）", bold=True, center=True)
    w.table([["项目名称", "开发周期", "首次报价（元）", "备注"], [name, "", "", ""]])
    w.p("最后报价表（附件3）", bold=True, center=True)
    w.p("（磋商结束后当场填写提交。）")
    w.table([["项目名称", "最后报价（元）", "大写"], [name, "", ""]])
    w.p("法定代表人身份证明书（附件4）", bold=True, center=True)
    w.ps(["供应商名称：" + FU, "注册地址：" + FU, "姓名：" + FU + "  职务：" + FU, "系" + FU + "（供应商名称）的法定代表人。"])
    w.p("法定代表人授权书（附件5）", bold=True, center=True)
    w.ps(["本人" + FU + "（法定代表人姓名）系" + FU + "（供应商名称）的法定代表人，现授权" + FU + "（被授权人姓名）为我单位代理人，参加" + FU +
          "（项目名称）的磋商活动，以我单位名义签署响应文件、进行磋商、提交最后报价。",
          "被授权人职务：" + FU,
          "供应商名称（公章）：" + FU])
    w.p("中小企业声明函（附件6）", bold=True, center=True)
    w.p("本公司郑重声明，本公司参加" + FU + "的" + FU + "采购活动，服务全部由符合政策要求的小微企业承接。")
    w.p("技术方案（附件7）", bold=True, center=True)
    w.p("（包括需求理解、总体架构、功能设计、国产化适配、实施计划及运维方案，格式自拟。）")
    return {
        "shape": "政务数据局软件开发竞争性磋商 reserved for small firms (bold text, .doc): 预算68.5万元 with a lower ceiling 66万元, deposit 8000元, 14点30分, the invalid cases 一是…二是… inline in one paragraph, ★/▲ requirements, first and final price sheets, forms titled 磋商响应函（附件1）…, full-width underscore blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-01-19T14:30:00", "openTime": "", "budgetYuan": "685000",
                  "priceCapYuan": "660000", "depositYuan": "8000"},
        "veto": [{"head": "响应文件有下列情形之一的，按无效响应处理",
                  "items": ["未按规定缴纳磋商保证金", "不属于小微企业或未提供中小企业声明函", "最后报价超过最高限价",
                            "开发周期超过150日历天", "不满足采购需求中标注★号条款"]}],
        "not_veto": ["不视为无效响应"],
        "star": ["基于国产化操作系统和数据库部署", "网络安全等级保护三级测评", "知识产权归采购人所有"],
        "forms": [{"title": "磋商响应函"}, {"title": "首次报价表", "price": True}, {"title": "最后报价表", "price": True},
                  {"title": "法定代表人身份证明书"}, {"title": "法定代表人授权书"}, {"title": "中小企业声明函"}, {"title": "技术方案"}],
        "also": [],
        "blanks": [
            {"form": "磋商响应函", "blanks": [["致：", "addressee"], ["我方收到", "projectName"], ["项目编号：", "projectCode"],
                                             ["供应商名称（公章）：", "company"], ["单位地址：", "address"]],
             "beyond": ["首次报价（元）"]},
            {"form": "法定代表人身份证明书", "blanks": [["供应商名称：", "company"], ["注册地址：", "address"], ["姓名：", "legal"],
                                                      ["系", "company"]],
             "beyond": ["现授权"]},
            {"form": "法定代表人授权书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                                  ["被授权人职务：", "agentPost"], ["供应商名称（公章）：", "company"]],
             "beyond": ["郑重声明"]},
        ],
    }


def hospital_marks_column(w):
    """A hospital's open tender for an angiography system: the ★ / ▲ marks stand in a column of their own
    beside each parameter, the budget in words with figures and a ceiling, the deposit in 万元, a
    deadline written 2027年2月25日（星期四）上午九点三十分, invalid items numbered 1. but under a head that says
    作无效标处理, the letter of tender drawn as a two-column table, the authorisation's blanks empty
    brackets （    ）, forms titled "一 投标函" without punctuation (bold text, .docx)."""
    name = "南浔市人民医院数字减影血管造影系统（DSA）采购项目"
    code = "NXYY-ZB-2027-008"
    buyer = "南浔市人民医院"
    agency = "浙北招标咨询有限公司"
    w.p(name, bold=True, center=True)
    w.p("公开招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购单位：" + buyer, center=True)
    w.p("代理机构：" + agency, center=True)
    w.page()
    w.p("第一部分 招标公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，就" + name + "进行公开招标，欢迎国内合格的供应商投标。")
    w.ps(["1.采购内容：大平板数字减影血管造影系统1套，含安装、调试、培训及五年原厂保修。",
          "2.采购预算：人民币柒佰陆拾万元整（¥7,600,000.00）；最高限价：人民币柒佰伍拾万元整（¥7,500,000.00）。",
          "3.投标保证金：7.5万元。",
          "4.投标截止时间和开标时间：2027年2月25日（星期四）上午九点三十分。",
          "5.开标地点：南浔市公共资源交易中心五楼开标室。",
          "6.采购单位联系人：设备科 沈工 0572-3016688；代理机构联系人：吴女士 0572-2159900。"])
    w.page()
    w.p("第二部分 投标须知", bold=True, center=True)
    w.ps(["1.投标人须为所投设备的生产厂家或其授权经销商，所投设备须具有有效的医疗器械注册证。",
          "2.本项目为进口产品采购，已经财政部门论证核准。",
          "3.投标有效期：投标截止之日起90日。"])
    w.page()
    w.p("第三部分 技术参数及要求", bold=True, center=True)
    w.p("标注“★”的为实质性参数，不满足即作无效标处理；标注“▲”的为重要参数。", bold=False)
    w.table([["序号", "标识", "参数名称", "技术要求"],
             ["1", "★", "平板探测器", "动态平板探测器，有效成像尺寸不小于30cm×40cm"],
             ["2", "★", "球管热容量", "X线球管阳极热容量不小于3.0MHU"],
             ["3", "▲", "三维重建", "具有旋转DSA及三维血管重建功能，重建时间不大于10秒"],
             ["4", "", "机架", "落地式C臂，C臂旋转速度不小于20°/秒"],
             ["5", "▲", "低剂量技术", "具有脉冲透视及虚拟准直功能，透视脉冲频率可选不少于5档"],
             ["6", "", "高压发生器", "输出功率不小于100kW"],
             ["7", "★", "售后服务", "整机原厂保修五年，保修期内开机率不低于95%"]])
    w.page()
    w.p("第四部分 评标办法", bold=True, center=True)
    w.ps(["有下列情形之一的，作无效标处理：",
          "1.未按规定足额缴纳投标保证金的；",
          "2.投标报价高于最高限价的；",
          "3.所投设备不满足“★”参数中任何一项的；",
          "4.投标人未提供生产厂家对本项目授权的；",
          "5.投标文件未按招标文件要求签署、盖章的。",
          "“▲”参数每负偏离一项扣2分，一般参数每负偏离一项扣0.5分，技术偏离不作无效标处理。"])
    w.page()
    w.p("第五部分 投标文件格式", bold=True, center=True)
    w.p("一 投标函", bold=True, center=True)
    w.p("致：" + buyer + "、" + agency)
    w.p("我方已详细阅读贵方的招标文件，现按下表提交投标文件，并保证所提供的全部资料真实、准确。")
    w.table([["项目名称", ""],
             ["项目编号", ""],
             ["投标人名称", ""],
             ["统一社会信用代码", ""],
             ["投标人地址", ""],
             ["投标总价（元）", ""],
             ["交货期", ""],
             ["法定代表人或授权代表（签字）", ""]], bold_first=False)
    w.p("二 开标一览表", bold=True, center=True)
    w.table([["设备名称", "品牌", "型号", "产地", "数量", "投标总价（元）"], ["数字减影血管造影系统", "", "", "", "1套", ""]])
    w.p("三 分项报价明细表", bold=True, center=True)
    w.table([["序号", "部件名称", "规格型号", "数量", "单价（元）", "小计（元）"], ["", "", "", "", "", ""]])
    w.p("四 技术偏离表", bold=True, center=True)
    w.table([["序号", "标识", "招标要求", "投标响应", "偏离（正/负/无）", "证明材料页码"], ["", "", "", "", "", ""]])
    w.p("五 法定代表人授权委托书", bold=True, center=True)
    w.ps(["兹授权（          ）同志为我公司参加贵单位组织的（          ）项目投标活动的全权代表，处理投标、签约等一切事宜。",
          "被授权人职务：（          ）",
          "法定代表人：（          ）",
          "投标人名称（公章）：（          ）"])
    w.p("六 厂家授权书", bold=True, center=True)
    w.p("（提供生产厂家针对本项目出具的授权书原件扫描件。）")
    w.p("七 售后服务承诺", bold=True, center=True)
    w.p("（承诺保修期、响应时间、备件供应及工程师培训安排。）")
    return {
        "shape": "医院DSA公开招标 (bold text, .docx): ★/▲ in a column of their own beside each parameter, budget in words with figures and a lower ceiling, deposit 7.5万元, 上午九点三十分 with the weekday, 1. items under 作无效标处理, the letter of tender as a two-column table, empty-bracket blanks （    ）, forms 一 投标函 … without punctuation",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-25T09:30:00", "openTime": "2027-02-25T09:30:00", "budgetYuan": "7600000",
                  "priceCapYuan": "7500000", "depositYuan": "75000"},
        "veto": [{"head": "有下列情形之一的，作无效标处理",
                  "items": ["未按规定足额缴纳投标保证金", "投标报价高于最高限价", "不满足“★”参数中任何一项",
                            "未提供生产厂家对本项目授权", "未按招标文件要求签署、盖章"]}],
        "not_veto": ["技术偏离不作无效标处理"],
        "star": ["有效成像尺寸不小于30cm×40cm", "阳极热容量不小于3.0MHU", "旋转DSA及三维血管重建", "虚拟准直功能",
                 "整机原厂保修五年"],
        "forms": [{"title": "投标函"}, {"title": "开标一览表", "price": True}, {"title": "分项报价明细表", "price": True},
                  {"title": "技术偏离表"}, {"title": "法定代表人授权委托书"}, {"title": "厂家授权书"}, {"title": "售后服务承诺"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["项目名称", "projectName"], ["项目编号", "projectCode"], ["投标人名称", "company"],
                                         ["统一社会信用代码", "creditCode"], ["投标人地址", "address"]],
             "beyond": ["品牌型号产地"]},
            {"form": "法定代表人授权委托书", "blanks": [["兹授权（", "agent"], ["贵单位组织的（", "projectName"],
                                                      ["被授权人职务：（", "agentPost"], ["法定代表人：（", "legal"],
                                                      ["投标人名称（公章）：（", "company"]],
             "beyond": ["生产厂家针对本项目"]},
        ],
    }


def canteen_lots(w):
    """A county education bureau's canteen food supply in three lots, each with its own deposit and a
    discount-rate quote on the monthly market price (no budget, no ceiling, no single deposit), the
    deadline as 2027.2.22 9:00, the invalid list a 序号 / 情形 table headed 有下列情形之一的，其投标无效, ★
    food-safety terms, forms as 附件3.1 … with a quote sheet for each lot, ××× placeholders (bold text,
    PDF)."""
    name = "清源县2027年度中小学校食堂大宗食材配送服务项目"
    code = "QYJY-2027-GK-02"
    buyer = "清源县教育局"
    agency = "晋阳招标有限公司"
    w.running("清源县中小学校食堂大宗食材配送服务项目招标文件", footer="{PAGE}")
    w.p(name, bold=True, center=True)
    w.p("招标文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer + "    代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 招标公告", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，对" + name + "进行公开招标。本项目分三个标段，投标人可兼投，但最多中一个标段。")
    w.table([["标段", "配送内容", "配送学校", "投标保证金（元）"],
             ["一标段", "米、面、食用油", "城区及东部乡镇学校28所", "20000"],
             ["二标段", "肉类、禽蛋类", "城区及东部乡镇学校28所", "30000"],
             ["三标段", "蔬菜、水果、豆制品", "全县学校46所", "15000"]])
    w.ps(["报价方式：以清源县价格监测中心每月发布的食材市场指导价为基准报下浮率，按实际配送量结算。",
          "投标截止时间：2027.2.22 9:00",
          "开标时间：2027.2.22 9:00，地点：清源县公共资源交易中心一楼开标室。",
          "投标保证金按标段缴纳，兼投多个标段的分别缴纳。",
          "采购人：" + buyer + "，地址：清源县文化路18号，联系人：韩老师。",
          "代理机构：" + agency + "，地址：太原市迎泽大街289号，联系人：闫工。"])
    w.page()
    w.p("第二章 采购需求", bold=True, center=True)
    w.ps(["★1.投标人须具有有效的食品经营许可证（或食品生产许可证），经营范围覆盖所投标段食材。",
          "★2.肉类须提供动物检疫合格证明和肉品品质检验合格证明，每批次随货提供。",
          "★3.须配备冷链配送车辆不少于3台，具有车载温度实时监控功能。",
          "4.每日6:30前将食材送达各学校食堂，节假日按学校通知执行。"])
    w.page()
    w.p("第三章 评标办法", bold=True, center=True)
    w.p("有下列情形之一的，其投标无效：")
    w.table([["序号", "情形"],
             ["1", "未按所投标段缴纳投标保证金"],
             ["2", "不具有有效的食品经营许可证"],
             ["3", "同一标段报出两个下浮率"],
             ["4", "下浮率为负数或超过30%未作书面说明"],
             ["5", "不满足采购需求中★号条款"]])
    w.p("投标人对一般条款的负偏离，在评分中酌情扣分，不影响其投标有效性。")
    w.page()
    w.p("第四章 投标文件格式", bold=True, center=True)
    w.p("附件3.1 投标函", bold=True, center=True)
    w.ps(["致：×××（采购人名称）",
          "我方参加×××（项目名称）第×××标段的投标，项目编号：×××，经详细研究招标文件，愿意按下浮率报价承担该标段配送服务。",
          "投标人名称（盖章）：×××",
          "地址：×××",
          "统一社会信用代码：×××",
          "日期：×××"])
    w.p("附件3.2 报价表（一标段）", bold=True, center=True)
    w.table([["标段", "配送内容", "下浮率（%）"], ["一标段", "米、面、食用油", ""]])
    w.p("附件3.3 报价表（二标段）", bold=True, center=True)
    w.table([["标段", "配送内容", "下浮率（%）"], ["二标段", "肉类、禽蛋类", ""]])
    w.p("附件3.4 报价表（三标段）", bold=True, center=True)
    w.table([["标段", "配送内容", "下浮率（%）"], ["三标段", "蔬菜、水果、豆制品", ""]])
    w.p("附件3.5 法定代表人身份证明", bold=True, center=True)
    w.ps(["×××（姓名）同志，现任我单位×××（职务），为×××（单位名称）的法定代表人，特此证明。",
          "单位地址：×××"])
    w.p("附件3.6 授权委托书", bold=True, center=True)
    w.ps(["本人×××（法定代表人姓名）系×××（投标人名称）的法定代表人，现授权×××（被授权人姓名）为我公司代理人，参加×××（项目名称）"
          "的投标活动。",
          "被授权人职务：×××",
          "投标人名称（盖章）：×××"])
    w.p("附件3.7 食材配送服务方案", bold=True, center=True)
    w.p("（包括食材采购渠道、检验检测、仓储冷链、配送线路及应急保障，格式自拟。）")
    w.p("附件3.8 食品安全承诺书", bold=True, center=True)
    w.p("我公司承诺所配送食材均符合食品安全国家标准，如发生食品安全事故，承担全部法律责任。")
    return {
        "shape": "县教育局食堂食材配送公开招标 in three 标段 (PDF, running header, bold text): a deposit for each lot and no single one, a discount-rate quote (no budget, no ceiling), 2027.2.22 9:00, the invalid list a 序号/情形 table, ★ food-safety terms, forms 附件3.1 … with a quote sheet for each lot, ××× placeholders",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-02-22T09:00:00", "openTime": "2027-02-22T09:00:00", "budgetYuan": "",
                  "priceCapYuan": "", "depositYuan": ""},
        "header": "清源县中小学校食堂大宗食材配送服务项目招标文件",
        "veto": [{"head": "有下列情形之一的，其投标无效",
                  "items": ["未按所投标段缴纳投标保证金", "不具有有效的食品经营许可证", "同一标段报出两个下浮率",
                            "下浮率为负数或超过30%未作书面说明", "不满足采购需求中★号条款"]}],
        "not_veto": ["不影响其投标有效性"],
        "star": ["有效的食品经营许可证（或食品生产许可证）", "动物检疫合格证明", "冷链配送车辆不少于3台"],
        "forms": [{"title": "投标函"}, {"title": "报价表（一标段）", "price": True}, {"title": "报价表（二标段）", "price": True},
                  {"title": "报价表（三标段）", "price": True}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "食材配送服务方案"}, {"title": "食品安全承诺书"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方参加", "projectName"], ["项目编号：", "projectCode"],
                                         ["投标人名称（盖章）：", "company"], ["地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["米、面、食用油"]},
            {"form": "法定代表人身份证明", "blanks": [["", "legal"], ["为", "company"], ["单位地址：", "address"]],
             "beyond": ["现授权"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现授权", "agent"], ["参加", "projectName"],
                                             ["被授权人职务：", "agentPost"], ["投标人名称（盖章）：", "company"]],
             "beyond": ["食材采购渠道"]},
        ],
    }


def village_water(w):
    """A town government's small water-supply works tender whose whole notice is one four-column table
    (label, value, label, value), the ceiling there as 招标控制价 in yuan with cents, the deposit 2万元, a
    deadline 2027年3月18日10:00整, invalid items ① … (but under 有下列情况之一者，为无效投标文件), forms 格式一 …
    whose blanks are dotted lines (heading styles, .docx)."""
    name = "桃溪镇农村供水保障提升工程（第二批）"
    code = "TXZ-GS-2027-01"
    buyer = "桃溪镇人民政府"
    agency = "黔南诚信工程咨询有限公司"
    w.h(1, name + "施工招标公告")
    w.table([["项目名称", name, "招标编号", code],
             ["招标人", buyer, "招标代理", agency],
             ["建设地点", "桃溪镇坝子村、石门村、龙潭村", "资金来源", "省级水利发展资金及县级配套"],
             ["建设规模", "新建蓄水池3座，铺设供水管网41.2公里", "计划工期", "120日历天"],
             ["资质要求", "水利水电工程施工总承包三级及以上", "项目经理", "水利水电工程专业二级注册建造师"],
             ["招标控制价", "3,486,215.00元", "投标保证金", "2万元"],
             ["投标截止时间", "2027年3月18日10:00整", "开标时间", "同投标截止时间"],
             ["开标地点", "黔南州公共资源交易中心都匀分中心", "联合体投标", "不接受"],
             ["招标人联系人", "罗工  0854-8221012", "代理机构联系人", "杨工  0854-8320666"]], bold_first=False)
    w.page()
    w.h(1, "投标人须知")
    w.ps(["1.投标人应按本文件“投标文件格式”编制投标文件，一正一副并附电子版。",
          "2.投标有效期为投标截止之日起60日历天。",
          "3.投标报价采用工程量清单计价，投标人不得改动工程量清单的项目和数量。"])
    w.h(1, "评标办法（经评审的最低投标价法）")
    w.ps(["有下列情况之一者，为无效投标文件：",
          "①投标文件未按规定盖章和签字的；",
          "②投标报价高于招标控制价的；",
          "③项目经理不具备水利水电工程专业二级及以上注册建造师资格的；",
          "④未按规定提交投标保证金的；",
          "⑤投标工期超过120日历天的。",
          "投标报价中的算术错误按规定修正，修正后的报价经投标人确认后有效，不视为无效投标文件。"])
    w.h(1, "投标文件格式")
    w.h(2, "格式一 投标函")
    w.ps(["致：" + DOTS + "（招标人）",
          "我方已仔细研究" + DOTS + "（项目名称）招标文件的全部内容，愿以人民币" + DOTS + "元的投标价，按合同约定完成全部工程，工期" + DOTS +
          "日历天。",
          "投标人：" + DOTS + "（盖单位章）",
          "单位地址：" + DOTS,
          "统一社会信用代码：" + DOTS,
          "日期：" + DOTS])
    w.h(2, "格式二 法定代表人身份证明")
    w.ps(["投标人名称：" + DOTS, "姓名：" + DOTS + "  职务：" + DOTS, "系" + DOTS + "（投标人名称）的法定代表人。"])
    w.h(2, "格式三 授权委托书")
    w.ps(["本人" + DOTS + "（姓名）系" + DOTS + "（投标人名称）的法定代表人，现委托" + DOTS + "（姓名）为我方代理人，以我方名义参加" + DOTS +
          "（项目名称）的投标，签署投标文件并处理有关事宜。",
          "代理人职务：" + DOTS,
          "投标人：" + DOTS + "（盖单位章）"])
    w.h(2, "格式四 已标价工程量清单")
    w.p("（按招标人提供的工程量清单填报。）")
    w.h(2, "格式五 施工组织设计")
    w.p("（包括施工方案、进度计划、质量安全措施、管网试压及消毒方案。）")
    w.h(2, "格式六 项目管理机构")
    w.table([["职务", "姓名", "职称", "证书编号"], ["项目经理", "", "", ""], ["技术负责人", "", "", ""], ["安全员", "", "", ""]])
    return {
        "shape": "镇政府农村供水施工招标 (heading styles, .docx): the whole notice one four-column table (label, value, label, value), 招标控制价 3,486,215.00元, deposit 2万元, 10:00整, ① items under 为无效投标文件, forms 格式一 … with dotted-line blanks",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-03-18T10:00:00", "openTime": "2027-03-18T10:00:00", "budgetYuan": "",
                  "priceCapYuan": "3486215", "depositYuan": "20000"},
        "veto": [{"head": "有下列情况之一者，为无效投标文件",
                  "items": ["未按规定盖章和签字", "投标报价高于招标控制价", "不具备水利水电工程专业二级及以上注册建造师资格",
                            "未按规定提交投标保证金", "投标工期超过120日历天"]}],
        "not_veto": ["不视为无效投标文件"],
        "star": [],
        "forms": [{"title": "投标函"}, {"title": "法定代表人身份证明"}, {"title": "授权委托书"},
                  {"title": "已标价工程量清单", "price": True}, {"title": "施工组织设计"}, {"title": "项目管理机构"}],
        "also": [],
        "blanks": [
            {"form": "投标函", "blanks": [["致：", "addressee"], ["我方已仔细研究", "projectName"], ["投标人：", "company"],
                                         ["单位地址：", "address"], ["统一社会信用代码：", "creditCode"]],
             "beyond": ["的法定代表人"]},
            {"form": "法定代表人身份证明", "blanks": [["投标人名称：", "company"], ["姓名：", "legal"], ["系", "company"]],
             "beyond": ["现委托"]},
            {"form": "授权委托书", "blanks": [["本人", "legal"], ["系", "company"], ["现委托", "agent"], ["参加", "projectName"],
                                             ["代理人职务：", "agentPost"], ["投标人：", "company"]],
             "beyond": ["按招标人提供的工程量清单"]},
        ],
    }


def social_work(w):
    """A civil affairs bureau's purchase of social-work services (政府购买服务) from social organisations by
    competitive negotiation: the bidders are 社会组织 with a 法定代表人（理事长）, the budget called 项目经费,
    a deadline in 下午3时整, the deposit waived, invalid items lettered （A）（B）…, ★ service targets, the form
    titles boxed in one-cell tables, blanks in a two-column table for the certificate (bold text, .doc)."""
    name = "丰宁区2027年困境儿童关爱社会工作服务项目"
    code = "FNMZ-TP-2027-006"
    buyer = "丰宁区民政局"
    agency = "冀北公共采购服务有限公司"
    w.p(name, bold=True, center=True)
    w.p("竞争性谈判文件", bold=True, center=True)
    w.p("项目编号：" + code, center=True)
    w.p("采购人：" + buyer, center=True)
    w.p("采购代理机构：" + agency, center=True)
    w.page()
    w.p("第一章 谈判邀请", bold=True, center=True)
    w.p(agency + "受" + buyer + "委托，以竞争性谈判方式采购" + name + "，邀请依法登记的社会组织参加谈判。")
    w.ps(["一、服务内容：为全区312名困境儿童提供个案管理、家庭探访、心理支持及成长小组服务，服务期12个月。",
          "二、项目经费：人民币肆拾贰万元（¥420,000.00）。",
          "三、供应商资格：在民政部门依法登记的社会组织，近两年年度检查合格或年度报告已按时报送，社会组织评估等级3A及以上。",
          "四、响应文件递交截止时间及谈判时间：2027年1月27日下午3时整。",
          "五、地点：丰宁区政务服务中心四楼谈判室。",
          "六、本项目免收谈判保证金。",
          "七、联系方式：采购人 " + buyer + " 社会事务科 白女士 0314-8821365；代理机构 " + agency + " 任工 0314-2058866。"])
    w.page()
    w.p("第二章 供应商须知", bold=True, center=True)
    w.ps(["1.响应文件由资格证明文件、服务方案和报价文件组成。",
          "2.谈判小组所有成员集中与单一供应商分别进行谈判，谈判后供应商提交最后报价。",
          "3.响应文件有下列情形之一的，视为未实质性响应谈判文件，作无效处理：",
          "（A）供应商不是依法登记的社会组织的；",
          "（B）社会组织评估等级低于3A的；",
          "（C）最后报价超过项目经费的；",
          "（D）拟派项目主管不具有社会工作师（中级）职业资格的；",
          "（E）响应文件未加盖供应商公章的。",
          "4.服务方案中的一般性缺陷，由谈判小组在评审时扣分，不作无效处理。"])
    w.page()
    w.p("第三章 服务需求", bold=True, center=True)
    w.ps(["★1.配备专职社会工作者不少于6名，其中持证社会工作者不少于4名。",
          "★2.全年完成家庭探访不少于1248人次，重点个案不少于40个。",
          "3.每季度开展一次成长小组活动，每次参与儿童不少于15人。",
          "4.建立一人一档，服务记录完整可查。"])
    w.page()
    w.p("第四章 响应文件格式", bold=True, center=True)
    w.boxed("响应函")
    w.ps(["致：" + U,
          "我单位已详细阅读" + U + "（项目名称）竞争性谈判文件（项目编号：" + U + "），愿意参加谈判并按谈判文件要求提供服务。",
          "我单位承诺：响应文件自递交截止之日起60日内有效。",
          "供应商名称（公章）：" + U,
          "统一社会信用代码：" + U,
          "住    所：" + U,
          "日    期：" + U])
    w.boxed("首轮报价表")
    w.table([["项目名称", "服务期", "首轮报价（元）"], [name, "12个月", ""]])
    w.boxed("法定代表人（理事长）身份证明")
    w.table([["单位名称", ""], ["住所", ""], ["法定代表人姓名", ""], ["职务", "理事长"]], bold_first=False)
    w.boxed("授权委托书")
    w.ps(["委托单位：" + U,
          "法定代表人（理事长）：" + U,
          "受托人：" + U + "    职务：" + U,
          "兹委托受托人代表我单位参加" + U + "（项目名称）的谈判，受托人在谈判过程中签署的一切文件，我单位均予承认。"])
    w.boxed("社会组织登记证书及评估等级证明")
    w.p("（提供社会组织登记证书副本及3A以上评估等级证书复印件。）")
    w.boxed("服务方案")
    w.p("（包括需求分析、服务目标、服务内容与进度、人员配置、督导安排及风险预案，格式自拟。）")
    w.boxed("拟派服务团队人员表")
    w.table([["姓名", "岗位", "社会工作职业资格", "从业年限"], ["", "", "", ""]])
    return {
        "shape": "民政局政府购买社会工作服务竞争性谈判 (bold text, .doc): bidders are social organisations (法定代表人（理事长）), 项目经费 for the budget, 下午3时整 for deadline and negotiation, no deposit, （A）（B）… items, ★ targets, form titles boxed in one-cell tables, the certificate a two-column table",
        "facts": {"projectName": name, "projectCode": code, "purchaser": buyer, "agency": agency,
                  "bidDeadline": "2027-01-27T15:00:00", "openTime": "", "budgetYuan": "420000",
                  "priceCapYuan": "", "depositYuan": ""},
        "veto": [{"head": "视为未实质性响应谈判文件，作无效处理",
                  "items": ["不是依法登记的社会组织", "社会组织评估等级低于3A", "最后报价超过项目经费",
                            "不具有社会工作师（中级）职业资格", "未加盖供应商公章"]}],
        "not_veto": ["不作无效处理"],
        "star": ["专职社会工作者不少于6名", "家庭探访不少于1248人次"],
        "forms": [{"title": "响应函"}, {"title": "首轮报价表", "price": True}, {"title": "身份证明"}, {"title": "授权委托书"},
                  {"title": "社会组织登记证书及评估等级证明"}, {"title": "服务方案"}, {"title": "拟派服务团队人员表"}],
        "also": [],
        "blanks": [
            {"form": "响应函", "blanks": [["致：", "addressee"], ["我单位已详细阅读", "projectName"], ["项目编号：", "projectCode"],
                                         ["供应商名称（公章）：", "company"], ["统一社会信用代码：", "creditCode"],
                                         ["住所：", "address"]],
             "beyond": ["首轮报价（元）"]},
            {"form": "身份证明", "blanks": [["单位名称", "company"], ["住所", "address"], ["法定代表人姓名", "legal"]],
             "beyond": ["委托单位"]},
            {"form": "授权委托书", "blanks": [["委托单位：", "company"], ["法定代表人（理事长）：", "legal"], ["受托人：", "agent"],
                                             ["职务：", "agentPost"], ["代表我单位参加", "projectName"]],
             "beyond": ["社会组织登记证书副本"]},
        ],
    }


# name, writer function, Word heading styles, what the buyer publishes
TENDERS = [
    ("m01-survey", survey_design, True, "doc"),
    ("m02-platform", platform_property, False, "pdf"),
    ("m03-envelopes", highway_two_envelopes, True, "docx"),
    ("m04-intl", international_instruments, False, "pdf"),
    ("m05-selection", cost_consultant, False, "docx"),
    ("m06-software", software_consultation, False, "doc"),
    ("m07-dsa", hospital_marks_column, False, "docx"),
    ("m08-canteen", canteen_lots, False, "pdf"),
    ("m09-water", village_water, True, "docx"),
    ("m10-social", social_work, False, "doc"),
]


if __name__ == "__main__":
    ot.TENDERS = TENDERS
    ot.main()

// The tender's structure and the clause lists read from it, on small tenders
// that LibreOffice writes in the shapes buyers use (each case as .docx and as
// PDF, read by the product's readers): the format chapter's forms whatever
// their numbering, veto lists with every item kept with its head, ★ / ▲
// headings with their clause, denied wording and contents lines kept out, and
// no Word heading mark in any text. The numbering reader and the one filter of
// veto items (the rule layer's and the model's) as tables of cases.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib::store;
namespace st = telka_desktop_lib::store::structure;
namespace util = telka_desktop_lib::util;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace structure_test {

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

struct Expect {
    std::vector<std::string> forms;                          // the format chapter's forms, in order (a phrase of each)
    std::vector<std::string> groups;                         // the group of each form ("" for any)
    std::vector<std::pair<std::string, std::string>> veto;   // (head phrase, item phrase) of each list item
    std::vector<std::string> star;                           // a phrase of each ★ / ▲ item's text
    std::vector<std::string> never;                          // phrases no stored item may hold
};

struct Case {
    FixtureCase doc;
    Expect want;
};

FixturePara h(const std::string& t, int level = 1, bool pb = true) { return {t, level, pb}; }
FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara pb(const std::string& t) { return {t, 0, true}; }

std::vector<Case> cases() {
    std::vector<Case> out;
    // The number alone, the title on the next line ("附件一" / "法定代表人身份证明书"); a contents list first;
    // forms that begin without a number inside a numbered one's range end it.
    out.push_back({{"attachment-alone",
                    {p("目录"), p("第一章 招标公告\t1"), p("第六章 投标文件格式\t12"), h("第一章 招标公告"),
                     p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), pb("附件一"), p("法定代表人身份证明书"),
                     p("单位名称：        "), p("姓名：      性别：      职务：      "),
                     // A form without a number of its own at the top of the next page (a Word heading in .docx).
                     h("法定代表人授权委托书", 2), p("本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。"),
                     // "附件：" alone over the name of a form the one above holds.
                     p("附件："), p("联合协议"), p("联合体各方一致决定由牵头人代表联合体投标。"), pb("附件二"), p("投 标 函"),
                     p("致：                    "), p("1.我方已全面阅读和研究了招标文件。"), p("2.我方承诺投标有效期为90天。"),
                     pb("附件三"), p("开标一览表(报价表)"), p("投标报价：              元"), pb("附件四：投标报价明细表"),
                     p("序号    名称    单价    数量")}},
                   {{"法定代表人身份证明书", "法定代表人授权委托书", "联合协议", "投标函", "开标一览表", "投标报价明细表"},
                    {},
                    {},
                    {},
                    {}}});
    // "（一）投标函" forms in two volumes, each after its cover: the numbering starts again beside the first run.
    out.push_back({{"paren-volumes",
                    {h("第六章投标文件格式"), p("封面"), p("投标文件内容：技术资信标"), pb("（一）投标人基本情况表"),
                     p("投标人名称：            "), pb("（二）授权委托书"), p("本授权委托书声明：我（姓名）系（投标单位名称）的法定代表人。"),
                     pb("封面"), p("投标文件内容：商务标"), pb("（一）投标函"), p("致：(招标人名称)"),
                     p("1、我方已仔细研究招标文件的全部内容。"), pb("（二）开标一览表"), p("项目名称    单价    备注")}},
                   {{"投标人基本情况表", "授权委托书", "投标函", "开标一览表"}, {}, {}, {}, {}}});
    // Numbering that starts again in each titled part ("报价文件封面" / "1.开标一览表格式" …).
    out.push_back({{"parts-restart",
                    {h("第六章 投标文件格式"), p("（未提供格式的由供应商自拟）"), h("报价文件封面", 2), p("正本/副本"),
                     p("目录"), p("（1）开标一览表；"), p("（2）投标价格组成明细表格式"), h("1.开标一览表格式", 2),
                     p("开标一览表"), p("项目名称："), p("1.具体价格明细详见《投标价格组成明细表》。"),
                     p("2.大写金额与小写金额不一致时，以大写金额为准。"), h("2.投标价格组成明细表格式", 2),
                     p("投标价格组成明细表"), h("商务技术文件封面", 2), p("正本/副本"), p("目录"), p("（1）投标函；"),
                     p("（2）法定代表人授权委托书；"), h("1.投标函格式", 2), p("投标函"), p("1.我方愿意按照采购文件的一切要求参加投标。"),
                     p("2.我方的投标有效期为自投标截止时间起90天。"), p("3.我方承诺遵守采购文件的其他有关规定。"),
                     h("2.法定代表人授权委托书格式", 2), p("法定代表人授权委托书"), p("致：（采购代理机构）：")}},
                   {{"开标一览表", "投标价格组成明细表", "投标函", "法定代表人授权委托书"},
                    {"报价文件封面", "报价文件封面", "商务技术文件封面", "商务技术文件封面"},
                    {},
                    {},
                    {"具体价格明细详见"}}});
    // A titled format part with parts of its own, and one without a number at all.
    out.push_back({{"titled-part",
                    {h("第五部分 合同条款"), p("合同双方应遵守本合同的约定。"), h("第六部分 应提交的有关格式范例"), p("资格文件部分"),
                     p("一、符合参加政府采购活动应当具备的一般条件的承诺函"), p("（采购人）："), p("1、具有独立承担民事责任的能力；"),
                     p("2、具有良好的商业信誉；"), p("商务技术文件部分"), p("一、投标函"), p("（采购人）："),
                     p("二、授权委托书"), p("报价文件部分"), p("一、开标一览表（报价表）")}},
                   {{"一般条件的承诺函", "投标函", "授权委托书", "开标一览表"},
                    {"资格文件部分", "商务技术文件部分", "商务技术文件部分", "报价文件部分"},
                    {},
                    {},
                    {}}});
    out.push_back({{"template-part",
                    {h("第四章 合同"), p("合同条款见本章。"), h("附件（投标文件模板）"), p("一、投标函"), p("致：            "),
                     p("二、法定代表人授权委托书"), p("本人（姓名）系（投标人名称）的法定代表人。"), p("三、开标一览表")}},
                   {{"投标函", "法定代表人授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    // Chapter titles boxed in one-cell tables, no heading styles; the format chapter in parts numbered
    // again (第一部分 商务文件 / 1. 投标函 …, 第二部分 / 1. …), a price part last.
    auto boxed = [](const std::string& t) { return FixturePara{"", 0, true, {{t}}}; };
    out.push_back({{"boxed-parts-renumbered",
                    {boxed("第一章 招标公告"), p("1.招标条件"), p("本项目已具备招标条件。"), boxed("第三章 评标办法"),
                     p("5.7 投标文件有下列情形之一的，应当否决其投标："), p("5.7.1 投标文件未按规定签字、盖章的；"),
                     p("5.7.2 项目负责人不满足招标文件要求的；"), boxed("第七章 投标文件组成及格式"), p("第一部分 商务文件"),
                     p("1. 投标函"), p("致：南湾新区城市建设投资有限公司"), p("1.根据已收到的招标文件，我单位承接本项目的设计。"),
                     p("2.我单位保证按规定的设计周期完成设计任务。"), p("2. 法定代表人身份证明"), p("投标人名称：__________"),
                     p("第二部分 技术文件"), p("1. 设计方案说明"), p("（包括设计理念、总平面布局）"), p("第三部分 报价文件"),
                     p("1. 投标报价表"), {"", 0, false, {{"项目名称", "设计费报价（元）"}, {"", ""}}}, p("2. 设计费用分项报价表"),
                     {"", 0, false, {{"序号", "设计阶段", "费用（元）"}, {"1", "方案设计", ""}}}}},
                   {{"投标函", "法定代表人身份证明", "设计方案说明", "投标报价表", "设计费用分项报价表"},
                    {"商务文件", "商务文件", "技术文件", "报价文件", "报价文件"},
                    {{"应当否决其投标", "5.7.1投标文件未按规定签字"}, {"应当否决其投标", "5.7.2项目负责人不满足"}},
                    {},
                    {}}});
    // Volumes as 卷 inside the format chapter; a part of another word whose number goes on from the
    // chapters' is a chapter of its own (第五章 … 第六部分).
    out.push_back({{"volumes-juan",
                    {h("第五章 合同条款"), p("合同双方应遵守本合同的约定。"), h("第六部分 投标文件格式"), p("第一卷 商务文件"),
                     p("一、投标函"), p("致：__________"), p("二、授权委托书"), p("本人__________系投标人的法定代表人。"),
                     p("第二卷 报价文件"), p("一、开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {"商务文件", "商务文件", "报价文件"}, {}, {}, {}}});
    // Forms numbered 格式一 …, 表1 …, 6-1 …: each ends where the next begins, a sentence "表1所列…" inside one.
    out.push_back({{"format-numbered",
                    {h("第六章 投标文件格式"), p("格式一 投标函"), p("致：__________"), p("1.我方愿意按招标文件的规定提供货物。"),
                     p("格式二 开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}, p("格式三 分项报价表"),
                     p("表1所列费用包括运输、安装及税费。"), p("格式四 授权委托书"), p("本人__________系投标人的法定代表人。")}},
                   {{"投标函", "开标一览表", "分项报价表", "授权委托书"}, {}, {}, {}, {}}});
    out.push_back({{"table-numbered",
                    {h("第六章 响应文件格式及要求"), p("响应文件由以下部分组成，供应商应按下列格式和顺序编制："), pb("表1 响应函"),
                     p("致：__________"), p("1.我方承诺响应文件自提交截止之日起90天内有效。"), p("表2 首次报价表"),
                     {"", 0, false, {{"项目名称", "首次报价（元）"}, {"", ""}}}, p("表 3：法定代表人授权书"),
                     p("兹授权__________同志为我单位参加本项目磋商活动的授权代表。")}},
                   {{"响应函", "首次报价表", "法定代表人授权书"}, {}, {}, {}, {}}});
    out.push_back({{"dash-numbered",
                    {h("第六章 响应文件格式"), h("6-1 响应函", 2), p("致：__________"), p("我方承诺响应文件有效期为90天。"),
                     h("6-2 报价一览表", 2), {"", 0, false, {{"项目名称", "首次报价（元）"}, {"", ""}}}, h("6-3 授权委托书", 2),
                     p("本人__________系供应商的法定代表人。")}},
                   {{"响应函", "报价一览表", "授权委托书"}, {}, {}, {}, {}}});
    // Forms as sections (第一节 投标函 …).
    out.push_back({{"section-forms",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第八章 投标文件格式"), h("第一节 投标函", 2),
                     p("致：__________"), p("1.我方已仔细研究了招标文件的全部内容。"), p("2.我方承诺投标有效期为90天。"),
                     h("第二节 法定代表人身份证明", 2), p("投标人名称：__________"), h("第三节 开标一览表", 2),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "法定代表人身份证明", "开标一览表"}, {}, {}, {}, {}}});
    // Forms named by unnumbered headings (Word heading paragraphs; in the PDF, each at a page's top), the
    // first one's numbered sentences its body, not forms.
    out.push_back({{"unnumbered-form-headings",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第八章 投标文件格式"), h("投标函", 2),
                     p("致：__________"), p("1.我方已仔细研究了招标文件的全部内容。"), p("2.我方承诺投标有效期为90天。"),
                     h("法定代表人身份证明", 2), p("投标人名称：__________"), h("开标一览表", 2),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "法定代表人身份证明", "开标一览表"}, {}, {}, {}, {}}});
    // Forms numbered 1.1 / 2.1 under parts whose own number has no dot ("2 报价文件" is no number): "2.1"
    // goes beside "1.2", never under it.
    out.push_back({{"dotted-forms-bare-parts",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第八章 投标文件格式"), p("1 商务文件"), p("1.1 投标函"),
                     p("致：__________"), p("（1）我方已仔细研究了招标文件的全部内容。"), p("1.2 法定代表人身份证明"), p("投标人名称：__________"),
                     p("2 报价文件"), p("2.1 开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "法定代表人身份证明", "开标一览表"}, {}, {}, {}, {}}});
    // Form headings boxed in one-cell tables.
    out.push_back({{"boxed-form-headings",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 响应文件格式"), boxed("一、响应函"),
                     p("致：__________"), p("1.我方已仔细研究了采购文件的全部内容。"), boxed("二、法定代表人授权书"), p("兹授权__________为我方代表。"),
                     boxed("三、报价一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"响应函", "法定代表人授权书", "报价一览表"}, {}, {}, {}, {}}});
    // The format chapter's number and title on two lines; forms numbered 格式1： and 表一.
    out.push_back({{"chapter-on-two-lines",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), p("第七章"), p("投标文件格式"), p("格式1：投标函"),
                     p("致：__________"), p("格式2：授权委托书"), p("兹授权__________为我方代表。"), p("表一 开标一览表"),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    // Unnumbered parts (商务部分 / 技术部分 / 报价部分) over forms numbered again in each.
    out.push_back({{"named-parts",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第五章 投标文件格式"), p("商务部分"), p("一、投标函"),
                     p("致：__________"), p("二、授权委托书"), p("兹授权__________为我方代表。"), p("技术部分"), p("一、技术偏离表"),
                     {"", 0, false, {{"序号", "技术要求", "响应"}, {"", "", ""}}}, p("报价部分"), p("一、开标一览表"),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "技术偏离表", "开标一览表"}, {"商务部分", "商务部分", "技术部分", "报价部分"}, {}, {}, {}}});
    // Volumes (第一卷) over the chapters: the format chapter is found under its volume.
    out.push_back({{"volume-over-chapters",
                    {h("第一卷 招标文件"), h("第一章 招标公告", 2), p("本项目采用公开招标方式。"), h("第二章 投标人须知", 2),
                     p("投标文件按第三章格式编制。"), h("第三章 投标文件格式", 2), p("一、投标函"), p("致：__________"),
                     p("二、授权委托书"), p("兹授权__________为我方代表。"), p("三、开标一览表"),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    // Numbered volumes over forms numbered again ("一、商务文件" / "（一）投标函" …), attachments over their
    // parts ("附件1 商务文件" / "附件1-1 投标函"), forms as （1） and 1、 with items of their own, 格式 1 with
    // blanks, a 第X部分 tender.
    out.push_back({{"numbered-volumes",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("一、商务文件"), p("（一）投标函"),
                     p("致：__________"), p("1.我方已仔细研究了招标文件的全部内容。"), p("（二）授权委托书"), p("兹授权__________为我方代表。"),
                     p("二、报价文件"), p("（一）开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}},
                     p("（二）分项报价表"), {"", 0, false, {{"序号", "名称", "单价"}, {"", "", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表", "分项报价表"}, {"商务文件", "商务文件", "报价文件", "报价文件"}, {}, {}, {}}});
    out.push_back({{"attachment-parts",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("附件1 商务文件"), p("附件1-1 投标函"),
                     p("致：__________"), p("1.我方已仔细研究了招标文件的全部内容。"), p("附件1-2 授权委托书"), p("兹授权__________为我方代表。"),
                     p("附件2 报价文件"), p("附件2-1 开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    out.push_back({{"paren-digit-forms",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("（1）投标函"),
                     p("致：__________"), p("1.我方已仔细研究了招标文件的全部内容。"), p("2.我方承诺投标有效期为90天。"), p("（2）授权委托书"),
                     p("兹授权__________为我方代表。"), p("（3）开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    out.push_back({{"comma-forms",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("1、投标函"),
                     p("致：__________"), p("（1）我方已仔细研究了招标文件的全部内容。"), p("（2）我方承诺投标有效期为90天。"), p("2、授权委托书"),
                     p("兹授权__________为我方代表。"), p("3、开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    out.push_back({{"format-spaced",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), pb("格式 1  投标函"),
                     p("致：__________"), pb("格式 2  授权委托书"), p("兹授权__________为我方代表。"), pb("格式 3  开标一览表"),
                     {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    out.push_back({{"parts-tender",
                    {h("第一部分 招标公告"), p("本项目采用公开招标方式。"), h("第二部分 投标人须知"), p("一、总则"), p("1.投标文件格式见第七部分。"),
                     h("第七部分 投标文件格式"), p("一、投标函"), p("致：__________"), p("二、授权委托书"), p("兹授权__________为我方代表。"),
                     p("三、开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "授权委托书", "开标一览表"}, {}, {}, {}, {}}});
    // Forms named by plain short lines, each after a page break (a Word file without heading styles gives no
    // page breaks; the PDF does), the first form's numbered sentences its body; "特此证明" no form.
    out.push_back({{"plain-form-lines",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), pb("投标函"), p("致：__________"),
                     p("1.我方已仔细研究了招标文件的全部内容。"), p("2.我方承诺投标有效期为90天。"), pb("法定代表人身份证明"),
                     p("投标人名称：__________"), p("特此证明"), pb("开标一览表"), {"", 0, false, {{"项目名称", "投标总价（元）"}, {"", ""}}}}},
                   {{"投标函", "法定代表人身份证明", "开标一览表"}, {}, {}, {}, {}}});
    // Veto lists: a head of 28 characters and more, "5.7.1" items, heads ending "…将视为无效：", "…投标书无效：",
    // "…视为无效投标：", "出现下列情形之一的，…"; a ▲ heading with its clause under it; denied wording.
    out.push_back(
        {{"veto-lists",
          {h("第三章 评标办法"), p("5.7 无效标。有下列情形之一的，投标无效："), p("5.7.1投标人不具备招标文件中规定的资格要求的；"),
           p("5.7.2投标文件未按照招标文件要求签署、盖章的；"), p("5.7.3投标报价超过招标文件中规定的最高限价的；"),
           p("5.8 评标委员会对投标文件进行符合性审查。"),
           p("评审时，投标人存在下列情形之一的，由评标委员会按照少数服从多数的原则认定后，其投标文件将视为无效："),
           p("（1）投标文件未按招标文件要求加盖单位公章的；"), p("（2）投标文件未按招标文件要求加盖单位公章和签字的；"),
           p("（3）投标文件未按招标文件要求加盖单位公章且未签字的；"), p("出现下列情形之一的，其投标书无效："),
           p("1、投标文件提交的份数少于招标文件规定的；"), p("2、同一投标人提交两个以上不同的投标文件的；"),
           p("投标人有下列行为之一的，视为无效投标："), p("（1）提供虚假材料谋取中标的；"), p("（2）与其他投标人恶意串通的；"),
           p("▲1.投标报价"), p("本次招标涉及费用包括货物、运输、安装调试及税费等全部费用。"),
           p("平均价90%的投标报价不进入第二次平均价的计算，但不做废标。"),
           p("本评分细则不作为确定无效投标的评判标准，仅供评委参考。"),
           p("如某个单项的评分超过所规定的分值范围，则该张打分表无效。"), p("业绩证明材料不全的，该项评分无效。")}},
         {{},
          {},
          {{"5.7无效标", "5.7.1投标人不具备"},
           {"5.7无效标", "5.7.2投标文件未按照"},
           {"5.7无效标", "5.7.3投标报价超过"},
           {"其投标文件将视为无效", "（1）投标文件未按招标文件要求加盖单位公章的"},
           {"其投标文件将视为无效", "（2）投标文件未按招标文件要求加盖单位公章和签字"},
           {"其投标文件将视为无效", "（3）投标文件未按招标文件要求加盖单位公章且未签字"},
           {"其投标书无效", "1、投标文件提交的份数少于"},
           {"其投标书无效", "2、同一投标人提交两个以上"},
           {"视为无效投标", "（1）提供虚假材料"},
           {"视为无效投标", "（2）与其他投标人恶意串通"}},
          {"本次招标涉及费用包括货物"},
          {"但不做废标", "不作为确定无效投标", "该张打分表无效", "该项评分无效", "5.8评标委员会"}}});
    return out;
}

bool has_mark(const std::string& s) {
    for (const auto& line : rules::collect_split(s))
        if (st::heading_mark(util::trim_ws(line)) > 0) return true;
    return false;
}

void check(const Case& c, const std::string& kind, const extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    auto tree = st::read_structure(doc);
    for (const auto& b : tree.blocks) EXPECT_FALSE(has_mark(b.text)) << where << ": " << b.text;
    for (const auto& n : tree.nodes) EXPECT_FALSE(has_mark(n.title)) << where << ": " << n.title;

    if (!c.want.forms.empty()) {
        ASSERT_TRUE(tree.format.has_value()) << where;
        std::vector<std::string> got, groups;
        for (const auto& f : tree.format->forms) got.push_back(squeeze(f.title)), groups.push_back(squeeze(f.group));
        ASSERT_EQ(got.size(), c.want.forms.size()) << where << ": " << ::testing::PrintToString(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NE(got[i].find(squeeze(c.want.forms[i])), std::string::npos) << where << " form " << i << ": " << got[i];
            if (i < c.want.groups.size()) EXPECT_EQ(groups[i], c.want.groups[i]) << where << " group " << i;
        }
    }

    auto clauses = rules::scan_invalid_clauses(tree);
    std::vector<std::string> texts;
    for (const auto& cl : clauses) texts.push_back(squeeze(cl.text));
    for (const auto& [head, item] : c.want.veto) {
        bool found = false;
        for (const auto& t : texts) found = found || (t.find(squeeze(head)) != std::string::npos && t.find(squeeze(item)) != std::string::npos);
        EXPECT_TRUE(found) << where << ": " << head << " / " << item << "\n" << ::testing::PrintToString(texts);
    }
    for (const auto& star : c.want.star) {
        bool found = false;
        for (const auto& cl : clauses) found = found || (cl.mark_kind == "star" && squeeze(cl.text).find(squeeze(star)) != std::string::npos);
        EXPECT_TRUE(found) << where << ": ▲ " << star;
    }
    for (const auto& no : c.want.never)
        for (const auto& t : texts) EXPECT_EQ(t.find(squeeze(no)), std::string::npos) << where << ": " << t;
    for (const auto& cl : clauses) {
        EXPECT_FALSE(cl.text.ends_with("：")) << where << ": a head alone is no item: " << cl.text;
        EXPECT_FALSE(has_mark(cl.text) || has_mark(cl.quote)) << where << ": " << cl.text;
        bool verbatim = false;
        for (const auto& pg : doc.pages) verbatim = verbatim || (pg.page == cl.page && pg.text.find(cl.quote) != std::string::npos);
        EXPECT_TRUE(verbatim) << where << ": the quote is not on page " << cl.page << ": " << cl.quote;
    }
    // Items under one long head keep titles of their own, so the merge keeps every one.
    auto items = parse::invalid_clause_items(clauses);
    auto merged = chunk::dedup_items({items});
    EXPECT_EQ(merged.items.size(), items.size()) << where;
}

}  // namespace structure_test

using namespace structure_test;

TEST(TenderStructure, QuotedShapesAsWordAndPdf) {
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-structure");
    auto all = cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    auto files = vorla_test::make_fixture_tenders(docs, dir);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_FALSE(files[i].docx.empty() || files[i].pdf.empty())
            << all[i].doc.name << ": LibreOffice (libreoffice-writer-nogui) is needed";
        for (const auto& [kind, path] : {std::pair{"docx", files[i].docx}, std::pair{"pdf", files[i].pdf}}) {
            auto doc = extract::extract_document(path);
            ASSERT_TRUE(doc.ok()) << doc.error();
            check(all[i], kind, *doc);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(TenderStructure, NumberingSchemes) {
    struct Row {
        const char* text;
        st::Scheme scheme;
        std::vector<int> values;
        const char* title;  // what follows the number
    };
    const Row rows[] = {
        {"第六章 投标文件格式", st::Scheme::Chapter, {6}, "投标文件格式"},
        {"第七部分   投标文件格式（附件）", st::Scheme::Chapter, {7}, "投标文件格式（附件）"},
        {"第二节 评标", st::Scheme::Section, {2}, "评标"},
        {"十四、 供应商需根据磋商文件制定的《服务方案》", st::Scheme::Han, {14}, "供应商需根据磋商文件制定的《服务方案》"},
        {"四. 其他投标无效的情形：", st::Scheme::Han, {4}, "其他投标无效的情形："},
        {"（一）投标函", st::Scheme::ParenHan, {1}, "投标函"},
        {"(十)评标办法中要求提供的得分资料", st::Scheme::ParenHan, {10}, "评标办法中要求提供的得分资料"},
        {"5.7.1投标人不具备招标文件中规定的资格要求的", st::Scheme::Dotted, {5, 7, 1}, "投标人不具备招标文件中规定的资格要求的"},
        {"34. 4. 2 评标结果", st::Scheme::Dotted, {34, 4, 2}, "评标结果"},
        {"5.7.5 项目负责人不满足招标文件要求的；", st::Scheme::Dotted, {5, 7, 5}, "项目负责人不满足招标文件要求的；"},
        {"3.1 项目名称：某某工程设计", st::Scheme::Dotted, {3, 1}, "项目名称：某某工程设计"},
        {"2.5 万元以下的部分", st::Scheme::None, {}, ""},
        {"3.5项", st::Scheme::None, {}, ""},
        {"15.投标函格式", st::Scheme::Dotted, {15}, "投标函格式"},
        {"3.\t\t供应商认为有必要提供的其他文件", st::Scheme::Dotted, {3}, "供应商认为有必要提供的其他文件"},
        {"1、未按招标文件的规定提供投标保证金的；", st::Scheme::Comma, {1}, "未按招标文件的规定提供投标保证金的；"},
        {"（10)单位负责人为同一人", st::Scheme::ParenDigit, {10}, "单位负责人为同一人"},
        {"2）表格可扩展。", st::Scheme::HalfParen, {2}, "表格可扩展。"},
        {"③ 确定平均数", st::Scheme::Circled, {3}, "确定平均数"},
        {"b. 符合参与政府采购活动资格条件的承诺函：", st::Scheme::Latin, {2}, "符合参与政府采购活动资格条件的承诺函："},
        {"附件一", st::Scheme::Attachment, {1}, ""},
        {"附表 3", st::Scheme::Attachment, {3}, ""},
        {"附件2：质疑函范本及制作说明", st::Scheme::Attachment, {2}, "质疑函范本及制作说明"},
        {"▲1.投标报价", st::Scheme::Dotted, {1}, "投标报价"},
        // Chapters of other words, forms numbered like attachments or by chapter, headings without 、.
        {"第一卷 商务标", st::Scheme::Chapter, {1}, "商务标"},
        {"第二册 技术文件", st::Scheme::Chapter, {2}, "技术文件"},
        {"格式一 投标函", st::Scheme::Attachment, {1}, "投标函"},
        {"格式2：分项报价表", st::Scheme::Attachment, {2}, "分项报价表"},
        {"附件1-2 授权委托书", st::Scheme::Attachment, {1, 2}, "授权委托书"},
        {"表1 响应函", st::Scheme::Attachment, {1}, "响应函"},
        {"表 2：首次报价表", st::Scheme::Attachment, {2}, "首次报价表"},
        {"附1  比价响应函", st::Scheme::Attachment, {1}, "比价响应函"},
        {"附 3：供应商资格声明", st::Scheme::Attachment, {3}, "供应商资格声明"},
        {"附二 授权书", st::Scheme::Attachment, {2}, "授权书"},
        {"（格式一）投标函", st::Scheme::Attachment, {1}, "投标函"},
        {"(格式2)：开标一览表", st::Scheme::Attachment, {2}, "开标一览表"},
        {"（格式 3） 法定代表人授权书", st::Scheme::Attachment, {3}, "法定代表人授权书"},
        {"附1份营业执照复印件", st::Scheme::None, {}, ""},
        {"附三份检测报告", st::Scheme::None, {}, ""},
        {"附：", st::Scheme::None, {}, ""},
        {"（格式自拟）", st::Scheme::None, {}, ""},
        {"（格式一律从简）", st::Scheme::None, {}, ""},
        // A Latin letter numbers a form as 一 or 1 does; 表A.1, 附录A, words and decimals keep their reading.
        {"附件A：谈判响应函", st::Scheme::Attachment, {1}, "谈判响应函"},
        {"附件 B 报价表", st::Scheme::Attachment, {2}, "报价表"},
        {"附表C", st::Scheme::Attachment, {3}, ""},
        {"格式Ｄ．服务承诺书", st::Scheme::Attachment, {4}, "服务承诺书"},
        {"附件A-2 授权委托书", st::Scheme::Attachment, {1, 2}, "授权委托书"},
        {"附表A-1 投标报价汇总表", st::Scheme::Attachment, {1, 1}, "投标报价汇总表"},
        {"附件B-3：类似项目业绩表", st::Scheme::Attachment, {2, 3}, "类似项目业绩表"},
        {"表A.1 谈判响应函", st::Scheme::None, {}, ""},
        {"附件A.1 谈判响应函", st::Scheme::None, {}, ""},
        {"附录A 投标文件格式", st::Scheme::None, {}, ""},
        {"附件PDF版另行提供", st::Scheme::None, {}, ""},
        {"附件Word版须与纸质版一致", st::Scheme::None, {}, ""},
        {"6-1 响应函", st::Scheme::Dotted, {6, 1}, "响应函"},
        {"6-2、报价一览表", st::Scheme::Dotted, {6, 2}, "报价一览表"},
        {"一 总则", st::Scheme::Han, {1}, "总则"},
        {"5.7.5 项目负责人不满足招标文件要求的；", st::Scheme::Dotted, {5, 7, 5}, "项目负责人不满足招标文件要求的；"},
        {"2.1 人员配置", st::Scheme::Dotted, {2, 1}, "人员配置"},
        {"表1所列费用包括人工费。", st::Scheme::None, {}, ""},
        {"表格一览", st::Scheme::None, {}, ""},
        {"格式一律采用A4纸。", st::Scheme::None, {}, ""},
        {"6-8月完成供货", st::Scheme::None, {}, ""},
        {"1-2 层为商业用房", st::Scheme::None, {}, ""},
        {"3-5 年工作经验", st::Scheme::None, {}, ""},
        {"一 次 性 付 款", st::Scheme::None, {}, ""},
        {"一 经发现，即取消中标资格", st::Scheme::None, {}, ""},
        {"1.5年", st::Scheme::None, {}, ""},
        {"2.5 天", st::Scheme::None, {}, ""},
        {"1.2.3%", st::Scheme::None, {}, ""},
        {"2026年1月23日14时30分", st::Scheme::None, {}, ""},
        {"12.55元/条", st::Scheme::None, {}, ""},
        {"0.95、0.955、0.96", st::Scheme::None, {}, ""},
        {"1.05倍", st::Scheme::None, {}, ""},
        {"1 项目名称", st::Scheme::None, {}, ""},
        {"附件：密封袋格式", st::Scheme::None, {}, ""},
        {"一是加强管理", st::Scheme::None, {}, ""},
    };
    for (const auto& r : rows) {
        auto n = st::read_numbering(r.text);
        EXPECT_EQ(n.scheme, r.scheme) << r.text << " -> " << st::scheme_name(n.scheme);
        if (r.scheme == st::Scheme::None) continue;
        EXPECT_EQ(n.values, r.values) << r.text;
        EXPECT_EQ(std::string_view(r.text).substr(n.title_at), r.title) << r.text;
    }
}

// A counter behind a word of the buyer's own: the word, the values and where the name starts; never a word
// run on, a time, a lot or a chapter.
TEST(TenderStructure, CountersBehindAWordOfTheBuyers) {
    struct Row {
        const char* text;
        const char* word;  // "" when the text starts with no such counter
        std::vector<int> values;
        const char* title;
    };
    const Row rows[] = {
        {"文件一：谈判响应函", "文件", {1}, "谈判响应函"},
        {"应聘文件之三：法定代表人授权书", "应聘文件之", {3}, "法定代表人授权书"},
        {"表 5-2 开标一览表", "表", {5, 2}, "开标一览表"},
        {"材料12、业绩证明", "材料", {12}, "业绩证明"},
        {"样表C：售后服务承诺书", "样表", {3}, "售后服务承诺书"},
        {"文书十一", "文书", {11}, ""},
        {"商务－2 法定代表人身份证明", "商务-", {2}, "法定代表人身份证明"},
        // A letter and a number, with or without a word before them: the letter numbers the part.
        {"A-1 投标函", "A-", {1}, "投标函"},
        {"B.2 报价表", "B-", {2}, "报价表"},
        {"A-3授权委托书", "A-", {3}, "授权委托书"},
        {"Ｃ－1 联合体协议书", "Ｃ-", {1}, "联合体协议书"},
        {"乙.2 开标一览表", "乙-", {2}, "开标一览表"},
        {"表A-1 开标一览表", "表", {1, 1}, "开标一览表"},
        {"格式A1 投标函", "格式", {1, 1}, "投标函"},
        {"样表B.2：业绩表", "样表", {2, 2}, "业绩表"},
        {"PDF-1 版本说明", "", {}, ""},
        {"A-01 投标函", "", {}, ""},
        {"A-1 10kV出线柜", "", {}, ""},
        {"A4纸张双面打印", "", {}, ""},
        {"A1-2 主楼", "", {}, ""},
        {"C3投标报价表", "C-", {3}, "投标报价表"},
        {"A3图纸装订成册", "", {}, ""},
        {"图A-1 总平面布置图", "", {}, ""},
        {"统一社会信用代码：", "", {}, ""},
        {"周一：9:00-17:00", "", {}, ""},
        {"第一包 报价表", "", {}, ""},
        {"唯一性说明", "", {}, ""},
        {"报价表1份", "", {}, ""},
        {"1.投标函", "", {}, ""},
    };
    for (const auto& r : rows) {
        std::string word;
        auto n = st::read_prefixed(r.text, &word);
        EXPECT_EQ(n.scheme, *r.word ? st::Scheme::Attachment : st::Scheme::None) << r.text;
        if (!*r.word) continue;
        EXPECT_EQ(word, r.word) << r.text;
        EXPECT_EQ(n.values, r.values) << r.text;
        EXPECT_EQ(std::string_view(r.text).substr(n.title_at), r.title) << r.text;
    }
}

TEST(TenderStructure, OneFilterForVetoItems) {
    struct Row {
        const char* text;
        const char* why;  // "" when the text is a veto item
    };
    const Row rows[] = {
        {"投标报价高于最高限价的，其投标作无效标处理。", ""},
        {"▲1.供货单位按照供应合同规定的质量标准进行配送。", ""},
        {"# ▲1.供货单位按照供应合同规定的质量标准进行配送。", ""},
        {"平均价 90%的投标报价不进入第二次平均价的计算，但不做废标。", "negated"},
        {"本评分细则不作为确定无效投标的评判标准。", "negated"},
        {"未提供证明材料的，该项评分为 0 分，但不因此认定响应无效。", "negated"},
        {"技术参数出现负偏离的，不据此判定其投标无效。", "negated"},
        {"负偏离不作为无效投标的依据。", "negated"},
        {"投标人未提供原厂授权书的，视为未实质性响应，其投标无效。", ""},
        {"如某个单项的评分超过所规定的分值范围，则该张打分表无效。", "other"},
        {"业绩证明材料不全的，该项评分无效。", "other"},
        {"第三章 评标办法……………………………… 12", "contents"},
        {"投标无效的情形\t3", "contents"},
        {"会应当否决其投标：", "fragment"},
        {"出现下列情形之一的，评标委员会应当否决其投标：", "fragment"},
        {"★", "fragment"},
    };
    for (const auto& r : rows) EXPECT_EQ(rules::clause_rejection(r.text), r.why) << r.text;

    // The model's items pass the same filter, and lose the heading marks they copied.
    std::string reply = R"({"basic":[],"qualification":[],"scoring":[],"docReq":[],"materials":[],"invalid":[
        {"title":"否决","content":"会应当否决其投标："},
        {"title":"废标","content":"平均价 90%的投标报价不进入第二次平均价的计算，但不做废标。"},
        {"title":"打分表","content":"如某个单项的评分超过所规定的分值范围，则该张打分表无效。"},
        {"title":"# ▲1.供货","content":"# ▲1.供货单位按照供应合同规定的质量标准进行配送。"}]})";
    auto parsed = parse::parse_reply(reply, 0, "");
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed->items.size(), 1u);
    EXPECT_EQ(parsed->items[0].title, "▲1.供货");
    EXPECT_EQ(parsed->items[0].content, "▲1.供货单位按照供应合同规定的质量标准进行配送。");
    ASSERT_FALSE(parsed->notes.empty());
    EXPECT_NE(parsed->notes.back().find("3 条"), std::string::npos) << parsed->notes.back();
}

TEST(TenderStructure, TitlesThatNameTheBidsFormat) {
    struct Row {
        const char* title;
        bool names;
    };
    const Row rows[] = {
        {"投标文件格式", true},
        {"投标文件组成及格式", true},
        {"响应文件格式及要求", true},
        {"投标文件的格式", true},
        {"投标文件（格式）", true},
        {"投标文件格式（附件）", true},
        {"附件（投标文件模板）", true},
        {"应提交的有关格式范例", true},
        {"响应文件组成与格式", true},
        {"投标文件格式和要求", true},
        {"投标书格式", true},
        {"磋商响应文件格式", true},
        {"投标文件参考格式", true},
        {"投标文件格式样本", true},
        {"投标文件样本", true},
        {"比选申请文件格式", true},
        {"报价文件格式", true},
        {"附件：投标文件格式", true},
        // Procedures where the bidder pays or rents: a lease, an auction, a registration.
        {"竞租文件格式", true},
        {"竞买文件格式及附件", true},
        {"竞价文件格式", true},
        {"报名文件格式", true},
        // A selection's reply named by its procedure: 应聘, 比选, 遴选, 竞选.
        {"应聘文件格式", true},
        {"遴选响应文件格式", true},
        {"比选文件格式", true},
        {"竞选文件格式", true},
        // A recruitment's, a call's or a selection's entry named by its procedure's word.
        {"应募文件格式", true},
        {"第六章 应募文件格式", true},
        {"四、应募文件格式", true},
        {"应征文件格式（格式）", true},
        {"应选文件格式及附件", true},
        {"参选文件格式", true},
        // The buyer's own documents, the review and the contract: no format chapter of the response.
        {"招标文件格式", false},
        {"征集文件格式", false},
        {"采购文件格式", false},
        {"应募人须知", false},
        {"评审表格式", false},
        {"合同文本格式", false},
        {"应聘人须知", false},
        {"竞租须知", false},
        {"竞买人应按本文件格式中规定的表格填写", false},
        {"投标文件格式 39", false},
        {"投标文件格式中规定的各类表格均须填写完整", false},
        {"投标人须知", false},
        {"合同格式", false},
        {"评标办法", false},
    };
    for (const auto& r : rows) EXPECT_EQ(st::names_bid_format(r.title), r.names) << r.title;
}

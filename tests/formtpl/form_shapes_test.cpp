// Format chapters whose forms are headed in shapes beyond 一、 / 附件1: other
// numeral sets (壹、 甲、 Ⅰ. ⒈), a number in lenticular brackets, a two-level
// attachment number with one price form per lot, the number written behind the
// name, titles boxed in a one-cell table, titles with their English
// translation, volumes named in brackets or as envelopes with the numbering
// starting again in each, price forms known by what they are, and templates
// after a "附：" line that are no forms; forms under the response's volumes
// with a （格式） note, plans and proofs named by what they are, a price named
// as the price, a form over numbered tables of its own. Each case is written by LibreOffice as
// .docx and as PDF and read by the product's readers; the outline lists every
// form, the price forms in the price list.
#include <gtest/gtest.h>

#include "store/bid/outline.hpp"
#include "store/formtpl/parts.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

namespace form_shapes_test {

namespace store = telka_desktop_lib::store;
namespace formtpl = telka_desktop_lib::store::formtpl;
namespace util = telka_desktop_lib::util;
using formtpl::FormKind;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }
FixturePara h(const std::string& t, int level = 1) { return {t, level, false, {}}; }
FixturePara p(const std::string& t) { return {t, 0, false, {}}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }
FixturePara box(const std::string& t) { return {"", 0, false, {{t}}}; }
// A paragraph, or a Word heading of `level`, that starts a new page.
FixturePara pb(const std::string& t, int level = 0) { return {t, level, true, {}}; }

struct Want {
    std::string title;
    FormKind kind;
    std::string has;    // a phrase its body holds
    std::string hasnt;  // a phrase of the next form its body never holds
};

struct Case {
    FixtureCase doc;
    std::vector<Want> forms;
    std::vector<std::string> never;  // phrases in no outline list
    bool word_only = false;          // a PDF draws the box over the next table as one table: read from Word only
};

const std::vector<FixturePara> kIntro = {h("第一章 采购公告"), p("本项目采用公开方式采购，欢迎合格供应商参加。")};

FixtureCase doc(const std::string& name, std::vector<FixturePara> paras) {
    std::vector<FixturePara> all = kIntro;
    all.insert(all.end(), paras.begin(), paras.end());
    return {name, std::move(all)};
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // Financial numerals, volumes named in brackets on lines of their own.
    out.push_back({doc("financial-numerals",
                       {h("第六章 投标文件格式"), p("（商务文件）"), p("壹、投标函"), p("致：__________"),
                        p("我方愿按招标文件要求完成全部工作。"), p("投标人（盖章）：__________"), p("贰、开标一览表"),
                        table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("叁、授权委托书"),
                        p("现委托__________为我方代理人。"), p("投标人（盖章）：__________"), p("（技术文件）"),
                        p("肆、服务方案"), p("（由投标人自行编制。）")}),
                   {{"投标函", FormKind::Business, "完成全部工作", "投标总价"},
                    {"开标一览表", FormKind::Price, "投标总价", "代理人"},
                    {"授权委托书", FormKind::Business, "为我方代理人", "技术文件"},
                    {"服务方案", FormKind::Technical, "自行编制", ""}},
                   {"壹", "技术文件"}});
    // Heavenly stems; Roman numerals; a price letter named by its rate.
    out.push_back({doc("stems-and-roman",
                       {h("第五章 响应文件格式"), p("甲、响应函"), p("致：__________"), p("我单位愿意参加本次磋商。"),
                        p("供应商（公章）：__________"), p("乙、下浮率报价函"), p("我单位报出的下浮率为：______%。"),
                        p("供应商（公章）：__________"), p("丙、资格声明"), p("我单位符合本项目全部资格条件。"),
                        p("供应商（公章）：__________")}),
                   {{"响应函", FormKind::Business, "愿意参加本次磋商", "下浮率"},
                    {"下浮率报价函", FormKind::Price, "下浮率为", "资格条件"},
                    {"资格声明", FormKind::Business, "全部资格条件", ""}},
                   {"甲", "乙"}});
    out.push_back({doc("roman-and-glyphs",
                       {h("第七章 投标文件格式"), p("Ⅰ. 投标函"), p("致：__________"), p("我方已研究全部招标文件。"),
                        p("投标人（盖章）：__________"), p("Ⅱ. 费率报价表"), table({{"服务内容", "费率（%）"}, {"造价咨询", ""}}),
                        p("Ⅲ. 法定代表人身份证明"), p("姓名：______ 职务：______"), p("投标人（盖章）：__________")}),
                   {{"投标函", FormKind::Business, "研究全部招标文件", "费率"},
                    {"费率报价表", FormKind::Price, "造价咨询", "职务"},
                    {"法定代表人身份证明", FormKind::Business, "职务", ""}},
                   {"Ⅰ", "Ⅱ"}});
    // A number in lenticular brackets; templates after a "附：" line are no forms and no entry is a bare label.
    out.push_back({doc("lenticular-numbers",
                       {h("第四章 响应文件格式"), p("【附件1】比选响应函"), p("致：【比选人名称】"),
                        p("我方自愿参加本次比选，响应文件有效期90日。"), p("响应人（公章）：__________"), p("【附件2】报价函"),
                        p("我方报价为人民币（大写）__________元。"), p("响应人（公章）：__________"), p("【附件3】项目人员配备表"),
                        table({{"姓名", "岗位", "证书"}, {"", "", ""}}), p("附：质疑函范本"), p("质疑供应商：__________"),
                        p("附：投诉书格式"), p("投诉人：__________")}),
                   {{"比选响应函", FormKind::Business, "有效期90日", "大写"},
                    {"报价函", FormKind::Price, "大写", "岗位"},
                    {"项目人员配备表", FormKind::Business, "岗位", "质疑供应商"},
                    {"质疑函范本", FormKind::Complaint, "质疑供应商", ""},
                    {"投诉书", FormKind::Complaint, "投诉人", ""}},
                   {"附件", "质疑", "投诉"}});
    // A two-level attachment number and one price form per lot, the lot written before its word.
    out.push_back({doc("two-level-lots",
                       {h("第五章 投标文件格式"), p("附件4.1 投标函"), p("致：__________"), p("我方参加第______标段的投标。"),
                        p("投标人（盖章）：__________"), p("附件4.2 报价表（一标段）"),
                        table({{"标段", "报价（元）"}, {"一标段", ""}}), p("附件4.3 报价表（2包）"),
                        table({{"包号", "报价（元）"}, {"2包", ""}}), p("附件4.4 授权委托书"), p("现授权__________为我方代表。"),
                        p("投标人（盖章）：__________")}),
                   {{"投标函", FormKind::Business, "标段的投标", "报价（元）"},
                    {"报价表（一标段）", FormKind::Price, "一标段", "2包"},
                    {"报价表（2包）", FormKind::Price, "2包", "授权"},
                    {"授权委托书", FormKind::Business, "为我方代表", ""}},
                   {"1投标函", "4.1"}});
    // The number behind the name; a title with its English translation; the chapter's title bilingual.
    out.push_back({doc("number-behind",
                       {h("第五章 响应文件格式"), p("谈判响应函（附件一）"), p("致：__________"), p("我方愿意参加本项目谈判。"),
                        p("供应商（公章）：__________"), p("分项报价表 (附件二)"),
                        table({{"序号", "名称", "单价（元）"}, {"1", "", ""}}), p("法定代表人授权书（格式3）"),
                        p("兹授权__________为我方谈判代表。"), p("供应商（公章）：__________")}),
                   {{"谈判响应函", FormKind::Business, "参加本项目谈判", "单价"},
                    {"分项报价表", FormKind::Price, "单价", "谈判代表"},
                    {"法定代表人授权书", FormKind::Business, "谈判代表", ""}},
                   {"附件一", "格式3"}});
    out.push_back({doc("english-titles",
                       {h("第六章 投标文件格式 Section VI Forms of Bid"), p("一、投标函 Letter of Bid"), p("致：__________"),
                        p("我方按招标文件提交投标文件正本一份。"), p("投标人名称 Name of Bidder：__________"),
                        p("二、开标一览表 Bid Summary Sheet"), table({{"货物名称 Goods", "投标总价 Total Price"}, {"", ""}}),
                        p("三、授权委托书 POWER OF ATTORNEY"), p("兹授权__________代表我方处理投标事宜。"),
                        p("投标人名称：__________")}),
                   {{"投标函", FormKind::Business, "正本一份", "TotalPrice"},
                    {"开标一览表", FormKind::Price, "TotalPrice", "处理投标事宜"},
                    {"授权委托书", FormKind::Business, "处理投标事宜", ""}},
                   {"Letter", "ATTORNEY"}});
    // Titles boxed in a one-cell table, one over its own table.
    out.push_back({doc("boxed-titles",
                       {h("第四章 响应文件格式"), box("响应函"), p("致：__________"), p("我单位愿意参加本次谈判并提供服务。"),
                        p("供应商（公章）：__________"), box("首轮报价表"), table({{"项目名称", "首轮报价（元）"}, {"", ""}}),
                        box("法定代表人身份证明书"), table({{"单位名称", ""}, {"法定代表人姓名", ""}}), box("服务方案"),
                        p("（由供应商自行编制，格式自拟。）")}),
                   {{"响应函", FormKind::Business, "提供服务", "首轮报价"},
                    {"首轮报价表", FormKind::Price, "首轮报价", "法定代表人姓名"},
                    {"法定代表人身份证明书", FormKind::Business, "法定代表人姓名", "自行编制"},
                    {"服务方案", FormKind::Technical, "自行编制", ""}},
                   {},
                   true});
    // Two envelopes, each numbered from 一、 again: every form kept, the second envelope's in the price list.
    out.push_back({doc("two-envelopes",
                       {h("第六章 投标文件格式"), h("第一信封：商务及技术文件", 2), h("一、投标函", 3), p("致：__________"),
                        p("我方愿按招标文件要求承担本工程施工。"), p("投标人（盖章）：__________"), h("二、授权委托书", 3),
                        p("现委托__________为我方代理人。"), p("投标人（盖章）：__________"), h("三、施工组织设计", 3),
                        p("（包括施工方案及进度计划。）"), h("第二信封：报价文件", 2), h("一、投标报价函", 3),
                        p("我方投标总报价为人民币（大写）__________元。"), p("投标人（盖章）：__________"),
                        h("二、合同用款估算表", 3), table({{"时间（月）", "用款（元）"}, {"1-3", ""}})}),
                   {{"投标函", FormKind::Business, "承担本工程施工", "代理人"},
                    {"授权委托书", FormKind::Business, "代理人", "施工方案"},
                    {"施工组织设计", FormKind::Technical, "施工方案", "总报价"},
                    {"投标报价函", FormKind::Price, "总报价", "用款"},
                    {"合同用款估算表", FormKind::Price, "用款", ""}},
                   {"信封"}});
    // Volumes named alone on their lines, the numbering starting again under each.
    out.push_back({doc("volume-lines",
                       {h("第八章 响应文件格式"), p("商务技术文件"), p("1. 响应函"), p("致：__________"),
                        p("我方承诺按询价文件要求供货。"), p("供应商（盖章）：__________"), p("2. 售后服务承诺书"),
                        p("我方承诺质保期内免费维修。"), p("供应商（盖章）：__________"), p("报价文件"), p("1. 报价一览表"),
                        table({{"货物名称", "报价（元）"}, {"", ""}}), p("2. 分项报价明细表"),
                        table({{"序号", "名称", "单价（元）"}, {"1", "", ""}})}),
                   {{"响应函", FormKind::Business, "要求供货", "免费维修"},
                    {"售后服务承诺书", FormKind::Business, "免费维修", "货物名称"},
                    {"报价一览表", FormKind::Price, "货物名称", "单价"},
                    {"分项报价明细表", FormKind::Price, "单价", ""}},
                   {"报价文件", "商务技术文件"}});
    return out;
}

// Forms numbered by a word of the buyer's own and a counter, and format chapters that stand between others.
std::vector<Case> counted_cases() {
    std::vector<Case> out;
    // Word headings "材料1：…"; a table of the tender's own after the chapter ends the last form.
    out.push_back({doc("word-counter-headings",
                       {h("第三章 响应文件格式"), h("材料1：比选响应函", 2), p("致：__________"),
                        p("我单位自愿参加本次比选，并遵守比选文件的各项规定。"), p("比选申请人（公章）：__________"),
                        h("材料2：报价明细表", 2), table({{"序号", "服务内容", "报价（元）"}, {"1", "", ""}}),
                        h("材料3：法定代表人授权委托书", 2), p("兹委托__________为我单位代理人，办理本次比选事宜。"),
                        p("比选申请人（公章）：__________"), h("第四章 服务需求"), p("本项目为全市公园的绿化养护服务。"),
                        table({{"序号", "养护内容", "频次"}, {"1", "修剪", "每月一次"}, {"2", "除草", "每周一次"}})}),
                   {{"比选响应函", FormKind::Business, "遵守比选文件", "报价（元）"},
                    {"报价明细表", FormKind::Price, "服务内容", "代理人"},
                    {"法定代表人授权委托书", FormKind::Business, "办理本次比选事宜", "养护"}},
                   {"材料1", "材料2", "服务需求"}});
    // The counter alone on its line over the name ("文书一" / "应答函"), written as plain paragraphs.
    out.push_back({doc("counter-over-name",
                       {h("第五章 应答文件格式"), p("文书一"), p("应答函"), p("致：__________"),
                        p("我方已详细阅读全部采购文件，愿意按其要求提供服务。"), p("应答人（盖章）：__________"), p("文书二"),
                        p("首轮报价表"), table({{"项目", "首轮报价（元）"}, {"运维服务", ""}}), p("文书三"), p("资格承诺书"),
                        p("我方符合本项目规定的全部资格条件。"), p("应答人（盖章）：__________")}),
                   {{"应答函", FormKind::Business, "愿意按其要求提供服务", "首轮报价"},
                    {"首轮报价表", FormKind::Price, "运维服务", "资格条件"},
                    {"资格承诺书", FormKind::Business, "全部资格条件", ""}},
                   {"文书一", "文书二", "文书三"}});
    // A recruitment's format chapter named by its entry's word ("应募文件格式"), its forms known only by a counter
    // of the buyer's own over their names; the chapter after it holds no form.
    out.push_back({doc("recruitment-entry-format",
                       {h("第四章 应募文件格式"), p("材料一"), p("应募函"), p("致：__________"),
                        p("我方自愿参加本次承运商招募，并接受招募文件的全部条款。"), p("应募人（盖章）：__________"),
                        p("材料二"), p("运价报价表"), table({{"线路", "运价（元/吨）"}, {"省内干线", ""}}), p("材料三"),
                        p("安全承诺书"), p("我方承诺所有车辆均办理道路运输证并足额投保。"), p("应募人（盖章）：__________"),
                        h("第五章 招募需求"), p("承运范围为本公司各生产基地至省内客户的成品运输。")}),
                   {{"应募函", FormKind::Business, "接受招募文件的全部条款", "运价"},
                    {"运价报价表", FormKind::Price, "省内干线", "道路运输证"},
                    {"安全承诺书", FormKind::Business, "道路运输证", "承运范围"}},
                   {"材料一", "材料二", "材料三", "招募需求"}});
    // The same chapter numbered 第四章 over forms numbered 一、 that name no form's word, numbered 四、 over Word
    // headings (（一）…), and unnumbered as a plain paragraph.
    out.push_back({doc("recruitment-entry-plain-numbers",
                       {h("第四章 应募文件格式"), p("一、应募人基本情况"), p("应募人名称：__________"), p("注册地址：__________"),
                        p("二、运输车辆情况"), table({{"车牌号", "车型", "载重（吨）"}, {"", "", ""}}),
                        p("三、承运业绩"), table({{"客户名称", "运输内容", "年份"}, {"", "", ""}}),
                        h("第五章 招募需求"), p("承运范围为本公司各生产基地至省内客户的成品运输。")}),
                   {{"应募人基本情况", FormKind::Business, "注册地址", "车牌号"},
                    {"运输车辆情况", FormKind::Business, "车牌号", "客户名称"},
                    {"承运业绩", FormKind::Business, "客户名称", "承运范围"}},
                   {"招募需求"}});
    out.push_back({doc("recruitment-entry-numbered-heading",
                       {h("四、应募文件格式"), h("（一）应募人基本情况", 2), p("应募人名称：__________"), p("注册地址：__________"),
                        h("（二）运输车辆情况", 2), table({{"车牌号", "车型", "载重（吨）"}, {"", "", ""}}),
                        h("（三）承运业绩", 2), table({{"客户名称", "运输内容", "年份"}, {"", "", ""}}),
                        h("五、招募需求"), p("承运范围为本公司各生产基地至省内客户的成品运输。")}),
                   {{"应募人基本情况", FormKind::Business, "注册地址", "车牌号"},
                    {"运输车辆情况", FormKind::Business, "车牌号", "客户名称"},
                    {"承运业绩", FormKind::Business, "客户名称", "承运范围"}},
                   {"招募需求"}});
    out.push_back({doc("recruitment-entry-unnumbered",
                       {p("应募文件格式"), p("一、应募函"), p("致：__________"), p("我方自愿参加本次承运商招募。"),
                        p("应募人（盖章）：__________"), p("二、运价报价表"), table({{"线路", "运价（元/吨）"}, {"省内干线", ""}}),
                        p("三、安全承诺书"), p("我方承诺所有车辆均办理道路运输证。"), p("应募人（盖章）：__________")}),
                   {{"应募函", FormKind::Business, "承运商招募", "运价"},
                    {"运价报价表", FormKind::Price, "省内干线", "道路运输证"},
                    {"安全承诺书", FormKind::Business, "道路运输证", ""}},
                   {}});
    // Two-level table numbers "表 4-1"; the chapter stands before the requirements and the contract, whose
    // agreement is no form of the bid.
    out.push_back({{"table-numbers-mid",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式，预算金额80万元。"), h("第二章 投标人须知"),
                     p("投标文件应按本招标文件规定的格式编写。"), h("第四章 投标文件格式"), p("表 4-1 投标函"),
                     p("致：__________"), p("我方愿以投标总价承担本项目的全部服务。"), p("投标人（盖章）：__________"),
                     p("表 4-2 开标一览表"), table({{"项目名称", "投标总价（元）", "服务期"}, {"", "", ""}}),
                     p("表 4-3 法定代表人身份证明书"), p("姓名：________ 职务：________"), p("投标人（盖章）：__________"),
                     h("第五章 采购需求"), p("一、服务范围"), p("负责院区保洁与垃圾清运。"), h("第六章 合同条款"),
                     p("一、合同协议书"), p("甲方与乙方经协商一致，签订本合同。")}},
                   {{"投标函", FormKind::Business, "全部服务", "投标总价（元）"},
                    {"开标一览表", FormKind::Price, "投标总价", "职务"},
                    {"法定代表人身份证明书", FormKind::Business, "职务", "服务范围"}},
                   {"合同协议书", "服务范围", "表4-1"}});
    // A letter as the counter ("样表A：…"), the format a 第X部分 between the notice and the contract.
    out.push_back({{"letter-counters-part",
                    {h("第一部分 询价公告"), p("本次询价采购办公家具一批。"), h("第二部分 报价文件格式"),
                     p("样表A：询价响应函"), p("致：__________"), p("我公司按询价文件的要求参加报价。"),
                     p("供应商（公章）：__________"), p("样表B：报价一览表"), table({{"货物名称", "数量", "总价（元）"}, {"", "", ""}}),
                     p("样表C：售后服务承诺书"), p("我公司承诺质保期内免费上门维修。"), p("供应商（公章）：__________"),
                     h("第三部分 合同文本"), p("一、买卖合同书"), p("出卖人与买受人就办公家具买卖订立本合同。"),
                     p("二、验收单"), table({{"货物名称", "验收结果"}, {"", ""}})}},
                   {{"询价响应函", FormKind::Business, "参加报价", "总价"},
                    {"报价一览表", FormKind::Price, "货物名称", "免费上门维修"},
                    {"售后服务承诺书", FormKind::Business, "免费上门维修", "买受人"}},
                   {"买卖合同书", "验收单", "样表"}});
    // The format an attachment of the main text ("附件1 投标文件格式" … "附件2 合同文本"), its forms "格式一".
    out.push_back({{"attachment-format-part",
                    {h("第一章 招标公告"), p("本项目采购一批实验室设备。"), h("第二章 投标须知"), p("投标有效期为90天。"),
                     h("附件1 投标文件格式"), p("格式一 投标函"), p("致：__________"), p("我方按招标文件要求提交投标文件。"),
                     p("投标人（盖章）：__________"), p("格式二 分项报价表"), table({{"序号", "设备名称", "单价（元）"}, {"1", "", ""}}),
                     p("格式三 技术偏离表"), table({{"序号", "招标要求", "投标响应"}, {"1", "", ""}}), p("格式四 授权委托书"),
                     p("现委托__________为我方代理人，参加本项目投标。"), p("投标人（盖章）：__________"), h("附件2 合同文本"),
                     p("一、合同协议书"), p("买方与卖方就实验室设备采购签订本合同。"), p("二、履约保函"),
                     p("本保函为卖方履行合同义务的担保。")}},
                   {{"投标函", FormKind::Business, "提交投标文件", "单价"},
                    {"分项报价表", FormKind::Price, "设备名称", "招标要求"},
                    {"技术偏离表", FormKind::Technical, "招标要求", "代理人"},
                    {"授权委托书", FormKind::Business, "为我方代理人", "合同"}},
                   {"合同协议书", "履约保函", "格式一"}});
    // Each volume counts under its own word, joined to the counter by a dash ("资信－1：…" … "报价－1：…"), and a
    // form's name need not end like one ("投标保证金").
    out.push_back({doc("dashed-volume-counters",
                       {h("第六章 投标文件格式"), p("资信部分"), p("资信－1：投标函"), p("致：__________"),
                        p("我方愿按招标文件的要求承担本项目。"), p("投标人（盖章）：__________"), p("资信－2：投标保证金"),
                        p("（附保证金转账凭证复印件。）"), p("资信－3：企业资质声明"), p("我方具备本项目要求的全部资质。"),
                        p("投标人（盖章）：__________"), p("报价部分"), p("报价－1：报价汇总表"),
                        table({{"项目", "金额（元）"}, {"合计", ""}}), p("报价－2：单价分析表"),
                        table({{"序号", "子目", "综合单价（元）"}, {"1", "", ""}}), p("服务部分"), p("服务－1：技术实施方案"),
                        p("（格式自拟，包括进度与质量保证措施。）"), h("第七章 合同条款"), p("一、合同协议书"),
                        p("发包人与承包人订立本合同。")}),
                   {{"投标函", FormKind::Business, "承担本项目", "转账凭证"},
                    {"投标保证金", FormKind::Business, "转账凭证", "全部资质"},
                    {"企业资质声明", FormKind::Business, "全部资质", "金额"},
                    {"报价汇总表", FormKind::Price, "金额", "综合单价"},
                    {"单价分析表", FormKind::Price, "综合单价", "进度"},
                    {"技术实施方案", FormKind::Technical, "进度与质量", "发包人"}},
                   {"资信－1", "报价－1", "合同协议书"}});
    return out;
}

// Forms under the response's volumes ("一、资格证明文件", "第一部分 商务文件", "（一）资格文件") with a format note
// after their titles; forms named by what they are (plans, proofs asked for as sections of their own); a form
// named as the price itself; a form over numbered tables of its own. Each body ends where the next title begins.
std::vector<Case> grouped_cases() {
    std::vector<Case> out;
    // Volumes as numbered Word headings, the forms under them plain lines with "（格式）", the first on the volume's
    // own page.
    out.push_back({doc("han-volumes-format-notes",
                       {pb("第六章 响应文件格式", 1), h("一、资格证明文件", 2), p("供应商资格声明函（格式）"),
                        p("致：__________（采购人）"), p("我单位具备本项目规定的全部资格条件，特此声明。"),
                        p("供应商（公章）：__________"), pb("法定代表人身份证明书（格式）"), p("姓名：______ 职务：______"),
                        p("系__________的法定代表人。"), pb("二、商务文件", 2), p("响应函（格式）"),
                        p("致：__________（采购人）"), p("我方愿按采购文件要求提供全部服务，响应有效期六十天。"),
                        p("供应商（公章）：__________"), pb("人员配置计划（格式）"), p("（列明驻场人员的岗位、人数及到岗时间。）"),
                        pb("三、报价文件", 2), p("报价一览表（格式）"),
                        table({{"服务名称", "报价（元）", "服务期"}, {"物业管理", "", ""}})}),
                   {{"供应商资格声明函", FormKind::Qualification, "全部资格条件", "职务"},
                    {"法定代表人身份证明书", FormKind::Qualification, "职务", "响应有效期"},
                    {"响应函", FormKind::Business, "响应有效期", "驻场人员"},
                    {"人员配置计划", FormKind::Business, "驻场人员", "物业管理"},
                    {"报价一览表", FormKind::Price, "物业管理", ""}},
                   {"资格证明文件", "商务文件", "报价文件", "格式"}});
    // Parts written "第一部分 …" as plain lines, each form titled "…格式", some on a page of their own, some under
    // their part's heading.
    out.push_back({doc("numbered-parts-format-word",
                       {pb("第五章 投标文件格式", 1), p("第一部分 商务文件"), pb("投标函格式"), p("致：__________"),
                        p("我方已详细研究全部招标文件，愿意承担本项目的全部工作。"), p("投标人（盖章）：__________"),
                        pb("授权委托书格式"), p("兹委托__________为我方代理人，办理本项目投标事宜。"),
                        p("投标人（盖章）：__________"), pb("第二部分 技术文件"), p("技术服务方案格式"),
                        p("（投标人根据采购需求自行编制服务方案。）"), pb("第三部分 报价文件"), p("开标一览表格式"),
                        table({{"项目名称", "投标总价（元）"}, {"", ""}})}),
                   {{"投标函", FormKind::Business, "全部工作", "兹委托"},
                    {"授权委托书", FormKind::Business, "兹委托", "自行编制"},
                    {"技术服务方案", FormKind::Technical, "自行编制", "投标总价"},
                    {"开标一览表", FormKind::Price, "投标总价", ""}},
                   {"第一部分", "第二部分", "第三部分", "格式"}});
    // Volumes in brackets as Word headings, the forms Word headings one level below with "(格式)".
    out.push_back({doc("paren-volumes-headings",
                       {pb("第四章 投标文件格式", 1), h("（一）资格文件", 2), h("资格声明书(格式)", 3),
                        p("我公司参加本次政府采购活动前三年内无重大违法记录。"), p("投标人（盖章）：__________"),
                        pb("联合体协议书(格式)", 3), p("（以联合体形式投标的，提交各方签署的联合体协议。）"),
                        pb("（二）技术文件", 2), h("项目实施方案(格式)", 3), p("（包括实施进度、质量保证及培训安排。）"),
                        pb("（三）价格文件", 2), h("分项价格表(格式)", 3),
                        table({{"序号", "名称", "单价（元）", "合价（元）"}, {"1", "", "", ""}})}),
                   {{"资格声明书", FormKind::Qualification, "重大违法记录", "联合体"},
                    {"联合体协议书", FormKind::Qualification, "联合体协议", "实施进度"},
                    {"项目实施方案", FormKind::Technical, "实施进度", "合价"},
                    {"分项价格表", FormKind::Price, "合价", ""}},
                   {"资格文件", "技术文件", "价格文件", "格式"}});
    // Plans and proofs as Word headings, each on its page.
    out.push_back({doc("plans-and-proofs-headings",
                       {pb("第七章 投标文件格式", 1), h("投标函", 2), p("致：__________"),
                        p("我方愿以投标报价完成本项目全部施工内容。"), p("投标人（盖章）：__________"),
                        pb("法定代表人授权委托书", 2), p("现委托__________为我方代理人，其签署的文件我方均予承认。"),
                        p("投标人（盖章）：__________"), pb("资格证明材料", 2), p("（提供营业执照副本、建筑业企业资质证书复印件。）"),
                        pb("投标保证金", 2), p("（提供保证金缴纳凭证或银行保函扫描件。）"), pb("项目进度计划", 2),
                        p("（以横道图说明各分部工程的起止时间。）"), pb("安全文明施工措施", 2),
                        p("（说明扬尘防治、临时用电及高处作业的防护安排。）")}),
                   {{"投标函", FormKind::Business, "全部施工内容", "代理人"},
                    {"法定代表人授权委托书", FormKind::Business, "均予承认", "营业执照"},
                    {"资格证明材料", FormKind::Qualification, "营业执照", "保证金缴纳凭证"},
                    {"投标保证金", FormKind::Business, "保证金缴纳凭证", "横道图"},
                    {"项目进度计划", FormKind::Business, "横道图", "扬尘"},
                    {"安全文明施工措施", FormKind::Business, "扬尘", ""}},
                   {}});
    // Plain lines, each form after a page break (a PDF page's first line; a Word file without heading styles).
    out.push_back({doc("plans-and-proofs-pages",
                       {pb("第五章 响应文件格式", 1), pb("报价函"), p("我方本项目的响应总价为人民币（大写）__________元。"),
                        p("供应商（公章）：__________"), pb("运维服务方案"), p("（说明巡检频次、故障响应时限及备品备件安排。）"),
                        pb("资质证明文件"), p("（提供信息系统运维服务资质证书复印件。）"), pb("应急预案"),
                        p("（说明重大故障时的处置流程和联系人。）")}),
                   {{"报价函", FormKind::Price, "响应总价", "巡检频次"},
                    {"运维服务方案", FormKind::Technical, "巡检频次", "运维服务资质"},
                    {"资质证明文件", FormKind::Qualification, "运维服务资质", "重大故障"},
                    {"应急预案", FormKind::Business, "重大故障", ""}},
                   {}});
    // Numbered forms, then a proof and a plan under headings of their own without numbers.
    out.push_back({doc("numbered-then-unnumbered",
                       {pb("第六章 投标文件格式", 1), h("一、投标函", 2), p("致：__________"),
                        p("1.我方愿按招标文件要求供货并提供三年质保。"), p("2.我方承诺投标有效期为九十天。"),
                        p("投标人（盖章）：__________"), pb("二、授权委托书", 2), p("兹授权__________代表我方参加投标。"),
                        p("投标人（盖章）：__________"), pb("业绩证明材料", 2), p("（近三年同类项目合同复印件。）"),
                        pb("售后服务计划", 2), p("（说明维修网点、响应时间及定期回访安排。）")}),
                   {{"投标函", FormKind::Business, "三年质保", "兹授权"},
                    {"授权委托书", FormKind::Business, "兹授权", "合同复印件"},
                    {"业绩证明材料", FormKind::Business, "合同复印件", "维修网点"},
                    {"售后服务计划", FormKind::Business, "维修网点", ""}},
                   {}});
    // The price named as a fee; a form over numbered tables of its own, the tables no forms.
    out.push_back({doc("fee-quote-and-team",
                       {pb("第六章 投标文件格式", 1), h("一、投标函", 2), p("致：__________"),
                        p("我方愿按招标文件承担本项目的造价咨询服务。"), p("投标人（盖章）：__________"),
                        pb("二、咨询服务费报价", 2), table({{"服务内容", "咨询服务费（元）", "计费方式"}, {"全过程造价咨询", "", ""}}),
                        pb("三、项目团队", 2), p("（一）项目负责人简历表"),
                        table({{"姓名", "", "职称", ""}, {"执业资格", "", "从业年限", ""}}), p("（二）专业人员配置表"),
                        table({{"专业", "姓名", "证书编号"}, {"土建", "", ""}, {"安装", "", ""}})}),
                   {{"投标函", FormKind::Business, "造价咨询服务", "计费方式"},
                    {"咨询服务费报价", FormKind::Price, "计费方式", "项目负责人"},
                    {"项目团队", FormKind::Business, "专业人员配置表", ""}},
                   {"项目负责人简历表"}});
    out.push_back({doc("bid-price-and-staff",
                       {pb("第五章 投标文件格式", 1), p("1. 投标函"), p("致：__________"),
                        p("我方承诺按设计任务书要求完成全部设计工作。"), p("投标人（盖章）：__________"), pb("2. 投标价格"),
                        table({{"设计阶段", "设计费（元）"}, {"方案及初步设计", ""}, {"施工图设计", ""}}),
                        pb("3. 拟派设计人员"), p("（1）项目负责人情况表"), table({{"姓名", "学历"}, {"注册证书", "职称"}}),
                        p("（2）主要设计人员表"), table({{"专业", "姓名"}, {"建筑", ""}})}),
                   {{"投标函", FormKind::Business, "全部设计工作", "设计阶段"},
                    {"投标价格", FormKind::Price, "施工图设计", "项目负责人"},
                    {"拟派设计人员", FormKind::Business, "主要设计人员表", ""}},
                   {"项目负责人情况表"}});
    out.push_back({doc("attachment-fee-quote",
                       {pb("第四章 响应文件格式", 1), p("附件1 响应函"), p("致：__________"),
                        p("我方愿意按磋商文件要求完成检测服务。"), p("供应商（盖章）：__________"), pb("附件2 检测服务费报价"),
                        table({{"检测项目", "单价（元/点）", "数量", "合价（元）"}, {"桩基检测", "", "", ""}}),
                        pb("附件3 报价说明"), p("（说明报价所含的人工、设备及税费。）")}),
                   {{"响应函", FormKind::Business, "检测服务", "桩基检测"},
                    {"检测服务费报价", FormKind::Price, "桩基检测", "税费"},
                    {"报价说明", FormKind::Business, "税费", ""}},
                   {}});
    return out;
}

// Format chapters that list their forms first and then give them under the same numbers, and forms numbered as
// parts of a chapter whose count runs past the chapter's own number: the forms are the headings given after the
// list, in the volume the list names (never the volume of the list's last entry), and each part stays in the
// chapter however far its count goes.
std::vector<Case> listed_again_cases() {
    std::vector<Case> out;
    // Parts counted past the chapter's number, listed on one page and then given one to a page as Word headings.
    out.push_back({doc("parts-listed-then-given",
                       {h("第二章 投标人须知"), p("投标人应认真阅读本招标文件的全部内容。"), h("第三章 投标文件格式"),
                        p("投标文件由以下部分组成："), p("第一部分 投标函"), p("第二部分 开标一览表"), p("第三部分 授权委托书"),
                        p("第四部分 技术方案"), p("第五部分 投标保证金缴纳凭证"), pb("第一部分 投标函", 2), p("致：__________"),
                        p("我方愿按招标文件的要求承担本项目，投标总价见开标一览表。"), p("投标人（盖章）：__________"),
                        pb("第二部分 开标一览表", 2), table({{"投标人名称", "投标总价（元）", "服务期"}, {"", "", ""}}),
                        pb("第三部分 授权委托书", 2), p("本人__________系__________的法定代表人，现授权__________为我方代理人。"),
                        p("投标人（盖章）：__________"), pb("第四部分 技术方案", 2), p("（包括作业方法、质量控制与进度安排。）"),
                        pb("第五部分 投标保证金缴纳凭证", 2), p("（附转账凭证的扫描件。）")}),
                   {{"投标函", FormKind::Business, "投标总价见开标一览表", "服务期"},
                    {"开标一览表", FormKind::Price, "服务期", "代理人"},
                    {"授权委托书", FormKind::Business, "为我方代理人", "作业方法"},
                    {"技术方案", FormKind::Technical, "作业方法", "转账凭证"},
                    {"投标保证金缴纳凭证", FormKind::Business, "转账凭证", ""}},
                   {"第一部分", "投标文件由以下"}});
    // Parts counted past the chapter's number with no list before them, as plain paragraphs, and a chapter after.
    out.push_back({doc("parts-past-the-chapter",
                       {h("第二章 响应文件格式"), p("第一部分 响应函"), p("致：__________"), p("我单位自愿参加本次磋商并接受磋商文件的全部条款。"),
                        p("供应商（公章）：__________"), p("第二部分 法定代表人身份证明"), p("姓名：__________ 职务：__________"),
                        p("系__________的法定代表人。"), p("第三部分 首次报价表"), table({{"服务内容", "报价（元）"}, {"保洁服务", ""}}),
                        p("第四部分 服务承诺书"), p("我单位承诺服务期内人员稳定，响应时间不超过30分钟。"), p("供应商（公章）：__________"),
                        h("第三章 磋商须知"), p("磋商小组由三人组成，对响应文件进行评审。")}),
                   {{"响应函", FormKind::Business, "全部条款", "职务"},
                    {"法定代表人身份证明", FormKind::Business, "的法定代表人", "保洁服务"},
                    {"首次报价表", FormKind::Price, "保洁服务", "人员稳定"},
                    {"服务承诺书", FormKind::Business, "人员稳定", "磋商小组"}},
                   {"磋商须知", "第一部分"}});
    // A list in 一、 over the same forms headed again, its last entry a volume of enclosures: the forms stand in no
    // volume of that name.
    out.push_back({doc("han-list-then-forms",
                       {h("第六章 投标文件格式"), p("一、投标函及投标函附录"), p("二、法定代表人身份证明"), p("三、授权委托书"), p("四、资格审查资料"),
                        h("一、投标函及投标函附录", 2), p("（一）投标函"), p("__________（招标人名称）："), p("我方已仔细研究了本项目招标文件的全部内容，愿意承担全部工程。"),
                        p("投标人：__________（盖单位章）"), p("（二）投标函附录"), table({{"条款名称", "约定内容"}, {"项目经理", "姓名："}}), h("二、法定代表人身份证明", 2), p("投标人名称：__________"),
                        p("姓名：__________ 职务：__________"), p("系__________（投标人名称）的法定代表人。"), h("三、授权委托书", 2),
                        p("本人__________（姓名）系__________的法定代表人，现委托__________（姓名）为我方代理人。"),
                        p("投标人：__________（盖单位章）"), h("四、资格审查资料", 2), p("（一）投标人基本情况表"),
                        p("（二）近年完成的类似项目情况表")}),
                   {{"投标函及投标函附录", FormKind::Business, "愿意承担全部工程", "投标人名称"},
                    {"法定代表人身份证明", FormKind::Business, "的法定代表人", "现委托"},
                    {"授权委托书", FormKind::Business, "为我方代理人", "基本情况表"},
                    {"资格审查资料", FormKind::Qualification, "基本情况表", ""}},
                   {}});
    // A list in 1. whose last entry is the technical plan, then the forms under the same numbers as plain
    // paragraphs: the letter and the power of attorney are the business volume's.
    out.push_back({doc("dotted-list-then-forms",
                       {h("第五章 投标文件格式"), p("1.投标函"), p("2.开标一览表"), p("3.法定代表人授权书"), p("4.技术方案"),
                        p("1.投标函"), p("致：__________"), p("我方承诺按招标文件要求供货，质保期三年。"), p("投标人（盖章）：__________"),
                        p("2.开标一览表"), table({{"货物名称", "投标总价（元）", "交货期"}, {"", "", ""}}), p("3.法定代表人授权书"),
                        p("兹授权__________（姓名）代表我公司参加本项目投标。"), p("投标人（盖章）：__________"), p("4.技术方案"),
                        p("（由投标人根据采购需求自行编制。）")}),
                   {{"投标函", FormKind::Business, "质保期三年", "交货期"},
                    {"开标一览表", FormKind::Price, "交货期", "代表我公司"},
                    {"法定代表人授权书", FormKind::Business, "代表我公司", "采购需求"},
                    {"技术方案", FormKind::Technical, "采购需求", ""}},
                   {}});
        // A list in （一） on the chapter's first page, each form then on a page of its own: the same forms, the
    // qualification statement the qualification volume's.
    out.push_back({doc("paren-list-then-paged-forms",
                       {h("第四章 响应文件格式"), p("（一）响应函"), p("（二）报价一览表"), p("（三）法定代表人授权委托书"),
                        p("（四）资格证明材料"), pb("（一）响应函"), p("致：__________"), p("我单位愿意参加本次竞争性谈判，响应期为九十日。"),
                        p("供应商（公章）：__________"), pb("（二）报价一览表"), table({{"服务名称", "报价（元）", "服务期限"}, {"", "", ""}}),
                        pb("（三）法定代表人授权委托书"), p("现授权__________为我单位谈判代表。"), p("供应商（公章）：__________"),
                        pb("（四）资格证明材料"), p("1.营业执照副本复印件"), p("2.近三个月的纳税证明")}),
                   {{"响应函", FormKind::Business, "响应期为九十日", "服务期限"},
                    {"报价一览表", FormKind::Price, "服务期限", "谈判代表"},
                    {"法定代表人授权委托书", FormKind::Business, "谈判代表", "营业执照"},
                    {"资格证明材料", FormKind::Qualification, "营业执照", ""}},
                   {}});
    // Volumes counted as 篇 past the chapter's number, each number alone on its line over its title.
    out.push_back({doc("volumes-number-over-title",
                       {h("第二章 投标文件格式"), p("第一篇"), p("投标函"), p("致：__________"), p("我方愿以投标报价承担本项目的全部监理工作。"),
                        p("投标人（盖章）：__________"), p("第二篇"), p("监理费报价表"), table({{"服务内容", "监理费（元）"}, {"施工阶段监理", ""}}),
                        p("第三篇"), p("法定代表人授权委托书"), p("兹委托__________为我单位代理人，全权办理本项目投标事宜。"),
                        p("投标人（盖章）：__________"), p("第四篇"), p("监理大纲"), p("（由投标人按监理规范自行编制。）")}),
                   {{"投标函", FormKind::Business, "全部监理工作", "施工阶段"},
                    {"监理费报价表", FormKind::Price, "施工阶段", "全权办理"},
                    {"法定代表人授权委托书", FormKind::Business, "全权办理", "监理规范"},
                    {"监理大纲", FormKind::Technical, "监理规范", ""}},
                   {"第一篇", "第四篇"}});
    // A list whose entries the forms after it head with other words under the same numbers (身份证明书 / 身份证明,
    // 授权委托书 / 法定代表人授权委托书): each form found by its number, named as its heading names it.
    out.push_back({doc("list-reworded-under-its-numbers",
                       {h("第六章 投标文件格式"), p("一、投标函"), p("二、法定代表人身份证明书"), p("三、授权委托书"), p("四、商务偏离表"),
                        h("一、投标函格式", 2), p("致：__________"), p("我方已仔细研究了本项目招标文件的全部内容，愿意承担全部工程。"),
                        p("投标人：__________（盖单位章）"), h("二、法定代表人身份证明", 2), p("投标人名称：__________"),
                        p("姓名：__________ 职务：__________"), p("系__________（投标人名称）的法定代表人。"), h("三、法定代表人授权委托书", 2),
                        p("本人__________（姓名）系__________的法定代表人，现委托__________（姓名）为我方代理人。"),
                        p("投标人：__________（盖单位章）"), h("四、商务条款偏离表", 2), table({{"序号", "招标要求", "投标响应", "偏离"}, {"", "", "", ""}})}),
                   {{"投标函", FormKind::Business, "愿意承担全部工程", "投标人名称"},
                    {"法定代表人身份证明", FormKind::Business, "的法定代表人", "现委托"},
                    {"法定代表人授权委托书", FormKind::Business, "为我方代理人", "招标要求"},
                    {"商务条款偏离表", FormKind::Business, "招标要求", ""}},
                   {}});
    return out;
}

// Format chapters whose first part is no numbered form: the response's cover with its field lines (the last a
// label and its colon over the first form), a contents page of the response, a note on how to bind the response,
// an instruction paragraph. The forms after it are all listed, each ending at its own end; the cover is a form
// only where the chapter numbers it as one. Price forms named by what is priced (…费用清单, …费计算表,
// …清单与计价汇总表) are price forms.
std::vector<Case> opening_cases() {
    std::vector<Case> out;
    // The cover as a line of its own and its fields, the last one's colon right over the first form's Word heading.
    out.push_back({doc("cover-fields-over-headings",
                       {h("第六章 响应文件格式"), p("响应文件封面"), p("采购项目名称："), p("采购项目编号："),
                        p("供应商名称（公章）："), p("递交日期："), pb("一、响应函", 2), p("致：__________（采购人名称）"),
                        p("我方自愿参加本项目的竞争性磋商，并承诺遵守磋商文件的全部规定。"), p("供应商（公章）：__________"),
                        h("二、勘察费用清单", 2), table({{"序号", "勘察项目", "费用（元）"}, {"1", "钻探", ""}, {"2", "原位测试", ""}}),
                        h("三、法定代表人授权书", 2), p("兹授权__________（姓名）为我单位代表，参加本项目的磋商。"),
                        p("供应商（公章）：__________"), h("四、服务承诺", 2), p("我单位承诺勘察成果在规定期限内提交。")}),
                   {{"响应函", FormKind::Business, "遵守磋商文件", "钻探"},
                    {"勘察费用清单", FormKind::Price, "原位测试", "兹授权"},
                    {"法定代表人授权书", FormKind::Business, "为我单位代表", "勘察成果"},
                    {"服务承诺", FormKind::Business, "勘察成果", ""}},
                   {"封面", "递交日期", "采购项目名称"}});
    // The cover in brackets, its fields drawn with underscores and a date label, then forms 1. as plain lines each
    // on a page of its own; a design fee's calculation sheet is the price form.
    out.push_back({doc("bracketed-cover-then-pages",
                       {h("第五章 投标文件格式"), p("（封面格式）"), p("项目名称：__________"), p("投标人：__________（盖单位章）"),
                        p("法定代表人或其委托代理人：__________（签字）"), p("编制时间："), pb("1.投标函"),
                        p("__________（招标人名称）："), p("我方愿以投标报价承担本项目的全部设计任务，设计周期为六十日。"),
                        p("投标人：__________（盖单位章）"), pb("2.设计费计算表"),
                        table({{"设计阶段", "计费基数（万元）", "设计费（元）"}, {"初步设计", "", ""}, {"施工图设计", "", ""}}),
                        pb("3.法定代表人身份证明书"), p("姓名：__________ 职务：__________"), p("系__________的法定代表人。"),
                        pb("4.设计人员配备表"), table({{"专业", "姓名", "职称"}, {"结构", "", ""}})}),
                   {{"投标函", FormKind::Business, "设计周期为六十日", "计费基数"},
                    {"设计费计算表", FormKind::Price, "施工图设计", "法定代表人"},
                    {"法定代表人身份证明书", FormKind::Business, "的法定代表人", "职称"},
                    {"设计人员配备表", FormKind::Business, "职称", ""}},
                   {"封面", "编制时间"}});
    // A note on how to bind the response, with numbered sentences of its own, before the attachments; the priced
    // bill of a works contract among them.
    out.push_back({doc("binding-note-then-attachments",
                       {h("第七章 投标文件格式"), p("编制及装订要求："), p("1.投标文件应按本章所列格式的顺序编制，页码连续。"),
                        p("2.正本一份、副本四份，分别胶装成册，不得采用活页装订。"), pb("附件1 投标函"), p("致：__________"),
                        p("我方已详细审阅全部招标文件，愿意按图纸完成合同范围内的全部工程。"), p("投标人（盖章）：__________"),
                        pb("附件2 其他项目清单与计价汇总表"), table({{"序号", "项目名称", "金额（元）"}, {"1", "暂列金额", ""}, {"2", "计日工", ""}}),
                        pb("附件3 项目管理机构组成表"), table({{"职务", "姓名", "执业证书"}, {"项目经理", "", ""}})}),
                   {{"投标函", FormKind::Business, "合同范围内的全部工程", "暂列金额"},
                    {"其他项目清单与计价汇总表", FormKind::Price, "计日工", "执业证书"},
                    {"项目管理机构组成表", FormKind::Business, "执业证书", ""}},
                   {"装订", "胶装"}});
    // An instruction paragraph, a contents page of the response, then parts as Word headings.
    out.push_back({doc("instruction-and-contents-then-parts",
                       {h("第四章 投标文件格式"), p("本章所附格式为投标文件的基本格式，投标人可根据需要增加内容，但不得删减。"),
                        p("目  录"), p("第一部分 投标函……………………1"), p("第二部分 检测费清单……………3"),
                        p("第三部分 授权委托书…………………4"), pb("第一部分 投标函", 2), p("致：__________"),
                        p("我方承诺按检测规范完成本项目全部检测工作。"), p("投标人（盖章）：__________"), pb("第二部分 检测费清单", 2),
                        table({{"检测项目", "数量", "单价（元）", "合价（元）"}, {"桩身完整性", "", "", ""}}), pb("第三部分 授权委托书", 2),
                        p("现委托__________为我方代理人，以我方名义处理本项目投标事宜。"), p("投标人（盖章）：__________")}),
                   {{"投标函", FormKind::Business, "全部检测工作", "桩身完整性"},
                    {"检测费清单", FormKind::Price, "桩身完整性", "代理人"},
                    {"授权委托书", FormKind::Business, "为我方代理人", ""}},
                   {"基本格式", "目录", "第一部分"}});
    // A sentence listing the response's contents with a colon over the forms' names, then the forms under the same
    // numbers, each on a page of its own.
    out.push_back({doc("contents-sentence-then-forms",
                       {h("第五章 投标文件格式"), p("投标文件由下列内容组成："), p("1.投标函"), p("2.报价明细表"), p("3.授权委托书"),
                        pb("1.投标函"), p("致：__________"), p("我方愿按招标文件要求承担本项目的全部保洁服务。"),
                        p("投标人（盖章）：__________"), pb("2.报价明细表"), table({{"服务内容", "月报价（元）"}, {"日常保洁", ""}}),
                        pb("3.授权委托书"), p("现委托__________为我方代理人，代为办理本项目投标事宜。"), p("投标人（盖章）：__________")}),
                   {{"投标函", FormKind::Business, "全部保洁服务", "日常保洁"},
                    {"报价明细表", FormKind::Price, "日常保洁", "代理人"},
                    {"授权委托书", FormKind::Business, "为我方代理人", ""}},
                   {"组成"}});
    // A contents page named for the response, without page numbers, then the forms again.
    out.push_back({doc("named-contents-then-forms",
                       {h("第六章 投标文件格式"), p("投标文件目录"), p("一、投标函"), p("二、报价一览表"), p("三、授权委托书"),
                        pb("一、投标函"), p("致：__________"), p("我方愿按招标文件完成全部绿化养护工作。"), p("投标人（盖章）：__________"),
                        pb("二、报价一览表"), table({{"项目", "报价（元）"}, {"绿化养护", ""}}), pb("三、授权委托书"),
                        p("现委托__________为我方代理人。"), p("投标人（盖章）：__________")}),
                   {{"投标函", FormKind::Business, "绿化养护工作", "报价（元）"},
                    {"报价一览表", FormKind::Price, "报价（元）", "代理人"},
                    {"授权委托书", FormKind::Business, "代理人", ""}},
                   {"目录"}});
    // The cover numbered as the chapter's first form: a form of its own.
    out.push_back({doc("numbered-cover-is-a-form",
                       {h("第六章 投标文件格式"), h("一、投标文件封面", 2), p("项目名称："), p("投标人（盖章）："), p("日期："),
                        h("二、投标函", 2), p("致：__________"), p("我方愿按招标文件要求提供全部物业服务。"), p("投标人（盖章）：__________"),
                        h("三、物业服务费用测算表", 2), table({{"费用项目", "月费用（元）"}, {"人员费用", ""}, {"公共能耗", ""}})}),
                   {{"投标文件封面", FormKind::Business, "项目名称", "物业服务"},
                    {"投标函", FormKind::Business, "全部物业服务", "人员费用"},
                    {"物业服务费用测算表", FormKind::Price, "公共能耗", ""}},
                   {}});
    return out;
}

// A format chapter whose forms are the price forms and one other: that one is the business bid's chapter, so the
// business bid has its form to write.
std::vector<Case> single_business_cases() {
    std::vector<Case> out;
    // A cover drawn as a table and a field line with its colon over forms （一）….
    out.push_back({doc("cover-table-then-paren-forms",
                       {h("第五章 响应文件格式"), p("响 应 文 件"), table({{"项目名称", ""}, {"供应商名称", ""}, {"日期", ""}}),
                        p("供应商地址："), p("（一）报价函"), p("我方报价为人民币（大写）__________元。"), p("供应商（公章）：__________"),
                        p("（二）分项报价明细表"), table({{"序号", "内容", "金额（元）"}, {"1", "巡检", ""}}), p("（三）服务承诺书"),
                        p("我方承诺提供七乘二十四小时服务。")}),
                   {{"报价函", FormKind::Price, "大写", "巡检"},
                    {"分项报价明细表", FormKind::Price, "巡检", "二十四小时"},
                    {"服务承诺书", FormKind::Business, "二十四小时", ""}},
                   {"封面", "地址"}});
    out.push_back({doc("attachments-two-prices-one-letter",
                       {h("第四章 报价文件格式"), p("附件1 报价一览表"), table({{"服务名称", "报价（元）"}, {"电梯维保", ""}}),
                        pb("附件2 报价明细表"), table({{"电梯编号", "年维保费（元）"}, {"1号梯", ""}}), pb("附件3 资格声明函"),
                        p("我单位声明具备特种设备安装改造维修许可证。"), p("报价人（盖章）：__________")}),
                   {{"报价一览表", FormKind::Price, "电梯维保", "1号梯"},
                    {"报价明细表", FormKind::Price, "1号梯", "维修许可证"},
                    {"资格声明函", FormKind::Business, "维修许可证", ""}},
                   {}});
    out.push_back({doc("headings-price-then-power",
                       {h("第六章 投标文件格式"), h("一、投标报价表", 2), table({{"货物", "数量", "总价（元）"}, {"复印纸", "", ""}}),
                        h("二、分项报价表", 2), table({{"货物", "单价（元）"}, {"硒鼓", ""}}), h("三、法定代表人授权书", 2),
                        p("兹授权__________为我公司代表，办理本项目投标事宜。"), p("投标人（盖章）：__________")}),
                   {{"投标报价表", FormKind::Price, "复印纸", "硒鼓"},
                    {"分项报价表", FormKind::Price, "硒鼓", "兹授权"},
                    {"法定代表人授权书", FormKind::Business, "兹授权", ""}},
                   {}});
    return out;
}

// Forms headed as Word headings below the chapter's, numbered bare ("1  投标函" … "6  廉政承诺书"), some named by no
// form word ("项目管理机构", "资格审查资料"), the run going on past a schedule inside a form; the chapter's own
// note headed without a number is no form.
std::vector<Case> heading_cases() {
    std::vector<Case> out;
    // A PDF gives no heading styles: the bare numbers are read from the Word file only.
    Case bare{doc("bare-numbered-headings",
                  {h("第八章 投标文件格式"), h("注意事项", 2), p("投标人应按下列格式编写投标文件。"), h("1  投标函", 2),
                   p("致：__________"), p("我方愿按招标文件要求完成全部工作。"), p("投标人（盖单位章）：__________"),
                   h("2  法定代表人身份证明", 2), p("姓名：______ 职务：______"), p("投标人（盖单位章）：__________"),
                   h("3  施工组织设计", 2), p("（由投标人自行编制。）"), p("附表一 拟投入的主要施工设备表"),
                   table({{"序号", "设备名称", "数量"}, {"1", "塔吊", ""}}), h("4  项目管理机构", 2),
                   table({{"职务", "姓名", "职称"}, {"项目经理", "", ""}}), h("5  资格审查资料", 2),
                   p("（一）投标人基本情况表"), p("（二）近年完成的类似项目情况表"), h("6  廉政承诺书", 2),
                   p("我方承诺在投标过程中廉洁自律。"), p("投标人（盖单位章）：__________")}),
              {{"投标函", FormKind::Business, "完成全部工作", "职务"},
               {"法定代表人身份证明", FormKind::Business, "职务", "自行编制"},
               {"施工组织设计", FormKind::Technical, "自行编制", "塔吊"},
               {"拟投入的主要施工设备表", FormKind::Business, "塔吊", "项目经理"},
               {"项目管理机构", FormKind::Business, "项目经理", "基本情况表"},
               {"资格审查资料", FormKind::Qualification, "基本情况表", "廉洁自律"},
               {"廉政承诺书", FormKind::Business, "廉洁自律", ""}},
              {"注意事项", "1投标函", "2法定代表人", "6廉政"}};
    bare.word_only = true;
    out.push_back(std::move(bare));
    return out;
}

std::vector<std::string> all_lists(const store::outline::Suggestion& s) {
    std::vector<std::string> out = s.business;
    for (const auto* l : {&s.qualification, &s.technical, &s.price}) out.insert(out.end(), l->begin(), l->end());
    return out;
}

void check(const Case& c, const std::string& kind, const store::extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    if (c.word_only && kind != "docx") return;
    auto lines = store::clauses::tender_lines_of(doc);
    auto parts = formtpl::response_parts(lines);
    std::vector<std::string> got;
    for (const auto& part : parts) got.push_back(part.title);
    ASSERT_EQ(got.size(), c.forms.size()) << where << ": " << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& want = c.forms[i];
        EXPECT_EQ(squeeze(parts[i].title), squeeze(want.title)) << where << " form " << i;
        EXPECT_EQ(parts[i].kind, want.kind) << where << ": " << want.title;
        std::string body;
        for (const auto& l : parts[i].lines) body += squeeze(l) + "\n";
        EXPECT_NE(body.find(squeeze(want.has)), std::string::npos) << where << ": " << want.title << " lacks " << want.has << "\n" << body;
        if (!want.hasnt.empty())
            EXPECT_EQ(body.find(squeeze(want.hasnt)), std::string::npos) << where << ": " << want.title << " runs on into " << want.hasnt;
    }
    auto s = store::outline::suggest(lines, {});
    for (const auto& want : c.forms) {
        if (want.kind == FormKind::Complaint) continue;
        bool listed = false, priced = false;
        for (const auto& t : all_lists(s)) listed = listed || squeeze(t).find(squeeze(want.title)) != std::string::npos;
        for (const auto& t : s.price) priced = priced || squeeze(t).find(squeeze(want.title)) != std::string::npos;
        EXPECT_TRUE(listed) << where << ": " << want.title << " in no list: " << ::testing::PrintToString(all_lists(s));
        EXPECT_EQ(priced, want.kind == FormKind::Price) << where << ": " << want.title;
    }
    for (const auto& t : all_lists(s))
        for (const auto& no : c.never) EXPECT_EQ(squeeze(t).find(squeeze(no)), std::string::npos) << where << ": " << t;
}

// Writes the cases as .docx and PDF in a folder of their own and checks each as its readers read it.
void check_all(const std::string& dir_name, const std::vector<Case>& all) {
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir(dir_name);
    std::vector<vorla_test::FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    EXPECT_EQ(vorla_test::read_fixture_tenders(
                  docs, dir, [&](std::size_t i, const std::string& kind, const store::extract::ExtractedDoc& doc) { check(all[i], kind, doc); }),
              "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace form_shapes_test

TEST(FormShapes, NumberingsBoxesTranslationsAndEnvelopesAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-shapes", form_shapes_test::cases());
}

// Price forms by what they are, whatever their unusual name, or named as the price itself; pledges, notes and
// deviations about the price are none.
TEST(FormShapes, FormsHeadedAsWordHeadingsNumberedBare) {
    form_shapes_test::check_all("vorla-form-headings", form_shapes_test::heading_cases());
}
TEST(FormShapes, PriceFormsByTheirNature) {
    namespace formtpl = telka_desktop_lib::store::formtpl;
    using formtpl::FormKind;
    const std::pair<const char*, FormKind> rows[] = {
        {"下浮率报价函", FormKind::Price},   {"费率报价表", FormKind::Price},     {"报价函", FormKind::Price},
        {"投标报价函", FormKind::Price},     {"折扣率报价单", FormKind::Price},   {"优惠率一览表", FormKind::Price},
        {"投标报价书", FormKind::Price},     {"报价表（一标段）", FormKind::Price}, {"管理费率表", FormKind::Price},
        {"投标函", FormKind::Business},      {"价格承诺书", FormKind::Business},  {"报价偏离表", FormKind::Business},
        {"费率说明", FormKind::Business},    {"下浮率承诺函", FormKind::Business},
        // Named as the price itself.
        {"监理报价", FormKind::Price},       {"服务费报价", FormKind::Price},     {"投标价格", FormKind::Price},
        {"设计费报价", FormKind::Price},     {"报价说明", FormKind::Business},    {"价格承诺", FormKind::Business},
        {"报价须知", FormKind::Pointer},
        // Named by what is priced: a fee's bill, sheet or breakdown, a bill with its pricing.
        {"勘察费用清单", FormKind::Price},   {"检测费清单", FormKind::Price},     {"设计费计算表", FormKind::Price},
        {"运维费用一览表", FormKind::Price}, {"服务收费明细表", FormKind::Price}, {"监理费汇总表", FormKind::Price},
        {"其他项目清单与计价汇总表", FormKind::Price}, {"清单报价", FormKind::Price}, {"报价汇总表", FormKind::Price},
        {"材料价目表", FormKind::Price},
        // About a fee, or a fee the bidder pays: no price form.
        {"社会保险缴费明细表", FormKind::Business}, {"投标费用承担声明", FormKind::Business},
        {"服务费缴纳承诺书", FormKind::Business},   {"计价说明", FormKind::Business},
        {"项目经费来源说明", FormKind::Business},   {"社保缴费记录表", FormKind::Business},
    };
    for (const auto& [title, kind] : rows) EXPECT_EQ(formtpl::form_kind(title, ""), kind) << title;
    EXPECT_EQ(formtpl::clean_form_title("附：质疑函范本"), "质疑函范本");
    EXPECT_EQ(formtpl::clean_form_title("附："), "");
    EXPECT_EQ(formtpl::clean_form_title("投标书 Bid Form"), "投标书");
}

// Forms numbered by a word of the buyer's own and a counter ("材料1：", "文书一" over the name, "表 4-1", "样表A："),
// in format chapters that stand between the notice and the requirements or the contract, as a 第X部分 or an
// attachment: every form listed by its name, none by its number, and nothing of the chapters after it.
TEST(FormShapes, CountedFormsAndFormatChaptersBetweenOthersAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-counters", form_shapes_test::counted_cases());
}

// Forms under the response's volumes with a format note after their titles, plans and proofs named by what they
// are, the price named as the price, a form over numbered tables of its own: every form found, no volume and no
// table's title listed as a form, every body ending where the next title begins.
TEST(FormShapes, VolumesPlansProofsAndPricesAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-groups", form_shapes_test::grouped_cases());
}

// Forms listed first and given after the list under the same numbers, and parts of a chapter counted past its
// number: each form found once, with the body given after the list, in its own volume.
TEST(FormShapes, FormsListedThenGivenAndPartsPastTheChapterAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-listed-again", form_shapes_test::listed_again_cases());
}

// Format chapters that open with the response's cover, a contents page, a binding note or an instruction before
// the forms: every form after it listed and ending at its own end, the cover listed only where it is numbered.
TEST(FormShapes, CoversContentsAndNotesBeforeTheFormsAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-openings", form_shapes_test::opening_cases());
}

// Forms that are the price forms and one other: the other is listed for the business bid.
TEST(FormShapes, OneBusinessFormBesidePriceFormsAsWordAndPdf) {
    form_shapes_test::check_all("vorla-form-one-business", form_shapes_test::single_business_cases());
}

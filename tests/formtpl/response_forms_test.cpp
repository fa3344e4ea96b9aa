// The response forms of small tenders that LibreOffice writes in the shapes
// buyers use, each read as .docx and as PDF by the product's readers: the forms
// found whatever their numbering, each form's body from its heading to where
// the next form or part begins, the volume each belongs to, and what is no form
// (complaint templates, a form's own list of enclosures, the clauses of a
// pledge after a deviation table). The outline suggestion lists them, the price
// forms in the price document's list.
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

namespace response_forms_test {

namespace store = telka_desktop_lib::store;
namespace formtpl = telka_desktop_lib::store::formtpl;
namespace util = telka_desktop_lib::util;
using formtpl::FormKind;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

FixturePara h(const std::string& t, int level = 1, bool pb = true) { return {t, level, pb, {}}; }
FixturePara p(const std::string& t) { return {t, 0, false, {}}; }
FixturePara pb(const std::string& t) { return {t, 0, true, {}}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Want {
    std::string title;
    FormKind kind;
    std::vector<std::string> has;    // phrases its body holds
    std::vector<std::string> hasnt;  // phrases its body never holds: the next form's, a part's
};

struct Case {
    FixtureCase doc;
    std::vector<Want> forms;          // every form, in order
    std::vector<std::string> price;   // the suggestion's price list
    std::vector<std::string> never;   // phrases in no outline list
};

// Forms numbered by a Latin letter ("附件A：…", "附表B" over its title, "格式C …", a lettered list of
// enclosures inside a form being no forms), and one price form per lot ("开标一览表（第1包）", "(标段二)",
// "（包件A）"), each lot's form kept apart.
void lettered_and_lot_cases(std::vector<Case>& out) {
    // "附件A：…" with a colon; an enclosure list lettered inside a form; complaint templates after the forms.
    out.push_back({{"letter-colon",
                    {h("第一章 谈判邀请"), p("本项目采用竞争性谈判方式采购。"), h("第六章 响应文件格式"),
                     pb("附件A：谈判响应函"), p("致：            "), p("我方已详细阅读全部谈判文件，愿意参加本项目的谈判。"),
                     p("随本函提交下列材料："), p("附件A 营业执照副本"), p("附件B 税务登记证明"),
                     p("供应商（盖章）：          "), pb("附件B：首次报价表"),
                     table({{"项目名称", "报价（元）", "服务期"}, {"港区设备维保", "", ""}}), p("供应商（盖章）：          "),
                     pb("附件C：法定代表人授权书"), p("兹授权          为我方谈判代表，全权处理本项目谈判事宜。"),
                     p("授权人签字：          "), pb("附件D：质疑函范本"), p("一、质疑供应商基本信息"),
                     p("质疑供应商：          ")}},
                   {{"谈判响应函", FormKind::Business, {"愿意参加本项目的谈判"}, {"港区设备维保"}},
                    {"首次报价表", FormKind::Price, {"港区设备维保"}, {"全权处理"}},
                    {"法定代表人授权书", FormKind::Business, {"全权处理"}, {"质疑供应商"}},
                    {"质疑函范本", FormKind::Complaint, {"质疑供应商"}, {}}},
                   {"第1章 首次报价表"},
                   {"附件A", "附件B", "营业执照副本", "税务登记证明", "质疑"}});
    // "附表A" alone, the form's title on the next line.
    out.push_back({{"letter-alone",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第七部分 投标文件格式"), pb("附表A"),
                     p("投 标 函"), p("致：            "), p("1.我方已全面阅读和研究了招标文件，愿意参加投标。"),
                     p("投标单位（章）：              "), pb("附表B"), p("开标一览表"),
                     table({{"投标报价", "交货期", "质保期"}, {"", "", ""}}), p("投标人名称（盖章）："), pb("附表C"),
                     p("投标人基本情况表"), table({{"投标人名称", ""}, {"注册地址", ""}, {"成立时间", ""}})}},
                   {{"投标函", FormKind::Business, {"全面阅读和研究"}, {"交货期"}},
                    {"开标一览表", FormKind::Price, {"交货期"}, {"注册地址"}},
                    {"投标人基本情况表", FormKind::Business, {"注册地址"}, {}}},
                   {"第1章 开标一览表"},
                   {"附表A", "附表B", "附表C"}});
    // "格式A 投标书" headed by Word heading styles, a blank after the letter, full-width letters among them.
    out.push_back({{"letter-format-styled",
                    {h("第一章 采购公告"), p("采购人：某市第一中学。"), h("第五章 投标文件格式"), h("格式A 投标书", 2),
                     p("致：某市第一中学"), p("我方承诺按采购文件的要求提供全部货物和服务。"), p("投标人（盖章）：        "),
                     h("格式B 分项报价表", 2), table({{"序号", "货物名称", "单价（元）", "数量"}, {"1", "课桌椅", "", ""}}),
                     h("格式Ｃ 资格声明函", 2), p("我方具备本项目规定的全部资格条件，所提供的资料真实有效。"),
                     p("投标人（盖章）：        ")}},
                   {{"投标书", FormKind::Business, {"全部货物和服务"}, {"课桌椅"}},
                    {"分项报价表", FormKind::Price, {"课桌椅"}, {"资格条件"}},
                    {"资格声明函", FormKind::Business, {"全部资格条件"}, {}}},
                   {"第1章 分项报价表"},
                   {"格式A", "格式B"}});
    // One price form per lot, numbered and in brackets of three kinds: each lot's form stays apart.
    out.push_back({{"lots-paren-bao",
                    {h("第六章 投标文件格式"), p("一、投标函"), p("致：            "),
                     p("我方愿意参加本项目第1包、第2包的投标。"), p("投标人（盖章）：        "),
                     p("二、开标一览表（第1包）"), table({{"包号", "项目名称", "投标总价（元）"}, {"1", "道路清扫", ""}}),
                     p("三、开标一览表（第2包）"), table({{"包号", "项目名称", "投标总价（元）"}, {"2", "绿化养护", ""}}),
                     p("四、法定代表人授权委托书"), p("现委托（姓名）为我方代理人，参加第1包、第2包的投标。")}},
                   {{"投标函", FormKind::Business, {"愿意参加本项目"}, {"道路清扫"}},
                    {"开标一览表（第1包）", FormKind::Price, {"道路清扫"}, {"绿化养护"}},
                    {"开标一览表（第2包）", FormKind::Price, {"绿化养护"}, {"现委托"}},
                    {"法定代表人授权委托书", FormKind::Business, {"现委托"}, {}}},
                   {"第1章 开标一览表（第1包）", "第2章 开标一览表（第2包）"},
                   {}});
    out.push_back({{"lots-biaoduan",
                    {h("第八章 投标文件格式"), h("1. 投标函", 2), p("我方决定参加标段一、标段二的投标。"),
                     h("2. 报价表(标段一)", 2), table({{"标段", "报价（元）"}, {"标段一 东区", ""}}),
                     h("3. 报价表(标段二)", 2), table({{"标段", "报价（元）"}, {"标段二 西区", ""}}),
                     h("4. 项目管理机构表", 2), table({{"职务", "姓名", "职称"}, {"项目经理", "", ""}})}},
                   {{"投标函", FormKind::Business, {"决定参加"}, {"东区"}},
                    {"报价表(标段一)", FormKind::Price, {"东区"}, {"西区"}},
                    {"报价表(标段二)", FormKind::Price, {"西区"}, {"项目经理"}},
                    {"项目管理机构表", FormKind::Business, {"项目经理"}, {}}},
                   {"第1章 报价表(标段一)", "第2章 报价表(标段二)"},
                   {}});
    out.push_back({{"lots-baojian",
                    {h("第五章 响应文件格式"), pb("附件1 响应函"), p("我方参加包件A、包件B的磋商，并承诺响应全部要求。"),
                     pb("附件2 报价一览表（包件A）"), table({{"包件", "总价（元）"}, {"A 实验耗材", ""}}),
                     pb("附件3 报价一览表（包件B）"), table({{"包件", "总价（元）"}, {"B 检测试剂", ""}}),
                     pb("附件4 法定代表人授权书"), p("兹授权          代表我方参加包件A、包件B的磋商。")}},
                   {{"响应函", FormKind::Business, {"承诺响应全部要求"}, {"实验耗材"}},
                    {"报价一览表（包件A）", FormKind::Price, {"实验耗材"}, {"检测试剂"}},
                    {"报价一览表（包件B）", FormKind::Price, {"检测试剂"}, {"兹授权"}},
                    {"法定代表人授权书", FormKind::Business, {"兹授权"}, {}}},
                   {"第1章 报价一览表（包件A）", "第2章 报价一览表（包件B）"},
                   {}});
}

// Plans the bidder writes freely, headed as forms of the format chapter ("技术服务方案", "监理大纲",
// "施工组织设计"): technical entries, never dropped for having no blanks.
// Forms numbered by a letter, a dash or a dot and a number ("A-1 投标函", "B.2 报价表", "表A-1磋商响应函", "甲-2 …",
// "格式A1 …"), as Word headings, bold lines or page-top lines under a running header, a blank before the name or
// none: each numbered name starts its own form; a zone's or a figure's number inside a form ("A-1区", "图A-1") is none.
FixturePara bold(const std::string& t, bool page_break = false) { return {t, 0, page_break, {}, true}; }

void letter_dash_cases(std::vector<Case>& out) {
    out.push_back({{"letter-dash-headings",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式，接受联合体投标。"), h("第五章 投标文件格式"), h("A-1 投标函", 2),
                     p("致：__________"), p("我方愿以人民币（大写）__________承担本项目全部监理服务。"), h("A-2 授权委托书", 2),
                     p("本人__________系__________的法定代表人，现授权__________为我方代理人。"), h("A-3 联合体协议书", 2),
                     p("（联合体投标时由各方共同签署）"), h("A-4 监理费报价表", 2),
                     table({{"服务内容", "报价（万元）"}, {"施工阶段监理", ""}, {"保修阶段监理", ""}}), h("A-5 项目监理机构人员表", 2),
                     table({{"岗位", "姓名", "注册证书"}, {"总监理工程师", "", ""}})},
                    "滨江路改造工程施工监理 招标文件"},
                   {{"投标函", FormKind::Business, {"承担本项目全部监理服务"}, {"现授权"}},
                    {"授权委托书", FormKind::Business, {"现授权"}, {"共同签署"}},
                    {"联合体协议书", FormKind::Business, {"共同签署"}, {"施工阶段监理"}},
                    {"监理费报价表", FormKind::Price, {"施工阶段监理"}, {"总监理工程师"}},
                    {"项目监理机构人员表", FormKind::Business, {"总监理工程师"}, {}}},
                   {"第1章 监理费报价表"},
                   {"A-1", "A-4"}});
    // Bold lines, a dot between letter and number, no blank before one name, the letters as volumes.
    out.push_back({{"letter-dot-bold",
                    {h("第一章 采购公告"), p("本项目采用竞争性磋商方式采购。"), h("第六章 响应文件格式"), bold("A.1 响应函"),
                     p("致：__________"), p("我方承诺响应文件自提交截止之日起90天内有效。"), bold("A.2法定代表人身份证明"),
                     p("供应商名称：__________"), p("姓名：__________  职务：__________"),
                     p("（供应商应如实填写本表格并加盖单位公章或由法定代表人亲笔签字后再扫描上传）"), bold("B.1 报价一览表"),
                     table({{"项目名称", "磋商报价（元）"}, {"校园安防升级", ""}}), bold("B.2 分项报价明细表"),
                     table({{"序号", "设备名称", "单价（元）"}, {"1", "高清摄像机", ""}})}},
                   {{"响应函", FormKind::Business, {"90天内有效"}, {"供应商名称"}},
                    {"法定代表人身份证明", FormKind::Business, {"供应商名称"}, {"校园安防升级"}},
                    {"报价一览表", FormKind::Price, {"校园安防升级"}, {"高清摄像机"}},
                    {"分项报价明细表", FormKind::Price, {"高清摄像机"}, {}}},
                   {"第1章 报价一览表", "第2章 分项报价明细表"},
                   {"A.1", "B.2"}});
    // A word before the letter ("表A-1"), the name run on after the number, each form on a page of its own under a
    // running header; a figure's and a zone's number inside a form are its own lines.
    out.push_back({{"table-letter-paged",
                    {h("第一章 磋商公告"), p("本项目采用竞争性磋商方式采购。"), h("第七章 响应文件格式"), pb("表A-1磋商响应函"),
                     p("致：__________"), p("我方已详细阅读全部磋商文件，愿意按磋商文件的要求实施本项目。"), pb("表A-2 法定代表人授权书"),
                     p("兹授权__________为我方代表，参加本项目磋商。"), p("图A-1 授权人身份证复印件粘贴处"), pb("表A-3首次报价表"),
                     table({{"项目名称", "首次报价（元）"}, {"城区供水管网改造", ""}}), pb("表A-4 施工组织设计"),
                     p("A-1区 老城区主干管更换"), p("A-2区 新城区支管接驳"), p("（投标人结合现场自行编制）")},
                    "城区供水管网改造工程 竞争性磋商文件"},
                   {{"磋商响应函", FormKind::Business, {"愿意按磋商文件的要求实施本项目"}, {"兹授权"}},
                    {"法定代表人授权书", FormKind::Business, {"兹授权", "粘贴处"}, {"城区供水管网改造"}},
                    {"首次报价表", FormKind::Price, {"城区供水管网改造"}, {"老城区主干管"}},
                    {"施工组织设计", FormKind::Technical, {"老城区主干管更换", "新城区支管接驳"}, {}}},
                   {"第1章 首次报价表"},
                   {"老城区主干管", "新城区支管", "粘贴处"}});
    // The heavenly stems with a dash.
    out.push_back({{"stem-dash",
                    {h("第六章 投标文件格式"), p("甲-1 投标函"), p("致：__________"), p("我方承诺按招标文件要求供货。"),
                     p("（本函须由法定代表人签署并加盖单位公章后与投标文件其他部分一并密封后递交）"), p("甲-2 授权委托书"),
                     p("兹授权__________为我方代理人。"), p("乙-1 开标一览表"), table({{"货物名称", "投标总价（元）"}, {"实验台", ""}})}},
                   {{"投标函", FormKind::Business, {"按招标文件要求供货", "密封后递交"}, {"兹授权", "授权委托书"}},
                    {"授权委托书", FormKind::Business, {"兹授权"}, {"实验台"}},
                    {"开标一览表", FormKind::Price, {"实验台"}, {}}},
                   {"第1章 开标一览表"},
                   {"甲-1"}});
    // The counter alone on its line, the name on the next; a letter and a number with no dash ("C3 …").
    out.push_back({{"letter-counter-alone",
                    {h("第八章 投标文件格式"), p("C-1"), p("投标函"), p("致：__________"), p("我方承诺在投标有效期内不撤销投标文件。"),
                     p("C-2"), p("法定代表人授权委托书"), p("兹授权__________为我方代理人。"), pb("C3 投标报价表"),
                     table({{"项目名称", "投标报价（元）"}, {"档案数字化加工", ""}})}},
                   {{"投标函", FormKind::Business, {"不撤销投标文件"}, {"兹授权"}},
                    {"法定代表人授权委托书", FormKind::Business, {"兹授权"}, {"档案数字化加工"}},
                    {"投标报价表", FormKind::Price, {"档案数字化加工"}, {}}},
                   {"第1章 投标报价表"},
                   {"C-1", "C-2"}});
    // 格式 before a letter and a number written together.
    out.push_back({{"format-letter-digit",
                    {h("第六章 投标文件格式"), p("格式A1 投标函"), p("致：__________"), p("我方承诺质保期三年。"), p("格式A2 投标人基本情况表"),
                     table({{"投标人名称", ""}, {"注册地址", ""}}), p("格式B1 报价表"), table({{"货物名称", "单价（元）"}, {"恒温箱", ""}})}},
                   {{"投标函", FormKind::Business, {"质保期三年"}, {"注册地址"}},
                    {"投标人基本情况表", FormKind::Business, {"注册地址"}, {"恒温箱"}},
                    {"报价表", FormKind::Price, {"恒温箱"}, {}}},
                   {"第1章 报价表"},
                   {"格式A1"}});
}

void plan_cases(std::vector<Case>& out) {
    out.push_back({{"plan-numbered",
                    {h("第六章 响应文件格式"), p("一、响应函"), p("致：__________"), p("我方愿意参加本项目磋商。"),
                     p("二、法定代表人授权书"), p("兹授权__________为我方代表。"), p("三、技术服务方案"),
                     p("（供应商根据采购需求自行编制，格式自拟）"), p("四、报价一览表"),
                     table({{"项目名称", "总价（元）"}, {"", ""}})}},
                   {{"响应函", FormKind::Business, {"愿意参加"}, {"兹授权"}},
                    {"法定代表人授权书", FormKind::Business, {"兹授权"}, {"自行编制"}},
                    {"技术服务方案", FormKind::Technical, {"自行编制"}, {"总价"}},
                    {"报价一览表", FormKind::Price, {"总价"}, {}}},
                   {"第1章 报价一览表"},
                   {}});
    out.push_back({{"plan-unnumbered-pages",
                    {h("第一章 招标公告"), p("本项目为施工监理。"), h("第七章 投标文件格式"), pb("投 标 函"),
                     p("致：__________"), p("我方愿意按招标文件的要求承担本项目的监理工作。"), pb("授 权 委 托 书"),
                     p("兹委托__________为我方代理人。"), pb("监 理 大 纲"),
                     p("投标人应按评标办法的要求编制监理大纲，包括监理工作目标、质量控制措施等。"), pb("投标报价表"),
                     table({{"监理服务费（元）", "服务期"}, {"", ""}})}},
                   {{"投标函", FormKind::Business, {"承担本项目的监理工作"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {"监理工作目标"}},
                    {"监理大纲", FormKind::Technical, {"监理工作目标"}, {"服务期"}},
                    {"投标报价表", FormKind::Price, {"服务期"}, {}}},
                   {"第1章 投标报价表"},
                   {}});
    out.push_back({{"plan-section",
                    {h("第八章 投标文件格式"), h("第一节 投标函", 2), p("致：__________"), p("我方愿意参加本工程投标。"),
                     h("第二节 已标价工程量清单", 2), p("（按第五章工程量清单填写）"), h("第三节 施工组织设计", 2),
                     p("投标人应编制施工组织设计，包括施工方案、进度计划和质量保证措施。"), h("第四节 项目管理机构", 2),
                     table({{"职务", "姓名", "职称"}, {"项目经理", "", ""}})}},
                   {{"投标函", FormKind::Business, {"愿意参加本工程投标"}, {"工程量清单填写"}},
                    {"已标价工程量清单", FormKind::Price, {}, {"进度计划"}},
                    {"施工组织设计", FormKind::Technical, {"进度计划"}, {"项目经理"}},
                    {"项目管理机构", FormKind::Business, {"项目经理"}, {}}},
                   {"第1章 已标价工程量清单"},
                   {}});
}

// Forms one level deeper: a format chapter whose sub-parts (部分, 一、商务部分, an unnumbered volume heading)
// each hold forms. The forms are the sub-part's children; a sub-part with no form heads of its own is itself a
// form (its enclosures its body), and so is an entry among forms that holds tables of its own (第三节 资格审查资料
// beside 第一节 投标函 …): never listed beside its forms.
void nested_cases(std::vector<Case>& out) {
    out.push_back({{"nested-sections-styled",
                    {h("第一章 招标公告"), p("本项目为河道整治工程施工。"), h("第八章 投标文件格式"), h("第一节 投标函", 2),
                     p("致：______"), p("我方愿以人民币______元的投标价格承包本工程。"), p("投标人：______（盖单位章）"),
                     h("第二节 法定代表人身份证明", 2), p("姓名：______  职务：______"), p("系______的法定代表人。"),
                     h("第三节 资格审查资料", 2), p("（一）投标人基本情况表"),
                     table({{"投标人名称", ""}, {"注册地址", ""}, {"成立时间", ""}}), p("（二）近年财务状况表"),
                     p("投标人应提交近三年经会计师事务所审计的财务报表。"),
                     table({{"年份", "营业收入（万元）", "净利润（万元）"}, {"2025", "", ""}}), p("（三）近年完成的类似项目情况表"),
                     table({{"项目名称", ""}, {"合同价格", ""}, {"竣工日期", ""}})}},
                   {{"投标函", FormKind::Business, {"投标价格承包本工程"}, {"职务"}},
                    {"法定代表人身份证明", FormKind::Business, {"职务"}, {"资格审查资料", "注册地址"}},
                    {"资格审查资料", FormKind::Qualification, {"投标人基本情况表", "注册地址", "营业收入", "合同价格"}, {}}},
                   {},
                   {"投标人基本情况表", "近年财务状况表", "类似项目情况表"}});
    // Numbered parts written as plain paragraphs; a part with only the bidder's own plan under it is one form.
    out.push_back({{"nested-parts-plain",
                    {h("第一章 磋商公告"), p("本项目采用竞争性磋商方式。"), h("第六章 响应文件格式"), pb("第一部分 商务文件"),
                     p("一、响应函"), p("致：______"), p("我方承诺响应磋商文件的全部要求。"), p("供应商（盖章）：______"),
                     p("二、报价一览表"), table({{"项目名称", "总价（元）", "服务期"}, {"校园安保服务", "", ""}}),
                     p("供应商（盖章）：______"), p("三、法定代表人授权书"), p("现授权______为我方磋商代表。"),
                     pb("第二部分 资格证明文件"), p("一、资格声明函"),
                     p("我方具备本项目规定的全部资格条件，提供的资料真实有效。"), p("供应商（盖章）：______"),
                     p("二、供应商基本情况表"), table({{"单位名称", ""}, {"统一社会信用代码", ""}}), pb("第三部分 技术文件"),
                     p("技术文件由供应商根据采购需求自行编制，包括服务方案、人员配置和应急预案。")}},
                   {{"响应函", FormKind::Business, {"全部要求"}, {"校园安保服务"}},
                    {"报价一览表", FormKind::Price, {"校园安保服务"}, {"磋商代表"}},
                    {"法定代表人授权书", FormKind::Business, {"磋商代表"}, {"资格声明函", "资格条件"}},
                    {"资格声明函", FormKind::Qualification, {"全部资格条件"}, {"统一社会信用代码"}},
                    {"供应商基本情况表", FormKind::Qualification, {"统一社会信用代码"}, {"自行编制"}},
                    {"技术文件", FormKind::Technical, {"人员配置和应急预案"}, {}}},
                   {"第1章 报价一览表"},
                   {"商务文件", "资格证明文件"}});
    // Volumes numbered 一、 as headings, forms numbered 1. under them; a volume that only lists what to enclose is a form.
    out.push_back({{"nested-han-volumes",
                    {h("第一章 采购公告"), p("本项目采购实验室设备。"), h("第五章 投标文件格式"), h("一、商务部分", 2),
                     p("1.投标函"), p("致：______"), p("我方愿意按招标文件的要求提供全部货物。"), p("投标人（盖章）：______"),
                     p("2.授权委托书"), p("兹委托______为我方代理人，办理本项目投标事宜。"), p("委托人（盖章）：______"),
                     h("二、资格审查资料", 2), p("投标人应按下列顺序提供资格审查资料，并逐页加盖公章："),
                     p("1.营业执照副本复印件"), p("2.近三年财务审计报告"), p("3.依法缴纳税收和社会保障资金的证明材料"),
                     h("三、报价部分", 2), p("1.开标一览表"), table({{"项目名称", "投标总价（元）"}, {"实验室设备", ""}}),
                     p("2.分项报价明细表"), table({{"序号", "设备名称", "单价（元）", "数量"}, {"1", "离心机", "", ""}})}},
                   {{"投标函", FormKind::Business, {"提供全部货物"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {"营业执照"}},
                    {"资格审查资料", FormKind::Qualification, {"营业执照副本复印件", "近三年财务审计报告"}, {"实验室设备"}},
                    {"开标一览表", FormKind::Price, {"实验室设备"}, {"离心机"}},
                    {"分项报价明细表", FormKind::Price, {"离心机"}, {}}},
                   {"第1章 开标一览表", "第2章 分项报价明细表"},
                   {"营业执照副本复印件", "财务审计报告", "商务部分", "报价部分"}});
    // Volumes headed by Word headings without a number, forms numbered （一） under each.
    out.push_back({{"nested-unnumbered-volumes",
                    {h("第一章 谈判公告"), p("本项目采用竞争性谈判方式。"), h("第七章 响应文件格式"), h("商务文件", 2),
                     p("（一）谈判响应函"), p("致：______"), p("我方愿意参加本项目谈判，响应有效期90天。"),
                     p("供应商（盖章）：______"), p("（二）法定代表人授权书"), p("现授权______为我方谈判代表。"),
                     p("供应商（盖章）：______"), h("技术文件", 2), p("（一）技术响应偏离表"),
                     table({{"序号", "谈判文件要求", "响应内容", "偏离"}, {"1", "", "", ""}}), p("（二）服务方案"),
                     p("（格式自拟，应包括运维流程和响应时间承诺）")}},
                   {{"谈判响应函", FormKind::Business, {"响应有效期90天"}, {"谈判代表"}},
                    {"法定代表人授权书", FormKind::Business, {"谈判代表"}, {"偏离"}},
                    {"技术响应偏离表", FormKind::Technical, {"谈判文件要求"}, {"运维流程"}},
                    {"服务方案", FormKind::Technical, {"运维流程"}, {}}},
                   {},
                   {"商务文件"}});
}

// A form named as an appendix or schedule of another: a titled table the bidder fills or signs is a form of its
// own (投标函附录, 开标一览表附表, 报价明细表（附表）); a copy of an identity card to attach is the form's body.
void appendix_cases(std::vector<Case>& out) {
    out.push_back({{"appendix-section-filled",
                    {h("第一章 招标公告"), p("本项目为泵站改造工程施工。"), h("第八章 投标文件格式"), h("第一节 投标函", 2),
                     p("致：______"), p("我方愿以人民币______元的投标价格施工、竣工并修补任何缺陷。"),
                     p("投标人：______（盖单位章）"), h("第二节 投标函附录", 2),
                     table({{"序号", "条款名称", "合同条款号", "约定内容"}, {"1", "缺陷责任期", "1.1.4.5", "24个月"},
                            {"2", "逾期竣工违约金", "11.5", "每天为签约合同价的0.5‰"}}),
                     h("第三节 授权委托书", 2), p("兹委托______为我方代理人，参加本工程投标。"), p("投标人：______（盖单位章）")}},
                   {{"投标函", FormKind::Business, {"修补任何缺陷"}, {"缺陷责任期"}},
                    {"投标函附录", FormKind::Business, {"缺陷责任期", "逾期竣工违约金"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {}}},
                   {},
                   {}});
    out.push_back({{"appendix-price-schedule",
                    {h("第一章 采购公告"), p("本项目采购物业保洁服务。"), h("第六章 响应文件格式"), p("一、开标一览表"),
                     table({{"项目名称", "总价（元）", "服务期"}, {"物业保洁", "", ""}}), p("供应商（盖章）：______"),
                     p("开标一览表附表"), table({{"序号", "服务内容", "单价（元）", "数量"}, {"1", "日常保洁", "", ""}}),
                     p("二、法定代表人授权书"), p("现授权______为我方代表，参加本项目采购活动。"), p("供应商（盖章）：______"),
                     p("附件：法定代表人及被授权人身份证复印件"), p("（身份证正反面复印件粘贴处）"), p("三、服务承诺书"),
                     p("我方承诺按采购需求提供保洁服务，服务期内人员稳定。"), p("供应商（盖章）：______")}},
                   {{"开标一览表", FormKind::Price, {"物业保洁"}, {"日常保洁"}},
                    {"开标一览表附表", FormKind::Price, {"日常保洁"}, {"现授权"}},
                    {"法定代表人授权书", FormKind::Business, {"现授权", "身份证复印件"}, {"人员稳定"}},
                    {"服务承诺书", FormKind::Business, {"人员稳定"}, {}}},
                   {"第1章 开标一览表", "第2章 开标一览表附表"},
                   {"身份证"}});
    out.push_back({{"appendix-bracketed",
                    {h("第一章 招标公告"), p("本项目采购道路养护材料。"), h("第五章 投标文件格式"), h("1. 投标书", 2),
                     p("致：______"), p("我方愿按招标文件要求供应全部材料。"), p("投标人（盖章）：______"),
                     h("2. 投标报价表", 2), table({{"项目名称", "投标总价（元）"}, {"道路养护材料", ""}}),
                     p("报价明细表（附表）"), table({{"序号", "材料名称", "规格", "单价（元）"}, {"1", "沥青混合料", "AC-13", ""}}),
                     h("3. 授权委托书", 2), p("兹委托______为我方代理人。"), p("委托人（盖章）：______"),
                     p("附：受托人身份证复印件"), p("（粘贴身份证正反面复印件）")}},
                   {{"投标书", FormKind::Business, {"供应全部材料"}, {"道路养护材料"}},
                    {"投标报价表", FormKind::Price, {"道路养护材料"}, {"沥青混合料"}},
                    {"报价明细表", FormKind::Price, {"沥青混合料"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托", "身份证复印件"}, {}}},
                   {"第1章 投标报价表", "第2章 报价明细表"},
                   {"身份证"}});
    // "附：投标函附录" inside the letter's range, a line of the letter pointing to a schedule by name.
    out.push_back({{"appendix-under-letter",
                    {h("第一章 采购公告"), p("本项目采购医用冷藏柜。"), h("第六章 投标文件格式"), p("一、投标函"),
                     p("致：______"), p("我方愿意按招标文件要求供货并承担全部责任"), p("报价详见开标一览表附表"),
                     p("投标人（盖章）：______"), p("附：投标函附录"),
                     table({{"序号", "条款名称", "约定内容", "投标人承诺"}, {"1", "交货期", "合同签订后30日", ""}}),
                     p("投标人（盖章）：______"), p("二、开标一览表"), table({{"项目名称", "投标总价（元）"}, {"医用冷藏柜", ""}}),
                     p("三、授权委托书"), p("兹委托______为我方代理人。"), p("委托人（盖章）：______")}},
                   {{"投标函", FormKind::Business, {"承担全部责任", "报价详见开标一览表附表"}, {"交货期"}},
                    {"投标函附录", FormKind::Business, {"合同签订后30日"}, {"医用冷藏柜"}},
                    {"开标一览表", FormKind::Price, {"医用冷藏柜"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {}}},
                   {"第1章 开标一览表"},
                   {}});
}

// Small procurements with no format chapter whose only forms are appended at the end ("附件：报价单", "附件1：…",
// "附表：…"); a line that lists enclosures in prose and an annexed technical specification are no forms.
void trailing_annex_cases(std::vector<Case>& out) {
    out.push_back({{"annex-single-quote",
                    {p("某区机关事务服务中心"), p("会议室家具询价公告"), p("一、项目名称：会议室家具采购。"),
                     p("二、报价截止时间：2026年7月8日17时。"), p("三、报价单须加盖公章后密封递交，逾期不予受理。"),
                     p("四、按最低报价确定成交供应商。"), pb("附件：报价单"),
                     table({{"序号", "品名", "规格", "数量", "单价（元）", "总价（元）"}, {"1", "会议桌", "3600×1600", "2张", "", ""},
                            {"2", "会议椅", "网布", "30把", "", ""}}),
                     p("报价单位（盖章）：______"), p("日期：____年__月__日")}},
                   {{"报价单", FormKind::Price, {"会议桌", "报价单位"}, {}}},
                   {"第1章 报价单"},
                   {}});
    out.push_back({{"annex-numbered-no-list",
                    {p("城南小学绿化养护服务比价公告"), p("一、服务内容：校园绿化修剪及病虫害防治，服务期一年。"),
                     p("二、比价文件递交截止时间：2026年8月20日10:00。"),
                     p("三、供应商须随比价文件提供营业执照复印件，详见附件。"), p("附件1：比价响应函"), p("致：城南小学"),
                     p("我方愿以总价人民币______元承接本项目，服务期一年。"), p("响应单位（盖章）：______"),
                     p("附件2：分项报价表"), table({{"序号", "服务内容", "单价（元）"}, {"1", "绿化修剪", ""}, {"2", "病虫害防治", ""}}),
                     p("响应单位（盖章）：______"), p("附件3：授权委托书"), p("兹委托______（姓名）办理本项目比价事宜。"),
                     p("委托单位（盖章）：______"), p("附件4：采购需求"),
                     table({{"序号", "服务内容", "要求"}, {"1", "绿化修剪", "每月两次"}, {"2", "病虫害防治", "每季度一次"}})}},
                   {{"比价响应函", FormKind::Business, {"承接本项目"}, {"单价"}},
                    {"分项报价表", FormKind::Price, {"单价（元）"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {"每月两次"}}},
                   {"第1章 分项报价表"},
                   {"采购需求"}});
    out.push_back({{"annex-schedule-prose-enclosures",
                    {p("县供水公司水表采购竞价公告"), p("一、采购内容：DN20远传水表500只。"),
                     p("附件：供应商须提供营业执照、税务登记证复印件各一份。"), p("二、竞价时间：2026年9月2日9:30。"),
                     p("三、竞价规则：一次报价，最低价成交。"), pb("附表：竞价报价表"),
                     table({{"品名", "规格", "数量", "单价（元）", "总价（元）"}, {"远传水表", "DN20", "500只", "", ""}}),
                     p("竞价单位（盖章）：______"), p("联系电话：______")}},
                   {{"竞价报价表", FormKind::Price, {"远传水表"}, {"营业执照"}}},
                   {"第1章 竞价报价表"},
                   {"税务登记证"}});
    // The attachment's number alone, its name on the next line; a complaint template after it ends it.
    out.push_back({{"annex-number-alone",
                    {p("县图书馆打印耗材询价函"), p("一、询价内容：打印纸、硒鼓，供货期半年。"), p("二、报价截止：2026年10月9日12时。"),
                     pb("附件一"), p("报价响应表"), table({{"品名", "数量", "单价（元）"}, {"打印纸", "100箱", ""}}),
                     p("供应商（盖章）：______"), pb("附件二"), p("质疑函范本"), p("质疑供应商：______")}},
                   {{"报价响应表", FormKind::Price, {"打印纸"}, {"质疑供应商"}}},
                   {"第1章 报价响应表"},
                   {"质疑"}});
    out.push_back({{"annex-specification-only",
                    {p("市档案馆密集架维修询价公告"), p("一、维修内容：库房密集架导轨及传动部件维修。"),
                     p("二、报价方式：供应商自行制作报价文件并加盖公章。"), pb("附件：技术参数要求"),
                     table({{"序号", "部件", "技术要求"}, {"1", "导轨", "冷轧钢，厚度不小于3mm"}, {"2", "传动轴", "45号钢调质"}})}},
                   {},
                   {},
                   {"技术参数"}});
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // "附件一" alone, the title on the next line; the numbers jump ("附件三" … "附件十").
    out.push_back({{"attachment-alone",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第七部分 投标文件格式（附件）"), pb("附件一"),
                     p("法定代表人身份证明书"), p("单位名称：        "), p("姓名：      性别：      职务：      "),
                     pb("附件二"), p("投 标 函"), p("致：              "), p("1.我方已全面阅读和研究了招标文件。"),
                     p("2.我方承诺投标有效期为90天。"), p("投标单位（章）：              "), pb("附件三"),
                     p("开标一览表(报价表)"), table({{"投标报价", "安装交货期", "项目负责人"}, {"", "", ""}}),
                     p("投标人名称（盖章）："), pb("附件十：廉洁承诺书"), p("我方承诺在投标过程中廉洁自律。"),
                     p("投标人（盖章）：       "), p("日期：  年  月  日")}},
                   {{"法定代表人身份证明书", FormKind::Business, {"单位名称："}, {"投标函", "我方已全面阅读"}},
                    {"投标函", FormKind::Business, {"我方已全面阅读"}, {"开标一览表", "安装交货期"}},
                    {"开标一览表", FormKind::Price, {"安装交货期"}, {"廉洁"}},
                    {"廉洁承诺书", FormKind::Business, {"廉洁自律"}, {}}},
                   {"第1章 开标一览表"},
                   {}});
    // "（一）投标函" in two volumes, each after its cover; a number alone over a title with an instruction.
    out.push_back({{"paren-volumes",
                    {h("第六章 投标文件格式"), p("封面"), p("项目投标文件"), p("投标文件内容：技术资信标"),
                     pb("（一）投标人基本情况表"), p("投标人名称：            "), p("注册地址：          "),
                     pb("（二）授权委托书"), p("本授权委托书声明：我（姓名）系（投标单位名称）的法定代表人，现授权委托（姓名）为我公司的代理人。"),
                     p("投标人(单位盖章)：      "), pb("（三）"),
                     p("股东成员组成说明书，加盖单位章；或打印有股东成员名称的相关页面，加盖单位章。"),
                     p("（不具有出资持股关系的单位本项无需提供）"), pb("封面"), p("项目投标文件"), p("投标文件内容：商务标"),
                     pb("（一）投标函"), p("致：(招标人名称)"), p("1、我方已仔细研究（招标名称）招标文件的全部内容。"),
                     p("投标人：      (盖单位章)"), pb("（二）开标一览表"),
                     table({{"序号", "项目名称", "单价（元/条）"}, {"1", "短信息业务服务项目", ""}}),
                     p("投标人(单位盖章)：")}},
                   {{"投标人基本情况表", FormKind::Business, {"注册地址"}, {"本授权委托书声明"}},
                    {"授权委托书", FormKind::Business, {"本授权委托书声明"}, {"股东成员"}},
                    {"股东成员组成说明书", FormKind::Business, {}, {"商务标", "项目投标文件"}},
                    {"投标函", FormKind::Business, {"我方已仔细研究"}, {"单价"}},
                    {"开标一览表", FormKind::Price, {"短信息业务服务项目"}, {}}},
                   {"第1章 开标一览表"},
                   {"封面"}});
    // Numbering that starts again in each titled part; complaint templates as numbered annexes after the forms.
    out.push_back({{"parts-restart",
                    {h("第六章 投标文件格式"), p("（未提供格式的由供应商自拟）"), h("报价文件封面", 2), p("正本/副本"),
                     p("目录"), p("（1）开标一览表；"), p("（2）投标价格组成明细表格式"), h("1.开标一览表格式", 2),
                     p("开标一览表"), p("项目名称："), table({{"投标总价", "小写：  大写："}}),
                     p("1.具体价格明细详见《投标价格组成明细表》。"), p("2.大写金额与小写金额不一致时，以大写金额为准。"),
                     h("2.投标价格组成明细表格式", 2), p("投标价格组成明细表"),
                     table({{"序号", "名称", "数量", "单价", "合价"}, {"1", "全营养配方食品", "800000", "", ""}}),
                     h("商务技术文件封面", 2), p("正本/副本"), p("目录"), p("（1）投标函；"), p("（2）法定代表人授权委托书；"),
                     h("1.投标函格式", 2), p("投标函"), p("（采购人单位名称）："), p("1.我方愿意按照采购文件的一切要求参加投标。"),
                     p("2.我方的投标有效期为自投标截止时间起90天。"), h("2.法定代表人授权委托书格式", 2),
                     p("法定代表人授权委托书"), p("致：（采购代理机构）："),
                     p("我（姓名）系（供应商名称）的法定代表人，现授权委托本单位在职职工（姓名）以我方的名义参加投标活动。"),
                     h("附件3：质疑函范本及制作说明", 2), p("一、质疑供应商基本信息"), p("质疑供应商：          "),
                     p("二、质疑项目基本情况"), p("质疑项目的名称：          "), h("附件4：投诉书范本及制作说明", 2),
                     p("一、投诉相关主体基本情况"), p("投诉人：          ")}},
                   {{"开标一览表", FormKind::Price, {"大写金额与小写金额不一致"}, {"全营养配方食品"}},
                    {"投标价格组成明细表", FormKind::Price, {"全营养配方食品"}, {"商务技术文件封面", "正本/副本"}},
                    {"投标函", FormKind::Business, {"我方愿意按照采购文件"}, {"法定代表人授权委托书"}},
                    {"法定代表人授权委托书", FormKind::Business, {"现授权委托本单位在职职工"}, {"质疑供应商", "附件3"}},
                    {"质疑函范本及制作说明", FormKind::Complaint, {"质疑供应商"}, {"投诉人"}},
                    {"投诉书范本及制作说明", FormKind::Complaint, {"投诉人"}, {}}},
                   {"第1章 开标一览表", "第2章 投标价格组成明细表"},
                   {"质疑", "投诉", "质疑供应商基本信息"}});
    // A titled format part in parts; a pointer "见附件5" and the annexed form; a complaint template among the annexes.
    out.push_back({{"titled-part",
                    {h("第五部分 合同条款"), p("合同双方应遵守本合同的约定。"), h("第六部分 应提交的有关格式范例"),
                     p("资格文件部分"), p("一、符合参加政府采购活动应当具备的一般条件的承诺函"), p("（采购人）："),
                     p("我方参与（项目名称）政府采购活动，承诺如下："), p("1、具有独立承担民事责任的能力；"),
                     p("2、具有良好的商业信誉；"), p("二、联合协议（如果有）"), p("见附件5"), p("商务技术文件部分"),
                     p("一、投标函"), p("（采购人）："), p("1、我方承诺投标有效期从提交投标文件的截止之日起      天。"),
                     p("投标人名称（电子签名）：       "), p("二、授权委托书"), p("现委托      （姓名）为我方代理人。"),
                     p("委托期限：自   年 月  日起至  年  月  日止。"), p("报价文件部分"), p("一、开标一览表（报价表）"),
                     table({{"序号", "标项名称", "综合单价报价"}, {"1", "", ""}}), p("二、中小企业声明函（如果有）"),
                     p("本公司郑重声明，本公司参加（单位名称）的（项目名称）采购活动。"), p("企业名称（盖章）：     "),
                     p("附件"), p("附件1："), p("残疾人福利性单位声明函"), p("本单位郑重声明，本单位为符合条件的残疾人福利性单位。"),
                     p("附件2：质疑函范本及制作说明"), p("一、质疑供应商基本信息"), p("质疑供应商：       "),
                     p("二、质疑项目基本情况"), p("附件5：联合协议"), p("（联合体所有成员名称）自愿组成一个联合体。"),
                     p("联合体成员名称（盖单位公章）：      "), p("日期：    年  月   日")}},
                   {{"符合参加政府采购活动应当具备的一般条件的承诺函", FormKind::Qualification, {"良好的商业信誉"}, {"见附件5"}},
                    {"联合协议", FormKind::Qualification, {"自愿组成一个联合体"}, {"投标函"}},
                    {"投标函", FormKind::Business, {"投标有效期"}, {"为我方代理人"}},
                    {"授权委托书", FormKind::Business, {"为我方代理人"}, {"报价文件部分"}},
                    {"开标一览表", FormKind::Price, {"综合单价报价"}, {"中小企业"}},
                    {"中小企业声明函", FormKind::Price, {"本公司郑重声明"}, {"残疾人"}},
                    {"残疾人福利性单位声明函", FormKind::Business, {"本单位郑重声明"}, {"质疑"}},
                    {"质疑函范本及制作说明", FormKind::Complaint, {"质疑供应商"}, {"联合体"}}},
                   {"第1章 开标一览表", "第2章 中小企业声明函"},
                   {"质疑"}});
    // A format part titled without a number; complaint templates after the forms, headed without a number, their
    // own numbered items under them.
    out.push_back({{"template-part",
                    {h("第四章 合同"), p("合同条款见本章。"), h("附件（投标文件模板）"), p("一、投标函"), p("致：            "),
                     p("我方愿意参加贵方组织的（项目名称）项目的投标。"), p("投标人：        （盖章）"),
                     p("二、法定代表人授权委托书"), p("本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。"),
                     p("三、开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人：        （盖章）"),
                     p("质疑函范本"), p("一、质疑供应商基本信息"), p("质疑供应商：          "), p("二、质疑项目基本情况"),
                     p("三、质疑事项具体内容"), p("投诉书范本"), p("一、投诉相关主体基本情况"), p("投诉人：          "),
                     p("二、投诉项目基本情况")}},
                   {{"投标函", FormKind::Business, {"我方愿意参加"}, {"法定代表人"}},
                    {"法定代表人授权委托书", FormKind::Business, {"为我方代理人"}, {"投标总价"}},
                    {"开标一览表", FormKind::Price, {"投标总价"}, {"质疑"}},
                    {"质疑函范本", FormKind::Complaint, {"质疑供应商"}, {"投诉人"}},
                    {"投诉书范本", FormKind::Complaint, {"投诉人"}, {}}},
                   {"第1章 开标一览表"},
                   {"质疑", "投诉", "基本信息", "基本情况", "具体内容"}});
    // A form's own numbered list of enclosures is its body, not forms.
    out.push_back({{"enclosures",
                    {h("第六章 投标文件格式"), p("1.投标函"), p("致：            "),
                     p("我方愿意参加贵方组织的（项目名称）项目的投标，并提交下列文件："), p("附件："),
                     p("1.营业执照副本复印件"), p("2.资质证书复印件"), p("3.近三年财务审计报告"),
                     p("投标人：       （盖章）"), p("2.法定代表人授权委托书"),
                     p("本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。"), p("被授权人：      "),
                     p("3.开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人：       （盖章）")}},
                   {{"投标函", FormKind::Business, {"营业执照副本复印件", "近三年财务审计报告"}, {"为我方代理人"}},
                    {"法定代表人授权委托书", FormKind::Business, {"被授权人"}, {"投标总价"}},
                    {"开标一览表", FormKind::Price, {"投标总价"}, {}}},
                   {"第1章 开标一览表"},
                   {"营业执照副本复印件", "资质证书复印件", "财务审计"}});
    // A pledge after a deviation table: its clauses, numbered like the forms, are its body, not forms.
    out.push_back({{"pledge-after-deviation",
                    {h("第六章 投标文件格式"), p("一、投标函"), p("致：            "), p("投标人：      （盖章）"),
                     p("日期：    年  月  日"), p("二、商务条款偏离表"),
                     table({{"序号", "招标文件条款", "投标文件条款", "偏离说明"}, {"1", "", "", ""}}),
                     p("售后服务承诺书"), p("三、我方承诺在质保期内提供免费上门维修服务，响应时间不超过2小时。"),
                     p("四、我方承诺定期回访用户并建立服务档案，每年回访不少于两次。"), p("投标人：      （盖章）"),
                     p("五、开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人：      （盖章）")}},
                   {{"投标函", FormKind::Business, {"致："}, {"偏离"}},
                    {"商务条款偏离表", FormKind::Business, {"招标文件条款"}, {"售后服务承诺书", "我方承诺"}},
                    {"售后服务承诺书", FormKind::Business, {"免费上门维修", "定期回访用户"}, {"投标总价"}},
                    {"开标一览表", FormKind::Price, {"投标总价"}, {}}},
                   {"第1章 开标一览表"},
                   {"我方承诺", "免费上门维修", "定期回访"}});
    // Numbered volumes over forms numbered again: the price volume's forms in the price list.
    out.push_back({{"numbered-volumes",
                    {h("第六章 投标文件格式"), p("一、商务文件"), p("（一）投标函"), p("致：__________"),
                     p("1.我方已仔细研究了招标文件的全部内容。"), p("（二）授权委托书"), p("兹授权__________为我方代表。"),
                     p("二、报价文件"), p("（一）开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}),
                     p("（二）分项报价表"), table({{"序号", "设备名称", "单价（元）"}, {"", "", ""}})}},
                   {{"投标函", FormKind::Business, {"仔细研究"}, {"兹授权"}},
                    {"授权委托书", FormKind::Business, {"兹授权"}, {"报价文件", "投标总价"}},
                    {"开标一览表", FormKind::Price, {"投标总价"}, {"设备名称"}},
                    {"分项报价表", FormKind::Price, {"设备名称"}, {}}},
                   {"第1章 开标一览表", "第2章 分项报价表"},
                   {"商务文件", "报价文件"}});
    // A works tender's priced bill of quantities is a price form, listed with the price forms only.
    out.push_back({{"works-priced-list",
                    {h("第八章 投标文件格式"), p("一、投标函"), p("致：            "), p("1.我方已仔细研究了招标文件的全部内容。"),
                     p("投标人：      （盖单位章）"), p("二、授权委托书"), p("本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。"),
                     p("三、已标价工程量清单"), p("（按第五章“工程量清单”的格式和要求填写）"), p("四、施工组织设计"),
                     p("投标人编制施工组织设计的要求：应说明施工方法、劳动力计划等。")}},
                   {{"投标函", FormKind::Business, {"仔细研究"}, {"现委托"}},
                    {"授权委托书", FormKind::Business, {"现委托"}, {"格式和要求填写"}},
                    {"已标价工程量清单", FormKind::Price, {"格式和要求填写"}, {"施工方法"}},
                    {"施工组织设计", FormKind::Technical, {"施工方法"}, {}}},
                   {"第1章 已标价工程量清单"},
                   {}});
    // Chapter titles boxed in tables, no heading styles; the format chapter in three parts numbered again:
    // the forms of each part in its volume, each ending where the next begins.
    auto boxed = [](const std::string& t) { return FixturePara{"", 0, true, {{t}}}; };
    out.push_back({{"design-parts-renumbered",
                    {boxed("第一章 招标公告"), p("1.招标条件"), p("本项目已具备招标条件。"), boxed("第七章 投标文件组成及格式"),
                     p("第一部分 商务文件"), p("1. 投标函"), p("致：南湾新区城市建设投资有限公司"),
                     p("1.根据已收到的招标文件，我单位承接本项目的设计。"), p("投标人：__________（盖单位章）"),
                     p("2. 法定代表人身份证明"), p("投标人名称：__________"), p("系__________的法定代表人。"),
                     p("第二部分 技术文件"), p("1. 设计方案说明"), p("（包括设计理念、总平面布局）"), p("第三部分 报价文件"),
                     p("1. 投标报价表"), table({{"项目名称", "设计费报价（元）"}, {"", ""}}), p("2. 设计费用分项报价表"),
                     table({{"序号", "设计阶段", "费用（元）"}, {"1", "方案设计", ""}})}},
                   {{"投标函", FormKind::Business, {"承接本项目的设计"}, {"投标人名称", "法定代表人身份证明"}},
                    {"法定代表人身份证明", FormKind::Business, {"投标人名称"}, {"技术文件", "设计理念"}},
                    {"设计方案说明", FormKind::Technical, {"设计理念"}, {"报价文件", "设计费报价"}},
                    {"投标报价表", FormKind::Price, {"设计费报价"}, {"设计阶段"}},
                    {"设计费用分项报价表", FormKind::Price, {"设计阶段"}, {}}},
                   {"第1章 投标报价表", "第2章 设计费用分项报价表"},
                   {"商务文件", "报价文件"}});
    // A notice with no format chapter that ends with its attachments: a list under "附：" and then each listed
    // form headed as "附N"; a complaint template after them, not listed, is no form and ends the one before.
    out.push_back({{"notice-attachments-listed",
                    {p("城西第三人民医院后勤保障部"), p("病房窗帘清洗服务询价通知"), p("项目编号：CX3Y-XJ-2026-041"),
                     p("一、询价内容：住院部病房窗帘每季度清洗一次，服务期一年。"), p("二、报价截止时间：2026年8月12日16:00。"),
                     p("三、报价文件须密封并加盖公章，逾期不予受理。"), p("附："), p("1.询价响应书"), p("2.清洗服务费用测算表"),
                     p("3.授权委托书"), pb("附1  询价响应书"), p("城西第三人民医院后勤保障部："),
                     p("我单位已阅读本次询价通知的全部内容，愿以总价人民币____元承接本项目。"), p("报价单位（盖章）：______"),
                     p("附2  清洗服务费用测算表"), table({{"序号", "费用项目", "金额（元）"}, {"1", "人工费", ""}, {"2", "洗涤剂", ""}}),
                     p("附3  授权委托书"), p("兹委托______（姓名）代表我单位办理本项目询价事宜。"), p("委托人（盖章）：______"),
                     p("附4  质疑函格式"), p("质疑供应商：______"), p("质疑事项：______")}},
                   {{"询价响应书", FormKind::Business, {"愿以总价人民币"}, {"费用项目", "人工费"}},
                    {"清洗服务费用测算表", FormKind::Price, {"洗涤剂"}, {"兹委托"}},
                    {"授权委托书", FormKind::Business, {"兹委托"}, {"质疑"}}},
                   {"第1章 清洗服务费用测算表"},
                   {"质疑"}});
    // The list on the head's own line, the forms headed "附件N：", one form with its own list of enclosures.
    out.push_back({{"notice-attachments-inline",
                    {p("青禾镇人民政府办公用品协议供货比选公告"), p("一、比选内容：办公用纸、耗材及文具，供货期一年。"),
                     p("二、比选文件递交截止时间：2026年9月3日10:00。"),
                     p("附件：1.比选响应函；2.分项报价一览表；3.法定代表人身份证明"), pb("附件1：比选响应函"),
                     p("致：青禾镇人民政府"), p("我方愿意参加本次比选，供货期一年，并随本函附："), p("1.营业执照副本复印件"),
                     p("2.近半年纳税证明"), p("比选人（盖章）：______"), pb("附件2：分项报价一览表"),
                     table({{"品名", "规格", "单价（元）"}, {"A4复印纸", "70g", ""}}), pb("附件3：法定代表人身份证明"),
                     p("姓名：______  职务：______"), p("系______（单位名称）的法定代表人。"), p("供货清单"),
                     table({{"品名", "年用量"}, {"A4复印纸", "200箱"}, {"硒鼓", "40个"}})}},
                   {{"比选响应函", FormKind::Business, {"营业执照副本复印件", "近半年纳税证明"}, {"A4复印纸"}},
                    {"分项报价一览表", FormKind::Price, {"A4复印纸"}, {"法定代表人"}},
                    {"法定代表人身份证明", FormKind::Business, {"系______"}, {"供货清单", "硒鼓"}}},
                   {"第1章 分项报价一览表"},
                   {"营业执照副本复印件", "纳税证明"}});
    // Items numbered （1）, forms headed by the attachment's number alone and the name on the next line, a
    // complaint template headed by its name alone after them.
    out.push_back({{"notice-attachments-next-line",
                    {p("临江职业技术学院实训室空调维保服务竞价公告"), p("一、服务内容：实训楼空调设备年度维护保养。"),
                     p("二、报价方式：线下密封报价，一次报出不得更改。"), p("附件"), p("（1）竞价承诺函"), p("（2）维保报价明细表"),
                     p("（3）供应商基本情况表"),
                     pb("附表1"), p("竞价承诺函"), p("临江职业技术学院："), p("我公司承诺所报价格包含全部人工、材料及税费。"),
                     p("承诺单位（盖章）：______"), pb("附表2"), p("维保报价明细表"),
                     table({{"设备", "数量", "维保单价（元）"}, {"分体空调", "46台", ""}}), pb("附表3"),
                     p("供应商基本情况表"), table({{"单位名称", ""}, {"注册地址", ""}, {"联系电话", ""}}), pb("质疑函范本"),
                     p("质疑供应商：______"), p("质疑事项具体内容：______")}},
                   {{"竞价承诺函", FormKind::Business, {"全部人工、材料及税费"}, {"分体空调"}},
                    {"维保报价明细表", FormKind::Price, {"分体空调"}, {"单位名称"}},
                    {"供应商基本情况表", FormKind::Business, {"注册地址"}, {"质疑"}}},
                   {"第1章 维保报价明细表"},
                   {"质疑"}});
    // Forms numbered in brackets, written as plain paragraphs: "（格式一）…", "(格式2)：…", "（格式 3）…".
    out.push_back({{"bracketed-format-numbers",
                    {h("第一章 采购公告"), p("本项目采用竞争性谈判方式。"), h("第五章 响应文件格式"), p("（格式一）谈判响应函"),
                     p("致：______"), p("我方愿按谈判文件要求提供服务，响应有效期90天。"), p("供应商（盖章）：______"),
                     p("(格式2)：首次报价表"), table({{"项目名称", "首次报价（元）"}, {"", ""}}),
                     p("（格式 3）法定代表人授权书"), p("现授权______为我方谈判代表。"), p("供应商（盖章）：______")}},
                   {{"谈判响应函", FormKind::Business, {"响应有效期90天"}, {"首次报价"}},
                    {"首次报价表", FormKind::Price, {"首次报价（元）"}, {"授权"}},
                    {"法定代表人授权书", FormKind::Business, {"为我方谈判代表"}, {}}},
                   {"第1章 首次报价表"},
                   {"格式一", "格式2", "格式3"}});
    // Tender content after the forms is no form's: a requirements chapter with its goods table, an unnumbered
    // heading of the chapter's level over a list of goods. A form's own table rows stay with it.
    out.push_back({{"forms-before-requirements",
                    {h("第一章 采购公告"), p("本项目采购图书馆阅览桌椅。"), h("第二章 响应文件格式"), p("一、响应函"),
                     p("致：______"), p("我方承诺按采购需求供货，交货期30天。"), p("供应商（盖章）：______"), p("二、分项报价表"),
                     table({{"序号", "货物名称", "数量", "单价（元）"}, {"1", "", "", ""}, {"2", "", "", ""}}),
                     p("供应商（盖章）：______"), p("三、法定代表人授权书"), p("现授权______为我方代表。"),
                     p("供应商（盖章）：______"), h("第三章 采购需求"),
                     table({{"货物名称", "数量", "技术要求"}, {"阅览桌", "60张", "E1级板材"}, {"阅览椅", "240把", "实木框架"}})}},
                   {{"响应函", FormKind::Business, {"交货期30天"}, {"货物名称"}},
                    {"分项报价表", FormKind::Price, {"单价（元）"}, {"授权"}},
                    {"法定代表人授权书", FormKind::Business, {"为我方代表"}, {"阅览桌", "E1级板材", "采购需求"}}},
                   {"第1章 分项报价表"},
                   {"阅览桌"}});
    out.push_back({{"forms-before-unnumbered-heading",
                    {h("第四章 投标文件格式"), p("一、投标函"), p("致：______"), p("我方决定参加本项目投标。"),
                     p("投标人（盖章）：______"), p("二、法定代表人身份证明"), p("姓名：______  职务：______"),
                     p("投标人（盖章）：______"), h("货物需求一览表"),
                     table({{"货物名称", "数量", "交货地点"}, {"多媒体讲台", "35台", "各教学楼"}}),
                     p("注：以上货物须在合同签订后20日内交付。")}},
                   {{"投标函", FormKind::Business, {"决定参加本项目投标"}, {"姓名"}},
                    {"法定代表人身份证明", FormKind::Business, {"职务"}, {"多媒体讲台", "货物需求一览表", "20日内交付"}}},
                   {},
                   {"多媒体讲台"}});
    lettered_and_lot_cases(out);
    letter_dash_cases(out);
    plan_cases(out);
    nested_cases(out);
    appendix_cases(out);
    trailing_annex_cases(out);
    return out;
}

std::vector<std::string> all_lists(const store::outline::Suggestion& s) {
    std::vector<std::string> out = s.business;
    for (const auto* l : {&s.qualification, &s.technical, &s.price}) out.insert(out.end(), l->begin(), l->end());
    return out;
}

void check(const Case& c, const std::string& kind, const store::extract::ExtractedDoc& doc) {
    const std::string where = c.doc.name + " (" + kind + ")";
    auto lines = store::clauses::tender_lines_of(doc);
    auto parts = formtpl::response_parts(lines);
    std::vector<std::string> got;
    for (const auto& part : parts) got.push_back(part.title);
    std::string named;
    for (const auto& t : got) named += t + " | ";
    ASSERT_EQ(got.size(), c.forms.size()) << where << ": " << named;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& want = c.forms[i];
        EXPECT_EQ(squeeze(parts[i].title), squeeze(want.title)) << where << " form " << i;
        EXPECT_EQ(parts[i].kind, want.kind) << where << ": " << want.title;
        std::string body;
        for (const auto& l : parts[i].lines) body += squeeze(l) + "\n";
        for (const auto& phrase : want.has) EXPECT_NE(body.find(squeeze(phrase)), std::string::npos) << where << ": " << want.title << " lacks " << phrase << "\n" << body;
        for (const auto& phrase : want.hasnt) EXPECT_EQ(body.find(squeeze(phrase)), std::string::npos) << where << ": " << want.title << " runs on into " << phrase << "\n" << body;
    }
    auto s = store::outline::suggest(lines, {});
    EXPECT_EQ(s.price, c.price) << where;
    for (const auto& t : all_lists(s))
        for (const auto& no : c.never) EXPECT_EQ(squeeze(t).find(squeeze(no)), std::string::npos) << where << ": " << t;
    // Every form but the price forms and the complaint templates is in a list, the price forms in the price list only.
    for (const auto& want : c.forms) {
        if (want.kind == FormKind::Complaint || want.kind == FormKind::Price) continue;
        bool listed = false;
        for (const auto& t : all_lists(s)) listed = listed || squeeze(t).find(squeeze(want.title)) != std::string::npos;
        EXPECT_TRUE(listed) << where << ": " << want.title << " in no list";
    }
    for (const auto& t : s.business) EXPECT_EQ(t.find("开标一览表"), std::string::npos) << where << ": " << t;
}

}  // namespace response_forms_test

using namespace response_forms_test;

TEST(ResponseForms, QuotedShapesAsWordAndPdf) {
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-response-forms");
    auto all = cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    auto files = vorla_test::make_fixture_tenders(docs, dir);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_FALSE(files[i].docx.empty() || files[i].pdf.empty())
            << all[i].doc.name << ": LibreOffice (libreoffice-writer-nogui) is needed";
        for (const auto& [kind, path] : {std::pair{"docx", files[i].docx}, std::pair{"pdf", files[i].pdf}}) {
            auto doc = store::extract::extract_document(path);
            ASSERT_TRUE(doc.ok()) << doc.error();
            check(all[i], kind, *doc);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The volume of a form by its name and the part it stands in.
TEST(ResponseForms, VolumeOfEachForm) {
    struct Row {
        const char* title;
        const char* section;
        FormKind kind;
    };
    const Row rows[] = {
        {"投标函", "", FormKind::Business},
        {"开标一览表（报价表）", "", FormKind::Price},
        {"分项报价明细表", "商务文件", FormKind::Price},
        {"已标价工程量清单", "", FormKind::Price},
        {"工程量清单", "", FormKind::Price},
        {"投标报价函", "报价文件", FormKind::Price},
        {"投标函", "经济标", FormKind::Price},
        {"投标函", "价格文件部分", FormKind::Price},
        {"报价表(标段一)", "", FormKind::Price},
        {"开标一览表（第2包）", "", FormKind::Price},
        {"投标函", "商务报价表式", FormKind::Business},
        {"法定代表人身份证明", "资格文件部分", FormKind::Qualification},
        {"施工组织设计", "", FormKind::Technical},
        {"设计方案说明", "技术文件", FormKind::Technical},
        {"质疑函范本", "", FormKind::Complaint},
        {"商务技术文件目录", "", FormKind::Pointer},
        {"投标人须知", "", FormKind::Pointer},
        // A price or a cost broken down is a price form, whatever its words; a deviation or a pledge about it is none.
        {"物业服务费用测算明细表", "", FormKind::Price},
        {"人员费用构成表", "", FormKind::Price},
        {"综合单价分析表", "", FormKind::Price},
        {"运维服务费用分项一览表", "", FormKind::Price},
        {"投标价格构成", "", FormKind::Price},
        {"报价偏离表", "", FormKind::Business},
        {"价格承诺书", "", FormKind::Business},
        {"培训费用说明", "", FormKind::Business},
        {"项目人员配备表", "", FormKind::Business},
    };
    for (const auto& r : rows) EXPECT_EQ(formtpl::form_kind(r.title, r.section), r.kind) << r.title << " / " << r.section;
}

#include <nlohmann/json.hpp>

#include "store/formtpl/form.hpp"
#include "support/command_env.hpp"

namespace response_forms_test {

using nlohmann::json;

// A project's forms delivered as files of their own beside the main tender, or revised by an addendum.
struct ProjectFile {
    std::string name;  // the file's name in the project
    std::string role;  // its role ("main", "addendum")
    FixtureCase doc;
};

struct FilesCase {
    std::string name;
    std::vector<ProjectFile> files;
    std::vector<std::string> business, price;                // the suggestion's lists
    std::string chapter, line;                               // a chapter written from a file's form, a line it holds
};

std::vector<FilesCase> files_cases() {
    const FixtureCase main{"main", {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第二章 投标人须知"),
                                    p("投标文件格式见本招标文件的附件，投标人应按附件格式编制投标文件。")}};
    return {
        {"forms-as-files",
         {{"招标文件.pdf", "main", main},
          {"附件一：投标书格式.docx", "main",
           {"att-1", {p("附件一"), p("投标书"), p("致：                    "), p("我方愿意参加贵方组织的（项目名称）项目的投标。"),
                      p("投标人：          （盖章）"), p("日期：    年  月  日")}}},
          {"附件二：法定代表人授权委托书.docx", "main",
           {"att-2", {p("法定代表人授权委托书"), p("本人（姓名）系（投标人名称）的法定代表人，现委托（姓名）为我方代理人。"),
                      p("委托期限：          "), p("投标人：          （盖章）")}}},
          {"附件三：开标一览表.docx", "main",
           {"att-3", {p("开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人：          （盖章）")}}}},
         {"第1章 投标书", "第2章 法定代表人授权委托书"},
         {"第1章 开标一览表"},
         "第1章 投标书",
         "我方愿意参加贵方组织的"},
        {"format-as-file",
         {{"招标文件.pdf", "main", main},
          {"投标文件格式.docx", "main",
           {"fmt", {p("一、投标函"), p("致：                    "), p("我方已全面阅读和研究了招标文件。"),
                    p("投标人：          （盖章）"), p("日期：    年  月  日"), p("二、授权委托书"),
                    p("现委托          （姓名）为我方代理人。"), p("委托期限：          "),
                    p("投标人：          （盖章）"), p("三、报价一览表"),
                    table({{"项目名称", "投标总价（元）"}, {"", ""}})}}}},
         {"第1章 投标函", "第2章 授权委托书"},
         {"第1章 报价一览表"},
         "授权委托书",
         "为我方代理人"},
        {"revised-by-addendum",
         {{"招标文件.docx", "main",
           {"main-forms", {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("一、投标函"),
                           p("致：                    "), p("投标人：          （盖章）"), p("日期：    年  月  日"),
                           p("二、授权委托书"), p("现委托          （姓名）为我方代理人。"), p("投标人：          （盖章）"),
                           p("委托期限：          "), p("三、开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}),
                           p("投标人：          （盖章）"), p("日期：    年  月  日")}}},
          {"补遗通知.docx", "addendum",
           {"addendum", {h("补遗通知"), p("招标文件第六章开标一览表修改如下。"), h("第六章 投标文件格式"),
                         p("一、开标一览表"), table({{"项目名称", "投标总价（元）", "优惠率"}, {"", "", ""}}),
                         p("投标人：          （盖章）"), p("日期：    年  月  日")}}}},
         {"第1章 投标函", "第2章 授权委托书"},
         {"第1章 开标一览表"},
         "开标一览表",
         "优惠率"},
    };
}

}  // namespace response_forms_test

// The name of a form headed by a label that only numbers it is what follows the colon; a head
// that names something keeps its name.
TEST(ResponseForms, NameOfAFormBehindItsNumberingLabel) {
    struct Row {
        const char* heading;
        const char* name;
    };
    const Row rows[] = {
        {"投标文件格式之一：投标函", "投标函"},
        {"投标文件格式之三：法定代表人授权委托书", "法定代表人授权委托书"},
        {"响应文件格式（二）：开标一览表", "开标一览表"},
        {"附件：联合协议", "联合协议"},
        {"附表一：资格审查表", "资格审查表"},
        {"格式2：售后服务承诺书", "售后服务承诺书"},
        {"（格式一）投标函", "投标函"},
        {"(格式2)：开标一览表", "开标一览表"},
        {"投标函（格式一）", "投标函"},
        {"特定资格条件：具有建筑工程施工总承包资质", "特定资格条件"},
        {"投标文件格式说明：各表须填写完整", "投标文件格式说明"},
        // A lot's form keeps its lot; other bracketed notes go.
        {"开标一览表（第1包）", "开标一览表（第1包）"},
        {"附件3：报价明细表(标段二)", "报价明细表(标段二)"},
        {"开标一览表（分包3）", "开标一览表（分包3）"},
        {"报价一览表（第二标包）", "报价一览表（第二标包）"},
        {"开标一览表（报价表）", "开标一览表"},
        {"分项报价表（含税）", "分项报价表"},
    };
    for (const auto& r : rows) EXPECT_EQ(formtpl::clean_form_title(r.heading), r.name) << r.heading;
}

TEST(ResponseForms, FormsDeliveredAsFilesOfTheirOwn) {
    vorla_test::CommandEnv env;
    for (const auto& c : files_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<FixtureCase> docs;
        for (const auto& f : c.files) docs.push_back(f.doc);
        auto dir = env.root() / c.name;
        auto made = vorla_test::make_fixture_tenders(docs, dir);
        json input{{"code", ""},  {"name", c.name}, {"category", ""}, {"deadline", nullptr}, {"owner", ""},
                   {"stage", ""}, {"status", ""},   {"budget", nullptr}, {"remark", ""}};
        auto project = env.cli("tender_create_project", json{{"input", input}}.dump());
        ASSERT_EQ(project.code, 0) << project.err;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const auto& name = c.files[i].name;
            auto src = name.ends_with(".pdf") ? made[i].pdf : made[i].docx;
            ASSERT_FALSE(src.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed";
            auto named = dir / name;
            std::filesystem::copy_file(src, named, std::filesystem::copy_options::overwrite_existing);
            auto saved = env.cli("tender_save_file", json{{"projectId", std::stoll(project.out)}, {"fileKind", "tender"},
                                                          {"srcPath", named.string()}}
                                                         .dump());
            ASSERT_EQ(saved.code, 0) << saved.err;
            auto id = json::parse(saved.out)["file"]["id"];
            auto text = env.cli("tender_extract_text", json{{"fileId", id}}.dump());
            ASSERT_EQ(text.code, 0) << text.err;
            if (c.files[i].role != "main") {
                auto role = env.cli("tender_set_file_role", json{{"id", id}, {"role", c.files[i].role}}.dump());
                ASSERT_EQ(role.code, 0) << role.err;
            }
        }
        auto s = env.cli("bid_outline_suggest", json{{"projectId", std::stoll(project.out)}}.dump());
        ASSERT_EQ(s.code, 0) << s.err;
        auto sug = json::parse(s.out);
        EXPECT_EQ(sug["business"], json(c.business));
        EXPECT_EQ(sug["price"], json(c.price));
        auto g = env.db().conn();
        ASSERT_TRUE(g.ok());
        auto form = formtpl::chapter_form(g->get(), std::stoll(project.out), c.chapter);
        ASSERT_TRUE(form.ok()) << form.error();
        ASSERT_TRUE(form->has_value()) << c.chapter;
        EXPECT_NE((**form).html.find(c.line), std::string::npos) << (**form).html;
    }
}

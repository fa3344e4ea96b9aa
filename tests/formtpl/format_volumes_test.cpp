// Format chapters as long published tenders write them: the instructions listing the tender's own chapters in a
// sentence's place (which are no chapters), marks before a list's numbers ("*1）投标书"), a chapter's own contents
// naming its entries while the body numbers them in two schemes, tables inside one form and a schedule's tables,
// a deviation table whose cell names another chapter, attachments no contents list names, numbering faults (an
// entry out of sequence, a sub-numbered attachment before the next one, a cover numbered like a form), and forms
// that arrive as files of their own beside a contract's file. Each case is written by LibreOffice as .docx and as
// PDF and read by the product's readers: the forms are exactly the ones wanted, each of its kind, and the outline
// lists every one.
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

namespace format_volumes_test {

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
FixturePara pb(const std::string& t, int level = 0) { return {t, level, true, {}}; }

struct Want {
    std::string title;
    FormKind kind;
    std::string has;  // a phrase its body holds
};

struct Case {
    FixtureCase doc;
    std::vector<Want> forms;
    std::vector<std::string> never;  // phrases in no outline list and no form's title
};

// The instructions of a tender: its chapters listed in a sentence's place, the bid's contents with marks before
// their numbers.
std::vector<FixturePara> instructions(bool starred) {
    const std::string m = starred ? "*" : "";
    return {h("第一章 投标邀请"),
            p("本项目采用公开招标方式，欢迎合格投标人参加。"),
            h("第二章 投标人须知"),
            p("9.招标文件的构成"),
            p("9.1 本招标文件共六章，各章的内容如下："),
            p("第一章 投标邀请"),
            p("第二章 投标人须知"),
            p("第三章 评标办法"),
            p("第四章 采购需求"),
            p("第五章 合同条款及格式"),
            p("第六章 投标文件格式"),
            p("9.2 除上述内容外，招标人发出的补充通知均是招标文件的组成部分。"),
            p("12.投标文件的构成"),
            p("12.1 投标人提交的投标文件应包括以下内容："),
            p(m + "1）投标书"),
            p(m + "2）开标一览表"),
            p(m + "3）技术响应表"),
            p("13.投标文件的编写要求"),
            p("13.1 投标人应详细阅读招标文件的全部内容。"),
            h("第三章 评标办法"),
            p("本项目采用综合评分法。"),
            h("第四章 采购需求"),
            p("一、项目概况"),
            p("本项目为智慧校园平台建设。"),
            h("第五章 合同条款及格式"),
            p("第一条 合同标的"),
            p("甲方向乙方采购本项目的全部服务。")};
}

std::vector<Case> chapter_list_cases() {
    std::vector<Case> out;
    for (bool starred : {true, false}) {
        auto paras = instructions(starred);
        for (auto& x : std::vector<FixturePara>{
                 h("第六章 投标文件格式"), pb("1.投标书（格式）"), p("致：招标人"), p("我方正式授权下述签字人代表投标人提交下述文件："),
                 p("1.投标书"), p("2.开标一览表"), p("投标人（盖章）：__________"), pb("2.开标一览表（格式）"),
                 table({{"项目名称", "投标总价（元）"}, {"", ""}}), pb("3.技术响应、偏离说明表"),
                 table({{"序号", "技术要求", "投标人的应答", "偏离"}, {"1", "", "", ""}}), pb("4.中小企业声明函"),
                 p("本公司郑重声明，本公司为中小企业。"), p("投标人（盖章）：__________"), pb("5.联合体协议书（格式）"),
                 p("（某成员单位名称）为联合体牵头方。"), p("联合体各方（盖章）：__________")})
            paras.push_back(std::move(x));
        out.push_back({{starred ? "chapters-listed-starred" : "chapters-listed", std::move(paras)},
                       {{"投标书", FormKind::Business, "签字人"},
                        {"开标一览表", FormKind::Price, "投标总价"},
                        {"技术响应、偏离说明表", FormKind::Technical, "应答"},
                        {"中小企业声明函", FormKind::Business, "中小企业"},
                        {"联合体协议书", FormKind::Business, "牵头方"}},
                       {"*", "除上述内容外", "技术响应表", "编写要求"}});
    }
    // Marks before the forms' own numbers in the format chapter.
    out.push_back({{"starred-forms",
                    {h("第一章 采购公告"), p("本项目采用公开方式采购，欢迎合格供应商参加。"), h("第六章 投标文件格式"),
                     p("*1）投标书"), p("致：__________"), p("我方愿按招标文件要求完成全部工作。"), p("投标人（盖章）：__________"),
                     p("*2）开标一览明细表"), table({{"序号", "名称", "单价（元）", "总价（元）"}, {"1", "", "", ""}}),
                     p("＊3）法定代表人授权书"), p("兹授权__________为我方代表。"), p("投标人（盖章）：__________")}},
                   {{"投标书", FormKind::Business, "完成全部工作"},
                    {"开标一览明细表", FormKind::Price, "单价"},
                    {"法定代表人授权书", FormKind::Business, "兹授权"}},
                   {"*", "＊", "1）", "2）"}});
    return out;
}

// The bid's entries the format chapter lists in its own contents, headed in the body in two schemes ("1、" …
// "3、", then "4." …): tables numbered inside one form ("附表1" / "表1：" under a form's words, signed after the
// last), a schedule's tables ("投标一览表附表2" / two price tables, signed after both), an entry that reads like a
// volume over numbered forms ("5.其他部分" / "5.1廉洁诚信承诺书" …), and a deviation table whose cell names
// another chapter.
Case entries_case() {
    return {{"listed-entries",
             {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("目录"), p("1.投标函"),
              p("2.投标一览表"), p("3.资格审查部分"), p("4.商务评分资料"), p("5.其他部分"), pb("1、投标函"), p("致：招标人"),
              p("我方已仔细研究了招标文件的全部内容，愿意参加投标。"), p("投标人：__________（盖单位公章）"),
              pb("2、投标一览表"), table({{"序号", "项目", "内容"}, {"1", "统一折扣报价", "%"}}),
              p("投标人：__________（盖单位公章）"), p("投标一览表附表1"), p("基础维护报价项目录单价表"),
              table({{"专业", "单位", "目录单价（元）"}, {"基站", "站", "153.86"}}), p("投标人：__________（盖单位公章）"),
              p("投标一览表附表2"), p("按次维护报价项1目录单价表"), table({{"类别", "单位", "目录单价（元）"}, {"巡检", "站/次", "50.96"}}),
              p("按次维护报价项2目录单价表"), table({{"类别", "单位", "目录单价（元）"}, {"管道修理", "个", "800.00"}}),
              p("投标人：__________（盖单位公章）"), pb("3、资格审查部分"), p("3.1控股及管理关系情况申报表"), p("致：招标人"),
              p("我方参加本项目的投标，现将控股及管理关系申报如下。"), p("附表1 对投标人控股或管理的情况"),
              table({{"投标人名称", ""}, {"控股的企业名称", "出资比例（%）"}}), p("附表2 由投标人控股或管理的情况"),
              table({{"申报人名称", ""}, {"控股的企业名称", "出资比例（%）"}}), p("投标人：__________（公章）"),
              p("3.2单位负责人信息一览表"), p("请投标人根据实际情况将单位负责人信息填入表1或者表2。"),
              p("表1：企业单位单位负责人信息表"), table({{"序号", "姓名", "职务"}, {"1", "", "法定代表人"}}),
              p("表2：非企业单位单位负责人信息表"), table({{"序号", "姓名", "职务"}, {"1", "", "主要负责人"}}),
              p("投标人：__________（公章）"), pb("4. 商务评分资料"), p("4.1商务部分偏离表"),
              table({{"序号", "招标文件条目号", "招标文件要求", "偏离情况"}, {"", "第二章 投标人须知前附表", "", ""}}),
              p("投标人：__________（公章）"), pb("5.其他部分"), p("5.1廉洁诚信承诺书"), p("本公司郑重承诺廉洁参与投标。"),
              p("投标人：__________（盖单位公章）"), p("5.2保密承诺书"), p("我方保证不泄露招标过程中的任何材料。"),
              p("投标人：__________（公章）")}},
            {{"投标函", FormKind::Business, "仔细研究"},
             {"投标一览表", FormKind::Price, "按次维护报价项2目录单价表"},
             {"资格审查部分", FormKind::Qualification, "非企业单位单位负责人信息表"},
             {"商务评分资料", FormKind::Business, "商务部分偏离表"},
             {"其他部分", FormKind::Business, "保密承诺书"}},
            {"对投标人控股或管理的情况", "由投标人控股或管理的情况", "企业单位单位负责人信息表", "目录单价表", "廉洁诚信承诺书",
             "投标人须知前附表"}};
}

// A letter that lists what the bid holds, item by item as one sentence ("2.2.1投标函；2.2.2授权委托书；" under
// "我方的投标文件包括以下内容："), after the volume's contents named the same forms: the items head no forms, so
// the letter keeps its whole body and each form its own.
Case contents_in_letter_case() {
    return {{"contents-in-letter",
             {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("资格文件部分"), p("目录"),
              p("（1）承诺函…………………（页码）（2）联合协议…………………（页码）"), pb("一、承诺函"), p("（采购人）："),
              p("我方参与本项目政府采购活动，郑重承诺具备下列条件："), p("1、具有独立承担民事责任的能力；"),
              p("投标人名称（电子签名）：__________"), pb("二、联合协议（如果有）"), p("甲、乙双方自愿组成联合体。"),
              p("牵头人名称（电子签名）：__________"), pb("商务技术文件部分"), p("目录"),
              p("（1）投标函…………………（页码）（2）授权委托书…………………（页码）"),
              p("（3）商务技术偏离表…………………（页码）"), p("一、投标函"), p("（采购人）、（采购代理机构）："),
              p("我方参加你方组织的（项目名称）招标的有关活动，并对此项目进行投标。为此："),
              p("1、我方承诺投标有效期从提交投标文件的截止之日起     天，本投标文件在投标有效期满之前均具有约束力。"),
              p("2、我方的投标文件包括以下内容："), p("2.1资格文件："), p("2.1.1承诺函；"), p("2.1.2联合协议（如果有)；"),
              p("2.2 商务技术文件："), p("2.2.1投标函；"), p("2.2.2授权委托书；"), p("2.2.3商务技术偏离表；"),
              p("3、其他补充说明：__________。"), p("投标人名称（电子签名）：__________"), pb("二、授权委托书"),
              p("（采购人）："), p("现委托__________为我方代理人，以我方名义处理本项目投标事宜。"),
              p("委托人（电子签名）：__________"), pb("三、商务技术偏离表"),
              table({{"序号", "招标文件要求", "投标响应", "偏离说明"}, {"1", "", "", ""}}), p("投标人名称（电子签名）：__________")}},
            {{"承诺函", FormKind::Qualification, "郑重承诺"},
             {"联合协议", FormKind::Qualification, "联合体"},
             {"投标函", FormKind::Business, "其他补充说明"},
             {"授权委托书", FormKind::Business, "现委托"},
             {"商务技术偏离表", FormKind::Technical, "偏离说明"}},
            {"投标函；", "授权委托书；"}};
}

// Volumes whose contents list their entries, then attachments no list names (a sheet mailed after the opening,
// the winner's receipt): the attachments are no entries of the bid. One the list names keeps those before it.
std::vector<Case> annex_cases() {
    auto volume = [](bool listed_annex) {
        std::vector<FixturePara> v{h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"),
                                   h("商务技术文件封面", 2), p("目录"), p("（1）投标函；"), p("（2）法定代表人授权委托书；"),
                                   p("（3）商务条款偏离表；")};
        if (listed_annex) v.push_back(p("（4）联合协议。"));
        for (auto& x : std::vector<FixturePara>{
                 pb("1.投标函格式"), p("致：采购人"), p("我方愿意参加本项目投标。"), p("供应商全称（盖单位公章）：__________"),
                 pb("2.法定代表人授权委托书"), p("兹授权__________为我方代理人。"), p("供应商全称（盖单位公章）：__________"),
                 pb("3.商务条款偏离表"), table({{"序号", "商务条款", "响应", "偏离情况"}, {"1", "", "", ""}}),
                 p("供应商全称（盖单位公章）：__________"), pb("附件1"), p("政府采购活动现场确认声明书"), p("本人经合法授权参加本项目。"),
                 p("（供应商代表签名）__________"), pb("附件2"), p("中标通知书接收函"), p("我公司接收中标通知书的邮箱为：__________")})
            v.push_back(std::move(x));
        if (listed_annex)
            for (auto& x : std::vector<FixturePara>{pb("附件3：联合协议"), p("甲方与乙方组成联合体参加投标。"),
                                                    p("联合体各方（盖章）：__________")})
                v.push_back(std::move(x));
        return v;
    };
    std::vector<Case> out;
    out.push_back({{"annexes-unlisted", volume(false)},
                   {{"投标函", FormKind::Business, "愿意参加"},
                    {"法定代表人授权委托书", FormKind::Business, "兹授权"},
                    {"商务条款偏离表", FormKind::Business, "偏离情况"}},
                   {"现场确认声明书", "中标通知书接收函"}});
    out.push_back({{"annexes-listed-after", volume(true)},
                   {{"投标函", FormKind::Business, "愿意参加"},
                    {"法定代表人授权委托书", FormKind::Business, "兹授权"},
                    {"商务条款偏离表", FormKind::Business, "偏离情况"},
                    {"政府采购活动现场确认声明书", FormKind::Business, "合法授权"},
                    {"中标通知书接收函", FormKind::Business, "邮箱"},
                    {"联合协议", FormKind::Business, "联合体"}},
                   {}});
    return out;
}

// Numbering faults that real tenders have: an entry out of sequence ("3.报价明细表" right after "1."), a
// sub-numbered attachment before the next one ("附件 2－1：报价表" / "附件3 法定代表人授权委托书"), a cover numbered
// like a form ("1. 封面"). Each form keeps its own body, the cover its fields to fill.
std::vector<Case> numbering_cases() {
    std::vector<Case> out;
    out.push_back({{"out-of-sequence",
                    {h("第一章 采购公告"), p("本项目采用竞争性磋商方式。"), h("第六章 响应文件格式"), pb("1.响应函"),
                     p("致：采购人"), p("我方愿按磋商文件要求提供服务。"), p("供应商（盖章）：__________"), pb("3.报价明细表"),
                     table({{"序号", "服务内容", "单价（元）"}, {"1", "", ""}}), p("供应商（盖章）：__________"),
                     pb("4.法定代表人授权委托书"), p("兹授权__________为我方代理人。"), p("供应商（盖章）：__________"),
                     pb("5.商务偏离表"), table({{"序号", "商务要求", "偏离情况"}, {"1", "", ""}}),
                     p("供应商（盖章）：__________")}},
                   {{"响应函", FormKind::Business, "提供服务"},
                    {"报价明细表", FormKind::Price, "单价"},
                    {"法定代表人授权委托书", FormKind::Business, "兹授权"},
                    {"商务偏离表", FormKind::Business, "商务要求"}},
                   {}});
    out.push_back({{"sub-numbered-attachment",
                    {h("第一章 招标公告"), p("本项目采用公开招标方式。"), h("第八章 投标文件格式"), pb("附件1 投标函"),
                     p("致：招标人"), p("我方愿意参加投标。"), p("投标人（盖章）：__________"), pb("附件 2－1：报价表"),
                     table({{"序号", "货物名称", "报价（元）"}, {"1", "", ""}}), p("投标人（盖章）：__________"),
                     pb("附件3 法定代表人授权委托书"), p("兹授权__________为我方代理人。"), p("投标人（盖章）：__________")}},
                   {{"投标函", FormKind::Business, "愿意参加"},
                    {"报价表", FormKind::Price, "货物名称"},
                    {"法定代表人授权委托书", FormKind::Business, "兹授权"}},
                   {}});
    out.push_back({{"numbered-cover",
                    {h("第一章 采购公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), pb("1. 封面"),
                     p("项目名称：__________"), p("投标人：__________（盖章）"), p("日期：__________"), pb("2. 投标函"),
                     p("致：采购人"), p("我方愿意参加投标。"), p("投标人（盖章）：__________"), pb("3. 开标一览表"),
                     table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人（盖章）：__________")}},
                   {{"封面", FormKind::Business, "项目名称"},
                    {"投标函", FormKind::Business, "愿意参加"},
                    {"开标一览表", FormKind::Price, "投标总价"}},
                   {}});
    return out;
}

// Volumes prescribed by the chapter: numbered instructions first (how and in which order to fill in the forms),
// then a table naming each volume's parts with the place each is uploaded to and tick boxes, then the forms of each
// volume under its heading. The parts are the forms, each in its volume; no instruction is a form and no title is
// glued together from a row's cells.
Case volumes_case() {
    return {{"volumes-upload-table",
             {h("第一章 采购公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("1.投标人应按照本章规定的格式和顺序编制投标文件。"),
              p("2.投标文件分为报价文件、商务文件、技术文件和资格证明文件，分别上传。"), p("3.未提供格式的由投标人自行拟定。"),
              table({{"序号", "文件名称", "上传位置", "必须提供", "如有提供"},
                     {"1", "开标一览表", "报价文件", "☑", "□"},
                     {"2", "投标函", "商务文件", "☑", "□"},
                     {"3", "技术偏离表", "技术文件", "☑", "□"},
                     {"4", "中小企业声明函", "资格证明文件", "□", "☑"}}),
              pb("一、报价文件"), p("1.开标一览表"), table({{"项目名称", "投标总价（元）"}, {"", ""}}), p("投标人（盖章）：__________"),
              pb("二、商务文件"), p("1.投标函"), p("致：采购人"), p("我方愿意参加本项目投标。"), p("投标人（盖章）：__________"),
              pb("三、技术文件"), p("1.技术偏离表"), table({{"序号", "技术要求", "响应", "偏离"}, {"1", "", "", ""}}),
              p("投标人（盖章）：__________"), pb("四、资格证明文件"), p("1.中小企业声明函"), p("本公司郑重声明，本公司为中小企业。"),
              p("投标人（盖章）：__________")}},
            {{"开标一览表", FormKind::Price, "投标总价"},
             {"投标函", FormKind::Business, "愿意参加"},
             {"技术偏离表", FormKind::Technical, "技术要求"},
             {"中小企业声明函", FormKind::Qualification, "中小企业"}},
            {"编制投标文件", "分别上传", "自行拟定", "报价文件", "☑", "上传位置"}};
}

// The same instructions under headings of their own ("一、投标文件的组成" over the parts table, "二、编制说明" over
// numbered sentences) before volumes numbered as books ("第一册 资格证明文件" / "1-1 资格声明函").
Case headed_volumes_case() {
    return {{"volumes-headed-instructions",
             {h("第一章 采购公告"), p("本项目采用公开招标方式。"), h("第六章 投标文件格式"), p("一、投标文件的组成"),
              p("投标文件分为两册，各册的组成部分及上传位置如下表："),
              table({{"分册", "组成部分", "上传位置", "必须提供"},
                     {"第一册 资格证明文件", "资格声明函", "资格文件上传栏", "√"},
                     {"第二册 商务响应文件", "投标函", "商务文件上传栏", "√"}}),
              p("二、编制说明"), p("1.投标人应按上表及本章格式顺序编制各分册，并在每册首页编制目录。"),
              p("2.格式中要求签字的，由法定代表人或授权代表签字。"), pb("第一册 资格证明文件"), p("1-1 资格声明函"), p("致：采购人"),
              p("我方具备政府采购法第二十二条规定的条件。"), p("投标人名称（电子签章）：__________"), p("1-2 营业执照"),
              p("（提供有效的营业执照副本扫描件）"), pb("第二册 商务响应文件"), p("2-1 投标函"), p("致：采购人"),
              p("我方愿意参加本项目投标。"), p("投标人名称（电子签章）：__________")}},
            {{"资格声明函", FormKind::Qualification, "第二十二条"},
             {"营业执照", FormKind::Qualification, "副本扫描件"},
             {"投标函", FormKind::Business, "愿意参加"}},
            {"投标文件的组成", "编制说明", "编制各分册", "上传"}};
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
    for (const auto& part : parts) got.push_back(squeeze(part.title));
    std::vector<std::string> want;
    for (const auto& w : c.forms) want.push_back(squeeze(w.title));
    ASSERT_EQ(got, want) << where;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].kind, c.forms[i].kind) << where << ": " << c.forms[i].title;
        std::string body;
        for (const auto& l : parts[i].lines) body += squeeze(l) + "\n";
        EXPECT_NE(body.find(squeeze(c.forms[i].has)), std::string::npos) << where << ": " << c.forms[i].title << "\n" << body;
    }
    auto s = store::outline::suggest(lines, {});
    const auto listed = all_lists(s);
    for (const auto& w : c.forms) {
        bool found = false, priced = false;
        for (const auto& t : listed) found = found || squeeze(t).find(squeeze(w.title)) != std::string::npos;
        for (const auto& t : s.price) priced = priced || squeeze(t).find(squeeze(w.title)) != std::string::npos;
        EXPECT_TRUE(found) << where << ": " << w.title << " in no list: " << ::testing::PrintToString(listed);
        EXPECT_EQ(priced, w.kind == FormKind::Price) << where << ": " << w.title;
    }
    for (const auto& t : listed)
        for (const auto& no : c.never)
            EXPECT_EQ(squeeze(t.substr(t.find(' ') == std::string::npos ? 0 : t.find(' '))).find(squeeze(no)), std::string::npos)
                << where << ": " << t;
}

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

}  // namespace format_volumes_test

// The instructions list the tender's chapters in a sentence's place and the bid's contents with marks before their
// numbers; the forms are the format chapter's, never the instructions after the listed chapter, and no title keeps
// a mark.
TEST(FormatVolumes, ChaptersListedInTheInstructionsAndMarkedNumbersAsWordAndPdf) {
    format_volumes_test::check_all("vorla-format-chapter-list", format_volumes_test::chapter_list_cases());
}

// The chapter's own contents list gives the level of the bid's entries: tables inside one form, a schedule's
// tables and the forms under an entry that reads like a volume are no entries of their own.
TEST(FormatVolumes, ListedEntriesKeepTheirTablesAndFormsAsWordAndPdf) {
    format_volumes_test::check_all("vorla-format-entries",
                                   {format_volumes_test::entries_case(), format_volumes_test::contents_in_letter_case()});
}

// Attachments no contents list names after the bid's forms are none of its forms.
TEST(FormatVolumes, AttachmentsNoContentsListNamesAsWordAndPdf) {
    format_volumes_test::check_all("vorla-format-annexes", format_volumes_test::annex_cases());
}

// An entry out of sequence, a sub-numbered attachment and a numbered cover each head one form with its own body.
TEST(FormatVolumes, NumberingFaultsAsWordAndPdf) {
    format_volumes_test::check_all("vorla-format-numbering", format_volumes_test::numbering_cases());
}

// A tender that comes as files: the main text names its attachments, two of them are forms each in a file of its
// own (the letter of authority naming a copy to enclose only as "附：…"), two are the contract or its annex with
// tables of their own (one named so, one headed so). The forms are the two files' forms, by the files' names; the contract's file gives none.
TEST(FormatVolumes, FormsArrivingAsFilesOfTheirOwn) {
    using namespace format_volumes_test;
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    const std::vector<std::pair<std::string, FixtureCase>> files{
        {"材料采购招标文件.doc",
         {"package-main",
          {p("材料（设备）采购招标文件"), p("第五条 投标文件"), p("1.1、投标书（格式见附件一）"), p("1.2、法定代表人授权委托书"),
           p("第十三条 附件"), p("附件一：投标书样式"), p("附件六：授权委托书"), p("附件七：债权转让协议")}}},
        {"附件一：投标书格式.docx",
         {"package-bid",
          {p("投  标  书"), p("根据贵方的材料采购招标文件，我方愿意参加投标。"), p("8、材料（设备）投标报价明细表如下："),
           table({{"序号", "材料名称", "单价（元）"}, {"1", "空气净化装置", ""}}), p("投标单位（盖章）：__________")}}},
        {"附件六：授权委托书.docx",
         {"package-authority",
          {p("授权委托书"), p("本授权委托书声明：我__________系__________的法定代表人，现授权委托__________为我公司代理人。"),
           p("附：法定代表人身份证明"), p("委托人（盖章）：__________")}}},
        {"附件七：合同附件-债权转让协议.docx",
         {"package-contract",
          {p("债权转让协议"), p("甲方将其对丙方的债权转让给乙方。"), p("附件1 标的债权明细表"),
           table({{"序号", "合同名称", "债权金额（元）"}, {"1", "", ""}}), p("附件2 债权转让及合同款结清确认函"),
           p("三方确认合同款已结清。"), p("甲方（盖章）：__________")}}},
        {"附件五.docx",
         {"package-supply",
          {p("附件五：供货合同（范本）"), p("第一条 合同标的：详见本合同附表一供货清单。"), p("附表一：供货清单"),
           table({{"序号", "产品名称", "数量"}, {"", "", ""}}), p("附表二：到货验收确认单"),
           table({{"到货日期", "数量", "验收人"}, {"", "", ""}}), p("甲方（盖章）：__________")}}}};
    std::vector<FixtureCase> docs;
    for (const auto& f : files) docs.push_back(f.second);
    auto dir = vorla_test::make_temp_dir("vorla-format-files");
    std::vector<formtpl::FileLines> texts(files.size());
    std::vector<store::clauses::TenderLine> all;
    EXPECT_EQ(vorla_test::read_fixture_tenders(docs, dir,
                                               [&](std::size_t i, const std::string& kind, const store::extract::ExtractedDoc& doc) {
                                                   if (kind != "docx") return;
                                                   texts[i] = {files[i].first, "main", store::clauses::tender_lines_of(doc)};
                                               }),
              "");
    for (const auto& t : texts) all.insert(all.end(), t.lines.begin(), t.lines.end());
    auto parts = formtpl::files_forms(texts);
    std::vector<std::string> got;
    for (const auto& part : parts) got.push_back(format_volumes_test::squeeze(part.title));
    EXPECT_EQ(got, (std::vector<std::string>{"投标书", "授权委托书"}));
    auto s = store::outline::suggest(all, parts, {});
    EXPECT_EQ(s.business, (std::vector<std::string>{"第1章 投标书", "第2章 授权委托书"}));
    for (const auto& l : format_volumes_test::all_lists(s))
        for (std::string_view no : {"标的债权明细表", "结清确认函", "法定代表人身份证明", "供货清单", "到货验收确认单"})
            EXPECT_EQ(l.find(no), std::string::npos) << l;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Instructions, an upload table and four volumes: the volumes' forms, each in its group.
TEST(FormatVolumes, VolumesWithInstructionsAndAnUploadTableAsWordAndPdf) {
    format_volumes_test::check_all("vorla-format-volumes",
                                   {format_volumes_test::volumes_case(), format_volumes_test::headed_volumes_case()});
}

// The classes of blanks real tenders draw in their bid letters and powers of
// attorney, each in the shape a published tender writes it: the bidder's
// representative by other words, the project's name in a compound or local
// hint, blanks drawn as underlined spaces (a PDF keeps only the gap), the
// address and the addressee by their words, places where the form draws no
// blank, and blanks after a comma. Each case is a small tender LibreOffice
// writes as .docx and as PDF, read by the product's readers; its form is found
// as a project's forms are and filled for a company, its agent and a project
// on record.
#include <gtest/gtest.h>

#include "store/formtpl/form.hpp"
#include "store/formtpl/parts.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/form_blank_key.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

namespace blank_classes_test {

namespace store = telka_desktop_lib::store;
namespace formtpl = telka_desktop_lib::store::formtpl;
namespace util = telka_desktop_lib::util;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

constexpr char U = vorla_test::kUnderline;
// An underlined blank of n spaces, as Word draws a blank to write on.
std::string line(int n = 10) { return std::string(1, U) + std::string(static_cast<std::size_t>(n), ' ') + std::string(1, U); }

std::string squeeze(const std::string& s) { return util::remove_white_space(s); }

struct Case {
    std::string name;
    std::string title;               // the form's title, as the chapter asks for it
    std::vector<std::string> lines;  // the form's paragraphs
    std::vector<std::string> holds;  // phrases the filled form shows (white space aside)
    std::vector<std::string> never;  // phrases it never shows
    bool no_project = false;         // the project's name and number are not on record
};

FixtureCase tender_of(const Case& c) {
    std::vector<FixturePara> paras = {{"第一章 招标公告", 1, false, {}},
                                      {"本项目采用公开招标方式，欢迎合格投标人参加。", 0, false, {}},
                                      {"第六章 投标文件格式", 1, true, {}},
                                      {"一、" + c.title, 0, false, {}}};
    for (const auto& l : c.lines) paras.push_back({l, 0, false, {}});
    paras.push_back({"第七章 合同条款", 1, true, {}});
    paras.push_back({"甲乙双方按本合同约定履行各自的责任和义务。", 0, false, {}});
    return {c.name, std::move(paras)};
}

formtpl::FormContext context(bool project) {
    formtpl::FormContext ctx;
    store::company::CompanyProfile co;
    co.name = "测试科技有限公司";
    co.legal_person = "张三";
    co.address = "杭州市西湖区文三路100号";
    ctx.company = co;
    ctx.agent = formtpl::FormPerson{"李四", "销售经理"};
    if (project) {
        ctx.project_name = "河滨实验室设备采购项目";
        ctx.project_code = "HB-2026-031";
    }
    ctx.purchaser = "河滨市第一医院";
    ctx.agency = "河滨招标咨询有限公司";
    return ctx;
}

std::vector<Case> cases() {
    const std::string b = line();
    return {
        // The bidder's representative, by every word a form uses for him, in hints of either width.
        {"agent-printed-name", "投标书",
         {"根据贵方招标要求，我方提交投标文件。", "投标方代表姓名、职务（印刷体）：" + b, "投标方名称：" + b},
         {"投标方代表姓名、职务（印刷体）：李四、销售经理", "投标方名称：测试科技有限公司"},
         {"销售经理_", "李四_"}},
        {"agent-post-then-name", "授权书",
         {"法人代表" + b + "（姓名）经合法授权，特代表本公司（以下称投标方）任命：", "（公司名称）",
          "（职务）" + line(6) + "（姓名）为正式的合法代表人，并授权该代理人处理与此有关的一切事务。", "法人代表签字：" + b},
         {"法人代表张三经合法授权", "销售经理李四为正式的合法代表人"},
         {"（职务）", "（姓名）为正式"}},
        {"agent-other-words", "授权委托书",
         {"本人" + b + "（姓名）系" + b + "（投标人名称）的法定代表人，现授权" + b + "(被授权人姓名、职务)为我方代表。",
          "签字代表：" + b, "授权代表姓名：" + b + "    职务：" + b, "投标人代表（签字）：" + b,
          "兹指派" + b + "(签字代表姓名、职务)代表我方签署本项目的投标文件。"},
         {"本人张三系测试科技有限公司的法定代表人，现授权李四、销售经理为我方代表。", "签字代表：李四",
          "授权代表姓名：李四", "职务：销售经理", "投标人代表（签字）：__________", "兹指派李四、销售经理代表我方签署"},
         {"(被授权人姓名、职务)"}},
        // The project's name by a compound or local hint; a hint asking for several fields.
        {"compound-project-hint", "投标函",
         {"致：" + b + "（招标人名称）：",
          "我方已仔细研究了" + b + "（集中招标项目名称）" + line(8) + "标包（招标编号：" + b + "）招标文件的全部内容。",
          "我方参加（项目名称、项目编号、包号）的投标。", "投标人名称：" + b + "（盖单位公章）"},
         {"致：河滨市第一医院：", "已仔细研究了河滨实验室设备采购项目", "（招标编号：HB-2026-031）",
          "我方参加河滨实验室设备采购项目（HB-2026-031）（包号：______）的投标", "投标人名称：测试科技有限公司（盖单位公章）"},
         {"（集中招标项目名称）", "（项目名称、项目编号"}},
        // Blanks drawn as underlined spaces with no hint, before 项目 / 招标: the name goes in, or a usable blank stays.
        {"spaces-before-project", "投标书",
         {"根据贵方" + line(20) + "项目招标的投标要求，签字代表" + line(20) + "（全名、职务）经正式授权。",
          "其投标自开标日起有效日期为" + line(12) + "个工作日。", "投标方名称：" + b},
         {"根据贵方河滨实验室设备采购项目招标的投标要求", "签字代表李四、销售经理经正式授权", "有效日期为______个工作日"},
         {"项目项目"}},
        {"spaces-before-project-unknown", "投标书",
         {"根据贵方" + line(20) + "项目招标的投标要求，我方提交投标文件。",
          "并授权该代理人在有关" + line(16) + "招标工作中，以投标方的名义签署投标书。", "投标方名称：" + b},
         {"根据贵方______项目招标的投标要求", "在有关______招标工作中"},
         {"根据贵方项目招标", "有关招标工作"},
         true},
        // Blanks a PDF draws as a rule alone, read as nothing between the words; a sentence that names the
        // representative and leads into a list; the bidder sealing beside an alternative of another party.
        {"rule-only-blanks", "投标书",
         {"致：招标人", "根据贵方为项目（招标编号:），正式授权下述签字人（姓名和职务）代表投标人（投标人名称、地址），提交下述文件:",
          "据此函,授权代表宣布同意如下:", "1.投标人将按招标文件的规定履行合同责任和义务；", "投标人（或联合体牵头方）加盖公章："},
         {"根据贵方为河滨实验室设备采购项目（招标编号:HB-2026-031）", "签字人李四、销售经理代表投标人测试科技有限公司",
          "投标人（或联合体牵头方）加盖公章：测试科技有限公司"},
         {"同意如下:李四", "同意如下:_"}},
        // The address by its words; an addressee written only as the party's role word.
        {"registered-seat", "授权书",
         {"本授权书申明：", "（公司注册地）", "（公司名称）", "法人代表" + b + "（姓名）经合法授权，任命李四为代理人。",
          "法人代表签字：" + b},
         {"本授权书申明：杭州市西湖区文三路100号", "法人代表张三经合法授权"},
         {"本授权书申明：__", "（公司注册地）"}},
        {"addressee-role-word", "投标函",
         {"致：招标人", "我方愿意参加贵方组织的投标活动。", "投标人：" + b + "（盖章）"},
         {"致：河滨市第一医院", "投标人：测试科技有限公司（盖章）"},
         {"致：招标人"}},
        // No blank where the form has none.
        {"no-blank-drawn", "投标函",
         {"致：上海建工一建集团有限公司安装工程公司：",
          "根据  前滩21-03地块空气净化装置 工程《材料采购招标文件》，我单位决定参加投标。",
          "（投标人名称）    （以下称“我方”）已仔细研究了招标文件的全部内容。", "我方承诺如下内容：",
          "7．如我方中标：", "（1）我方承诺在收到中标通知书后与你方签订合同。", "委托期限： 与投标有效期一致 。",
          "投标人名称：" + b + "（盖单位公章）"},
         {"根据前滩21-03地块空气净化装置工程《材料采购招标文件》", "测试科技有限公司（以下称“我方”）已仔细研究了",
          "7．如我方中标：（1）", "委托期限：与投标有效期一致。"},
         {"根据_", "测试科技有限公司_", "中标：_", "委托期限：_"}},
        // A drawn blank after a comma stays where no record fills it.
        {"comma-blanks", "投标函",
         {"我方愿意参加本次投标。", "联系人：" + b + "，电话：" + b + "。", "地址：" + b + "，邮编：" + b + "。",
          "被授权人身份证号：" + b + "，手机：" + b + "。", "投标人名称：" + b},
         {"联系人：__________，电话：__________。", "地址：杭州市西湖区文三路100号，邮编：__________。",
          "被授权人身份证号：__________，手机：__________。"},
         {"联系人：，", "电话：。", "邮编：。", "身份证号：，"}},
    };
}

TEST(BlankClasses, EachClassAsWordAndPdfWriteIt) {
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(store::pdfium::ensure_bound(), store::pdfium::PdfiumStatus::Bound);
    const auto dir = vorla_test::make_temp_dir("vorla-blank-classes");
    const auto all = cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(tender_of(c));
    const std::string failed = vorla_test::read_fixture_tenders(
        docs, dir, [&](std::size_t i, const std::string& format, const store::extract::ExtractedDoc& doc) {
            const Case& c = all[i];
            SCOPED_TRACE(c.name + " (" + format + ")");
            const auto parts = formtpl::files_forms({{"tender." + format, "main", store::clauses::tender_lines_of(doc)}});
            const auto* form = formtpl::find_form(parts, c.title);
            ASSERT_NE(form, nullptr) << "no form " << c.title;
            std::vector<formtpl::FormBlank> blanks;
            const std::string html = formtpl::render_form(context(!c.no_project), form->title, form->lines, {}, &blanks);
            const std::string text = squeeze(vorla_test::form_plain_text(html));
            for (const auto& h : c.holds) EXPECT_NE(text.find(squeeze(h)), std::string::npos) << h << "\n" << text;
            for (const auto& n : c.never) EXPECT_EQ(text.find(squeeze(n)), std::string::npos) << n << "\n" << text;
        });
    EXPECT_EQ(failed, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace blank_classes_test

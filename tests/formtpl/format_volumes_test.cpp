// Format chapters as long published tenders write them: the instructions listing the tender's own chapters in a
// sentence's place (which are no chapters), marks before a list's numbers ("*1）投标书"), a chapter's own contents
// naming its forms while the body numbers them in two schemes, tables inside one form, a deviation table whose
// rows name other chapters, and numbering faults (an entry out of sequence, a sub-numbered attachment before the
// next one, a cover numbered like a form). Each case is written by LibreOffice as .docx and as PDF and read by the
// product's readers: the forms are exactly the ones wanted, each of its kind, and the outline lists every one.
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

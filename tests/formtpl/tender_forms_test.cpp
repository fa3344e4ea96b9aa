// Forms read from tenders that LibreOffice wrote (Word and PDF), filled for a
// chapter, and written by section generation without asking the model.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "llm/http.hpp"
#include "store/formtpl/form.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/pdf_maker.hpp"
#include "support/word_maker.hpp"

namespace formtpl_tender_test {

namespace fs = std::filesystem;
namespace formtpl = telka_desktop_lib::store::formtpl;
using nlohmann::json;

// Each test builds one tender and reads it back through the database: tender() stores and extracts
// the file, parts() and form_for() work from the stored text, and company() with bind() supplies
// the values for the blanks. A form looked up before bind() has only placeholders for the
// company's details.
class TenderForms : public ::testing::Test {
protected:
    // gtest makes a new fixture object for each test, so projects, companies and records from one
    // test are not seen by the next.
    void SetUp() override { env_ = std::make_unique<vorla_test::CommandEnv>(); }

    // A tender written by LibreOffice from `text` (a .txt or .html source),
    // converted with `filter`; its text extracted. Answers the project id, 0
    // when LibreOffice is missing.
    int64_t tender(const std::string& name, const std::string& text, const std::string& filter) {
        fs::path dir = env_->root() / ("forms-" + name);
        fs::create_directories(dir);
        { std::ofstream(dir / name, std::ios::binary) << text; }
        // The stream above is a temporary closed at the end of its own statement, so the converter
        // reads a complete file.
        fs::path out = vorla_test::soffice_convert(dir / name, filter, dir / "out");
        // Row ids start at 1, so 0 cannot be mistaken for a project. Callers must test for it
        // before using the id.
        if (out.empty()) return 0;
        int64_t file_id = env_->add_tender_file(out);
        auto r = env_->call("tender_extract_text", json{{"fileId", file_id}});
        EXPECT_TRUE(r.ok) << r.body;
        return std::stoll(one("SELECT project_id FROM tender_file WHERE id=" + std::to_string(file_id)));
    }

    // Needs the text extracted first, since the lines are loaded from the database and not from
    // the file. A load error is recorded as a failure and gives an empty list, so the caller's
    // comparison still runs.
    std::vector<formtpl::FormPart> parts(int64_t project) {
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        auto lines = telka_desktop_lib::store::clauses::load_tender_lines(g->get(), project);
        EXPECT_TRUE(lines.ok());
        return lines.ok() ? formtpl::response_parts(*lines) : std::vector<formtpl::FormPart>{};
    }
    // Joins title and section with a bar so one comparison checks both. A form outside any section
    // ends in a bare bar, as in "投标函|".
    static std::vector<std::string> titles(const std::vector<formtpl::FormPart>& ps) {
        std::vector<std::string> out;
        for (const auto& p : ps) out.push_back(p.title + "|" + p.section);
        return out;
    }
    // An empty answer means the chapter has no form. A lookup that fails also gives an empty
    // answer, but it has already been recorded as a failure, so EXPECT_FALSE on the result cannot
    // hide an error.
    std::optional<formtpl::ChapterForm> form_for(int64_t project, std::string_view chapter) {
        auto g = env_->db().conn();
        EXPECT_TRUE(g.ok());
        auto f = formtpl::chapter_form(g->get(), project, chapter);
        EXPECT_TRUE(f.ok()) << f.error();
        return f.ok() ? *f : std::nullopt;
    }

    // ASSERT needs a void function and leaves only this helper: after a failed statement the test
    // is marked failed, but its next lines still run.
    void exec(const std::string& sql) {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        auto s = g->get().exec(sql);
        ASSERT_TRUE(s.ok()) << s.error();
    }
    // Reads the first column of the first row as text. Errors, a missing row and a null come back
    // as strings too, so they show up in the failed comparison.
    std::string one(const std::string& sql) {
        auto g = env_->db().conn();
        auto st = g->get().prepare(sql);
        if (!st.ok()) return st.error();
        auto r = st->step();
        if (!r.ok() || !*r) return "<none>";
        if (auto v = st->i64_opt(0)) return std::to_string(*v);
        return st->text_opt(0).value_or("<null>");
    }
    // The credit code and address are the same for every company made here, and the expected HTML
    // below relies on them; only the name varies. The call's body is the bare new id.
    int64_t company(const std::string& name) {
        json input{{"name", name},        {"creditCode", "91320100MA1X2Y3Z4W"}, {"legalPerson", "王五"},
                   {"regCapital", ""},   {"address", "南京市鼓楼区中山路1号"},  {"businessScope", ""},
                   {"licenseImage", ""}};
        auto r = env_->call("company_create", json{{"input", input}});
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? std::stoll(r.body) : 0;
    }

    // Writes the column directly. chapter_form takes the bidder from the project row, so this must
    // come before any lookup that expects real company values.
    void bind(int64_t project, int64_t company_id) {
        exec("UPDATE tender_project SET company_id=" + std::to_string(company_id) + " WHERE id=" + std::to_string(project));
    }

    std::unique_ptr<vorla_test::CommandEnv> env_;
};

// Way A from a Word file made from HTML: a contents list in front, the
// business list, a letter and a business deviation table (a real table).
const std::string kWayAHtml = R"(<html><body>
<p>目录</p>
<p>第一章 招标公告……1</p>
<p>第六章 投标文件格式……12</p>
<p>第一章 招标公告</p>
<p>本项目采用公开招标。</p>
<p>第六章 投标文件格式</p>
<p>商务部分</p>
<p>1. 投标函（格式）</p>
<p>致：滨河路改造工程招标人</p>
<p>1.1 投标报价（大写）</p>
<p>投标人名称：　　（盖章）</p>
<p>统一社会信用代码：</p>
<p>法定代表人（签字）：　　日期：　　年　　月　　日</p>
<p>2. 开标一览表（如有）</p>
<p>投标总价：</p>
<p>3. 商务偏离表</p>
<table border="1">
<tr><td>序号</td><td>招标要求</td><td>投标响应</td><td>偏离</td></tr>
<tr><td>1</td><td></td><td></td><td></td></tr>
</table>
<p>投标人名称：　　（盖章）</p>
<p>4. 法定代表人身份证明（格式）</p>
<p>姓名：　　性别：</p>
<p>第七章 附录</p>
<p>1. 其他</p>
</body></html>)";

TEST_F(TenderForms, WordTenderWithContentsWayA) {
    int64_t p = tender("way-a.html", kWayAHtml, "docx:MS Word 2007 XML");
    if (p == 0) GTEST_SKIP() << "LibreOffice is not installed";
    auto ps = parts(p);
    // The chapter lines in the contents list yield no forms, the notes （格式） and （如有） are cut from
    // the titles, and "1. 其他" stays out because 第七章 has ended the format chapter.
    EXPECT_EQ(titles(ps), (std::vector<std::string>{"投标函|商务部分", "开标一览表|商务部分", "商务偏离表|商务部分",
                                                     "法定代表人身份证明|商务部分"}));
    // Fatal, because ps[2] is read next.
    ASSERT_EQ(ps.size(), 4u);
    // A Word table row reaches the form as one line with its cells between bars.
    EXPECT_NE(std::find(ps[2].lines.begin(), ps[2].lines.end(), "| 序号 | 招标要求 | 投标响应 | 偏离 |"), ps[2].lines.end())
        << ::testing::PrintToString(ps[2].lines);

    // No company yet: every company value is the placeholder.
    auto bare = form_for(p, "第三章 投标函");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "投标函");
    EXPECT_NE(bare->html.find("<p>投标人名称：（请在企业信息库维护）（盖章）</p>"), std::string::npos) << bare->html;

    exec("UPDATE tender_project SET name='滨河路改造工程', code='ZB-2026-017' WHERE id=" + std::to_string(p));
    int64_t co = company("江苏甲建设有限公司");
    bind(p, co);
    // The chapter is numbered 第三章 while the tender numbers this form 1: the name decides, not the
    // number.
    auto letter = form_for(p, "第三章 投标函");
    ASSERT_TRUE(letter);
    // The gap before （盖章） takes the company's name and the stamp note stays. The signature blank
    // becomes underscores although the company record holds 王五, because a signature is made by
    // hand; the 年 月 日 spacing is kept. "1.1 投标报价（大写）" turns into a heading that keeps its number
    // and loses the note.
    EXPECT_EQ(letter->html,
              "<p>致：滨河路改造工程招标人</p><h3 data-keep-no=\"1\">1.1 投标报价</h3>"
              "<p>投标人名称：江苏甲建设有限公司（盖章）</p>"
              "<p>统一社会信用代码：91320100MA1X2Y3Z4W</p>"
              "<p>法定代表人（签字）：__________　　日期：　　年　　月　　日</p>");
    EXPECT_FALSE(letter->has_deviation_rows);
    // 开标一览表 has a single blank: no form.
    EXPECT_FALSE(form_for(p, "开标一览表"));

    // Three business deviation records give three record rows.
    for (int i = 1; i <= 3; ++i)
        exec("INSERT INTO deviation (project_id, deviation_type, tender_clause, bid_response, result, material_page, "
             "is_star) VALUES (" + std::to_string(p) + ", 'business', '条款" + std::to_string(i) + "', '应答" +
             std::to_string(i) + "', 'none', " + (i == 2 ? "5" : "NULL") + ", " + (i == 3 ? "1" : "0") + ")");
    // A technical record as the counter-case: the business table below must still have three rows,
    // not four.
    exec("INSERT INTO deviation (project_id, deviation_type, tender_clause) VALUES (" + std::to_string(p) +
         ", 'technical', '技术条款')");
    auto dev = form_for(p, "第五章 商务偏离表");
    ASSERT_TRUE(dev);
    EXPECT_TRUE(dev->has_deviation_rows);
    // The tender's empty sample row gives way to one row per record. Result 'none' is written 无偏离,
    // page 5 on the second record adds （P.5）, and is_star on the third puts ★ before its clause.
    EXPECT_EQ(dev->html,
              "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离</th></tr>"
              "<tr><td>1</td><td>条款1</td><td>应答1</td><td>无偏离</td></tr>"
              "<tr><td>2</td><td>条款2</td><td>应答2</td><td>无偏离（P.5）</td></tr>"
              "<tr><td>3</td><td>★ 条款3</td><td>应答3</td><td>无偏离</td></tr></table>"
              "<p>投标人名称：江苏甲建设有限公司（盖章）</p>");
}

// The model is configured and reachable on purpose: if generation asked it anything, the fake
// server would have the request on record.
TEST_F(TenderForms, SectionGenerationWritesTheFormWithoutTheModel) {
    int64_t p = tender("gen.html", kWayAHtml, "docx:MS Word 2007 XML");
    if (p == 0) GTEST_SKIP() << "LibreOffice is not installed";
    test_support::FakeModelServer srv;
    telka_desktop_lib::llm::set_proxy_setting(telka_desktop_lib::llm::ProxySetting::off());
    json input{{"provider", "custom"}, {"baseUrl", srv.base_url()}, {"model", "fake-chat"}, {"embedModel", ""},
               {"proxyMode", "off"}, {"maxOutput", 4096}};
    ASSERT_TRUE(env_->call("byok_set_config", json{{"input", input}}).ok);
    int64_t co = company("苏州乙工程有限公司");
    // Bound before generation, as the section is filled from the project's company at the time of
    // the call.
    bind(p, co);
    auto d = env_->call("bid_get_or_create", json{{"projectId", p}, {"docType", "business"}});
    ASSERT_TRUE(d.ok) << d.body;
    int64_t doc = json::parse(d.body)["id"].get<int64_t>();
    ASSERT_TRUE(env_->call("bid_save_outline",
                           json{{"id", doc}, {"outlineJson", R"([{"title":"第一章 商务偏离表"},{"title":"第三章 投标函"}])"}})
                    .ok);
    auto log = vorla_test::CommandEnv::progress();
    // sectionIndex counts from 0, so 1 is the second outline entry, 第三章 投标函.
    auto r = env_->call("bid_gen_section",
                        json{{"projectId", p}, {"docType", "business"}, {"sectionIndex", 1}, {"onProgress", "__CHANNEL__:1"}},
                        log);
    ASSERT_TRUE(r.ok) << r.body;
    auto out = json::parse(r.body);
    EXPECT_EQ(out["llmCalls"], 0);
    EXPECT_EQ(out["genSource"], "");
    // Checked at the server as well, so the result does not rest on the llmCalls figure the
    // command reports about itself.
    EXPECT_TRUE(srv.requests("chat/completions").empty());
    const std::string section = out["sectionHtml"];
    EXPECT_NE(section.find("<h2 data-section=\""), std::string::npos) << section;
    // The tender's own number stays on its heading.
    EXPECT_NE(section.find("<h3 data-keep-no=\"1\">1.1 投标报价</h3>"), std::string::npos) << section;
    EXPECT_NE(section.find("<p>投标人名称：苏州乙工程有限公司（盖章）</p><p>统一社会信用代码：91320100MA1X2Y3Z4W</p>"
                           "<p>法定代表人（签字）：__________　　日期：　　年　　月　　日</p>"),
              std::string::npos)
        << section;
    ASSERT_EQ(out["warnings"].size(), 1u);
    // Names only the values that were written. The company's address and legal representative are
    // held too, but no blank in this letter took them.
    EXPECT_EQ(out["warnings"][0],
              "本章按招标文件「投标函」的格式原样套用，已填入投标人名称、统一社会信用代码。签字、盖章、日期请在打印稿上填写。");
    std::vector<std::string> phases;
    for (const auto& t : log->texts()) phases.push_back(json::parse(t)["phase"]);
    // The comparison is exact, so a further phase between planning and merging would fail it.
    EXPECT_EQ(phases, (std::vector<std::string>{"planning", "merging", "done"}));
    // The command stores the section itself; the test never saves the content.
    const std::string stored = one("SELECT content FROM bid_document WHERE id=" + std::to_string(doc));
    EXPECT_NE(stored.find("苏州乙工程有限公司（盖章）"), std::string::npos) << stored;

    // With a business deviation record the warning tells when the table is refreshed.
    exec("INSERT INTO deviation (project_id, deviation_type, tender_clause, bid_response, result) VALUES (" +
         std::to_string(p) + ", 'business', '付款方式', '同意', 'none')");
    // The record was added after the outline was saved and is still picked up, because the rows
    // are read when the section is generated.
    auto r2 = env_->call("bid_gen_section",
                         json{{"projectId", p}, {"docType", "business"}, {"sectionIndex", 0}, {"onProgress", "__CHANNEL__:1"}},
                         vorla_test::CommandEnv::progress());
    ASSERT_TRUE(r2.ok) << r2.body;
    auto out2 = json::parse(r2.body);
    EXPECT_NE(out2["sectionHtml"].get<std::string>().find("<tr><td>1</td><td>付款方式</td><td>同意</td><td>无偏离</td></tr>"),
              std::string::npos)
        << out2["sectionHtml"];
    EXPECT_NE(out2["warnings"][0].get<std::string>().find("偏离表里后来的应答、判定会在导出时自动刷新进本章"),
              std::string::npos);
    // The same server has served both calls, so an empty list covers the table section too.
    EXPECT_TRUE(srv.requests("chat/completions").empty());
}

// A tender whose contents list the format chapter and whose forms are headed 附件一 …, as PDF, .docx and .doc:
// the forms are read from the chapter's body and each chapter of that name is written from its form.
const std::string kAttachmentsHtml = R"(<html><body>
<p>目录</p>
<p>第一章 招标公告……………………1</p>
<p>第二章 投标人须知……………………3</p>
<p>第六章 投标文件格式……………………39</p>
<p>第一章 招标公告</p>
<p>本项目采用公开招标方式。</p>
<p>第二章 投标人须知</p>
<p>一、总则</p>
<p>投标人应按第六章“投标文件格式”的要求编制投标文件。</p>
<p>二、评标程序</p>
<p>第六章 投标文件格式</p>
<p>附件一 投标函</p>
<p>致：城东污水处理厂</p>
<p>投标人名称：　　（盖章）</p>
<p>日期：</p>
<p>附件二 法定代表人授权委托书格式</p>
<p>被授权人：</p>
<p>投标人名称：　　（盖章）</p>
<p>附件三 开标一览表</p>
<table border="1"><tr><td>项目名称</td><td>投标报价（元）</td></tr><tr><td>城东污水处理厂提标改造工程</td><td>（大写）</td></tr></table>
<p>投标人名称：　　（盖章）</p>
<p>附件十 廉洁承诺书</p>
<p>投标人名称：</p>
<p>第七章 合同条款</p>
<p>一、合同协议书</p>
</body></html>)";

TEST_F(TenderForms, AttachmentFormsOnEachFormat) {
    // The PDF pass extracts its text through pdfium, so the library has to be found and bound
    // before the loop.
    telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(telka_desktop_lib::store::pdfium::ensure_bound(), telka_desktop_lib::store::pdfium::PdfiumStatus::Bound);
    for (const std::string filter : {"pdf", "docx:MS Word 2007 XML", "doc:MS Word 97"}) {
        // The first three letters give att-pdf.html once and att-doc.html for both Word filters.
        // Those two share a directory, but their source text is identical and the outputs differ
        // in extension.
        int64_t p = tender("att-" + filter.substr(0, 3) + ".html", kAttachmentsHtml, filter);
        if (p == 0) GTEST_SKIP() << "LibreOffice is not installed";
        // 附件 numbers and the 格式 ending are cut from the titles. The sentence in 第二章 that mentions
        // 投标文件格式 must not open the format chapter early, or 二、评标程序 could be listed as a form.
        EXPECT_EQ(titles(parts(p)),
                  (std::vector<std::string>{"投标函|", "法定代表人授权委托书|", "开标一览表|", "廉洁承诺书|"}))
            << filter;
        // Collected only for the failure message, to show which lines each format gave.
        std::string read;
        for (const auto& part : parts(p))
            for (const auto& l : part.lines) read += part.title + "> " + l + "\n";
        for (const char* chapter : {"第1章 投标函", "第2章 法定代表人授权委托书", "开标一览表"}) {
            auto f = form_for(p, chapter);
            ASSERT_TRUE(f) << filter << " " << chapter << "\n" << read;
            EXPECT_FALSE(f->html.empty()) << filter << " " << chapter;
        }
        auto letter = form_for(p, "投标函");
        ASSERT_TRUE(letter);
        EXPECT_NE(letter->html.find("致：城东污水处理厂"), std::string::npos) << filter << letter->html;
        auto quote = form_for(p, "开标一览表");
        ASSERT_TRUE(quote);
        EXPECT_NE(quote->html.find("<table>"), std::string::npos) << filter << quote->html;
        auto s = env_->call("bid_outline_suggest", json{{"projectId", p}});
        ASSERT_TRUE(s.ok) << s.body;
        // 开标一览表 is a price form and so is not in the business list. The chapters are numbered
        // afresh without a gap: 附件十 becomes 第3章.
        EXPECT_EQ(json::parse(s.body)["business"],
                  json::array({"第1章 投标函", "第2章 法定代表人授权委托书", "第3章 廉洁承诺书"}))
            << filter;
    }
}

// Ways B, C and D from PDF files made from plain text.
TEST_F(TenderForms, PdfTendersWaysBCD) {
    int64_t b = tender("way-b.txt",
                       "第一章 招标公告\n详见公告。\n第八章 响应文件格式\n（一）资格审查响应文件\n附件1 投标函\n"
                       "投标人名称：\n日期：\n附件 2－1：报价表\n| 序号 | 报价 |\n",
                       "pdf");
    if (b == 0) GTEST_SKIP() << "LibreOffice is not installed";
    // "附件 2－1：" is removed whole, with its full-width dash and colon, and both forms carry the
    // heading （一） as their section.
    EXPECT_EQ(titles(parts(b)), (std::vector<std::string>{"投标函|资格审查响应文件", "报价表|资格审查响应文件"}));
    auto letter = form_for(b, "投标函");
    ASSERT_TRUE(letter);
    // A date label with nothing after it gets underscores, unlike the 年 月 日 line in way A, which
    // already leaves room to write.
    EXPECT_EQ(letter->html, "<p>投标人名称：（请在企业信息库维护）</p><p>日期：__________</p>");

    int64_t c = tender("way-c.txt",
                       "第六章 投标文件格式\n一、商务文件格式\n1. 投标函\n投标人名称：\n日期：\n2. 投标保证金\n"
                       "1. 我方承诺\n二、技术文件格式\n1. 封面\n封面说明\n2. 技术偏离表\n| 序号 | 技术要求 | 响应 | 偏离 |\n",
                       "pdf");
    // The first conversion worked, so LibreOffice is there and a 0 now is a failure, not a reason
    // to skip.
    ASSERT_NE(c, 0);
    auto cp = parts(c);
    // A volume's cover is a form of its own: tenders prescribe it.
    EXPECT_EQ(titles(cp), (std::vector<std::string>{"投标函|商务文件格式", "投标保证金|商务文件格式", "封面|技术文件格式",
                                                     "技术偏离表|技术文件格式"}));
    ASSERT_EQ(cp.size(), 4u);
    // "1. 我方承诺" is numbered like the form headings around it, yet it must stay a body line of
    // 投标保证金.
    EXPECT_EQ(cp[1].lines, (std::vector<std::string>{"1. 我方承诺"}));
    EXPECT_EQ(cp[2].lines, (std::vector<std::string>{"封面说明"}));

    int64_t d = tender("way-d.txt",
                       "第六章 投标文件格式\n一、投标函\n二、报价表\n三、资格证明\n一、投标函\n投标人名称：\n"
                       "日期：\n二、报价表\n| 序号 | 报价 |\n",
                       "pdf");
    ASSERT_NE(d, 0);
    // The chapter opens with its own list of three names. Only the two that come again with a body
    // are forms; 资格证明 is listed and never follows.
    EXPECT_EQ(titles(parts(d)), (std::vector<std::string>{"投标函|", "报价表|"}));
    auto quote = form_for(d, "报价表");
    ASSERT_TRUE(quote);
    // With no row under the header, the cells stay plain td; the deviation table in way A, which
    // has rows, gets th.
    EXPECT_EQ(quote->html, "<table><tr><td>序号</td><td>报价</td></tr></table>");
    EXPECT_FALSE(form_for(d, "资格证明"));
}

}  // namespace formtpl_tender_test

namespace formtpl_tender_test {

// Tender text written straight into the text cache (no LibreOffice needed).
TEST_F(TenderForms, LookupFailuresAreTheCallsErrors) {
    auto g = env_->db().conn();
    ASSERT_TRUE(g.ok());
    auto& c = g->get();
    telka_desktop_lib::store::tender::ProjectInput in;
    in.name = "某工程";
    auto p = telka_desktop_lib::store::tender::create_project(c, in, std::nullopt);
    ASSERT_TRUE(p.ok());
    // The file row and the cached text below carry the same hash, 'h-1'.
    ASSERT_TRUE(c.exec("INSERT INTO tender_file (project_id, file_name, file_kind, sha256) VALUES (" + std::to_string(*p) +
                       ", 'zb.pdf', 'tender', 'h-1')")
                    .ok());
    telka_desktop_lib::store::extract::ExtractedDoc doc;
    doc.kind = "pdf";
    doc.pages.push_back({1, "第六章 投标文件格式\n一、投标函\n投标人名称：\n日期：\n二、报价表\n报价：", 0});
    doc.page_count = 1;
    // last_insert_rowid() is the tender_file id only while no other insert has run on this
    // connection, so this must directly follow that insert.
    ASSERT_TRUE(telka_desktop_lib::store::tender::save_text_cache(c, c.last_insert_rowid(), "h-1", doc).ok());

    auto found = formtpl::chapter_form(c, *p, "投标函");
    ASSERT_TRUE(found.ok()) << found.error();
    // Two layers: the outer result says the lookup ran, the inner optional says whether the
    // chapter has a form.
    ASSERT_TRUE(*found);
    EXPECT_EQ((*found)->html, "<p>投标人名称：（请在企业信息库维护）</p><p>日期：__________</p>");
    auto none = formtpl::chapter_form(c, *p, "报价表");  // one blank only
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(*none);

    // The bound company is gone: the company lookup's refusal is the answer.
    ASSERT_TRUE(c.exec("PRAGMA foreign_keys=OFF").ok());
    // No company has id 999, so with foreign keys enforced SQLite would refuse this update.
    // Turning enforcement back on does not recheck rows already stored.
    ASSERT_TRUE(c.exec("UPDATE tender_project SET company_id=999 WHERE id=" + std::to_string(*p)).ok());
    ASSERT_TRUE(c.exec("PRAGMA foreign_keys=ON").ok());
    auto gone = formtpl::chapter_form(c, *p, "第一章 投标函");
    ASSERT_FALSE(gone.ok());
    // The form itself is still in the text, as the first lookup showed, but the call returns the
    // error and not a form with placeholders.
    EXPECT_EQ(gone.error(), "这个项目的投标企业已被删除，请在项目信息里重新选择投标人");
}

}  // namespace formtpl_tender_test

namespace formtpl_tender_test {

// A tender whose format chapter lists near names side by side (投标函 / 投标函附录, 授权委托书 / 法定代表人身份证明,
// 报价表 / 分项报价表), as LibreOffice writes it to Word: a chapter that keeps a number of the tender's own finds its
// own form and no neighbour's.
const std::string kNearNamesHtml = R"(<html><body>
<p>第一章 招标公告</p>
<p>本项目采用公开招标方式。</p>
<p>第六章 投标文件格式</p>
<p>一、投标函</p>
<p>致：河西区水务局</p>
<p>投标人名称：　　（盖章）</p>
<p>日期：</p>
<p>二、投标函附录</p>
<table border="1"><tr><td>条款名称</td><td>约定内容</td></tr><tr><td>工期</td><td>90日历天</td></tr></table>
<p>投标人名称：　　（盖章）</p>
<p>三、法定代表人身份证明</p>
<p>姓名：　　性别：</p>
<p>职务：</p>
<p>四、授权委托书</p>
<p>被授权人：</p>
<p>投标人名称：　　（盖章）</p>
<p>五、报价表</p>
<table border="1"><tr><td>项目名称</td><td>投标报价（元）</td></tr><tr><td>管网改造</td><td></td></tr></table>
<p>六、分项报价表</p>
<table border="1"><tr><td>序号</td><td>分项名称</td><td>金额（元）</td></tr><tr><td>1</td><td></td><td></td></tr></table>
<p>第七章 合同条款</p>
<p>一、合同协议书</p>
</body></html>)";

TEST_F(TenderForms, NumberedChapterTitlesFindTheirOwnForm) {
    int64_t p = tender("near.html", kNearNamesHtml, "docx:MS Word 2007 XML");
    if (p == 0) GTEST_SKIP() << "LibreOffice is not installed";
    // Each pair is a chapter title and the form it must find, with "-" for none. "3.报价表" must
    // reach the tender's fifth form although its third is 法定代表人身份证明, and "1.投标函附录" must not stop
    // at 投标函, which its name contains.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"一、投标函", "投标函"},           {"附件1 投标函", "投标函"},        {"A-1 投标函", "投标函"},
        {"1.投标函附录", "投标函附录"},     {"格式2：授权委托书", "授权委托书"}, {"（二） 授权委托书", "授权委托书"},
        {"（一）法定代表人身份证明", "法定代表人身份证明"},                   {"3.报价表", "报价表"},
        {"第二部分 报价表", "报价表"},      {"表6 分项报价表", "分项报价表"},  {"B-3：分项报价表", "分项报价表"},
        {"七、商务条款", "-"},
    };
    for (const auto& [chapter, form] : cases) {
        auto f = form_for(p, chapter);
        EXPECT_EQ(f ? f->title : "-", form) << chapter;
    }
}

}  // namespace formtpl_tender_test

// The fact-source appendix of a bid: marks read from the HTML, sources looked
// up in a real database, rows sorted, cut and escaped.
#include <gtest/gtest.h>

#include "store/database/mod.hpp"
#include "store/records/factsrc.hpp"
#include "support/command_env.hpp"

namespace store = telka_desktop_lib::store;
namespace factsrc = store::factsrc;

namespace factsrc_test {

// Compared byte for byte with the built appendix, so a change to the heading, the columns or the
// closing sentence has to be made here too.
constexpr const char* kHead =
    "<h2>附录：事实来源对照表</h2><table><tr><th>序号</th><th>来源类别</th><th>来源明细</th><th>正文引用处</th></tr>";
constexpr const char* kTail = "</table><p>本表列明正文所引事实信息的出处，供核对与澄清答疑时查阅。</p>";

// Escapes nothing: detail and cell go in as the final HTML, so a caller writes &amp; itself and
// can pass a cell holding <br>.
std::string row(int n, const std::string& cat, const std::string& detail, const std::string& cell) {
    return "<tr><td>" + std::to_string(n) + "</td><td>" + cat + "</td><td>" + detail + "</td><td>" + cell + "</td></tr>";
}

class FactSources : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows below point at company 1 and project 1, so these two are inserted first; the
        // other ids are fixed because the tests' marks name them.
        exec("INSERT INTO company_profile (name) VALUES ('公司')");
        exec("INSERT INTO tender_project (name) VALUES ('p')");
        exec("INSERT INTO parse_result (id, project_id, category, title) VALUES (12, 1, 'scoring', '技术方案 & 措施')");
        exec("INSERT INTO parse_result (id, project_id, category, title) VALUES (13, 1, 'scoring', '工期')");
        exec("INSERT INTO performance (id, company_id, name) VALUES (7, 1, '某学校改造')");
        exec("INSERT INTO staff (id, company_id, name, title) VALUES (3, 1, '张三', '')");
        exec("INSERT INTO finance (id, company_id, year, report_type) VALUES (4, 1, '2023', 'balance')");
    }
    // Returns void because ASSERT_TRUE leaves the function with a bare return on failure.
    void exec(const std::string& sql) {
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        auto st = g->get().exec(sql);
        ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
    }
    std::string appendix(const std::string& html) {
        auto g = env_.db().conn();
        return factsrc::build_source_appendix(g->get(), html);
    }
    vorla_test::CommandEnv env_;
};

}  // namespace factsrc_test

using namespace factsrc_test;

TEST(FactSourceText, Helpers) {
    // One pass only: &amp;lt; becomes &lt; and is not decoded again. &#39; is decoded, while &#65;
    // stays as written.
    EXPECT_EQ(factsrc::unescape_entities("&amp;lt; &nbsp;&#39;&apos;&quot;&#65;"), "&lt;  ''\"&#65;");
    EXPECT_EQ(factsrc::attr_value(R"(<span data-source-type="cert" data-source-label="A&amp;B">)", "data-source-label"),
              std::make_optional(std::string("A&B")));
    // Only double-quoted values are read, and a quote that never closes gives no value.
    EXPECT_FALSE(factsrc::attr_value("<span data-source-type='cert'>", "data-source-type"));
    EXPECT_FALSE(factsrc::attr_value("<span data-source-type=\"cert>", "data-source-type"));
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += "字";
    std::string html = "<p>" + hundred + "</p>";
    std::string cut;
    for (int i = 0; i < 24; ++i) cut += "字";
    // The cut counts characters, not bytes: 24 of the 100 are kept, 72 bytes in UTF-8, then the
    // ellipsis. Offset 3 is just past <p>.
    EXPECT_EQ(factsrc::snippet_after(html, 3), cut + "…");
    // Inline tags are dropped and runs of whitespace become one space; the text stops at the
    // closing h2, so 后文 stays out.
    EXPECT_EQ(factsrc::snippet_after("<h2>1.2  项目<b>概况</b>\n</h2>后文", 4), "1.2 项目概况");
    EXPECT_EQ(factsrc::snippet_after("x", 5), "");
    EXPECT_EQ(factsrc::source_kind("performance").order, 2);
    // Kinds are matched by case, so Cert falls to the general label.
    EXPECT_STREQ(factsrc::source_kind("Cert").label, "企业库");
}

TEST_F(FactSources, NoMarksNoAppendix) {
    EXPECT_EQ(appendix("<p>正文</p>"), "");
    EXPECT_EQ(appendix("<p data-gen-source=\"  \">正文</p>"), "");
    // A mark that is not blank but yields no usable id still gives the table, with no rows; zero,
    // negative and non-numeric ids are dropped, as is a kind without a colon.
    EXPECT_EQ(appendix("<p data-gen-source=\"kb:0,-3,abc;perf\">正文</p>"), std::string(kHead) + kTail);
}

TEST_F(FactSources, RowsResolvedSortedAndEscaped) {
    std::string html =
        "<h2 data-gen-source=\"scoring:12,13;kb:405\">1.2 项目概况</h2>"
        "<p data-gen-source=\"perf:7,99;staff:3;finance:4;kb:5;kb:5\">我司承建某学校改造项目</p>"
        "<p>采用<span data-company-source=\"true\" data-source-type=\"cert\" data-source-label=\"建筑业企业资质证书\">"
        "施工总承包一级</span>资质</p>"
        "<p><span data-company-source=\"true\" data-source-type=\"weird\" data-source-label=\"\">某段文字 &amp;lt;</span></p>";
    std::string got = appendix(html);
    // Rows go by kind, then by the detail's text rather than the id: #405 comes before #5, and #99
    // before a name. The repeated kb:5 is cited once. An unknown kind goes last under the general
    // label. In the last row &amp;lt; is decoded once to &lt;, then escaped again.
    std::string want = std::string(kHead) +
                       row(1, "招标评分点", "工期", "1.2 项目概况") +
                       row(2, "招标评分点", "技术方案 &amp; 措施", "1.2 项目概况") +
                       row(3, "知识库资料", "#405（该条资料已从库中删除）", "1.2 项目概况") +
                       row(4, "知识库资料", "#5（该条资料已从库中删除）", "我司承建某学校改造项目") +
                       row(5, "企业业绩", "#99（该条资料已从库中删除）", "我司承建某学校改造项目") +
                       row(6, "企业业绩", "某学校改造", "我司承建某学校改造项目") +
                       row(7, "资质证书", "建筑业企业资质证书", "施工总承包一级") +
                       row(8, "人员", "张三（）", "我司承建某学校改造项目") +
                       row(9, "财务报告", "2023 balance", "我司承建某学校改造项目") +
                       row(10, "企业库", "（未标注来源）", "某段文字 &amp;lt;") + kTail;
    EXPECT_EQ(got, want);
}

TEST_F(FactSources, ManyCitationsAndTheRowCap) {
    std::string html;
    for (int i = 0; i < 5; ++i) html += "<p data-gen-source=\"scoring:12\">第" + std::to_string(i) + "段</p>";
    std::string got = appendix(html);
    // Five citations of one source share a row: the first three snippets, then the total.
    EXPECT_NE(got.find(row(1, "招标评分点", "技术方案 &amp; 措施", "第0段<br>第1段<br>第2段<br>等 5 处")), std::string::npos)
        << got;
    std::string many;
    // None of these ids is in the database, yet each still makes a row, so 250 sources pass the
    // cap of 200.
    for (int i = 1; i <= 250; ++i) many += "<p data-gen-source=\"cert:" + std::to_string(1000 + i) + "\">x</p>";
    std::string cut = appendix(many);
    EXPECT_NE(cut.find("<p>来源条目共 250 条，本表仅列前 200 条。</p>"), std::string::npos);
    EXPECT_NE(cut.find("<tr><td>200</td>"), std::string::npos);
    EXPECT_EQ(cut.find("<tr><td>201</td>"), std::string::npos);
    // Exactly 200 rows fit, so the notice must not appear.
    std::string exact;
    for (int i = 1; i <= 200; ++i) exact += "<p data-gen-source=\"cert:" + std::to_string(1000 + i) + "\">x</p>";
    EXPECT_EQ(appendix(exact).find("本表仅列前"), std::string::npos);
}

// The writer of the outside-tender sets (tests/support/outside_tenders.py) on sets made here: the
// shapes its markup says (a list inside a table cell, forms in a file of their own, a plain-text
// export with tab-separated cells, amounts in capitals, a shared form taken in by reference), and the
// refusals that keep a set honest (a key naming what its tender does not say, a line it cannot read).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace tender_sets_test {

namespace fs = std::filesystem;
using nlohmann::json;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A key with nothing to check but what a case adds.
json empty_key() {
    json facts = json::object();
    for (const char* f : {"projectName", "projectCode", "purchaser", "agency", "bidDeadline", "openTime", "budgetYuan",
                          "priceCapYuan", "depositYuan"})
        facts[f] = "";
    return {{"shape", "a test tender"}, {"facts", facts}, {"veto", json::array()}, {"not_veto", json::array()},
            {"star", json::array()}, {"forms", json::array()}, {"also", json::array()}, {"blanks", json::array()}};
}

struct WriterRun {
    int rc;
    std::string out;
    fs::path dir;   // the writer's output
    fs::path root;  // the set and the output, removed with the run
    ~WriterRun() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Writes the set (name → markup, with the key given) and runs the writer on it.
WriterRun write_set(const std::string& tag, const std::string& markup, const json& key) {
    const fs::path root = vorla_test::make_temp_dir(tag);
    fs::create_directories(root / "set");
    write(root / "set" / "x01-test.txt", markup);
    write(root / "set" / "x01-test.json", key.dump());
    const std::string writer = std::string(VORLA_TESTS_DIR) + "/support/outside_tenders.py";
    auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote(writer) + " " +
                                             vorla_test::shell_quote((root / "set").string()) + " " +
                                             vorla_test::shell_quote((root / "out").string()) + " 2>&1");
    return {rc, out, root / "out", root};
}

std::string text_of(const fs::path& file) {
    auto doc = telka_desktop_lib::store::extract::extract_document(file);
    EXPECT_TRUE(doc.ok()) << file << ": " << (doc.ok() ? "" : doc.error());
    std::string text;
    if (doc.ok())
        for (const auto& p : doc->pages) text += p.text + "\n";
    return text;
}

bool have_docx() { return vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first == 0; }

TEST(TenderSets, PlainTextExportHasTabbedCellsAndCellLists) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    json key = empty_key();
    key["veto"] = json::array({{{"head", "有下列情形之一的，投标无效："}, {"items", {"未按要求密封的；", "报价超过最高限价的。"}}}});
    key["facts"]["projectName"] = "某县道路养护项目";
    const WriterRun r = write_set("vorla-sets-txt",
                            "@format txt\n@headings bold\n"
                            "# 第一章 招标公告\n"
                            "项目名称：某县道路养护项目；预算：{{words 486000}}（{{date 2027-03-16}}）\n"
                            "| 序号 | 无效投标情形 |\n"
                            "| 1 | 有下列情形之一的，投标无效： |\n"
                            "+ 未按要求密封的；\n"
                            "+ 报价超过最高限价的。\n"
                            "---\n"
                            "\\# 不是标题\n",
                            key);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(read(r.dir / "x01-test.txt"),
              "第一章 招标公告\n"
              "项目名称：某县道路养护项目；预算：肆拾捌万陆仟元整（二〇二七年三月十六日）\n"
              "序号\t无效投标情形\n"
              "1\t有下列情形之一的，投标无效：\n未按要求密封的；\n报价超过最高限价的。\n"
              "\f\n"
              "# 不是标题\n");
    const json keys = json::parse(read(r.dir / "key.json"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["name"], "x01-test");
    EXPECT_EQ(keys[0]["file"], "x01-test.txt");
    EXPECT_FALSE(keys[0].contains("parts"));
}

TEST(TenderSets, FormsInAFileOfTheirOwnAndASharedFormByReference) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    json key = empty_key();
    key["forms"] = json::array({{{"title", "投标函"}}, {{"title", "法定代表人授权书"}}});
    const WriterRun r = write_set("vorla-sets-parts",
                            "@format docx\n@headings styled\n"
                            "# 第一章 投标须知\n"
                            "投标文件格式见另册。\n"
                            "@file forms\n"
                            "# 第六章 投标文件格式\n"
                            "@include letter-and-powers | title_letter=一、投标函 | title_cert=二、法定代表人身份证明 | "
                            "title_power=三、法定代表人授权书 | code=\n",
                            key);
    ASSERT_EQ(r.rc, 0) << r.out;
    const json keys = json::parse(read(r.dir / "key.json"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["file"], "x01-test.docx");
    EXPECT_EQ(keys[0]["parts"], json::array({"x01-test-forms.docx"}));
    const std::string main_text = text_of(r.dir / "x01-test.docx"), forms_text = text_of(r.dir / "x01-test-forms.docx");
    EXPECT_NE(main_text.find("投标文件格式见另册"), std::string::npos) << main_text;
    EXPECT_EQ(main_text.find("投标函"), std::string::npos) << "the forms stay out of the main file";
    for (const char* phrase : {"一、投标函", "二、法定代表人身份证明", "三、法定代表人授权书", "根据贵方__________（项目名称）的采购邀请"})
        EXPECT_NE(forms_text.find(phrase), std::string::npos) << phrase;
    EXPECT_EQ(forms_text.find("项目编号"), std::string::npos) << "code= leaves the project code out of the letter";
}

TEST(TenderSets, AStandardFrontTableByReference) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    json key = empty_key();
    key["facts"]["projectCode"] = "MX-2027-01";
    const WriterRun r = write_set("vorla-sets-front",
                                  "@format txt\n@headings bold\n"
                                  "@include front-table | purchaser=某县交通运输局 | agency=某某招标代理有限公司 | "
                                  "name=某县道路养护项目 | code=MX-2027-01 | budget=人民币{{words 486000}} | ceiling=同预算 | "
                                  "deposit=不收取 | deadline=2027年3月16日9:30 | place=某县公共资源交易中心 | method=最低评标价法\n",
                                  key);
    ASSERT_EQ(r.rc, 0) << r.out;
    const std::string text = read(r.dir / "x01-test.txt");
    for (const char* line : {"投标人须知前附表\n条款号\t条款名称\t编列内容\n1.1.1\t采购人\t名称：某县交通运输局\n",
                             "1.3.1\t预算金额\t人民币肆拾捌万陆仟元整\n", "1.2.1\t资金来源\t财政资金\n",
                             "5.1\t开标时间和地点\t开标时间：同投标截止时间\n开标地点：某县公共资源交易中心\n",
                             "6.1\t评标办法\t最低评标价法\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A long table's column heads set again on each page it runs onto, as a 前附表 is printed; without
// `repeat` they stand once. The PDF's text is what a reader gets between the rows.
TEST(TenderSets, ColumnHeadsRepeatedOnEachPageATableRunsOnto) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    if (vorla_test::run_capture("command -v soffice >/dev/null 2>&1").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(telka_desktop_lib::store::pdfium::ensure_bound(), telka_desktop_lib::store::pdfium::PdfiumStatus::Bound);
    std::string rows;
    for (int i = 1; i <= 70; ++i) rows += "| " + std::to_string(i) + " | 第" + std::to_string(i) + "项编列内容 |\n";
    for (const auto& [table_line, repeated] : {std::pair{std::string("@table repeat\n"), true}, std::pair{std::string(), false}}) {
        const WriterRun r = write_set("vorla-sets-repeat",
                                      "@format pdf\n@headings bold\n" + table_line + "| 条款号 | 编列内容 |\n" + rows, empty_key());
        ASSERT_EQ(r.rc, 0) << r.out;
        auto doc = telka_desktop_lib::store::extract::extract_document(r.dir / "x01-test.pdf");
        ASSERT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
        ASSERT_GE(doc->pages.size(), 2u) << "the table runs over a page";
        int pages_with_heads = 0;
        for (const auto& p : doc->pages) pages_with_heads += p.text.find("条款号") != std::string::npos;
        if (repeated) EXPECT_EQ(pages_with_heads, static_cast<int>(doc->pages.size())) << table_line;
        else EXPECT_EQ(pages_with_heads, 1) << "plain rows";
        std::string last = doc->pages.back().text;
        std::erase_if(last, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        EXPECT_NE(last.find("第70项编列内容"), std::string::npos) << last;
    }
}

// A .docx made from a text export: no Word table, each row one paragraph of tab-separated cells, a
// cell's further paragraphs on their own, the page break where the export has its form feed.
TEST(TenderSets, WordFileMadeFromATextExport) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    if (vorla_test::run_capture("command -v unzip >/dev/null 2>&1").first != 0) GTEST_SKIP() << "unzip is not installed";
    const WriterRun r = write_set("vorla-sets-txtdocx",
                                  "@format txt-docx\n@headings bold\n"
                                  "# 第一章 招标公告\n"
                                  "| 序号 | 无效投标情形 |\n"
                                  "| 1 | 有下列情形之一的，投标无效： |\n"
                                  "+ 未按要求密封的；\n"
                                  "---\n"
                                  "第二页\n",
                                  empty_key());
    ASSERT_EQ(r.rc, 0) << r.out;
    const json keys = json::parse(read(r.dir / "key.json"));
    ASSERT_EQ(keys[0]["file"], "x01-test.docx");
    auto doc = telka_desktop_lib::store::extract::extract_document(r.dir / "x01-test.docx");
    ASSERT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error());
    std::string text;
    for (const auto& p : doc->pages) text += p.text + "\n";
    for (const char* line : {"第一章 招标公告\n", "序号\t无效投标情形\n", "1\t有下列情形之一的，投标无效：\n未按要求密封的；\n", "第二页"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const std::string xml = vorla_test::run_capture("unzip -p " + vorla_test::shell_quote((r.dir / "x01-test.docx").string()) +
                                                    " word/document.xml").second;
    EXPECT_EQ(xml.find("<w:tbl>"), std::string::npos) << "no Word table";
    EXPECT_NE(xml.find("pageBreakBefore"), std::string::npos) << "the form feed is a page break";
}

TEST(TenderSets, RefusesWhatWouldGradeNothing) {
    if (!have_docx()) GTEST_SKIP() << "python-docx is not installed";
    json missing = empty_key();
    missing["star"] = json::array({"★质保期不少于三年"});
    const struct {
        const char* name;
        std::string markup;
        json key;
        std::string said;
    } cases[] = {
        {"a key naming what the text lacks", "@format txt\n@headings bold\n★质保期不少于两年\n", missing,
         "x01-test: the key names what the tender does not say: ['★质保期不少于三年']"},
        {"a line it cannot read", "@format txt\n@headings bold\n正文\n@bogus 什么\n", empty_key(),
         "x01-test.txt:4: unknown line @bogus"},
        {"no format", "@headings bold\n正文\n", empty_key(), "the tender says its @format and its @headings first"},
        {"a shared text without its values", "@format txt\n@headings bold\n@include front-table | name=某项目\n", empty_key(),
         "front-table.txt:11: {{purchaser}} is given no value"},
        {"an amount it cannot write", "@format txt\n@headings bold\n{{words 十万}}\n", empty_key(), "x01-test.txt:3: {{words 十万}}"},
    };
    for (const auto& c : cases) {
        const WriterRun r = write_set("vorla-sets-refuse", c.markup, c.key);
        EXPECT_NE(r.rc, 0) << c.name;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << c.name << ": " << r.out;
        EXPECT_FALSE(fs::exists(r.dir / "key.json")) << c.name;
    }
}

}  // namespace tender_sets_test

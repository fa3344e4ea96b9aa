// The deviation statement as bid HTML: cells, escaping, and the check that
// leaves the table out when the document already shows every row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/deviation/deviation.hpp"
#include "support/word_maker.hpp"

namespace dev = telka_desktop_lib::store::deviation;

namespace {

dev::Deviation make_row(std::string clause, std::string response, std::string result, int star = 0,
                        std::optional<int64_t> page = std::nullopt) {
    dev::Deviation d;
    d.tender_clause = std::move(clause);
    d.bid_response = std::move(response);
    d.result = std::move(result);
    d.is_star = star;
    d.material_page = page;
    return d;
}

const std::string kHead =
    "<h2>偏离说明表</h2><table><tr><th>序号</th><th>招标要求</th><th>投标响应</th><th>偏离判定</th>"
    "<th>证明材料页</th></tr>";

TEST(DeviationHtml, CellsOfAStarPendingRow) {
    auto cells = dev::deviation_row_cells(0, make_row("工期不超过90天", "", "pending", 1));
    EXPECT_EQ(cells, (std::array<std::string, 5>{"1", "★ 工期不超过90天", "", "待应答", ""}));
    EXPECT_EQ(dev::deviation_row_html(0, make_row("工期不超过90天", "", "pending", 1)),
              "<tr><td>1</td><td>★ 工期不超过90天</td><td></td><td>待应答</td><td></td></tr>");
    // Only is_star exactly 1 marks the clause.
    EXPECT_EQ(dev::deviation_row_cells(4, make_row("甲", "乙", "none", 2, 7))[1], "甲");
    EXPECT_EQ(dev::deviation_row_cells(4, make_row("甲", "乙", "none", 2, 7))[0], "5");
    EXPECT_EQ(dev::deviation_row_cells(4, make_row("甲", "乙", "none", 2, 7))[4], "P.7");
}

TEST(DeviationHtml, VerdictLabels) {
    const std::pair<const char*, const char*> cases[] = {{"none", "无偏离"},     {"positive", "正偏离"},
                                                         {"negative", "负偏离"}, {"pending", "待应答"},
                                                         {"", "待应答"},         {"None", "待应答"},
                                                         {"无偏离", "待应答"}};
    for (auto [value, label] : cases) EXPECT_EQ(dev::verdict_label(value), label) << value;
}

TEST(DeviationHtml, EscapesAmpersandAndBracketsOnly) {
    EXPECT_EQ(dev::deviation_row_html(1, make_row("A<B & \"C\"", "x>y", "none")),
              "<tr><td>2</td><td>A&lt;B &amp; \"C\"</td><td>x&gt;y</td><td>无偏离</td><td></td></tr>");
}

TEST(DeviationHtml, TableOnlyWhenARowIsMissing) {
    std::vector<dev::Deviation> rows = {make_row("质保期三年", "五年", "positive", 1, 3),
                                        make_row("付款方式", "完全响应", "none")};
    EXPECT_EQ(dev::deviation_table_html("<p>任何内容</p>", {}), "");
    std::string table = dev::deviation_table_html("<p>正文</p>", rows);
    EXPECT_EQ(table, kHead + "<tr><td>1</td><td>★ 质保期三年</td><td>五年</td><td>正偏离</td><td>P.3</td></tr>" +
                         "<tr><td>2</td><td>付款方式</td><td>完全响应</td><td>无偏离</td><td></td></tr></table>");
    // A document carrying the table it was given needs nothing more.
    EXPECT_EQ(dev::deviation_table_html("<p>正文</p>" + table, rows), "");
    // Line breaks and spaces inside the cells still count as the same rows.
    std::string spaced =
        "<table><tr>\n<td> 1 </td><td>★ 质保期<br/>\n三年</td><td>五 年</td><td>正偏离</td><td>P. 3</td></tr>"
        "<tr><td>2</td><td>付款\n方式</td><td>完全\u3000响应</td><td>无偏离</td><td></td></tr></table>";
    EXPECT_EQ(dev::deviation_table_html(spaced, rows), "");
    // Once a verdict changes, the whole table again.
    rows[1].result = "negative";
    EXPECT_EQ(dev::deviation_table_html(spaced, rows).rfind(kHead, 0), 0u);
    // A row shown under another number does not count.
    std::vector<dev::Deviation> single = {make_row("付款方式", "完全响应", "none")};
    EXPECT_NE(dev::deviation_table_html("<table><tr><td>7</td><td>付款方式</td><td>完全响应</td><td>无偏离</td></tr></table>",
                                        single),
              "");
}

}  // namespace

namespace {

std::string cell_xml(const std::string& text) {
    // A line feed in the text becomes a line break inside the cell.
    std::string runs = "<w:r><w:t xml:space=\"preserve\">";
    for (char ch : text) {
        if (ch == '\n') runs += "</w:t></w:r><w:r><w:br/><w:t xml:space=\"preserve\">";
        else runs += ch;
    }
    runs += "</w:t></w:r>";
    return "<w:tc><w:p>" + runs + "</w:p></w:tc>";
}

TEST(DeviationHtml, WordTableConvertedByLibreOffice) {
    if (!vorla_test::have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    char tmpl[] = "/tmp/devhtml-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::filesystem::path dir(tmpl);
    std::vector<dev::Deviation> rows = {make_row("质保期不少于三年", "五年", "positive", 1, 3),
                                        make_row("付款方式", "完全响应", "none")};
    std::string table = "<w:tbl>";
    auto tr = [&](std::vector<std::string> cells) {
        table += "<w:tr>";
        for (auto& c : cells) table += cell_xml(c);
        table += "</w:tr>";
    };
    tr({"序号", "招标要求", "投标响应", "偏离判定", "证明材料页"});
    tr({"1", "★ 质保期\n不少于三年", "五 年", "正偏离", "P.3"});
    tr({"2", "付款方式", "完全\n响应", "无偏离", ""});
    table += "</w:tbl>";
    auto docx = dir / "deviation.docx";
    // A package LibreOffice opens: content types and the package relationship included.
    vorla_test::write_zip(
        docx, {{"[Content_Types].xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                "</Types>"},
               {"_rels/.rels",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
                "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
               {"word/document.xml",
                vorla_test::word_document("<w:p><w:r><w:t>偏离表</w:t></w:r></w:p>" + table + "<w:p/>")}});
    auto html_path = vorla_test::soffice_convert(docx, "html", dir);
    ASSERT_FALSE(html_path.empty());
    std::ifstream f(html_path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string html = ss.str();
    ASSERT_NE(html.find("<br"), std::string::npos);  // the cells really carry line breaks
    EXPECT_EQ(dev::deviation_table_html(html, rows), "");
    rows[1].result = "pending";
    EXPECT_EQ(dev::deviation_table_html(html, rows).rfind(kHead, 0), 0u);
    std::filesystem::remove_all(dir);
}

}  // namespace

// Deviation table headers, record placement and the refresh of the deviation
// tables inside a bid's HTML.
#include <gtest/gtest.h>

#include "store/formtpl/columns.hpp"

namespace formtpl_columns_test {

namespace formtpl = telka_desktop_lib::store::formtpl;
using formtpl::ColumnKind;
using formtpl::DeviationCells;

// The braced return fills DeviationCells by position, so these parameters have to stay in the
// order number, requirement, response, verdict, page. Leaving out the page gives an empty string,
// which stands for a record without a page reference.
DeviationCells rec(std::string n, std::string clause, std::string resp, std::string verdict, std::string page = "") {
    return {std::move(n), std::move(clause), std::move(resp), std::move(verdict), std::move(page)};
}

TEST(DeviationColumns, KindsAndNormalisation) {
    // Several texts pin down which word decides when a header could fit two kinds: "投标要求" contains
    // 要求 yet is a Response column, and "招标文件条款号" ends in 号 yet is a Requirement, not an Index.
    struct Case {
        const char* text;
        ColumnKind kind;
    } cases[] = {
        {"序号", ColumnKind::Index},          {"偏离说明", ColumnKind::Deviation},
        {"证明材料页", ColumnKind::PageRef},  {"投标要求", ColumnKind::Response},
        {"招标文件条款号", ColumnKind::Requirement}, {"技术需求", ColumnKind::Requirement},
        {"备注", ColumnKind::Remark},         {"单价", ColumnKind::Other},
        {"所在页", ColumnKind::PageRef},      {"项次", ColumnKind::Index},
    };
    for (const auto& c : cases) EXPECT_EQ(formtpl::column_kind(c.text), c.kind) << c.text;
    // White space goes when the text is purely Chinese, including the ideographic space U+3000 and
    // the spaces at both ends. The next two checks show that a text with Latin letters keeps its
    // spacing, even a double space.
    EXPECT_EQ(formtpl::normalize_header_cell(" 投 标\u3000响 应 "), "投标响应");
    EXPECT_EQ(formtpl::normalize_header_cell("Page  No 页码"), "Page  No 页码");
    EXPECT_EQ(formtpl::normalize_header_cell("响应 A"), "响应 A");
}

TEST(DeviationColumns, MapAndPlace) {
    auto five = formtpl::map_columns({"序号", "招标文件要求", "投标文件响应", "偏离情况", "证明材料页码"});
    ASSERT_TRUE(five);
    EXPECT_TRUE(five->has_index);
    EXPECT_EQ(five->index_col, 0u);
    EXPECT_EQ(five->requirement_col, 1u);
    EXPECT_EQ(five->response_col, 2u);
    EXPECT_EQ(five->deviation_col, 3u);
    EXPECT_TRUE(five->has_page);
    EXPECT_EQ(five->page_col, 4u);
    EXPECT_EQ(five->ncols, 5u);
    // A bare "说明" does not count as a deviation column, although "偏离说明" does. Requirement,
    // response and deviation are all mandatory: this header and the next two each lack one of them
    // and give no mapping.
    EXPECT_FALSE(formtpl::map_columns({"序号", "招标要求", "投标响应", "说明"}));
    EXPECT_FALSE(formtpl::map_columns({"序号", "投标响应", "偏离"}));
    EXPECT_FALSE(formtpl::map_columns({"序号", "招标要求", "偏离"}));
    // The last requirement and response columns, the first deviation column.
    auto many = formtpl::map_columns({"采购需求", "技术参数", "投标响应", "实际响应", "偏离", "偏离说明"});
    // ASSERT rather than EXPECT, because the lines below dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(many);
    EXPECT_EQ(many->requirement_col, 1u);
    EXPECT_EQ(many->response_col, 3u);
    EXPECT_EQ(many->deviation_col, 4u);
    EXPECT_FALSE(many->has_index);
    EXPECT_FALSE(many->has_page);

    auto remark = formtpl::map_columns({"招标要求", "投标响应", "偏离", "备注"});
    ASSERT_TRUE(remark);
    // With no page column present, the remark column takes over that role, so "P.3" lands under 备注
    // below. The record number "1" is dropped there because the header has no index column.
    EXPECT_EQ(remark->page_col, 3u);
    EXPECT_EQ(formtpl::place_deviation_cells(*remark, rec("1", "工期", "60天", "正偏离", "P.3")),
              (std::vector<std::string>{"工期", "60天", "正偏离", "P.3"}));
    auto bare = formtpl::map_columns({"招标要求", "投标响应", "偏离"});
    ASSERT_TRUE(bare);
    // With neither a page nor a remark column, the page reference is appended to the verdict in
    // full-width brackets so that it is not lost. An empty page adds no brackets, as the next
    // check shows.
    EXPECT_EQ(formtpl::place_deviation_cells(*bare, rec("1", "工期", "60天", "正偏离", "P.3")),
              (std::vector<std::string>{"工期", "60天", "正偏离（P.3）"}));
    EXPECT_EQ(formtpl::place_deviation_cells(*bare, rec("1", "工期", "60天", "无偏离")),
              (std::vector<std::string>{"工期", "60天", "无偏离"}));
    // The result has one entry per table column, so an empty page still yields an empty last
    // string and the five cells stay aligned with the header.
    EXPECT_EQ(formtpl::place_deviation_cells(*five, rec("2", "工期", "60天", "无偏离")),
              (std::vector<std::string>{"2", "工期", "60天", "无偏离", ""}));
}

TEST(DeviationColumns, HeaderDetection) {
    EXPECT_TRUE(formtpl::detect_header({}).rows.empty());
    // One row with an index column.
    auto one = formtpl::detect_header({{"序 号", "招标要求", "投标响应", "偏离"}, {"1", "", "", ""}});
    EXPECT_EQ(one.rows.size(), 1u);
    // The merged texts are normalised, "序 号" becoming "序号", which lets them be compared with plain
    // column names.
    EXPECT_EQ(one.merged, (std::vector<std::string>{"序号", "招标要求", "投标响应", "偏离"}));
    // Two rows: a group heading over two columns, the index in the second row.
    auto two = formtpl::detect_header({{"", "招标文件", "", "偏离"}, {"序号", "条款", "要求", ""}, {"1", "a", "b", "c"}});
    ASSERT_EQ(two.rows.size(), 2u);
    // The heading 招标文件 carries over the empty cell to its right, so it prefixes both 条款 and 要求. 偏离
    // has nothing beneath it and stays as it is.
    EXPECT_EQ(two.merged, (std::vector<std::string>{"序号", "招标文件条款", "招标文件要求", "偏离"}));
    // The index label found in the second row is moved up to the first, and its old cell is left
    // blank.
    EXPECT_EQ(two.rows[0], (std::vector<std::string>{"序号", "招标文件", "", "偏离"}));
    EXPECT_EQ(two.rows[1], (std::vector<std::string>{"", "条款", "要求", ""}));
    // No index anywhere: the first row alone.
    auto plain = formtpl::detect_header({{"招标要求", "投标响应"}, {"工期", "60天"}});
    EXPECT_EQ(plain.rows.size(), 1u);
}

// Records 2 and 3 deliberately share one requirement text but differ in response, so the fill
// tests can tell which of the two a row received.
const std::vector<DeviationCells> kRecords = {
    rec("1", "★ 交货期30天", "25天交货", "正偏离", "P.12"),
    rec("2", "质保期2年", "质保3年", "正偏离", ""),
    rec("3", "质保期2年", "质保2年", "无偏离", "P.4"),
};

// The string stops inside an open tbody; each user appends its own rows and the closing tags.
const std::string kHead =
    "<table border=\"1\"><thead><tr><th>序号</th><th>招标文件要求</th><th>投标文件响应</th><th>偏离情况</th>"
    "<th>证明材料页码</th></tr></thead><tbody>";

TEST(DeviationTables, UnchangedCases) {
    const std::string html = kHead + "<tr><td>1</td><td>交货期30天</td><td></td><td></td><td></td></tr></tbody></table>";
    // An empty record list returns the input unchanged, even under a valid deviation header.
    EXPECT_EQ(formtpl::fill_deviation_tables(html, {}), html);
    EXPECT_EQ(formtpl::fill_deviation_tables("<p>没有表格</p>", kRecords), "<p>没有表格</p>");
    // Not a deviation header.
    const std::string other = "<table><tr><th>序号</th><th>招标要求</th><th>投标响应</th></tr>"
                              "<tr><td>1</td><td>质保期2年</td><td></td></tr></table>";
    EXPECT_EQ(formtpl::fill_deviation_tables(other, kRecords), other);
    // Three leading header rows are not recognised.
    const std::string three = "<table><tr><th>x</th></tr><tr><th>y</th></tr><tr><th>序号</th><th>招标要求</th>"
                              "<th>投标响应</th><th>偏离</th></tr><tr><td>1</td><td>质保期2年</td><td></td><td></td></tr></table>";
    EXPECT_EQ(formtpl::fill_deviation_tables(three, kRecords), three);
    // A nested table and an unclosed cell stay as they were.
    const std::string nested = "<table><tr><td><table><tr><th>招标要求</th><th>投标响应</th><th>偏离</th></tr>"
                               "<tr><td>质保期2年</td><td></td><td></td></tr></table></td></tr></table><p>后</p>";
    // The inner table has a complete deviation header and a matching row, so only the nesting
    // keeps it from being filled.
    EXPECT_EQ(formtpl::fill_deviation_tables(nested, kRecords), nested);
    const std::string open = "<table><tr><th>招标要求</th><th>投标响应</th><th>偏离</th></tr><tr><td>质保期2年<td></tr></table>";
    EXPECT_EQ(formtpl::fill_deviation_tables(open, kRecords), open);
    // A merged-cell row (different count) is left alone.
    const std::string merged = kHead + "<tr><td>1</td><td colspan=\"4\">质保期2年</td></tr></tbody></table>";
    EXPECT_EQ(formtpl::fill_deviation_tables(merged, kRecords), merged);
}

TEST(DeviationTables, FillsMatchingRowsAndNothingElse) {
    const std::string before = "<h2 data-section=\"s1\">商务偏离表</h2><p>说明 &amp; 文字</p>\n";
    // Row 1 matches its record despite different spacing, and its 待定 and 待应答 are replaced. Rows 2
    // and 3 have the same requirement and receive records 2 and 3 respectively. Row 4 repeats that
    // text, but only two records carry it, so x, y and z survive. Row 5 matches no record.
    const std::string rows =
        "<tr><td>1</td><td>★ 交货期 30 天</td><td>待定</td><td><p>待应答</p></td><td>  </td></tr>\n"
        "<tr><td>2</td><td>质保期2年</td><td></td><td></td><td></td></tr>"
        "<tr><td>3</td><td>质保期 2年</td><td>质保2年</td><td>无偏离</td><td>P.4</td></tr>"
        "<tr><td>4</td><td>质保期2年</td><td>x</td><td>y</td><td>z</td></tr>"
        "<tr><td>5</td><td>付款方式</td><td>月结</td><td></td><td></td></tr>";
    const std::string after = "</tbody></table><p>表后</p>";
    const std::string html = before + kHead + rows + after;
    const std::string got = formtpl::fill_deviation_tables(html, kRecords);
    // The new verdict goes inside the existing p element of row 1 instead of replacing it, and the
    // line break after that row is kept.
    const std::string want_rows =
        "<tr><td>1</td><td>★ 交货期 30 天</td><td>25天交货</td><td><p>正偏离</p></td><td>P.12</td></tr>\n"
        "<tr><td>2</td><td>质保期2年</td><td>质保3年</td><td>正偏离</td><td></td></tr>"
        "<tr><td>3</td><td>质保期 2年</td><td>质保2年</td><td>无偏离</td><td>P.4</td></tr>"
        "<tr><td>4</td><td>质保期2年</td><td>x</td><td>y</td><td>z</td></tr>"
        "<tr><td>5</td><td>付款方式</td><td>月结</td><td></td><td></td></tr>";
    // Comparing the whole string also proves that the surrounding text is untouched, for instance
    // that &amp; is not escaped a second time.
    EXPECT_EQ(got, before + kHead + want_rows + after);
}

TEST(DeviationTables, SpacedHeaderTwoRowHeaderAndEscaping) {
    // Letter-spaced th texts lose their white space when read from HTML.
    const std::string html = "<table><tr><th>招 标 要 求</th><th>投 标 响 应</th><th>偏 离</th></tr>"
                             "<tr><td>质保期2年</td><td></td><td></td></tr></table>";
    // Record text is escaped on insertion, while the header keeps its letter spacing in the
    // output: normalising serves only to recognise columns.
    EXPECT_EQ(formtpl::fill_deviation_tables(html, {rec("1", "质保期2年", "3年 <含> & 更换", "正偏离", "P.9")}),
              "<table><tr><th>招 标 要 求</th><th>投 标 响 应</th><th>偏 离</th></tr>"
              "<tr><td>质保期2年</td><td>3年 &lt;含&gt; &amp; 更换</td><td>正偏离（P.9）</td></tr></table>");
    // Two th rows: the running label heads the second row's texts.
    const std::string two = "<table><tr><th>序号</th><th>采购</th><th></th><th>偏离</th></tr>"
                            "<tr><th></th><th>需求</th><th>响应</th><th></th></tr>"
                            "<tr><td>1</td><td>质保期2年</td><td></td><td></td></tr></table>";
    // 采购 carries over the blank cell, giving 采购需求 and 采购响应, which map to requirement and response.
    // The merged texts are never written back, so both header rows come out as they went in.
    EXPECT_EQ(formtpl::fill_deviation_tables(two, {rec("1", "质保期2年", "3年", "正偏离")}),
              "<table><tr><th>序号</th><th>采购</th><th></th><th>偏离</th></tr>"
              "<tr><th></th><th>需求</th><th>响应</th><th></th></tr>"
              "<tr><td>1</td><td>质保期2年</td><td>3年</td><td>正偏离</td></tr></table>");
    // Header in td cells (no th): found by detection; two tables in one text.
    const std::string tds = "<table><tr><td>序号</td><td>招标要求</td><td>投标响应</td><td>偏离</td></tr>"
                            "<tr><td>1</td><td>工期</td><td></td><td></td></tr></table>";
    // Both tables receive 50天: a record used in the first table is available again in the second,
    // and the 55天 record is not needed.
    EXPECT_EQ(formtpl::fill_deviation_tables(tds + "<p>中</p>" + tds, {rec("1", "工期", "50天", "正偏离"), rec("2", "工期", "55天", "正偏离")}),
              "<table><tr><td>序号</td><td>招标要求</td><td>投标响应</td><td>偏离</td></tr>"
              "<tr><td>1</td><td>工期</td><td>50天</td><td>正偏离</td></tr></table><p>中</p>"
              "<table><tr><td>序号</td><td>招标要求</td><td>投标响应</td><td>偏离</td></tr>"
              "<tr><td>1</td><td>工期</td><td>50天</td><td>正偏离</td></tr></table>");
}

}  // namespace formtpl_columns_test

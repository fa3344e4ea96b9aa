// Ruled tables whose value cells the buyer left empty for the bidder to fill, as LibreOffice writes
// them to PDF: an empty cell in the middle of a row, empty last cells, a row holding only its label,
// label pairs whose value columns are empty in every row. The PDF's table rows keep every cell the
// grid draws, the empty ones as empty cells, so each value stays under its own column, as the Word
// file of the same table reads.
#include <gtest/gtest.h>

#include <sstream>

#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/word_maker.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib::store;
using vorla_test::FixtureCase;
using vorla_test::FixturePara;

namespace pdf_table_empty_cells_test {

FixturePara p(const std::string& t) { return {t, 0, false}; }
FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }

struct Case {
    FixtureCase doc;
    std::vector<std::string> rows;  // the table's rows as the page must hold them
};

std::vector<Case> cases() {
    return {
        {{"middle-empty",
          {p("开标一览表"), table({{"项目名称", "投标总价（元）", "服务期", "备注"}, {"港城区保洁服务", "", "一年", "无"}})}},
         {"| 项目名称 | 投标总价（元） | 服务期 | 备注 |", "| 港城区保洁服务 |  | 一年 | 无 |"}},
        {{"last-empty",
          {p("维保费用分项报价表"),
           table({{"序号", "设备名称", "品牌型号", "数量", "年度维保费（元）"}, {"1", "CT", "", "3", ""}, {"2", "MR", "", "2", ""}})}},
         {"| 序号 | 设备名称 | 品牌型号 | 数量 | 年度维保费（元） |", "| 1 | CT |  | 3 |  |", "| 2 | MR |  | 2 |  |"}},
        {{"label-only",
          {p("投标人基本情况表"),
           table({{"投标人名称", "", "成立时间", ""}, {"注册地址", "", "", ""}, {"法定代表人", "", "联系电话", ""}})}},
         {"| 投标人名称 |  | 成立时间 |  |", "| 注册地址 |  |  |  |", "| 法定代表人 |  | 联系电话 |  |"}},
    };
}

}  // namespace pdf_table_empty_cells_test

TEST(PdfTableEmptyCells, EmptyCellsStayInTheirColumns) {
    using namespace pdf_table_empty_cells_test;
    if (!vorla_test::have_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = vorla_test::make_temp_dir("vorla-table-empty-cells");
    auto all = cases();
    std::vector<FixtureCase> docs;
    for (const auto& c : all) docs.push_back(c.doc);
    std::string failed = vorla_test::read_fixture_tenders(docs, dir, [&](std::size_t i, const std::string& kind,
                                                                         const extract::ExtractedDoc& doc) {
        std::string text;
        for (const auto& pg : doc.pages) text += pg.text + "\n";
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l.starts_with("|") && l.find("---") == std::string::npos) lines.push_back(l);
        EXPECT_EQ(lines, all[i].rows) << all[i].doc.name << " (" << kind << ")\n" << text;
    });
    EXPECT_EQ(failed, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

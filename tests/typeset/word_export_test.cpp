#include <gtest/gtest.h>

#include "store/doclayout/layout.hpp"
#include "store/typeset/docx_in.hpp"
#include "store/typeset/typeset.hpp"
#include "store/word/docx.hpp"
#include "typeset/docx_fixture.hpp"

namespace {

namespace di = telka_desktop_lib::store::typeset::docx_in;
namespace wd = telka_desktop_lib::store::word;
namespace dl = telka_desktop_lib::doclayout;

std::string export_bid(const std::optional<std::string>& watermark) {
    wd::ExportMeta meta{"某市政道路工程", "ZB-2026-001", "技术标", "某建设有限公司", false};
    std::string html =
        "<h1>一、工程概况</h1><p>本工程位于城区，道路全长 2.3 公里。</p>"
        "<h2>（一）编制依据</h2><ul><li>招标文件</li><li>设计图纸</li></ul>"
        "<h2>1.1 施工部署</h2><ol><li>准备</li><li>实施</li></ol>"
        "<table><thead><tr><th>序号</th><th>内容</th></tr></thead><tbody><tr><td>1</td><td>路基</td></tr></tbody></table>"
        "<h1>二、质量保证</h1><p>严格执行质量管理体系。</p>";
    auto r = wd::build_docx(meta, html, watermark, watermark.has_value(), dl::default_layout());
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? r->bytes : std::string();
}

size_t count_items(const std::vector<di::DocBlock>& blocks, size_t which) {
    size_t n = 0;
    for (const auto& b : blocks)
        if (auto* p = std::get_if<di::DocParagraph>(&b.v))
            for (const auto& it : p->items) n += it.index() == which;
    return n;
}

TEST(WordExportReading, OneContentsBlockAndFooterFields) {
    auto m = di::read_docx(export_bid(std::string("机密")));
    ASSERT_TRUE(m.ok()) << m.error();
    size_t tocs = 0;
    for (const auto& b : m->body) tocs += std::holds_alternative<di::TocRequest>(b.v);
    EXPECT_EQ(tocs, 1u);
    EXPECT_EQ(count_items(m->footer_default, 4), 1u);  // PageNumber
    EXPECT_EQ(count_items(m->footer_default, 5), 1u);  // PageCount
    ASSERT_TRUE(m->watermark_default.has_value());
    EXPECT_EQ(m->watermark_default->text, "机密");
    // Headings carry outline levels; numbered list paragraphs get labels.
    size_t headings = 0, labelled = 0;
    for (const auto& b : m->body)
        if (auto* p = std::get_if<di::DocParagraph>(&b.v)) {
            headings += p->props.outline_level.has_value();
            labelled += p->label.has_value();
        }
    EXPECT_GE(headings, 4u);
    EXPECT_GE(labelled, 2u);
    // Our own export uses nothing the reader has to approximate.
    EXPECT_TRUE(m->notes.empty()) << ::testing::PrintToString(m->notes);
}

TEST(WordExportReading, TypesetsIntoPages) {
    std::string bytes = export_bid(std::nullopt);
    char tmpl[] = "/tmp/ts-word-XXXXXX";
    std::filesystem::path dir = ::mkdtemp(tmpl);
    auto r = telka_desktop_lib::store::typeset::typeset_docx(bytes, dir / "out.ofd");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_GE(r->pages, 2u);  // the contents stand on their own page
    EXPECT_GE(r->passes, 1u);
    std::filesystem::remove_all(dir);
}

}  // namespace

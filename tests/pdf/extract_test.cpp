#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "store/reading/extract.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace telka_desktop_lib::store::extract;
namespace fs = std::filesystem;

TEST(ExtractDispatch, KindByExtension) {
    vorla_test::TempHome th;
    auto home = th.root();
    struct Case { const char* name; const char* msg; };
    const Case cases[] = {
        {"price.XLSX", "表格文件（.xlsx）本版本仅作附件保存，不参与要点抽取；请上传 PDF / OFD / DOCX 版招标文件"},
        {"a.csv", "表格文件（.csv）本版本仅作附件保存，不参与要点抽取；请上传 PDF / OFD / DOCX 版招标文件"},
        {"bid.txt", "暂不支持的文件类型: .txt（支持 PDF / OFD / DOCX / DOC）"},
        {"notes", "暂不支持的文件类型: .（支持 PDF / OFD / DOCX / DOC）"},
        {".pdf", "暂不支持的文件类型: .（支持 PDF / OFD / DOCX / DOC）"},
    };
    for (const auto& c : cases) {
        auto r = extract_document(home / c.name);  // none of them exists: refused before any access
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.msg) << c.name;
    }
    EXPECT_EQ(file_extension("x/a.tar.gz"), "gz");
    EXPECT_EQ(file_extension("Tender.PDF"), "pdf");
    EXPECT_EQ(file_extension(".."), "");
    // A PDF that does not exist fails the size check first.
    auto missing = extract_document(home / "gone.pdf");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().rfind("读取该文件信息失败: ", 0), 0u) << missing.error();
}

TEST(ExtractDispatch, SizeCapAndCancelBeforeOpening) {
    vorla_test::TempHome th;
    auto home = th.root();
    fs::path big = home / "big.pdf";
    { std::ofstream f(big); }
    fs::resize_file(big, 314572801);
    auto r = extract_document(big);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "该文件 大小 300.000001 MB 超过解析上限 300.0 MB，已拒绝（避免解析器把内存吃光）");
    fs::resize_file(big, 314572800);
    Job cancelled;
    cancelled.cancel = std::make_shared<std::atomic<bool>>(true);
    auto c = extract_document_cancellable(big, cancelled);
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "__VORLA_JOB_CANCELLED__");
}

TEST(ExtractGarble, Ratios) {
    std::string pua25, pua19, pua30;
    for (int i = 0; i < 25; ++i) layout::append_utf8(pua25, 0xE000 + i);
    for (int i = 0; i < 19; ++i) layout::append_utf8(pua19, 0xE000 + i);
    EXPECT_TRUE(looks_garbled(pua25 + "中文字符串"));
    EXPECT_FALSE(looks_garbled(pua19));
    EXPECT_FALSE(looks_garbled("The quick brown fox jumps over the lazy dog near the river bank."));
    EXPECT_FALSE(looks_garbled("招标文件第一章投标人须知前附表以及评标办法和合同条款"));
    EXPECT_TRUE(looks_garbled("ｱｲｳ" + std::string() + "ааааааааааааааааааааааааа"));
}

TEST(ExtractRuling, AddBox) {
    struct Case { float l, r, b, t; int segs; size_t n; };
    const Case cases[] = {{0, 100, 0, 1, 1, 1}, {0, 1, 0, 100, 1, 1}, {0, 50, 0, 20, 5, 4}, {0, 50, 0, 20, 6, 0}, {0, 3, 0, 3, 1, 0}};
    for (const auto& c : cases) {
        RulingLines rl;
        rl.add_box(c.l, c.r, c.b, c.t, c.segs);
        EXPECT_EQ(rl.segments.size(), c.n);
    }
    RulingLines h;
    h.add_box(10, 110, 50, 51, 1);
    EXPECT_TRUE(h.segments[0].horizontal);
    EXPECT_FLOAT_EQ(h.segments[0].pos, 50.5f);
    RulingLines box;
    box.add_box(0, 50, 0, 20, 4);
    EXPECT_FLOAT_EQ(box.segments[0].pos, 20);  // top first
    EXPECT_FALSE(box.segments[2].horizontal);
}

namespace {

layout::TextLine tl(const std::string& t, float bottom, uint64_t idx) {
    layout::TextLine l;
    l.segments.push_back({t, 100, 300});
    l.bottom = bottom;
    l.top = bottom + 10;
    l.index = idx;
    return l;
}

// A page layout with an optional header, six body lines and an optional footer.
layout::PageLayout page_layout(const std::string& header, const std::string& footer) {
    layout::PageLayout pl;
    pl.page_height = 800;
    pl.median_char_height = 10;
    std::vector<layout::TextLine> b;
    uint64_t i = 0;
    if (!header.empty()) b.push_back(tl(header, 770, i++));
    for (int k = 0; k < 6; ++k) b.push_back(tl("正文第" + std::to_string(k) + "行", 600 - 14 * k, i++));
    if (!footer.empty()) b.push_back(tl(footer, 20, i++));
    pl.blocks.push_back(b);
    return pl;
}

ExtractedDoc assemble(const std::vector<layout::PageLayout>& pls, layout::LayoutOptions sw = {}) {
    std::vector<RawPage> raw;
    std::vector<std::optional<layout::PageLayout>> ls;
    uint32_t n = 0;
    for (const auto& p : pls) {
        raw.push_back({"raw text", ++n, false});
        ls.push_back(p);
    }
    return assemble_pages("pdf", n, raw, ls, sw);
}

}  // namespace

TEST(ExtractAssemble, PageNumberFootersShareOneKey) {
    std::vector<layout::PageLayout> pls;
    for (int i = 1; i <= 10; ++i) pls.push_back(page_layout("", "第 " + std::to_string(i) + " 页"));
    auto d = assemble(pls);
    EXPECT_EQ(d.layout.dropped_count, 10u);
    EXPECT_EQ(d.layout.dropped_header_footer.size(), 10u);
    EXPECT_EQ(d.layout.dropped_header_footer[0], "第 1 页");
    EXPECT_TRUE(d.layout.enabled);
    EXPECT_EQ(d.pages[0].text.find("第 1 页"), std::string::npos);
    EXPECT_NE(d.pages[0].text.find("正文第0行\n正文第1行"), std::string::npos);
}

TEST(ExtractAssemble, Thresholds) {
    // Two layout pages never lose anything.
    auto two = assemble({page_layout("标题", ""), page_layout("标题", "")});
    EXPECT_EQ(two.layout.dropped_count, 0u);
    // Six pages: a header on exactly 3 is removed (threshold 3), on 2 it stays.
    std::vector<layout::PageLayout> six;
    for (int i = 0; i < 6; ++i) six.push_back(page_layout(i < 3 ? "招标文件" : "", ""));
    EXPECT_EQ(assemble(six).layout.dropped_count, 3u);
    six.clear();
    for (int i = 0; i < 6; ++i) six.push_back(page_layout(i < 2 ? "招标文件" : "", ""));
    EXPECT_EQ(assemble(six).layout.dropped_count, 0u);
    // 25 pages: repeated title on 13 is removed, distinct footers stay.
    std::vector<layout::PageLayout> many;
    const char* words[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸", "子", "丑", "寅", "卯", "辰",
                           "巳", "午", "未", "申", "酉", "戌", "亥", "天", "地", "人"};
    for (int i = 0; i < 25; ++i) many.push_back(page_layout(i < 13 ? "项目名称" : "", std::string("附注") + words[i]));
    auto d = assemble(many);
    EXPECT_EQ(d.layout.dropped_count, 13u);
    many.back() = page_layout("", "附注人");
    many[12] = page_layout("", "附注卯");  // now 12 pages carry the title: below 13
    EXPECT_EQ(assemble(many).layout.dropped_count, 0u);
    // Header/footer switch off.
    layout::LayoutOptions nohf;
    nohf.header_footer = false;
    std::vector<layout::PageLayout> ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(page_layout("", "第 " + std::to_string(i) + " 页"));
    EXPECT_EQ(assemble(ten, nohf).layout.dropped_count, 0u);
}

TEST(ExtractAssemble, GarbledPagesTablesAndCounts) {
    std::vector<RawPage> raw{{"", 1, true}, {"  abc \n", 2, false}, {"x", 3, false}};
    layout::PageLayout pl;
    pl.page_height = 800;
    pl.median_char_height = 10;
    auto row = [](std::string a, std::string b, float bottom, uint64_t i) {
        layout::TextLine l;
        l.segments = {{a, 100, 130}, {b, 300, 400}};
        l.bottom = bottom;
        l.top = bottom + 10;
        l.index = i;
        return l;
    };
    pl.blocks.push_back({row("名称", "a|b", 700, 0), row("编号", "c", 686, 1)});
    std::vector<std::optional<layout::PageLayout>> ls{std::nullopt, std::nullopt, pl};
    auto d = assemble_pages("pdf", 3, raw, ls, layout::LayoutOptions{});
    EXPECT_EQ(d.ocr_pages, (std::vector<uint32_t>{1}));
    EXPECT_EQ(d.pages[1].char_count, 3u);
    EXPECT_EQ(d.pages[1].text, "  abc \n");
    EXPECT_EQ(d.pages[2].text, "| 名称 | a\\|b |\n| --- | --- |\n| 编号 | c |");
    EXPECT_EQ(d.layout.tables, 1u);
    layout::LayoutOptions notables;
    notables.tables = false;
    auto d2 = assemble_pages("pdf", 3, raw, ls, notables);
    EXPECT_EQ(d2.pages[2].text, "名称 a|b\n编号 c");
    EXPECT_EQ(d2.layout.tables, 0u);
    EXPECT_EQ(max_page(d2), 3u);
    EXPECT_EQ(max_page(ExtractedDoc{}), 0u);
}

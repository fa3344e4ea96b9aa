#include <gtest/gtest.h>

#include "store/reading/layout.hpp"

using namespace telka_desktop_lib::store::layout;

namespace {

// Characters of one text run: each 6 pt wide, 10 pt high, starting at x on baseline y.
void put(std::vector<LayoutChar>& out, const std::string& s, float x, float y, float w = 6, float h = 10) {
    for (uint32_t c : decode_utf8(s)) {
        out.push_back({c, x, x + w, y, y + h});
        x += w;
    }
}

}  // namespace

TEST(LayoutSwitches, FromValue) {
    struct Case { const char* v; bool en, col, tab, hf; };
    const Case cases[] = {
        {nullptr, true, true, true, true},  {"", true, true, true, true},     {"  ", true, true, true, true},
        {"1", true, true, true, true},      {" OFF ", false, false, false, false}, {"No", false, false, false, false},
        {"0", false, false, false, false},  {"false", false, false, false, false},
        {"NO-HF , no-tables", true, true, false, false},
        {"no-header-footer,,on,true", true, true, true, false},
        {"off,no-hf", true, true, true, false},
        {"no-columns", true, false, true, true},
    };
    for (const auto& c : cases) {
        auto o = options_from_value(c.v);
        EXPECT_EQ(o.enabled, c.en) << (c.v ? c.v : "(unset)");
        EXPECT_EQ(o.columns, c.col) << (c.v ? c.v : "(unset)");
        EXPECT_EQ(o.tables, c.tab) << (c.v ? c.v : "(unset)");
        EXPECT_EQ(o.header_footer, c.hf) << (c.v ? c.v : "(unset)");
    }
}

TEST(LayoutKey, DigitsCollapseAndLength) {
    EXPECT_EQ(*header_footer_key("第 12 页  共 30 页", 'F'), std::string("F\x01第 # 页 共 # 页"));
    EXPECT_EQ(*header_footer_key("第１２页", 'F'), *header_footer_key("第3页", 'F'));
    EXPECT_NE(*header_footer_key("第三页", 'F'), *header_footer_key("第四页", 'F'));
    EXPECT_EQ(*header_footer_key(" 7 ", 'F'), std::string("F\x01#"));
    EXPECT_NE(*header_footer_key("标题", 'H'), *header_footer_key("标题", 'F'));
    EXPECT_TRUE(header_footer_key(std::string(40, 'a'), 'H').has_value());
    EXPECT_FALSE(header_footer_key(std::string(41, 'a'), 'H').has_value());
    EXPECT_FALSE(header_footer_key("   ", 'H').has_value());
}

TEST(LayoutMarkdown, EscapeAndTable) {
    EXPECT_EQ(escape_table_cell(" a|b\nc\r "), "a\\|b c");
    EXPECT_EQ(markdown_table({{"a", "b"}, {"c", "d"}}), "| a | b |\n| --- | --- |\n| c | d |");
}

TEST(LayoutLines, MediansSegmentsAndBlanks) {
    std::vector<LayoutChar> cs;
    put(cs, "ab", 100, 700);
    cs.push_back({' ', 112, 114, 700, 710});
    put(cs, "cd", 116, 700);
    put(cs, "far", 300, 700);  // big gap: a second segment
    auto lines = build_lines(cs, 10, 6);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].segments.size(), 2u);
    EXPECT_EQ(lines[0].segments[0].text, "ab cd");
    EXPECT_EQ(lines[0].segments[1].text, "far");
    EXPECT_FLOAT_EQ(lines[0].segments[1].x0, 300);

    // Centres exactly 0.55 h apart share a line; a little more splits.
    std::vector<LayoutChar> two{{'x', 0, 6, 0, 10}, {'y', 6, 12, 5.5f, 15.5f}};
    EXPECT_EQ(build_lines(two, 10, 6).size(), 1u);
    two[1].bottom = 5.6f; two[1].top = 15.6f;
    EXPECT_EQ(build_lines(two, 10, 6).size(), 2u);
    // Only blanks: no line.
    EXPECT_TRUE(build_lines({{' ', 0, 5, 0, 10}, {0x3000, 5, 10, 0, 10}}, 10, 6).empty());
}

TEST(LayoutLines, WordGapsAgainstTheLinesOwnSpacing) {
    // A line as pieces of glyphs on one baseline: each piece starts `before` points after the previous glyph,
    // and its glyphs (each `w` wide, `h` high) stand `spread` points apart. No white space glyph anywhere: the
    // rebuild decides every space from the gaps.
    struct Piece {
        std::string text;
        float before, spread, w, h;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::string want;
    };
    const float cjk = 10.5f, latin = 13.5f;  // box heights of a 10.5 pt CJK and Latin glyph
    const std::vector<Case> cases{
        {"letter-spaced digits (LibreOffice, 0.1 cm) keep their runs whole",
         {{"分辨率", 0, 2.83f, 10.5f, cjk}, {"1920×1080", 5.02f, 2.83f, 5.25f, latin}, {"，噪声", 2.97f, 2.83f, 10.5f, cjk},
          {"120dB", 4.92f, 2.83f, 5.25f, latin}},
         "分辨率 1920×1080，噪声 120dB"},
        {"a justified CJK run spread 0.3 em, its digit set apart by the writer",
         {{"截止日", 0, 3.1f, 10.56f, 10.56f}, {"3", 8.4f, 0, 5.28f, 9.6f}, {"天前在嘉兴禾采联", 8.4f, 3.1f, 10.56f, 10.56f}},
         "截止日 3 天前在嘉兴禾采联"},
        {"a short date line whose gaps are mostly between CJK and digits",
         {{"2026", 0, 0, 5.28f, 10.56f}, {"年", 2.52f, 0, 10.56f, 10.56f}, {"1", 2.64f, 0, 5.28f, 10.56f},
          {"月", 2.52f, 0, 10.56f, 10.56f}, {"16", 2.66f, 0, 5.28f, 10.56f}, {"日", 2.52f, 0, 10.56f, 10.56f}},
         "2026 年 1 月 16 日"},
        {"Latin words without space glyphs", {{"Bid", 0, 0, 5, 12}, {"bond", 3.3f, 0, 5, 12}}, "Bid bond"},
        {"kerned glyphs never part", {{"WAVE", 0, -0.6f, 6, 12}}, "WAVE"},
        {"a label spread to a longer label's width", {{"签约地", 0, 5.52f, 11.04f, 11.04f}, {"：", -0.12f, 0, 11.04f, 11.04f}},
         "签约地："},
        {"the blanks of a date to fill in", {{"年", 0, 0, 12, 12}, {"月", 18, 0, 12, 12}, {"日", 18, 0, 12, 12}}, "年 月 日"},
        {"a title set out letter by letter", {{"投标函", 0, 12, 18, 18}}, "投 标 函"},
        {"a line set out letter by letter keeps its numbers whole",
         {{"预算", 0, 9, 10.5f, cjk}, {"400000", 11, 9, 5.25f, latin}, {"元", 11, 9, 10.5f, cjk}},
         "预 算 400000 元"},
    };
    for (const auto& c : cases) {
        std::vector<LayoutChar> cs;
        float x = 100;
        for (const auto& p : c.pieces) {
            bool first = true;
            for (uint32_t cp : decode_utf8(p.text)) {
                if (!cs.empty()) x += first ? p.before : p.spread;
                cs.push_back({cp, x, x + p.w, 700, 700 + p.h});
                x += p.w;
                first = false;
            }
        }
        auto lines = build_lines(cs, 10.5f, 10.5f);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(join_cells(lines[0]), c.want) << c.what;
    }
}

TEST(LayoutPage, MedianHeightUsesUpperMiddle) {
    PageChars pc;
    pc.page_height = 800;
    float hs[] = {8, 10, 12, 14};
    float x = 0;
    for (float h : hs) { pc.chars.push_back({'a', x, x + 5, 100, 100 + h}); x += 5; }
    EXPECT_FLOAT_EQ(rebuild_page(pc, LayoutOptions{}).median_char_height, 12);
    PageChars flat;
    flat.chars.push_back({'a', 0, 5, 100, 100});
    EXPECT_FLOAT_EQ(rebuild_page(flat, LayoutOptions{}).median_char_height, 10);
}

TEST(LayoutRuling, GridBecomesMarkdownAndCharsAreUsedOnce) {
    PageChars pc;
    pc.page_height = 800;
    // 3 horizontal and 3 vertical rules: a 2 x 2 grid from (100,600) to (300,500).
    for (float y : {600.f, 550.f, 500.f}) pc.rules.push_back({y, 100, 300, true});
    for (float x : {100.f, 200.f, 300.f}) pc.rules.push_back({x, 500, 600, false});
    put(pc.chars, "A|1", 110, 570);
    put(pc.chars, "B2", 210, 570);
    put(pc.chars, "C3", 110, 520);
    put(pc.chars, "D4", 210, 520);
    put(pc.chars, "Title", 100, 700);
    auto pl = rebuild_page(pc, LayoutOptions{});
    EXPECT_EQ(pl.ruling_tables, 1u);
    ASSERT_EQ(pl.blocks.size(), 1u);
    ASSERT_EQ(pl.blocks[0].size(), 2u);
    EXPECT_EQ(join_cells(pl.blocks[0][0]), "Title");
    EXPECT_EQ(join_cells(pl.blocks[0][1]), "| A\\|1 | B2 |\n| --- | --- |\n| C3 | D4 |");

    // Tables off: the same characters come out as ordinary lines.
    LayoutOptions no_tables;
    no_tables.tables = false;
    auto plain = rebuild_page(pc, no_tables);
    EXPECT_EQ(plain.ruling_tables, 0u);
    EXPECT_EQ(plain.blocks[0].size(), 3u);
}

TEST(LayoutRuling, FrameOneCellAndEmptyColumnRules) {
    std::vector<LayoutChar> cs;
    put(cs, "x", 110, 570);
    // A frame (2 + 2 rules) is no table.
    std::vector<RuleSegment> frame{{600, 100, 300, true}, {500, 100, 300, true}, {100, 500, 600, false}, {300, 500, 600, false}};
    EXPECT_TRUE(detect_ruling_tables(cs, frame, 10, 6).tables.empty());
    // A grid with text in one cell only is rejected and leaves its characters free.
    std::vector<RuleSegment> grid{{600, 100, 300, true}, {550, 100, 300, true}, {500, 100, 300, true},
                                  {100, 500, 600, false}, {200, 500, 600, false}, {300, 500, 600, false}};
    auto r = detect_ruling_tables(cs, grid, 10, 6);
    EXPECT_TRUE(r.tables.empty());
    EXPECT_TRUE(r.used.empty());
    // 3 x 3 grid with an empty middle column: the grid draws it in every row, so it stays as empty
    // cells (a form's value column) and "b" stays in the third column, not beside "a".
    std::vector<RuleSegment> g3;
    for (float y : {600.f, 560.f, 520.f, 480.f}) g3.push_back({y, 100, 400, true});
    for (float x : {100.f, 200.f, 300.f, 400.f}) g3.push_back({x, 480, 600, false});
    std::vector<LayoutChar> c3;
    put(c3, "a", 110, 575); put(c3, "b", 310, 575);
    put(c3, "c", 110, 535); put(c3, "d", 310, 535);
    auto t3 = detect_ruling_tables(c3, g3, 10, 6);
    ASSERT_EQ(t3.tables.size(), 1u);
    EXPECT_EQ(t3.tables[0].rows, (std::vector<std::vector<std::string>>{{"a", "", "b"}, {"c", "", "d"}}));
    // The sliver between the two rules of a double border holds no cell and goes.
    auto doubled = g3;
    doubled.push_back({203, 480, 600, false});
    auto td = detect_ruling_tables(c3, doubled, 10, 6);
    ASSERT_EQ(td.tables.size(), 1u);
    EXPECT_EQ(td.tables[0].rows, (std::vector<std::vector<std::string>>{{"a", "", "b"}, {"c", "", "d"}}));
    // Text in one column only, the others empty slivers: one column is left, no table.
    std::vector<RuleSegment> slim;
    for (float y : {600.f, 560.f, 520.f, 480.f}) slim.push_back({y, 100, 212, true});
    for (float x : {100.f, 200.f, 206.f, 212.f}) slim.push_back({x, 480, 600, false});
    EXPECT_TRUE(detect_ruling_tables(c3, slim, 10, 6).tables.empty());
    // More than 4,000 segments: no table whatever they draw.
    auto many = g3;
    while (many.size() <= 4000) many.push_back({50, 0, 1, true});
    EXPECT_TRUE(detect_ruling_tables(c3, many, 10, 6).tables.empty());
}

TEST(LayoutRuling, MergeAndCluster) {
    auto m = merge_rules({{100, 0, 50, true}, {101.5f, 51, 90, true}, {100, 200, 300, true}, {5, 0, 10, false}}, true);
    ASSERT_EQ(m.size(), 2u);  // the later rule joins the last merged rule it touches
    EXPECT_FLOAT_EQ(m[1].to, 300);
    auto m2 = merge_rules({{100, 0, 50, true}, {101.5f, 51, 90, true}, {110, 0, 90, true}}, true);
    ASSERT_EQ(m2.size(), 2u);
    EXPECT_FLOAT_EQ(m2[0].to, 90);
    EXPECT_EQ(cluster_positions({10, 11.5f, 20}), (std::vector<float>{10.75f, 20}));
}

TEST(LayoutRuling, WrappedCellJoins) {
    std::vector<RuleSegment> grid{{600, 100, 300, true}, {540, 100, 300, true}, {480, 100, 300, true},
                                  {100, 480, 600, false}, {200, 480, 600, false}, {300, 480, 600, false}};
    std::vector<LayoutChar> cs;
    put(cs, "ab", 110, 575); put(cs, "cd", 110, 560);   // English wrap: blank
    put(cs, "中文", 210, 575); put(cs, "续行", 210, 560);  // Chinese wrap: no blank
    put(cs, "x", 110, 500); put(cs, "y", 210, 500);
    auto r = detect_ruling_tables(cs, grid, 10, 6);
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.tables[0].rows[0][0], "ab cd");
    EXPECT_EQ(r.tables[0].rows[0][1], "中文续行");
}

TEST(LayoutColumns, TwoColumnsReadLeftThenRight) {
    PageChars pc;
    pc.page_height = 800;
    put(pc.chars, "HEADING ACROSS THE WHOLE PAGE WIDTH TEXT", 50, 760);
    for (int i = 0; i < 8; ++i) {
        float y = 700 - i * 14;
        put(pc.chars, "left column line text " + std::to_string(i), 50, y);
        put(pc.chars, "right column line text " + std::to_string(i), 330, y);
    }
    auto pl = rebuild_page(pc, LayoutOptions{});
    ASSERT_TRUE(pl.multi_column);
    ASSERT_EQ(pl.blocks.size(), 3u);
    EXPECT_EQ(join_cells(pl.blocks[0][0]), "HEADING ACROSS THE WHOLE PAGE WIDTH TEXT");
    EXPECT_EQ(join_cells(pl.blocks[1][0]), "left column line text 0");
    EXPECT_EQ(join_cells(pl.blocks[1][7]), "left column line text 7");
    EXPECT_EQ(join_cells(pl.blocks[2][0]), "right column line text 0");
    LayoutOptions off;
    off.columns = false;
    EXPECT_FALSE(rebuild_page(pc, off).multi_column);
}

TEST(LayoutTableRows, ShortColumnRuleAndLimits) {
    auto line = [](std::vector<std::pair<float, std::string>> segs, float top) {
        TextLine l;
        for (auto& [x, t] : segs) l.segments.push_back({t, x, x + 50});
        l.top = top;
        l.bottom = top - 10;
        return l;
    };
    std::vector<TextLine> ls{line({{100, "名称"}, {300, "投标人须知前附表中的内容"}}, 700),
                             line({{100, "编号"}, {300, "投标人须知前附表中的内容"}}, 686)};
    std::vector<const TextLine*> refs{&ls[0], &ls[1]};
    auto g = group_table_rows(refs, 10);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].start, 0u);
    EXPECT_EQ(g[0].end, 2u);
    // Both columns long: no block.
    std::string longtext = "这是一段很长很长的说明文字超过十三个字符";
    std::vector<TextLine> ll{line({{100, longtext}, {300, longtext}}, 700), line({{100, longtext}, {300, longtext}}, 686)};
    EXPECT_TRUE(group_table_rows({&ll[0], &ll[1]}, 10).empty());
    // Too far apart vertically: no run.
    std::vector<TextLine> far{ls[0], ls[1]};
    far[1].top = 600; far[1].bottom = 590;
    EXPECT_TRUE(group_table_rows({&far[0], &far[1]}, 10).empty());
}

// One line of text 10 pt high whose bottom edge is at `bottom`.
static TextLine hf_line(const std::string& t, float bottom) {
    TextLine l;
    l.segments.push_back({t, 100, 200});
    l.bottom = bottom;
    l.top = bottom + 10;
    return l;
}

TEST(LayoutHeaderFooter, Candidates) {
    PageLayout pl;
    pl.page_height = 800;
    auto mk = hf_line;
    std::vector<TextLine> b{mk("Header", 760), mk("body 1", 700), mk("body 2", 686), mk("body 3", 672), mk("body 4", 658),
                            mk("Page 3", 30)};
    uint64_t i = 0;
    for (auto& l : b) l.index = i++;
    pl.blocks.push_back(b);
    auto c = header_footer_candidates(pl);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].key, std::string("H\x01Header"));
    EXPECT_EQ(c[1].key, std::string("F\x01Page #"));
    // A header too close to the body (less than 1.25 pitches) is no candidate.
    pl.blocks[0][0].bottom = 712; pl.blocks[0][0].top = 722;
    pl.page_height = 780;
    auto c2 = header_footer_candidates(pl);
    ASSERT_EQ(c2.size(), 1u);
    EXPECT_EQ(c2[0].key[0], 'F');
    pl.page_height = 0;
    EXPECT_TRUE(header_footer_candidates(pl).empty());
}

namespace {
// Keys of candidates, those that count towards repetition first ("+" before a key that counts, "-" before one
// that does not), in the order found.
std::vector<std::string> keys_of(const std::vector<HeaderFooterCandidate>& cs) {
    std::vector<std::string> out;
    for (const auto& c : cs) out.push_back((c.counts ? "+" : "-") + c.key);
    return out;
}
}  // namespace

TEST(LayoutHeaderFooter, FurnitureBesideTheCandidates) {
    // Each row: the header's and footer's bottom edges on an 800 pt page whose body runs 712 down to 642.
    struct Row {
        float header, footer;
        std::vector<std::string> candidates, furniture;
    };
    const std::string H = "+H\x01招标文件", h = "+h\x01招标文件", F = "+F\x01第 # 页";
    const std::vector<Row> rows{
        {760, 30, {H, F}, {H, F, h}},
        {722, 30, {F}, {F, h, "-H\x01招标文件"}},       // header close above the title: its exact text counts
        {760, 100, {H}, {H, h, "-F\x01第 # 页"}},        // footer moved up out of the bottom tenth
        {600, 30, {F}, {F}},                               // a line low on the page is no header
    };
    for (const auto& r : rows) {
        PageLayout pl;
        pl.page_height = 800;
        auto mk = hf_line;
        std::vector<TextLine> b{mk("招标文件", r.header), mk("第一章 招标公告", 712), mk("正文一", 698), mk("正文二", 684),
                                mk("正文三", 670), mk("正文四", 656), mk("正文五", 642), mk("第 3 页", r.footer)};
        uint64_t i = 0;
        for (auto& l : b) l.index = i++;
        pl.blocks.push_back(b);
        EXPECT_EQ(keys_of(header_footer_candidates(pl)), r.candidates) << r.header << "/" << r.footer;
        EXPECT_EQ(keys_of(furniture_candidates(pl)), r.furniture) << r.header << "/" << r.footer;
    }
}

TEST(LayoutHeaderFooter, InnerLinesOnlyWithTheOuterOnes) {
    // Lines top first on an 800 pt page (bottom edges; every line 10 pt high). The body's pitch is 14 pt, so a
    // line is set apart from the next at 17.5 pt between centres.
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, float>> lines;
        std::vector<std::string> candidates;
    };
    const std::vector<Row> rows{
        {"a header of two lines above the body",
         {{"某某项目", 772}, {"招标文件", 760}, {"正文一", 700}, {"正文二", 686}, {"正文三", 672}, {"正文四", 658},
          {"第 1 页", 30}},
         {"+H\x01某某项目", "+H\x01招标文件", "+F\x01第 # 页"}},
        {"a header above a caption set apart from the body",
         {{"某某项目招标文件", 772}, {"表 2 设备参数", 740}, {"正文一", 700}, {"正文二", 686}, {"正文三", 672},
          {"正文四", 658}, {"第 1 页", 30}},
         {"+H\x01某某项目招标文件", "+F\x01第 # 页"}},
        {"a page of a header, a caption and a table has no pitch: the outer lines alone",
         {{"某某项目招标文件", 772}, {"表 2 设备参数", 740}, {"| 1 | 台式计算机 |", 400}, {"注 3：含安装", 60},
          {"第 1 页", 30}},
         {"+H\x01某某项目招标文件", "+F\x01第 # 页"}},
        {"a footer of two lines below the body",
         {{"正文一", 700}, {"正文二", 686}, {"正文三", 672}, {"正文四", 658}, {"正文五", 644}, {"某某招标代理有限公司", 42},
          {"第 1 页", 30}},
         {"+F\x01第 # 页", "+F\x01某某招标代理有限公司"}},
        {"a header close above the title: no candidate",
         {{"某某项目招标文件", 772}, {"第一章 招标公告", 760}, {"正文一", 746}, {"正文二", 732}, {"正文三", 718},
          {"正文四", 704}, {"第 1 页", 30}},
         {"+F\x01第 # 页"}},
        {"a note above a footer set apart from the body",
         {{"正文一", 700}, {"正文二", 686}, {"正文三", 672}, {"正文四", 658}, {"正文五", 644}, {"注 1：单位为元", 62},
          {"第 1 页", 30}},
         {"+F\x01第 # 页"}},
    };
    for (const auto& r : rows) {
        PageLayout pl;
        pl.page_height = 800;
        std::vector<TextLine> b;
        for (const auto& [t, bottom] : r.lines) b.push_back(hf_line(t, bottom));
        uint64_t i = 0;
        for (auto& l : b) l.index = i++;
        pl.blocks.push_back(b);
        EXPECT_EQ(keys_of(header_footer_candidates(pl)), r.candidates) << r.what;
    }
}

TEST(LayoutReportJson, CompactOrderAndRoundTrip) {
    telka_desktop_lib::store::layout::LayoutReport r;
    r.enabled = true;
    r.multi_column_pages = 2;
    r.tables = 3;
    r.dropped_header_footer = {"第 1 页"};
    r.dropped_count = 4;
    std::string s = write_layout_report(r);
    EXPECT_EQ(s, "{\"enabled\":true,\"multiColumnPages\":2,\"tables\":3,\"droppedHeaderFooter\":[\"第 1 页\"],\"droppedCount\":4}");
    EXPECT_EQ(read_layout_report(s), r);
}

TEST(LayoutColumns, HostileCoordinatesStayCheap) {
    PageChars pc;
    pc.page_height = 800;
    for (int i = 0; i < 8; ++i) {
        put(pc.chars, "left " + std::to_string(i), 50, 700 - i * 14.f);
        put(pc.chars, "far " + std::to_string(i), 1e9f, 700 - i * 14.f);
    }
    auto pl = rebuild_page(pc, LayoutOptions{});
    EXPECT_FALSE(pl.multi_column);
    EXPECT_EQ(pl.blocks[0].size(), 8u);
}

#include <gtest/gtest.h>

#include <cmath>

#include "store/typeset/linebreak.hpp"
#include "store/typeset/paginate.hpp"
#include "util/utf8.hpp"

namespace {

namespace di = telka_desktop_lib::store::typeset::docx_in;
namespace lb = telka_desktop_lib::store::typeset::linebreak;
namespace pg = telka_desktop_lib::store::typeset::paginate;
namespace tf = telka_desktop_lib::store::typeset::font;

di::RunProps song(double size = 10.5) {
    di::RunProps r;
    r.font_latin = "宋体";
    r.font_east_asia = "宋体";
    r.size = size;
    return r;
}

di::DocParagraph text_para(const std::string& text, di::RunProps rp = song()) {
    di::DocParagraph p;
    p.mark = rp;
    p.items.push_back(di::InText{text, rp});
    return p;
}

std::string line_string(const lb::TsLine& l) {
    std::string s;
    for (const auto& it : l.items)
        if (auto* g = std::get_if<lb::PlacedGlyph>(&it)) telka_desktop_lib::util::utf8_append(s, g->ch);
    return s;
}

std::vector<std::string> lines_of(const lb::TsParaLines& r) {
    std::vector<std::string> out;
    for (const auto& l : r.lines) out.push_back(line_string(l));
    return out;
}

std::vector<double> xs(const lb::TsLine& l) {
    std::vector<double> out;
    for (const auto& it : l.items)
        std::visit([&](const auto& v) { out.push_back(v.x); }, it);
    return out;
}

TEST(LineBreak, ChineseLineRules) {
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> want;
    } cases[] = {
        {"一二三四：五", 42, {"一二三", "四：五"}},        // a full-width colon never starts a line
        {"一二三（四", 42, {"一二三", "（四"}},            // an opening parenthesis never ends one
        {"一二三——四", 42, {"一二", "三——四"}},          // doubled dashes stay together
        {"一二三……四", 42, {"一二", "三……四"}},          // and doubled ellipses
        {"一二。三四", 21, {"一", "二。", "三四"}},
        {"abcdefghij", 21, {"abcd", "efgh", "ij"}},       // a word longer than the line is cut
        {"ab-cd", 15.75, {"ab-", "cd"}},                  // a hyphen before a letter allows a break
        {"ab cd ef", 26.25, {"ab cd", "ef"}},              // Latin words break at spaces only
    };
    for (const auto& c : cases) {
        tf::TsFonts fonts;
        auto r = lb::break_paragraph(text_para(c.text), c.width, 21, fonts);
        auto got = lines_of(r);
        for (auto& g : got) g = telka_desktop_lib::util::replace_all(g, " ", " ");
        std::vector<std::string> want;
        for (auto w : c.want) want.push_back(w);
        // Trailing spaces of a line are not placed; spaces inside are not glyph items either.
        for (auto& w : want) w = telka_desktop_lib::util::replace_all(w, " ", "");
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST(LineBreak, KinsokuSets) {
    // The two sets in full; ideographs, kana, letters and digits are in neither.
    const std::u32string start = U"!%),.:;?]}¢°·’”†‡›℃∶、。〃〆〉》」』】〕〗〞﹚﹜！＂％＇），．：；？］｝～…‰′″—";
    const std::u32string end = U"$(£¥‘“〈《「『【〔〖〝﹙﹛＄（［｛￡￥";
    ASSERT_EQ(start.size(), 52u);
    ASSERT_EQ(end.size(), 22u);
    for (char32_t c : start) {
        EXPECT_TRUE(lb::line_start_forbidden(c)) << static_cast<uint32_t>(c);
        EXPECT_FALSE(lb::line_end_forbidden(c)) << static_cast<uint32_t>(c);
    }
    for (char32_t c : end) {
        EXPECT_TRUE(lb::line_end_forbidden(c)) << static_cast<uint32_t>(c);
        EXPECT_FALSE(lb::line_start_forbidden(c)) << static_cast<uint32_t>(c);
    }
    for (char32_t c : std::u32string(U"一中龥㐀あア가0aZ-'\" ")) {
        EXPECT_FALSE(lb::line_start_forbidden(c)) << static_cast<uint32_t>(c);
        EXPECT_FALSE(lb::line_end_forbidden(c)) << static_cast<uint32_t>(c);
    }
}

TEST(LineBreak, SpacesAndGapsBesideChinese) {
    tf::TsFonts fonts;
    di::RunProps rp = song();
    rp.font_latin = "DejaVu Sans";  // a font with its own space width
    auto r = lb::break_paragraph(text_para("中文 English", rp), 400, 21, fonts);
    ASSERT_EQ(r.lines.size(), 1u);
    auto x = xs(r.lines[0]);
    // 中 at 0, 文 at 10.5, then one space of half the size: E at 26.25.
    EXPECT_DOUBLE_EQ(x[0], 0);
    EXPECT_DOUBLE_EQ(x[1], 10.5);
    EXPECT_DOUBLE_EQ(x[2], 26.25);
    // Between two Latin words the space keeps the font's own width.
    auto r2 = lb::break_paragraph(text_para("a b", rp), 400, 21, fonts);
    auto x2 = xs(r2.lines[0]);
    auto sp = tf::pick_glyph(fonts, U' ', 10.5, "DejaVu Sans", "宋体", false, false);
    auto a = tf::pick_glyph(fonts, U'a', 10.5, "DejaVu Sans", "宋体", false, false);
    EXPECT_NEAR(x2[1], a.advance + sp.advance, 1e-9);
    EXPECT_NE(sp.advance, 5.25);

    // 中文ABC: 文 grows by a quarter of the size; the gap does not count at a line end.
    auto r3 = lb::break_paragraph(text_para("中文ABC"), 400, 21, fonts);
    auto x3 = xs(r3.lines[0]);
    EXPECT_DOUBLE_EQ(x3[2], 21 + 2.625);
    auto r4 = lb::break_paragraph(text_para("中文ABC"), 21, 21, fonts);
    EXPECT_EQ(lines_of(r4), (std::vector<std::string>{"中文", "ABC"}));
}

TEST(LineBreak, LineMetrics) {
    struct Case {
        di::LineRule rule;
        double line;
        double height, baseline, extra;
    } cases[] = {
        {di::LineRule::Exact, 12, 12, 12 * 0.859375, 0},
        {di::LineRule::Exact, 30, 30, (30 - 16) / 2.0 + 0.859375 * 16, 0},
        {di::LineRule::AtLeast, 10, 16, 0.859375 * 16, 0},
        {di::LineRule::AtLeast, 40, 40, (40 - 16) / 2.0 + 0.859375 * 16, 0},
        {di::LineRule::Auto, 1.0, 1.2985 * 16, (1.2985 * 16 - 16) / 2 + 0.859375 * 16, 0},
        {di::LineRule::Auto, 1.5, 1.5 * 1.2985 * 16, (1.2985 * 16 - 16) / 2 + 0.859375 * 16, 0.5 * 1.2985 * 16},
    };
    for (const auto& c : cases) {
        tf::TsFonts fonts;
        auto p = text_para("字", song(16));
        p.props.line_rule = c.rule;
        p.props.line = c.line;
        auto r = lb::break_paragraph(p, 400, 21, fonts);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_NEAR(r.lines[0].height, c.height, 1e-9) << c.line;
        EXPECT_NEAR(r.lines[0].baseline, c.baseline, 1e-9) << c.line;
        EXPECT_NEAR(r.lines[0].extra, c.extra, 1e-9) << c.line;
    }
    // With a picture taller than the ascent the extra is 0 and the baseline sits a descent above the bottom.
    tf::TsFonts fonts;
    auto p = text_para("字", song(16));
    p.props.line = 1.5;
    p.items.push_back(di::InImage{std::make_shared<const std::string>("x"), "png", 50, 100});
    auto r = lb::break_paragraph(p, 400, 21, fonts);
    EXPECT_DOUBLE_EQ(r.lines[0].extra, 0);
    EXPECT_NEAR(r.lines[0].height - r.lines[0].baseline, 0.140625 * 16, 1e-9);
    // A page break alone gives one empty line that ends the page.
    di::DocParagraph only_break;
    only_break.mark = song();
    only_break.items.push_back(di::InPageBreak{});
    auto b = lb::break_paragraph(only_break, 400, 21, fonts);
    ASSERT_EQ(b.lines.size(), 1u);
    EXPECT_TRUE(b.lines[0].page_break_after);
    EXPECT_TRUE(b.lines[0].items.empty());
}

TEST(LineBreak, TabsLabelsAndAlignment) {
    tf::TsFonts fonts;
    // A contents entry: the number ends at the right indent and the tab spans the gap.
    auto p = text_para("标题");
    p.props.right_tab = true;
    p.items.push_back(di::InTab{song()});
    p.items.push_back(di::InText{"12", song()});
    auto r = lb::break_paragraph(p, 200, 21, fonts);
    ASSERT_EQ(r.lines.size(), 1u);
    const auto& items = r.lines[0].items;
    ASSERT_EQ(items.size(), 5u);
    auto last = std::get<lb::PlacedGlyph>(items[4]);
    EXPECT_NEAR(last.x + last.width, 200, 1e-9);
    auto tab = std::get<lb::PlacedTab>(items[2]);
    EXPECT_NEAR(tab.x + tab.width, std::get<lb::PlacedGlyph>(items[3]).x, 1e-9);
    EXPECT_TRUE(r.lines[0].dot_leaders);
    // An ordinary tab goes to the next stop and draws no leader.
    auto q = text_para("姓名");
    q.items.push_back(di::InTab{song()});
    q.items.push_back(di::InText{"张三", song()});
    auto rq = lb::break_paragraph(q, 200, 21, fonts);
    EXPECT_FALSE(rq.lines[0].dot_leaders);
    EXPECT_DOUBLE_EQ(std::get<lb::PlacedGlyph>(rq.lines[0].items[3]).x, 42);

    // A hanging label puts the text at the left indent; without a hanging indent the label tab goes to the next stop.
    auto l = text_para("正文");
    l.label = di::ListLabel{"1.", song(), di::NumSuffix::Tab};
    l.props.first_line = -21;
    l.props.indent_left = 21;
    auto rl = lb::break_paragraph(l, 300, 21, fonts);
    auto xl = xs(rl.lines[0]);
    EXPECT_DOUBLE_EQ(xl[0], 0);
    EXPECT_DOUBLE_EQ(xl[2], 21);
    l.props.first_line = 0;
    auto rl2 = lb::break_paragraph(l, 300, 21, fonts);
    EXPECT_DOUBLE_EQ(xs(rl2.lines[0])[2], 42);

    // Centre and right alignment; justified last lines stay left.
    auto c = text_para("一二");
    c.props.align = di::ParaAlign::Center;
    EXPECT_DOUBLE_EQ(xs(lb::break_paragraph(c, 100, 21, fonts).lines[0])[0], 39.5);
    c.props.align = di::ParaAlign::Right;
    EXPECT_DOUBLE_EQ(xs(lb::break_paragraph(c, 100, 21, fonts).lines[0])[0], 79);
    auto j = text_para("一二三四五");
    j.props.align = di::ParaAlign::Justify;
    auto rj = lb::break_paragraph(j, 40, 21, fonts);  // 3 per line: first justified, last not
    ASSERT_EQ(rj.lines.size(), 2u);
    auto j0 = std::get<lb::PlacedGlyph>(rj.lines[0].items[2]);
    EXPECT_NEAR(j0.x + j0.width, 40, 1e-9);
    EXPECT_DOUBLE_EQ(xs(rj.lines[1])[1], 10.5);
}

// --- pagination ----------------------------------------------------------------------

pg::PageSetupEx small_page() {
    pg::PageSetupEx s;
    s.page.width = 300;
    s.page.height = 200;
    s.page.margin_top = 50;
    s.page.margin_bottom = 50;
    s.page.margin_left = 50;
    s.page.margin_right = 50;  // body 200 wide, 100 high
    return s;
}

di::DocParagraph lines_para(int n, double space_before = 0, double space_after = 0) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "一二三四五六七八九十一二三四五六七八九";  // 19 characters fill one 200 pt line
    auto p = text_para(t);
    p.props.line_rule = di::LineRule::Exact;
    p.props.line = 20;
    p.props.space_before = space_before;
    p.props.space_after = space_after;
    return p;
}

std::vector<std::pair<size_t, double>> line_positions(const pg::TsPaginator& p) {
    std::vector<std::pair<size_t, double>> out;
    for (size_t i = 0; i < p.pages.size(); ++i)
        for (const auto& it : p.pages[i].items)
            if (auto* l = std::get_if<pg::TsPlacedLine>(&it)) out.emplace_back(i, l->y);
    return out;
}

void place(pg::TsPaginator& p, tf::TsFonts& f, const di::DocParagraph& para, double keep = 0) {
    pg::place_paragraph(p, pg::layout_paragraph(21, f, para, p.content_width), keep);
}

TEST(Pagination, SpacingAndBreaks) {
    tf::TsFonts f;
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    EXPECT_DOUBLE_EQ(p.top, 50);
    EXPECT_DOUBLE_EQ(p.bottom, 150);
    place(p, f, lines_para(1, 8, 12));  // first paragraph keeps its space before
    place(p, f, lines_para(1, 6, 0));   // 12 after + 6 before = 12 between
    auto pos = line_positions(p);
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_DOUBLE_EQ(pos[0].second, 58);
    EXPECT_DOUBLE_EQ(pos[1].second, 58 + 20 + 12);
    // Page break before keeps the space; overflow onto a continued page drops it.
    auto pb = lines_para(1, 7, 0);
    pb.props.page_break_before = true;
    place(p, f, pb);
    EXPECT_EQ(p.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(line_positions(p).back().second, 57);
    place(p, f, lines_para(4, 0, 0));  // 77 + 80 > 150: widow rule moves lines
    place(p, f, lines_para(1, 9, 0));
    auto all = line_positions(p);
    EXPECT_EQ(all.back().first, 2u);
}

TEST(Pagination, WidowAndOrphanControl) {
    struct Case {
        int filler, lines;
        bool widow;
        std::vector<size_t> pages_of_lines;
    } cases[] = {
        {4, 3, true, {1, 1, 1}},     // one line would fit: the whole paragraph moves
        {4, 3, false, {0, 1, 1}},    // without widow control the first line stays
        {1, 5, true, {0, 0, 0, 1, 1}},  // all but one fit: two lines move
        {1, 5, false, {0, 0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        tf::TsFonts f;
        auto p = pg::new_paginator(f, small_page(), 0, 0);
        place(p, f, lines_para(c.filler));
        auto para = lines_para(c.lines);
        para.props.widow_control = c.widow;
        place(p, f, para);
        auto pos = line_positions(p);
        std::vector<size_t> got;
        for (size_t i = static_cast<size_t>(c.filler); i < pos.size(); ++i) got.push_back(pos[i].first);
        EXPECT_EQ(got, c.pages_of_lines) << c.filler << "/" << c.lines << "/" << c.widow;
    }
}

TEST(Pagination, KeepRules) {
    tf::TsFonts f;
    // Keep lines together that is taller than the body breaks normally.
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    place(p, f, lines_para(1));
    auto tall = lines_para(7);
    tall.props.keep_lines = true;
    place(p, f, tall);
    EXPECT_EQ(line_positions(p)[1].first, 0u);
    // Keep with next moves the heading and records the new page in its heading entry.
    auto q = pg::new_paginator(f, small_page(), 0, 0);
    place(q, f, lines_para(4));
    auto h = lines_para(1);
    h.props.outline_level = 0;
    h.props.keep_next = true;
    place(q, f, h, 40);
    ASSERT_EQ(q.headings.size(), 1u);
    EXPECT_EQ(q.headings[0].page, 1u);
    EXPECT_DOUBLE_EQ(q.headings[0].y, 50);
    // A line taller than the body on an empty page is placed anyway.
    auto r = pg::new_paginator(f, small_page(), 0, 0);
    auto huge = lines_para(2);
    huge.props.line = 150;
    place(r, f, huge);
    auto pos = line_positions(r);
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[0].first, 0u);
    EXPECT_EQ(pos[1].first, 1u);
}

TEST(Pagination, HardPageBreakStartsAFreshPage) {
    tf::TsFonts f;
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    auto a = lines_para(1);
    a.items.push_back(di::InPageBreak{});
    a.items.push_back(di::InText{"后", song()});
    place(p, f, a);
    EXPECT_EQ(p.pages.size(), 2u);
    EXPECT_FALSE(p.continued);
    place(p, f, lines_para(1, 10, 0));
    auto pos = line_positions(p);
    EXPECT_DOUBLE_EQ(pos.back().second, 50 + 20 + 10);
}

// --- tables ---------------------------------------------------------------------------

di::DocCell cell_with(int lines, double line_height = 20) {
    di::DocCell c;
    for (int i = 0; i < lines; ++i) {
        auto p = text_para("格");
        p.props.line_rule = di::LineRule::Exact;
        p.props.line = line_height;
        c.blocks.push_back(di::DocBlock{p});
    }
    return c;
}

TEST(TableLayout, ColumnWidths) {
    struct Case {
        di::TableWidth w;
        std::vector<double> grid;
        double available;
        double want_total;
    } cases[] = {
        {{di::WidthMode::Auto, 5000}, {100, 300}, 415, 400},
        {{di::WidthMode::Auto, 5000}, {100, 300}, 300, 300},
        {{di::WidthMode::Percent, 0.5}, {100, 300}, 400, 200},
        {{di::WidthMode::Fixed, 123}, {}, 400, 123},
    };
    for (const auto& c : cases) {
        di::DocTable t;
        t.width = c.w;
        t.grid = c.grid;
        di::DocRow r;
        r.cells.resize(3);
        t.rows.push_back(r);
        auto w = pg::column_widths(t, c.available);
        double sum = 0;
        for (double x : w) sum += x;
        EXPECT_NEAR(sum, c.want_total, 1e-9);
        if (c.grid.empty()) EXPECT_EQ(w.size(), 3u);
        else EXPECT_NEAR(w[1] / w[0], 3, 1e-9);
    }
}

di::DocTable header_table(int header_lines, int body_lines, bool cant_split) {
    di::DocTable t;
    t.grid = {100, 100};
    di::Border b{1, {0, 0, 0}};
    t.borders.top = b;
    t.borders.inside_h = di::Border{0.5, {0, 0, 0}};
    di::DocRow h;
    h.header = true;
    h.cells = {cell_with(header_lines), cell_with(header_lines)};
    di::DocRow r;
    r.cant_split = cant_split;
    r.cells = {cell_with(body_lines), cell_with(body_lines / 2)};
    t.rows = {h, r};
    return t;
}

size_t count_lines(const pg::TsPage& p) {
    size_t n = 0;
    for (const auto& it : p.items) n += std::holds_alternative<pg::TsPlacedLine>(it);
    return n;
}

TEST(TableLayout, SplitRowsRepeatHeaders) {
    tf::TsFonts f;
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    auto t = header_table(1, 10, false);
    pg::place_table(p, t);
    ASSERT_GE(p.pages.size(), 3u);
    size_t drawn = 0;
    for (size_t i = 0; i < p.pages.size(); ++i) {
        drawn += count_lines(p.pages[i]);
        if (i == 0) continue;
        // Every continued page starts with the header row under the table's top border.
        const auto* first_seg = std::get_if<pg::TsSegment>(&p.pages[i].items.at(0));
        const auto* first_line = std::get_if<pg::TsPlacedLine>(&p.pages[i].items.at(0));
        ASSERT_TRUE(first_seg || first_line);
        bool top_border = false;
        for (const auto& it : p.pages[i].items)
            if (auto* s = std::get_if<pg::TsSegment>(&it); s && s->y1 == 50 && s->y2 == 50 && s->width == 1) top_border = true;
        EXPECT_TRUE(top_border) << i;
    }
    // Header twice or more, every body line exactly once.
    EXPECT_EQ(drawn, 2 * p.pages.size() + 10 + 5);
}

TEST(TableLayout, LoopingShapesEnd) {
    struct Case {
        int header_lines, body_lines;
        bool cant_split;
    } cases[] = {
        {1, 12, true},  // a cant_split row taller than a page
        {6, 3, false},  // header rows taller than a page
        {4, 12, true},  // headers leaving less than a line
    };
    for (const auto& c : cases) {
        tf::TsFonts f;
        auto p = pg::new_paginator(f, small_page(), 0, 0);
        auto t = header_table(c.header_lines, c.body_lines, c.cant_split);
        pg::place_table(p, t);
        EXPECT_LT(p.pages.size(), 12u) << c.header_lines << "/" << c.body_lines;
        size_t drawn = 0;
        for (const auto& pgx : p.pages) drawn += count_lines(pgx);
        EXPECT_GE(drawn, static_cast<size_t>(c.body_lines + c.body_lines / 2)) << c.header_lines;
    }
}

TEST(TableLayout, StraddlingLineMovesToTheNextSlice) {
    tf::TsFonts f;
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    di::DocTable t;
    t.grid = {100, 100};
    di::DocRow r;
    r.cells = {cell_with(8, 20), cell_with(6, 30)};
    t.rows = {r};
    place(p, f, lines_para(1));  // 20 used: 80 left, cell A fits 4 lines, cell B 2 (60) with its third straddling
    pg::place_table(p, t);
    size_t total = 0;
    for (const auto& pgx : p.pages) total += count_lines(pgx);
    EXPECT_EQ(total, 1u + 8 + 6);
    // No line runs past the body's bottom.
    for (const auto& pgx : p.pages)
        for (const auto& it : pgx.items)
            if (auto* l = std::get_if<pg::TsPlacedLine>(&it)) EXPECT_LE(l->y + l->line.height, 150 + 1e-6);
}

TEST(TableLayout, RowStartsWhereEveryCellShowsItsFirstLine) {
    struct Case {
        double used;       // body used before the table (of 100)
        size_t page1, page2;  // cell lines drawn on each page
    } cases[] = {
        {70, 0, 2},  // 30 left: the 20 pt line fits, the 35 pt one does not: the row moves whole
        {60, 2, 0},  // 40 left: the whole row fits
        {40, 2, 1},  // 60 left: both first lines fit, the split keeps them
    };
    for (const auto& c : cases) {
        tf::TsFonts f;
        auto p = pg::new_paginator(f, small_page(), 0, 0);
        auto filler = lines_para(1);
        filler.props.line = c.used;
        place(p, f, filler);
        di::DocTable t;
        t.grid = {100, 100};
        di::DocRow r;
        auto tall = cell_with(2, 35);
        if (c.used != 40) tall.blocks.pop_back();
        r.cells = {cell_with(1, 20), tall};
        t.rows = {r};
        pg::place_table(p, t);
        ASSERT_GE(p.pages.size(), c.page2 ? 2u : 1u) << c.used;
        EXPECT_EQ(count_lines(p.pages[0]) - 1, c.page1) << c.used;
        if (c.page2) EXPECT_EQ(count_lines(p.pages[1]), c.page2) << c.used;
    }
}

TEST(TableLayout, CantSplitRowMovesWhole) {
    tf::TsFonts f;
    auto p = pg::new_paginator(f, small_page(), 0, 0);
    place(p, f, lines_para(3));
    di::DocTable t;
    t.grid = {200};
    di::DocRow r;
    r.cant_split = true;
    r.cells = {cell_with(3)};
    t.rows = {r};
    pg::place_table(p, t);
    ASSERT_EQ(p.pages.size(), 2u);
    EXPECT_EQ(count_lines(p.pages[1]), 3u);
}

}  // namespace

namespace {

TEST(TypesetFonts, HalfWidthTablesAndFallbacks) {
    namespace tf2 = telka_desktop_lib::store::typeset::font;
    struct Case {
        std::string family;
        char32_t ch;
        double want;  // advance at size 10
    } cases[] = {{"宋体", U'A', 5}, {"宋体", U'中', 10}, {"SimSun", U'é', 5}, {"仿宋_GB2312", U'A', 5},
                 {"仿宋", U'\u00A9', 10}, {"黑体", U'~', 5}, {"楷体", U'\u00E9', 5}};
    tf2::TsFonts fonts;
    for (const auto& c : cases) {
        auto g = tf2::pick_glyph(fonts, c.ch, 10, c.family, c.family, false, false);
        EXPECT_DOUBLE_EQ(g.advance, c.want) << c.family;
    }
    // A character no face covers: not found; half an em outside the tables, the
    // table width (here a full em) for a family that has one.
    auto none = tf2::pick_glyph(fonts, 0x10FFFD, 10, "No Such Font", "宋体", false, false);
    EXPECT_FALSE(none.found);
    EXPECT_DOUBLE_EQ(none.advance, 5);
    auto tabled = tf2::pick_glyph(fonts, 0x10FFFD, 10, "宋体", "宋体", false, false);
    EXPECT_FALSE(tabled.found);
    EXPECT_DOUBLE_EQ(tabled.advance, 10);
    EXPECT_EQ(tf2::fallback_families().size(), 12u);
    EXPECT_EQ(tf2::fallback_families()[9], "AR PL UMing CN");
    auto notes = tf2::layout_notes(3, {"文字方向"}, {});
    EXPECT_EQ(notes, (std::vector<std::string>{"内置排版：本机没有字体能显示其中 3 个字，这些字没有画出来",
                                               "内置排版不支持：文字方向（已按普通文字排）"}));
    std::string fc = tf2::fontconfig_alias_xml();
    auto song = fc.find("<family>宋体</family>");
    ASSERT_NE(song, std::string::npos);
    EXPECT_LT(fc.find("AR PL UMing CN", song), fc.find("</alias>", song));
    EXPECT_NE(fc.find("WenQuanYi Zen Hei Mono"), std::string::npos);
}

}  // namespace

// Table borders drawn as one thin filled bar per cell side (as Word writes them):
// bars that stop short of the rules they meet and the small pieces at crossings.
#include <gtest/gtest.h>

#include "store/reading/extract.hpp"
#include "store/reading/layout.hpp"

using namespace telka_desktop_lib::store;

namespace word_rules {

void text_at(std::vector<layout::LayoutChar>& out, const std::string& s, float x, float y) {
    for (uint32_t c : layout::decode_utf8(s)) {
        out.push_back({c, x, x + 6, y, y + 10});
        x += 6;
    }
}

// A 2 × 2 grid from x 100..300, y 600..500 as add_box sees the drawing: bars of
// `thick` points, vertical bars `gap` points short of each row rule, optional joints.
extract::RulingLines grid(float thick, float gap, float joint_len, bool stroked) {
    extract::RulingLines rl;
    for (float y : {600.f, 550.f, 500.f}) {
        for (float x0 : {100.f, 200.f}) rl.add_box(x0, x0 + 100, y - thick / 2, y + thick / 2, 5);
        if (joint_len > 0) {
            for (float x : {100.f, 200.f, 300.f}) rl.add_box(x - thick / 2, x + thick / 2, y - joint_len / 2, y + joint_len / 2, 5);
        }
    }
    for (float lower : {550.f, 500.f}) {
        for (float x : {100.f, 200.f, 300.f}) rl.add_box(x - thick / 2, x + thick / 2, lower + gap, lower + 50 - gap, 5);
    }
    if (stroked) {
        for (auto& s : rl.segments) s.thickness = 0;  // a stroked line says nothing of its width
    }
    return rl;
}

}  // namespace word_rules

TEST(WordRules, ThinBarsAndJointsCloseTheGrid) {
    struct Case {
        const char* name;
        float thick, gap, joint;
        bool stroked;
        bool table;
    };
    const Case cases[] = {
        {"flush bars", 0.5f, 0, 0, false, true},
        {"bars 3.5 pt short", 0.5f, 3.5f, 0, false, true},
        {"bars 3.5 pt short with joint pieces", 0.5f, 3.5f, 3.9f, false, true},
        {"hairline bars 3.5 pt short with joint pieces", 0.2f, 3.5f, 3.9f, false, true},
        {"hairline bars 3.5 pt short, no joints", 0.2f, 3.5f, 0, false, false},
        {"stroked lines 3.5 pt short keep the plain tolerance", 0.5f, 3.5f, 0, true, false},
        {"stroked lines 1.5 pt short", 0.5f, 1.5f, 0, true, true},
        {"bars 6 pt short stay apart", 0.5f, 6, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rl = word_rules::grid(c.thick, c.gap, c.joint, c.stroked);
        std::vector<layout::LayoutChar> chars;
        word_rules::text_at(chars, "A1", 110, 570);
        word_rules::text_at(chars, "B2", 210, 570);
        word_rules::text_at(chars, "C3", 110, 520);
        word_rules::text_at(chars, "D4", 210, 520);
        auto res = layout::detect_ruling_tables(chars, rl.segments, 10, 6);
        ASSERT_EQ(res.tables.size(), c.table ? 1u : 0u);
        if (c.table) {
            EXPECT_EQ(res.tables[0].rows, (std::vector<std::vector<std::string>>{{"A1", "B2"}, {"C3", "D4"}}));
            EXPECT_EQ(res.used.size(), 8u);
        }
    }
}

TEST(WordRules, AddBoxMakesJointsOnlyFromSmallThinPieces) {
    struct Case {
        float l, r, b, t;
        size_t n;
        bool joint, horizontal;
    };
    const Case cases[] = {
        {0, 0.5f, 0, 3.5f, 1, true, false},   // a short upright piece
        {0, 3.5f, 0, 0.5f, 1, true, true},    // a short flat piece
        {0, 0.5f, 0, 0.5f, 2, true, true},    // a dot: both ways
        {0, 3, 0, 3, 0, false, false},        // a small square is nothing
        {0, 1.5f, 0, 3, 0, false, false},     // thicker than a joint
        {0, 100, 0, 0.5f, 1, false, true},    // a rule, with its thickness
    };
    for (const auto& c : cases) {
        extract::RulingLines rl;
        rl.add_box(c.l, c.r, c.b, c.t, 5);
        ASSERT_EQ(rl.segments.size(), c.n);
        if (c.n) {
            EXPECT_EQ(rl.segments[0].joint, c.joint);
            EXPECT_EQ(rl.segments[0].horizontal, c.horizontal);
            EXPECT_GT(rl.segments[0].thickness, 0);
        }
    }
    // Joints alone never make a grid.
    extract::RulingLines only;
    for (float x : {100.f, 200.f, 300.f})
        for (float y : {600.f, 550.f, 500.f}) only.add_box(x - 0.25f, x + 0.25f, y - 0.25f, y + 0.25f, 5);
    std::vector<layout::LayoutChar> chars;
    word_rules::text_at(chars, "A1", 110, 570);
    word_rules::text_at(chars, "B2", 210, 570);
    EXPECT_TRUE(layout::detect_ruling_tables(chars, only.segments, 10, 6).tables.empty());
}

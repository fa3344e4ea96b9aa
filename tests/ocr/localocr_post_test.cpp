// Engine pre- and post-processing: sizes, boxes, reading order, CTC, dictionary, lines.
#include <gtest/gtest.h>

#include "store/localocr/post.hpp"

namespace lo = telka_desktop_lib::store::localocr;
namespace post = telka_desktop_lib::store::localocr::post;

namespace {

lo::OcrItem item(std::string t, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2, float s = 0.9f) {
    return {std::move(t), s, x1, y1, x2, y2};
}

}  // namespace

TEST(LocalOcrPost, DetectionSizes) {
    struct Case { uint32_t w, h, ew, eh; };
    for (auto c : std::vector<Case>{{4000, 3000, 1792, 1344}, {100, 20, 96, 32}, {10, 10, 32, 32}, {1240, 1754, 1248, 1760}}) {
        auto s = post::detection_size(c.w, c.h);
        EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h;
    }
}

TEST(LocalOcrPost, RecognitionWidths) {
    EXPECT_EQ(post::recognition_width(400, 10), 1920u);
    EXPECT_EQ(post::recognition_width(200, 1), 3200u);
    EXPECT_EQ(post::recognition_width(2, 20), 8u);
}

TEST(LocalOcrPost, ResizeKeepsFlatColourAndShrinks) {
    lo::RgbImage img{std::vector<uint8_t>(40 * 20 * 3, 0), 40, 20};
    for (size_t i = 0; i < img.rgb.size(); i += 3) img.rgb[i] = 200, img.rgb[i + 1] = 100, img.rgb[i + 2] = 50;
    auto r = post::resize(img, 13, 7);
    ASSERT_EQ(r.rgb.size(), 13u * 7 * 3);
    for (size_t i = 0; i < r.rgb.size(); i += 3) {
        EXPECT_EQ(r.rgb[i], 200);
        EXPECT_EQ(r.rgb[i + 1], 100);
        EXPECT_EQ(r.rgb[i + 2], 50);
    }
    // A black left half and a white right half keep their sides when enlarged.
    lo::RgbImage two{{0, 0, 0, 255, 255, 255}, 2, 1};
    auto big = post::resize(two, 8, 1);
    EXPECT_LT(big.rgb[0], 20);
    EXPECT_GT(big.rgb[7 * 3], 235);
}

TEST(LocalOcrPost, DetectionBoxesFollowThresholds) {
    const uint32_t wm = 20, hm = 10;
    auto map_with = [&](uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1, float v) {
        std::vector<float> m(wm * hm, 0.0f);
        for (uint32_t r = r0; r <= r1; ++r)
            for (uint32_t c = c0; c <= c1; ++c) m[r * wm + c] = v;
        return m;
    };
    // Three rows high, score 0.9: one box, scaled by 2 and expanded by d.
    auto m = map_with(2, 4, 3, 12, 0.9f);
    auto boxes = post::detection_boxes(m.data(), m.size(), hm, wm, 40, 20);
    ASSERT_EQ(boxes.size(), 1u);
    // w 10, h 3: d = 30 * 1.6 / 26 = 1.846…
    EXPECT_EQ(boxes[0].x1, 2u);   // (3 - 1.846) * 2 = 2.3
    EXPECT_EQ(boxes[0].y1, 0u);   // (2 - 1.846) * 2 = 0.3
    EXPECT_EQ(boxes[0].x2, 29u);  // (13 + 1.846) * 2 = 29.7
    EXPECT_EQ(boxes[0].y2, 13u);  // (5 + 1.846) * 2 = 13.7
    // Two rows high: dropped.
    m = map_with(2, 3, 3, 12, 0.9f);
    EXPECT_TRUE(post::detection_boxes(m.data(), m.size(), hm, wm, 40, 20).empty());
    // Mean 0.49: dropped.
    m = map_with(2, 4, 3, 12, 0.49f);
    EXPECT_TRUE(post::detection_boxes(m.data(), m.size(), hm, wm, 40, 20).empty());
    // Exactly 0.3 is off.
    m = map_with(2, 4, 3, 12, 0.3f);
    EXPECT_TRUE(post::detection_boxes(m.data(), m.size(), hm, wm, 40, 20).empty());
    // Short map or empty sizes: nothing.
    EXPECT_TRUE(post::detection_boxes(m.data(), 10, hm, wm, 40, 20).empty());
    EXPECT_TRUE(post::detection_boxes(m.data(), m.size(), 0, wm, 40, 20).empty());
}

TEST(LocalOcrPost, LargeRegionDoesNotRecurse) {
    const uint32_t side = 1500;
    std::vector<float> m(size_t(side) * side, 0.95f);
    auto boxes = post::detection_boxes(m.data(), m.size(), side, side, side, side);
    ASSERT_EQ(boxes.size(), 1u);
}

TEST(LocalOcrPost, ReadingOrderRowsAndColumns) {
    std::vector<post::Box> in = {{300, 100, 400, 120}, {10, 102, 100, 122}, {10, 200, 100, 220}, {150, 115, 200, 135}};
    auto out = post::reading_order(in);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].x1, 10u);
    EXPECT_EQ(out[1].x1, 300u);
    EXPECT_EQ(out[2].x1, 150u);  // overlaps its row by less than half: a row of its own
    EXPECT_EQ(out[3].y1, 200u);
}

TEST(LocalOcrPost, CtcDecoding) {
    std::vector<std::string> dict = {"a", "b", " "};
    // steps: a, a, blank, a, b, space → "aab " ; classes 4 (blank + 3)
    std::vector<float> d = {
        0.1f, 0.9f, 0.0f, 0.0f,  //
        0.1f, 0.8f, 0.0f, 0.0f,  //
        0.9f, 0.0f, 0.0f, 0.0f,  //
        0.0f, 0.7f, 0.1f, 0.0f,  //
        0.0f, 0.1f, 0.6f, 0.0f,  //
        0.0f, 0.0f, 0.0f, 0.5f,
    };
    auto r = post::ctc_decode(d.data(), 6, 4, dict);
    EXPECT_EQ(r.text, "aab ");
    EXPECT_NEAR(r.score, (0.9f + 0.7f + 0.6f + 0.5f) / 4, 1e-6);
    // Ties take the first index.
    std::vector<float> tie = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(post::ctc_decode(tie.data(), 1, 4, dict).text, "");
    EXPECT_EQ(post::ctc_decode(tie.data(), 1, 4, dict).score, 0.0f);
}

TEST(LocalOcrPost, DictionaryLines) {
    EXPECT_EQ(post::parse_dictionary("a\nb\nc\n"), (std::vector<std::string>{"a", "b", "c", " "}));
    EXPECT_EQ(post::parse_dictionary("a\r\nb\r\nc\r\n"), (std::vector<std::string>{"a", "b", "c", " "}));
    EXPECT_EQ(post::parse_dictionary("a\n\nc"), (std::vector<std::string>{"a", "", "c", " "}));
    EXPECT_EQ(post::parse_dictionary(""), (std::vector<std::string>{" "}));
}

TEST(LocalOcrPost, AssembleLinesTable) {
    EXPECT_EQ(post::assemble_lines({}), "");
    EXPECT_EQ(post::assemble_lines({item("x", 0, 0, 10, 10, 0.4f), item("  ", 0, 0, 10, 10)}), "");
    // Row 100..120, item 112..132: overlap 8 < half of 20: new line.
    EXPECT_EQ(post::assemble_lines({item("上", 0, 100, 50, 120), item("下", 60, 112, 90, 132)}), "上\n下");
    // 110..130: overlap 10, joins.
    EXPECT_EQ(post::assemble_lines({item("左", 0, 100, 50, 120), item("右", 52, 110, 90, 130)}), "左右");
    // Gap rule: x2 60, next 19 high at 79: no blank; at 80: blank.
    EXPECT_EQ(post::assemble_lines({item("A", 0, 100, 60, 119), item("B", 79, 100, 120, 119)}), "AB");
    EXPECT_EQ(post::assemble_lines({item("A", 0, 100, 60, 119), item("B", 80, 100, 120, 119)}), "A B");
    // Right to left input comes out left to right; equal keys keep input order.
    EXPECT_EQ(post::assemble_lines({item("二", 100, 0, 120, 20), item("一", 0, 0, 20, 20)}), "一 二");
    EXPECT_EQ(post::assemble_lines({item("b", 30, 0, 50, 20), item("a", 0, 0, 20, 20)}), "ab");
    EXPECT_EQ(post::assemble_lines({item("甲", 0, 0, 20, 20), item("乙", 0, 0, 20, 20)}), "甲乙");
    // Zero height never joins.
    EXPECT_EQ(post::assemble_lines({item("行", 0, 0, 20, 20), item("零", 30, 10, 40, 10)}), "行\n零");
    // Trimmed texts.
    EXPECT_EQ(post::assemble_lines({item(" 文 ", 0, 0, 20, 20)}), "文");
}

TEST(LocalOcrPost, JoinItemsKeepsOrder) {
    EXPECT_EQ(post::join_items({item("c", 0, 50, 1, 60, 0.1f), item("a", 0, 0, 1, 1), item("b", 9, 9, 10, 10)}), "c\na\nb");
    EXPECT_EQ(post::shape_text({1, 1, 640}), "[1, 1, 640]");
}

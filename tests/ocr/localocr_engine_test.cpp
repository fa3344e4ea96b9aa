// The recognition steps over scripted sessions: shapes, dictionary match, items.
#include <gtest/gtest.h>

#include "store/localocr/engine.hpp"
#include "store/localocr/ort.hpp"

namespace lo = telka_desktop_lib::store::localocr;
using telka_desktop_lib::Result;
using telka_desktop_lib::err;

namespace {

class ScriptedSession : public lo::Session {
public:
    // Must be set before run is called, since calling an empty std::function throws. The tests
    // replace it between calls to play different model answers.
    std::function<Result<lo::TensorOut>(const std::vector<int64_t>&)> fn;
    // Mutable because run is const in the interface but has to record each shape it was given.
    mutable std::vector<std::vector<int64_t>> shapes;
    Result<lo::TensorOut> run(std::vector<float>&, const std::vector<int64_t>& shape) const override {
        shapes.push_back(shape);
        return fn(shape);
    }
};

// Builds a one-channel probability map, stored row by row. With text it holds one block of 0.9:
// for 96 by 416 that is rows 24 to 47 and columns 52 to 207.
lo::TensorOut map_out(int64_t hm, int64_t wm, bool text) {
    lo::TensorOut t;
    t.is_float = true;
    t.shape = {1, 1, hm, wm};
    t.data.assign(static_cast<size_t>(hm * wm), 0.0f);
    if (text)
        for (int64_t r = hm / 4; r < hm / 2; ++r)
            for (int64_t c = wm / 8; c < wm / 2; ++c) t.data[r * wm + c] = 0.9f;
    return t;
}

}  // namespace

TEST(LocalOcrEngine, ReadsOneBoxAndChecksTheDictionary) {
    lo::RgbImage img{std::vector<uint8_t>(400 * 100 * 3, 255), 400, 100};
    ScriptedSession det, rec;
    det.fn = [](const std::vector<int64_t>& s) -> Result<lo::TensorOut> { return map_out(s[2], s[3], true); };
    std::vector<std::string> dict = {"招", "标", " "};
    rec.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> {
        lo::TensorOut t;
        t.is_float = true;
        t.shape = {1, 3, 4};
        // Three steps of four classes. The best classes are 1, 0 and 2; class 0 is the blank and
        // class k means dict[k - 1], so the text is 招, nothing, 标.
        t.data = {0, 0.9f, 0, 0, 0.9f, 0, 0, 0, 0, 0, 0.8f, 0};
        return t;
    };
    auto items = lo::recognize_with(det, rec, dict, img);
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].text, "招标");
    // Height 100 becomes 96 and width 400 becomes 416, both multiples of 32 (400 / 32 = 12.5,
    // taken up to 13).
    EXPECT_EQ(det.shapes[0], (std::vector<int64_t>{1, 3, 96, 416}));
    EXPECT_EQ(rec.shapes[0][2], 48);

    // One dictionary line fewer: the mismatch text.
    std::vector<std::string> short_dict = {"招", " "};
    // Four classes need three dictionary entries beside the blank; with two the call must fail
    // instead of returning wrong characters.
    auto bad = lo::recognize_with(det, rec, short_dict, img);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "识别模型与字典不匹配（模型 4 类、字典 2 字），请重新下载组件");
}

TEST(LocalOcrEngine, ErrorTextsAndEmptyMaps) {
    lo::RgbImage img{std::vector<uint8_t>(64 * 64 * 3, 255), 64, 64};
    ScriptedSession det, rec;
    // Any call to recognition fails, so the empty map below can succeed only if recognition is not
    // run at all.
    rec.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> { return err("never"); };
    det.fn = [](const std::vector<int64_t>& s) -> Result<lo::TensorOut> { return map_out(s[2], s[3], false); };
    auto empty = lo::recognize_with(det, rec, {" "}, img);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->empty());

    det.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> {
        lo::TensorOut t;
        t.is_float = true;
        t.shape = {1, 1, 640};
        return t;
    };
    EXPECT_EQ(lo::recognize_with(det, rec, {" "}, img).error(), "检测输出形状异常: [1, 1, 640]");
    det.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> { return err("boom"); };
    EXPECT_EQ(lo::recognize_with(det, rec, {" "}, img).error(), "文字检测失败: boom");
    // The kInputFailure prefix selects a different message from the plain "boom" above, and is
    // itself cut from the text shown.
    det.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> { return err(std::string(lo::kInputFailure) + "bad"); };
    EXPECT_EQ(lo::recognize_with(det, rec, {" "}, img).error(), "检测输入构造失败: bad");
    // is_float is left at its default, so the output is refused and type_note becomes the detail
    // in the message.
    det.fn = [](const std::vector<int64_t>&) -> Result<lo::TensorOut> {
        lo::TensorOut t;
        t.type_note = "int64";
        return t;
    };
    EXPECT_EQ(lo::recognize_with(det, rec, {" "}, img).error(), "检测输出异常: int64");
    // With text in the map again, detection passes and the recognition error finally surfaces.
    det.fn = [](const std::vector<int64_t>& s) -> Result<lo::TensorOut> { return map_out(s[2], s[3], true); };
    EXPECT_EQ(lo::recognize_with(det, rec, {" "}, img).error(), "文字识别失败: never");
}

TEST(LocalOcrEngine, RuntimeVersionRule) {
    namespace ort = lo::ort;
    EXPECT_TRUE(ort::version_accepted(ort::parse_version("1.23.2")));
    EXPECT_TRUE(ort::version_accepted(ort::parse_version("1.24.0")));
    // The minor number 0 is below 23, yet this is accepted, so the major number decides first.
    EXPECT_TRUE(ort::version_accepted(ort::parse_version("2.0.0")));
    EXPECT_FALSE(ort::version_accepted(ort::parse_version("1.22.9")));
    EXPECT_FALSE(ort::version_accepted(ort::parse_version("garbage")));
    // The thread count stays within 1 to 4 on whatever machine runs the test.
    EXPECT_GE(lo::thread_count(), 1);
    EXPECT_LE(lo::thread_count(), 4);
}

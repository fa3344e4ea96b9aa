// Tender page OCR: plan and estimate, readability, summary, merge, page sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/limits.hpp"
#include "store/localocr/install.hpp"
#include "store/ocr/ocr.hpp"
#include "store/reading/extracted_doc.hpp"

namespace ocr = telka_desktop_lib::store::ocr;
namespace extract = telka_desktop_lib::store::extract;
namespace limits = telka_desktop_lib::store::limits;
namespace localocr = telka_desktop_lib::store::localocr;

namespace {

// Page numbers count from 1, so range_pages(3) gives 1, 2, 3.
std::vector<uint32_t> range_pages(uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST(OcrPlan, RequestedPagesAreFilteredAndSorted) {
    // The arguments are the candidate pages, the requested pages, whether a vision model is set
    // up, whether vision is chosen, and whether the local component is installed. Page 4 is no
    // candidate and 3 is asked for twice, which leaves 3 and 9.
    auto p = ocr::plan_pages({3, 5, 9}, {9, 3, 3, 4}, false, false, true);
    EXPECT_EQ(p.pages, (std::vector<uint32_t>{3, 9}));
    EXPECT_EQ(p.candidatePages, (std::vector<uint32_t>{3, 5, 9}));
    // Local reading is estimated at 1 to 4 seconds a page, so two pages give 2 to 8, and it costs
    // no tokens.
    EXPECT_EQ(p.estSecsMin, 2u);
    EXPECT_EQ(p.estSecsMax, 8u);
    EXPECT_EQ(p.estTokens, 0u);
    EXPECT_TRUE(p.local);
    // An empty request means all candidates.
    EXPECT_EQ(ocr::plan_pages({3, 5, 9}, {}, false, false, true).pages, (std::vector<uint32_t>{3, 5, 9}));
}

TEST(OcrPlan, LimitsAndNotes) {
    // Vision takes 50 pages at a time, so 70 of 120 are left over. The estimates cover the 50
    // planned pages only, at 1200 tokens and 3 to 15 seconds each.
    auto v = ocr::plan_pages(range_pages(120), {}, true, true, true);
    EXPECT_EQ(v.pages.size(), 50u);
    EXPECT_EQ(v.overLimit, 70u);
    EXPECT_EQ(v.estTokens, 60000u);
    EXPECT_EQ(v.estSecsMin, 150u);
    EXPECT_EQ(v.estSecsMax, 750u);
    EXPECT_NE(v.note.find("另有 70 页超过单次上限（50 页）未纳入，可在本次完成后再识别一批。"), std::string::npos);
    // The local engine has a higher limit of 500 pages, which leaves 100 of 600 over.
    auto l = ocr::plan_pages(range_pages(600), {}, true, false, true);
    EXPECT_EQ(l.pages.size(), 500u);
    EXPECT_EQ(l.overLimit, 100u);

    // Ten pages take 30 to 150 seconds, shown as 0.5 to 2.5 minutes. The local line below has 10
    // to 40 seconds, rounded to 0.2 and 0.7.
    EXPECT_EQ(ocr::plan_pages(range_pages(10), {}, true, true, true).note,
              "将用 AI 视觉模型识别 10 页，预计消耗约 12000 token、耗时 0.5~2.5 分钟。");
    EXPECT_EQ(ocr::plan_pages(range_pages(10), {}, true, false, true).note,
              "将在本机识别 10 页，不联网、不花钱，预计耗时 0.2~0.7 分钟。");
    // A missing vision model does not stop the planning: the plan comes back with visionReady
    // false and a warning in its note.
    auto nv = ocr::plan_pages(range_pages(2), {}, false, true, true);
    EXPECT_FALSE(nv.visionReady);
    EXPECT_NE(nv.note.find("⚠ 当前未配置视觉模型"), std::string::npos);
    auto nl = ocr::plan_pages(range_pages(2), {}, true, false, false);
    // The size as the company page writes it ("46.1 MB"), not a second figure in other units.
    const std::string size = limits::format_bytes(localocr::install::table_bytes(localocr::install::engine_files()));
    EXPECT_NE(nl.note.find("第一次使用要先下载本机识别组件（约 " + size + "），开始识别时会提示。"), std::string::npos) << nl.note;
    EXPECT_NE(size.find(" MB"), std::string::npos);
    auto none = ocr::plan_pages({}, {}, true, false, true);
    EXPECT_TRUE(none.pages.empty());
    EXPECT_EQ(none.note, "这份文件的每一页都有文字层，不需要 AI 识别。");
    // The request is not empty but matches no candidate, so nothing is selected. This note differs
    // from the one for a file that has no candidates.
    EXPECT_EQ(ocr::plan_pages({7}, {2}, true, false, true).note, "没有选中任何页面。请在下面勾选要识别的页码。");
}

// The name is trimmed but compared with its case, so " vision " counts and "Vision" does not. A
// null pointer means no choice was made and gives the local engine.
TEST(OcrPlan, EngineChoice) {
    std::string a = " vision ", b = "Vision", c = "local";
    EXPECT_TRUE(ocr::wants_vision(&a));
    EXPECT_FALSE(ocr::wants_vision(&b));
    EXPECT_FALSE(ocr::wants_vision(&c));
    EXPECT_FALSE(ocr::wants_vision(nullptr));
}

TEST(OcrPage, ReadabilityTable) {
    struct Case { std::string text; bool unreadable; };
    // Filled by bytes, at 3 for each Chinese character: the 60-byte phrase is added eight times,
    // giving 160 characters. The text mentions a blank page, yet a page this long must still count
    // as readable.
    std::string tender150;
    while (tender150.size() < 150 * 3) tender150 += "投标人须知前附表规定本页如有空白页请注明";
    std::vector<Case> cases = {
        {"无文字", true},
        {"抱歉，这张图片太模糊，我无法看清其中的文字内容。", true},
        {tender150, false},
        {"Sorry, I am unable to read this image.", true},
        {"UNABLE TO READ", false},
        {"第 一 章 招标公告", false},
        {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖabc", true},
        {"   ", true},
    };
    // The rows cover refusals in Chinese and English, a refusal phrase in capitals that does not
    // match, a short but real heading, mostly Cyrillic text, and blanks alone.
    for (const auto& c : cases) EXPECT_EQ(ocr::is_unreadable(c.text), c.unreadable) << c.text;
    // Blanks are not counted: ten characters less three spaces leaves 7.
    EXPECT_EQ(ocr::char_count("第 一 章 招标公告"), 7u);
}

TEST(OcrRun, SummaryNotes) {
    std::vector<ocr::OcrPageResult> rs = {{1, "甲", 800, ""},
                                          {2, "乙", 720, ""},
                                          {3, "", 0, "第 3 页没有图片，无法识别（这一页可能是空白页或矢量图形）"},
                                          {4, "", 0, ocr::kUnreadable}};
    auto o = ocr::summarize_results(rs);
    // Two pages have text, and their counts add up to 800 + 720 = 1520. The two others carry a
    // reason, and the note joins those reasons in page order.
    EXPECT_EQ(o.succeeded, 2u);
    EXPECT_EQ(o.failed, 2u);
    EXPECT_EQ(o.charCount, 1520u);
    EXPECT_EQ(o.note,
              "已识别 2 页、共 1520 字，这些页现在会参与解析。另有 2 页未能识别，仍不参与解析。原因：第 3 "
              "页没有图片，无法识别（这一页可能是空白页或矢量图形）；识别结果为空或不可读（可能是空白页/"
              "图片过糊）。OCR 文本可能有错字，由它抽出的条目会自动标成「存疑」，请对照原图核对。");
    // Five equal failures give their reason once, and the opening words change because no page
    // succeeded.
    std::vector<ocr::OcrPageResult> same(5, {1, "", 0, "坏"});
    auto s = ocr::summarize_results(same);
    EXPECT_EQ(s.note, "5 页都没能识别出文字。原因：坏。OCR 文本可能有错字，由它抽出的条目会自动标成「存疑」，请对照原图核对。");
    std::vector<ocr::OcrPageResult> four = {{1, "", 0, "a"}, {2, "", 0, "b"}, {3, "", 0, "c"}, {4, "", 0, "d"}};
    // At most three different reasons are listed, so "d" is left out.
    EXPECT_NE(ocr::summarize_results(four).note.find("原因：a；b；c。"), std::string::npos);
}

// Page 3 succeeds and page 2 fails, with the results passed out of page order. Only the page that
// was read leaves ocr_pages and joins ocr_recovered.
TEST(OcrRun, MergeReplacesPagesAndLists) {
    extract::ExtractedDoc d;
    d.kind = "pdf";
    d.pages = {{1, "文字层", 3}, {2, "", 0}, {3, "", 0}};
    d.ocr_pages = {2, 3};
    d.ocr_recovered = {5};
    d.page_count = 3;
    ocr::merge_into_doc(d, {{3, "第三页识别", 5, ""}, {2, "", 0, "失败"}});
    EXPECT_EQ(d.pages[2].text, "第三页识别");
    EXPECT_EQ(d.pages[2].char_count, 5u);
    EXPECT_EQ(d.ocr_pages, (std::vector<uint32_t>{2}));
    // The new page is merged into the earlier list in sorted order, so 3 comes before the 5 that
    // was there.
    EXPECT_EQ(d.ocr_recovered, (std::vector<uint32_t>{3, 5}));
    // The total is the sum over the pages after the merge: 3 + 0 + 5.
    EXPECT_EQ(d.char_count, 8u);
    EXPECT_EQ(d.page_count, 3u);
}

TEST(OcrImage, NamesSizesAndJpeg) {
    EXPECT_TRUE(ocr::is_ofd_name("标书.OFD"));
    EXPECT_FALSE(ocr::is_ofd_name("scan.ofd.pdf"));
    // A name that is only a leading dot and letters has no extension.
    EXPECT_FALSE(ocr::is_ofd_name(".ofd"));
    auto a4 = ocr::render_plan(595.28f, 841.89f);
    // 595.28 × 2.0833 is 1240.2 and 841.89 × 2.0833 is 1753.9, each rounded to the nearest pixel.
    EXPECT_EQ(a4.width, 1240u);
    EXPECT_EQ(a4.height, 1754u);
    EXPECT_FLOAT_EQ(a4.scale, 2.0833333f);
    auto a0 = ocr::render_plan(2383.94f, 3370.39f);
    // The A0 sides are worked out with the same factor as A4, but the returned scale drops to
    // about 0.593, so that 7022 × 0.593 stays near 4167.
    EXPECT_EQ(a0.width, 4967u);
    EXPECT_EQ(a0.height, 7022u);
    EXPECT_FLOAT_EQ(a0.scale, 4166.6665f / 7022.0f);
    // A page box may claim any size: the plan stays a drawable one, about the
    // recognition's side across, and never converts an out-of-range float.
    const struct {
        // Each row pairs one impossible side with an ordinary one: too large, negative, not a
        // number or infinite.
        float w, h;
    } claimed[] = {{1e30f, 842.0f}, {595.0f, 3e9f}, {-1e30f, 842.0f}, {std::nanf(""), 842.0f},
                   {595.0f, std::numeric_limits<float>::infinity()}};
    for (const auto& c : claimed) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto p = ocr::render_plan(c.w, c.h);
        EXPECT_GE(p.width, 1u);
        EXPECT_GE(p.height, 1u);
        // A scale that is not a number fails this as well, since every comparison with it is
        // false.
        EXPECT_GT(p.scale, 0.0f);
        // The longer side, brought back through the scale, must stay within the limit; the extra 1
        // leaves room for rounding.
        EXPECT_LE(std::max(p.width, p.height) * p.scale / ocr::kRenderScale, ocr::kMaxSide + 1.0f);
    }
    // Five by five pixels at 4 bytes each need 100 bytes. One byte fewer is refused with both
    // numbers in the message, while the 104 bytes below are accepted.
    auto bad = ocr::rgba_to_jpeg(std::vector<uint8_t>(99), 5, 5);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "渲染缓冲区长度异常（99 < 100）");
    EXPECT_TRUE(ocr::rgba_to_jpeg(std::vector<uint8_t>(104, 128), 5, 5).ok());
    // The encoding named in the message is taken from the file extension, and a path without one
    // gives 未知.
    EXPECT_EQ(ocr::unsupported_image_message("Doc_0/Res/img_3.jb2", 4), "第 4 页的扫描图是 jb2 编码，暂不支持识别（目前支持 PNG / JPEG）");
    EXPECT_EQ(ocr::unsupported_image_message("Doc_0/Res/img", 4), "第 4 页的扫描图是 未知 编码，暂不支持识别（目前支持 PNG / JPEG）");
}

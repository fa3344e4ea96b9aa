// Turned pages and Word-drawn table borders through PDFium, and the rounded
// sizes and boxes of the page commands.
#include <gtest/gtest.h>

#include "commands/pdf.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/layout.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace turned_word {

enum class Joint { None, Square, Bar };

// A table drawn the way Word draws cell borders: every border of every cell its
// own thin filled bar, vertical bars stopping `gap` points short of the row rules,
// and small pieces at the crossings.
void add_word_table(PdfPage& page, double x, double top, const std::vector<double>& widths, double row_h,
                    const std::vector<std::vector<std::string>>& cells, double thick, double gap, Joint joint,
                    double joint_len) {
    std::vector<double> xs{x};
    for (double w : widths) xs.push_back(xs.back() + w);
    size_t rows = cells.size();
    for (size_t r = 0; r <= rows; ++r) {
        double y = top - static_cast<double>(r) * row_h;
        for (size_t c = 0; c + 1 < xs.size(); ++c) page.rects.push_back({xs[c] + thick / 2, y - thick / 2, xs[c + 1] - xs[c] - thick, thick});
        for (double cx : xs) {
            if (joint == Joint::Square) page.rects.push_back({cx - thick / 2, y - thick / 2, thick, thick});
            if (joint == Joint::Bar) page.rects.push_back({cx - thick / 2, y - joint_len / 2, thick, joint_len});
        }
    }
    for (size_t r = 0; r < rows; ++r) {
        double upper = top - static_cast<double>(r) * row_h, lower = upper - row_h;
        for (double cx : xs) page.rects.push_back({cx - thick / 2, lower + gap, thick, row_h - 2 * gap});
        for (size_t c = 0; c < cells[r].size(); ++c) {
            page.texts.push_back({xs[c] + 5, lower + row_h / 2 - 4, 10, cells[r][c], true});
        }
    }
}

const std::vector<std::vector<std::string>> kScoring = {
    {"评分项", "分值", "评分标准"},
    {"技术方案", "40", "方案完整合理"},
    {"项目业绩", "20", "每项得五分"},
};
const char* kScoringTable =
    "| 评分项 | 分值 | 评分标准 |\n| --- | --- | --- |\n| 技术方案 | 40 | 方案完整合理 |\n| 项目业绩 | 20 | 每项得五分 |";

}  // namespace turned_word

namespace {

class PdfiumReading : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VORLA_PDF_LAYOUT");
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    }
    TempHome th_;
};

}  // namespace

TEST_F(PdfiumReading, WordDrawnScoringTableIsOneMarkdownTable) {
    using namespace turned_word;
    struct Case {
        const char* name;
        double thick, gap;
        Joint joint;
        double joint_len;
    };
    const Case cases[] = {
        {"bars 3.5 pt short, square joints", 0.5, 3.5, Joint::Square, 0},
        {"bars 3 pt short, no joints", 0.5, 3.0, Joint::None, 0},
        {"bars 1.5 pt short, joints fill the gap", 0.5, 1.5, Joint::Bar, 3.5},
        {"bars 3.5 pt short, joints 3.9 pt long", 0.48, 3.5, Joint::Bar, 3.9},
        {"hairline bars 3.5 pt short, joints 3.9 pt long", 0.25, 3.5, Joint::Bar, 3.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PdfPage> pages(1);
        pages[0].texts.push_back({72, 780, 12, "第三章 评标办法", true});
        add_word_table(pages[0], 72, 700, {110, 60, 160}, 22, kScoring, c.thick, c.gap, c.joint, c.joint_len);
        pages[0].texts.push_back({72, 560, 12, "以上评分由评标委员会独立完成。", true});
        fs::path pdf = th_.root() / "word.pdf";
        write_file(pdf, make_pdf(pages));
        auto d = extract::extract_document(pdf);
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_EQ(d.value().layout.tables, 1u);
        const std::string& text = d.value().pages[0].text;
        EXPECT_NE(text.find(kScoringTable), std::string::npos) << text;
        EXPECT_NE(text.find("以上评分由评标委员会独立完成。"), std::string::npos) << text;
    }
}

TEST_F(PdfiumReading, TurnedPagesReadAsTheUnturnedFile) {
    CommandEnv env;
    fs::path pdf = make_libreoffice_tender(env.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto want = pdftotext_raw_pages(pdf);
    auto flat = extract::extract_document(pdf);
    ASSERT_TRUE(flat.ok()) << flat.error();
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        fs::path turned = env.root() / ("turned" + std::to_string(angle) + ".pdf");
        int st = 0;
        run_cmd("qpdf --rotate=+" + std::to_string(angle) + " " + pdf.string() + " " + turned.string(), &st);
        ASSERT_EQ(st, 0);
        auto on = extract::extract_document(turned);
        ASSERT_TRUE(on.ok()) << on.error();
        EXPECT_TRUE(on.value().ocr_pages.empty());
        ASSERT_EQ(on.value().pages.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(no_ws(on.value().pages[i].text) == no_ws(flat.value().pages[i].text))
                << "page " << i + 1 << ":\n" << on.value().pages[i].text.substr(0, 400);
        }
        EXPECT_EQ(on.value().layout.tables, flat.value().layout.tables);

        ::setenv("VORLA_PDF_LAYOUT", "off", 1);
        auto off = extract::extract_document(turned);
        ::unsetenv("VORLA_PDF_LAYOUT");
        ASSERT_TRUE(off.ok()) << off.error();
        EXPECT_TRUE(off.value().ocr_pages.empty());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_TRUE(no_ws(off.value().pages[i].text) == no_ws(want[i]))
                << "page " << i + 1 << ":\n" << off.value().pages[i].text.substr(0, 400);
        }

        auto r = env.call("tender_extract_text", {{"fileId", env.add_tender_file(turned)}});
        ASSERT_TRUE(r.ok) << r.body;
        auto j = nlohmann::json::parse(r.body);
        EXPECT_EQ(j["doc"]["ocrPages"], nlohmann::json::array());
        EXPECT_FALSE(j["scan"]["needsConfirm"].get<bool>());
    }
    // A single page turned by /Rotate written into the page itself.
    fs::path one = env.root() / "one.pdf";
    int st = 0;
    run_cmd("qpdf --rotate=+90:2 " + pdf.string() + " " + one.string(), &st);
    ASSERT_EQ(st, 0);
    auto d = extract::extract_document(one);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d.value().ocr_pages.empty());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(no_ws(d.value().pages[i].text) == no_ws(flat.value().pages[i].text));
}

TEST(PdfNumbers, SizesAndBoxesAreWrittenAsTheirShortFloatText) {
    struct Case {
        float v;
        const char* text;
    };
    const Case cases[] = {{2.8f, "2.8"},       {11.7f, "11.7"}, {595.28f, "595.28"}, {841.89f, "841.89"},
                          {0.1f, "0.1"},       {612.0f, "612.0"}, {-3.3f, "-3.3"},   {0.0f, "0.0"},
                          {1234.5f, "1234.5"}, {72.25f, "72.25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nlohmann::json(pdf_view::as_written(c.v)).dump(), c.text);
    }
    std::vector<float> boxes{2.8f, 11.7f, 595.28f};
    EXPECT_EQ(nlohmann::json(pdf_view::as_written(boxes)).dump(), "[2.8,11.7,595.28]");
}

TEST_F(PdfiumReading, OutlineAndBoxCommandsWriteRoundedNumbers) {
    CommandEnv env;
    std::vector<PdfPage> pages(1);
    pages[0].texts.push_back({72.3, 700.7, 12, "招标公告 Notice", true});
    fs::path pdf = env.root() / "n.pdf";
    write_file(pdf, make_pdf(pages));
    int64_t id = env.add_tender_file(pdf);
    auto o = env.call("tender_pdf_outline", {{"fileId", id}});
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body.rfind("[{\"widthPt\":595.28,\"heightPt\":841.89,", 0), 0u) << o.body;
    auto b = env.call("tender_pdf_page_boxes", {{"fileId", id}, {"page", 1}});
    ASSERT_TRUE(b.ok) << b.body;
    auto arr = nlohmann::json::parse(b.body);
    ASSERT_GT(arr.size(), 8u);
    for (const auto& v : arr) {
        std::string t = v.dump();
        auto dot = t.find('.');
        EXPECT_TRUE(dot == std::string::npos || t.size() - dot - 1 <= 1) << t;
    }
}

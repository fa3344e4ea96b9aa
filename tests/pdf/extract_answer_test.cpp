// The whole text of the extracted-document answers, pinned.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/pdf.hpp"
#include "json/json_write.hpp"

namespace {

namespace exa = telka_desktop_lib::store::extract;
namespace pca = telka_desktop_lib::store::pdf_commands;
namespace tja = telka_desktop_lib::ipc::json;

exa::ExtractedDoc answer_doc() {
    exa::ExtractedDoc d;
    d.kind = "pdf";
    d.page_count = 3;
    d.char_count = 9;
    d.pages = {{1, "第一页\t\"引号\"", 6}, {3, "", 0}};
    d.ocr_pages = {2};
    d.ocr_recovered = {2, 3};
    d.garbled_pages = {2};
    d.layout.enabled = true;
    d.layout.multi_column_pages = 1;
    d.layout.tables = 2;
    d.layout.dropped_header_footer = {"页眉", "第 1 页"};
    d.layout.dropped_count = 5;
    return d;
}

constexpr const char* kDocText =
    R"({"kind":"pdf","pageCount":3,"charCount":9,"pages":[{"page":1,"text":"第一页\t\"引号\"","charCount":6},)"
    R"({"page":3,"text":"","charCount":0}],"ocrPages":[2],"ocrRecoveredPages":[2,3],)"
    R"("layout":{"enabled":true,"multiColumnPages":1,"tables":2,"droppedHeaderFooter":["页眉","第 1 页"],"droppedCount":5},)"
    R"("garbledPages":[2]})";

}  // namespace

TEST(ExtractAnswerText, EmptyAndFullDocument) {
    EXPECT_EQ(tja::to_text(exa::ExtractedDoc{}),
              R"({"kind":"","pageCount":0,"charCount":0,"pages":[],"ocrPages":[],"ocrRecoveredPages":[],)"
              R"("layout":{"enabled":false,"multiColumnPages":0,"tables":0,"droppedHeaderFooter":[],"droppedCount":0},)"
              R"("garbledPages":[]})");
    EXPECT_EQ(tja::to_text(answer_doc()), kDocText);
}

TEST(ExtractAnswerText, TenderTextWithScanAndCacheFlag) {
    pca::TenderText t;
    t.doc = answer_doc();
    t.from_cache = true;
    EXPECT_EQ(tja::to_text(pca::extract_text_answer(t)),
              std::string(R"({"doc":)") + kDocText +
                  R"(,"scan":{"pageCount":3,"ocrPages":[2],"ocrPercent":33,"needsConfirm":true,)"
                  R"("summary":"共 3 页，其中 1 页有文字层但无法使用（乱码，约 33%），这些页不会参与解析",)"
                  R"("garbledPages":[2]},"fromCache":true})");
}

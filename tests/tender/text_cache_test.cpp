#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fixture.hpp"
#include "json/json_write.hpp"
#include "store/records/tender.hpp"

namespace tender = telka_desktop_lib::store::tender;
namespace ex = telka_desktop_lib::store::extract;
using namespace tender_test;

namespace {

class TextCache : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        tender::ProjectInput in;
        in.name = "项目";
        int64_t pid = *tender::insert_project(db(), in);
        exec("INSERT INTO tender_file(project_id,file_name) VALUES(" + std::to_string(pid) + ",'a.pdf')");
        fid_ = db().last_insert_rowid();
    }
    ex::ExtractedDoc doc(uint32_t pages) {
        ex::ExtractedDoc d;
        d.kind = "pdf";
        d.page_count = pages;
        for (uint32_t i = 1; i <= pages; ++i) {
            std::string t = "第" + std::to_string(i) + "页 正文";
            d.pages.push_back({i, t, 6, i % 2 ? "1" : ""});  // a line's margin mark, or none
            d.char_count += 6;
        }
        d.ocr_pages = {3, 4};
        d.garbled_pages = {4};
        d.ocr_recovered = {5};
        d.layout.enabled = true;
        d.layout.multi_column_pages = 2;
        d.layout.tables = 1;
        d.layout.dropped_header_footer = {"某某项目招标文件", "第 1 页"};
        d.layout.dropped_count = 7;
        return d;
    }
    std::optional<ex::ExtractedDoc> load(const std::string& hash) {
        auto r = tender::load_text_cache(db(), fid_, hash);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : std::nullopt;
    }
    int64_t fid_ = 0;
    const std::string hash_ = std::string(64, 'a');
};

TEST_F(TextCache, ThreeHundredPagesRoundTripUnderTheirHashOnly) {
    auto d = doc(300);
    ASSERT_TRUE(tender::save_text_cache(db(), fid_, hash_, d).ok());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_file_text WHERE file_id=" + std::to_string(fid_)), 300);
    auto back = load(hash_);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, d);
    EXPECT_FALSE(load(std::string(64, 'b')).has_value());
    EXPECT_FALSE(load(std::string(64, 'A')).has_value());  // upper case is another hash
    EXPECT_FALSE(load("").has_value());
    EXPECT_EQ(text("SELECT text_ocr_pages FROM tender_file"), "[3,4]");
    EXPECT_EQ(text("SELECT text_garbled_pages FROM tender_file"), "[4]");
    EXPECT_EQ(text("SELECT text_layout_json FROM tender_file"),
              "{\"enabled\":true,\"multiColumnPages\":2,\"tables\":1,"
              "\"droppedHeaderFooter\":[\"某某项目招标文件\",\"第 1 页\"],\"droppedCount\":7}");
}

TEST_F(TextCache, EmptyHashIsNeverACacheKey) {
    EXPECT_FALSE(tender::save_text_cache(db(), fid_, "", doc(2)).ok());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM tender_file_text"), 0);
    // A row whose stored hash is empty never matches, whatever is asked.
    exec("UPDATE tender_file SET text_page_count=1");
    exec("INSERT INTO tender_file_text(file_id,page,text) VALUES(" + std::to_string(fid_) + ",1,'x')");
    EXPECT_FALSE(load("").has_value());
}

TEST_F(TextCache, ClearAndBrokenMetadata) {
    ASSERT_TRUE(tender::save_text_cache(db(), fid_, hash_, doc(3)).ok());
    ASSERT_TRUE(tender::clear_text_cache(db(), fid_).ok());
    EXPECT_FALSE(load(hash_).has_value());
    EXPECT_EQ(text("SELECT text_kind FROM tender_file"), "pdf");  // kept by a clear
    ASSERT_TRUE(tender::save_text_cache(db(), fid_, hash_, doc(3)).ok());
    exec("UPDATE tender_file SET text_layout_json='', text_ocr_pages='not json', text_ocr_recovered='[1,-2]'");
    auto back = load(hash_);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->layout, telka_desktop_lib::store::layout::LayoutReport{});
    EXPECT_TRUE(back->ocr_pages.empty());
    EXPECT_TRUE(back->ocr_recovered.empty());
    EXPECT_TRUE(back->garbled_pages.empty());  // no OCR page left for the garbled list to name
    EXPECT_FALSE(tender::load_text_cache(db(), 999, hash_)->has_value());
    ASSERT_TRUE(tender::clear_text_cache(db(), fid_).ok());
    EXPECT_EQ(text("SELECT text_garbled_pages FROM tender_file"), "");
}

// Garbled pages as a cache written before they were stored ('') and as another writer may have left them (pages
// no longer among the OCR pages, or out of order): only OCR pages are garbled, ascending.
TEST_F(TextCache, GarbledPagesAreAlwaysOcrPages) {
    struct Row {
        std::string stored;
        std::vector<uint32_t> want;
    };
    const std::vector<Row> rows{{"", {}}, {"not json", {}}, {"[4]", {4}}, {"[4,3,9]", {3, 4}}, {"[5]", {}}};
    ASSERT_TRUE(tender::save_text_cache(db(), fid_, hash_, doc(6)).ok());
    for (const auto& r : rows) {
        exec("UPDATE tender_file SET text_garbled_pages='" + r.stored + "'");
        auto back = load(hash_);
        ASSERT_TRUE(back.has_value()) << r.stored;
        EXPECT_EQ(back->ocr_pages, (std::vector<uint32_t>{3, 4})) << r.stored;
        EXPECT_EQ(back->garbled_pages, r.want) << r.stored;
    }
}

TEST_F(TextCache, FailedSaveKeepsThePreviousCache) {
    auto old = doc(2);
    ASSERT_TRUE(tender::save_text_cache(db(), fid_, hash_, old).ok());
    auto bad = doc(3);
    bad.pages[2].page = 2;  // two pages with one number break the unique index on the last insert
    auto s = tender::save_text_cache(db(), fid_, std::string(64, 'c'), bad);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind("写抽取文本失败: ", 0), 0u) << s.error();
    auto back = load(hash_);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, old);
}

TEST(LayoutJson, ParseRules) {
    auto r = tender::parse_layout_report("{\"tables\":3}");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->tables, 3u);
    EXPECT_FALSE(r->enabled);
    EXPECT_FALSE(tender::parse_layout_report("{\"tables\":1,\"tables\":2}").ok());
    EXPECT_FALSE(tender::parse_layout_report("{\"enabled\":1}").ok());
    EXPECT_FALSE(tender::parse_layout_report("").ok());
    EXPECT_FALSE(tender::parse_u32_array("[1,2] x").ok());
    EXPECT_FALSE(tender::parse_u32_array("[4294967296]").ok());
    EXPECT_EQ(*tender::parse_u32_array(" [1, 2] "), (std::vector<uint32_t>{1, 2}));
}

TEST(ScanSummary, PercentAndConfirmation) {
    struct Case {
        uint32_t pages;
        std::vector<uint32_t> ocr, garbled;
        uint32_t pct;
        bool confirm;
        std::string summary;
    };
    const Case cases[] = {
        {10, {1, 2, 3}, {}, 30, true, "共 10 页，其中 3 页没有文字层（约 30%），这些页不会参与解析"},
        {7, {1, 2}, {}, 28, false, "共 7 页，其中 2 页没有文字层（约 28%），这些页不会参与解析"},
        {0, {1}, {}, 0, false, "共 0 页，其中 1 页没有文字层（约 0%），这些页不会参与解析"},
        {5, {}, {}, 0, false, "全部 5 页均有文字层，可直接解析"},
        // A text layer that is there but cannot be used is not called missing.
        {4, {1, 2, 3, 4}, {1, 2, 3, 4}, 100, true, "共 4 页，其中 4 页有文字层但无法使用（乱码，约 100%），这些页不会参与解析"},
        {10, {2, 5, 7}, {5}, 30, true,
         "共 10 页，其中 3 页读不出文字（2 页没有文字层、1 页的文字层乱码、无法使用，约 30%），这些页不会参与解析"},
        // A garbled page that OCR has recovered since is no longer counted.
        {10, {2}, {5}, 10, false, "共 10 页，其中 1 页没有文字层（约 10%），这些页不会参与解析"},
    };
    for (const auto& c : cases) {
        ex::ExtractedDoc d;
        d.page_count = c.pages;
        d.ocr_pages = c.ocr;
        d.garbled_pages = c.garbled;
        auto s = tender::scan_summary(d);
        EXPECT_EQ(s.ocr_percent, c.pct);
        EXPECT_EQ(s.needs_confirm, c.confirm);
        EXPECT_EQ(s.summary, c.summary);
    }
    tender::ScanSummary s;
    s.ocr_percent = 50;
    EXPECT_FALSE(tender::ocr_pages_note("a.pdf", s).has_value());
    for (uint32_t i = 1; i <= 25; ++i) s.ocr_pages.push_back(i);
    EXPECT_EQ(*tender::ocr_pages_note("a.pdf", s),
              "a.pdf：第 1、2、3、4、5、6、7、8、9、10、11、12、13、14、15、16、17、18、19、20 页 等 25 页"
              "无文字层（约占 50%），本次解析未覆盖这些页");
    s.ocr_pages.resize(20);
    EXPECT_EQ(tender::ocr_pages_note("a.pdf", s)->find("等"), std::string::npos);
    // Pages with a garbled layer are named apart from the pages without one.
    s.ocr_pages = {1, 2, 3};
    s.garbled_pages = {2, 3};
    EXPECT_EQ(*tender::ocr_pages_note("a.pdf", s),
              "a.pdf：第 1 页无文字层，第 2、3 页的文字层乱码、无法使用（约占 50%），本次解析未覆盖这些页");
    s.ocr_pages = {2, 3};
    EXPECT_EQ(*tender::ocr_pages_note("a.pdf", s), "a.pdf：第 2、3 页的文字层乱码、无法使用（约占 50%），本次解析未覆盖这些页");
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(tender::scan_summary(ex::ExtractedDoc{})),
              "{\"pageCount\":0,\"ocrPages\":[],\"ocrPercent\":0,\"needsConfirm\":false,"
              "\"summary\":\"全部 0 页均有文字层，可直接解析\",\"garbledPages\":[]}");
}

}  // namespace

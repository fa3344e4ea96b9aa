#include <gtest/gtest.h>

#include <future>

#include "commands/pdf.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PdfCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VORLA_PDF_LAYOUT");
        pdfium::set_resource_dir(build_resources_dir());
        ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
        std::vector<PdfPage> pages(3);
        for (int i = 0; i < 3; ++i) {
            pages[i].texts.push_back({72, 800, 10, "项目招标文件页眉", true});
            for (int k = 0; k < 6; ++k) pages[i].texts.push_back({72, 700.0 - 20 * k, 12, "正文内容第" + std::to_string(k) + "行说明", true});
            pages[i].texts.push_back({280, 40, 10, std::to_string(i + 1), false});
        }
        add_ruled_table(pages[1], 72, 500, 120, 24, {{"名称", "数量"}, {"水泥", "200吨"}}, true);
        pages[2].texts.push_back({72, 400, 12, "营 业 执 照", true});
        src_ = env_.root() / "tender.pdf";
        write_file(src_, make_pdf(pages));
        id_ = env_.add_tender_file(src_);
    }
    static int jpeg_width(const json& bytes) {
        std::vector<uint8_t> j = bytes.get<std::vector<uint8_t>>();
        for (size_t i = 2; i + 9 < j.size();) {
            if (j[i] != 0xFF) return 0;
            uint8_t m = j[i + 1];
            size_t len = (j[i + 2] << 8) | j[i + 3];
            if (m >= 0xC0 && m <= 0xC3) return (j[i + 7] << 8) | j[i + 8];
            i += 2 + len;
        }
        return 0;
    }
    CommandEnv env_;
    fs::path src_;
    int64_t id_ = 0;
};

}  // namespace

TEST_F(PdfCommands, ExtractTextCachesAndAnswersInOrder) {
    auto first = env_.call("tender_extract_text", {{"fileId", id_}});
    ASSERT_TRUE(first.ok) << first.body;
    auto j = json::parse(first.body);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(first.body.rfind("{\"doc\":{\"kind\":\"pdf\",\"pageCount\":3,\"charCount\":", 0), 0u) << first.body.substr(0, 80);
    EXPECT_FALSE(j["fromCache"].get<bool>());
    EXPECT_EQ(j["doc"]["pages"].size(), 3u);
    EXPECT_EQ(j["doc"]["layout"]["droppedCount"], 6);
    EXPECT_GE(j["doc"]["layout"]["tables"].get<int>(), 1);
    EXPECT_EQ(j["scan"]["summary"], "全部 3 页均有文字层，可直接解析");
    EXPECT_EQ(j["doc"]["pages"][0]["text"].get<std::string>().find("页眉"), std::string::npos);

    auto second = env_.call("tender_extract_text", {{"fileId", id_}});
    ASSERT_TRUE(second.ok) << second.body;
    auto j2 = json::parse(second.body);
    EXPECT_TRUE(j2["fromCache"].get<bool>());
    EXPECT_EQ(j2["doc"], j["doc"]);

    // A fresh row read with the rebuild off has no tables.
    ::setenv("VORLA_PDF_LAYOUT", "off", 1);
    fs::path copy = env_.root() / "copy.pdf";
    fs::copy_file(src_, copy);
    auto off = env_.call("tender_extract_text", {{"fileId", env_.add_tender_file(copy)}});
    ::unsetenv("VORLA_PDF_LAYOUT");
    ASSERT_TRUE(off.ok) << off.body;
    EXPECT_EQ(json::parse(off.body)["doc"]["layout"]["tables"], 0);

    auto missing = env_.call("tender_extract_text", {{"fileId", 999}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body.rfind("文件不存在: ", 0), 0u) << missing.body;
}

// The answer written in pieces (as vorla-cli takes it) and the answer made whole
// are the text of the answer record made from the loaded document, for a fresh
// extraction and from the cache, layout on and off, for a PDF and an OFD; the
// cache rows written from the pieces' temporary file are the rows of a whole one.
TEST_F(PdfCommands, AnswerInPiecesIsTheRecordText) {
    namespace pc = telka_desktop_lib::store::pdf_commands;
    namespace tj = telka_desktop_lib::ipc::json;
    struct Case {
        const char* name;
        fs::path file;
        const char* layout;
    };
    const fs::path ofd = fs::path(VORLA_FIXTURES_DIR) / "ofd" / "reader-helloworld.ofd";
    for (const auto& c : {Case{"pdf", src_, nullptr}, Case{"pdf, layout off", src_, "off"}, Case{"ofd", ofd, nullptr}}) {
        SCOPED_TRACE(c.name);
        if (c.layout) ::setenv("VORLA_PDF_LAYOUT", c.layout, 1);
        else ::unsetenv("VORLA_PDF_LAYOUT");
        extract::Job job;
        job.cancel = std::make_shared<std::atomic<bool>>(false);
        // Three rows of the same file: each first call extracts.
        int64_t loaded_id = env_.add_tender_file(c.file), pieces_id = env_.add_tender_file(c.file),
                whole_id = env_.add_tender_file(c.file);
        std::string pieces;
        tj::Writer::Sink out = [&](std::string_view p) {
            pieces.append(p);
            return true;
        };
        for (bool cached : {false, true}) {
            SCOPED_TRACE(cached ? "from the cache" : "fresh");
            auto loaded = pc::load_tender_text(env_.db(), loaded_id, job);
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            ASSERT_EQ(loaded.value().from_cache, cached);
            const std::string want = tj::to_text(pc::extract_text_answer(std::move(loaded).value()));
            pieces.clear();
            auto sent = pc::extract_text_reply(env_.db(), pieces_id, job, &out);
            ASSERT_TRUE(sent.ok()) << sent.error();
            EXPECT_TRUE(sent.value().empty());
            EXPECT_EQ(pieces, want);
            auto whole = pc::extract_text_reply(env_.db(), whole_id, job, nullptr);
            ASSERT_TRUE(whole.ok()) << whole.error();
            EXPECT_EQ(whole.value(), want);
        }
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        auto a = tender::load_text_cache(g->get(), loaded_id, tender::get_file(g->get(), loaded_id).value().sha256);
        auto b = tender::load_text_cache(g->get(), pieces_id, tender::get_file(g->get(), pieces_id).value().sha256);
        ASSERT_TRUE(a.ok() && b.ok() && a.value() && b.value());
        EXPECT_FALSE(b.value()->pages.empty());
        EXPECT_EQ(*a.value(), *b.value());
    }
    ::unsetenv("VORLA_PDF_LAYOUT");
}

TEST_F(PdfCommands, StaleCacheIsRebuiltAndNoCopyRefused) {
    ASSERT_TRUE(env_.call("tender_extract_text", {{"fileId", id_}}).ok);
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g->get().exec("UPDATE tender_file SET sha256='' WHERE id=" + std::to_string(id_)).ok());
    }
    auto again = env_.call("tender_extract_text", {{"fileId", id_}});
    ASSERT_TRUE(again.ok) << again.body;
    EXPECT_TRUE(json::parse(again.body)["fromCache"].get<bool>());  // hash recomputed equals the cached one
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE tender_file SET text_sha256='old' WHERE id=" + std::to_string(id_)).ok());
    }
    auto rebuilt = env_.call("tender_extract_text", {{"fileId", id_}});
    ASSERT_TRUE(rebuilt.ok);
    EXPECT_FALSE(json::parse(rebuilt.body)["fromCache"].get<bool>());
    {
        auto g = env_.db().conn();
        ASSERT_TRUE(g->get().exec("UPDATE tender_file SET file_path='' WHERE id=" + std::to_string(id_)).ok());
    }
    for (const char* cmd : {"tender_extract_text", "tender_pdf_outline"}) {
        auto r = env_.call(cmd, {{"fileId", id_}});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.body, "该文件没有本地副本（可能来自导入的项目包且导出时源文件已丢失）");
    }
}

TEST_F(PdfCommands, OutlineBoxesAndImages) {
    auto o = env_.call("tender_pdf_outline", {{"fileId", id_}});
    ASSERT_TRUE(o.ok) << o.body;
    auto outline = json::parse(o.body);
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_EQ(o.body.rfind("[{\"widthPt\":", 0), 0u);
    std::string t0 = outline[0]["text"];
    auto b = env_.call("tender_pdf_page_boxes", {{"fileId", id_}, {"page", 1}});
    ASSERT_TRUE(b.ok) << b.body;
    size_t chars = 0;
    for (unsigned char c : t0) if ((c & 0xC0) != 0x80) ++chars;
    EXPECT_EQ(json::parse(b.body).size(), chars * 4);
    struct Case { int asked, got; };
    for (auto c : {Case{0, 300}, Case{300, 300}, Case{1200, 1200}, Case{5000, 2400}}) {
        auto r = env_.call("tender_pdf_page_image", {{"fileId", id_}, {"page", 1}, {"width", c.asked}});
        ASSERT_TRUE(r.ok) << r.body.substr(0, 200);
        EXPECT_EQ(jpeg_width(json::parse(r.body)), c.got) << c.asked;
    }
    auto bad = env_.call("tender_pdf_page_image", {{"fileId", id_}, {"page", 0}, {"width", 300}});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "第 0 页不存在");
}

// The window asks for byte answers as bytes: the same JPEG as the JSON list's values,
// with no text in between; a failure stays the message text.
TEST_F(PdfCommands, PageImageAsRawBytes) {
    namespace ipc = telka_desktop_lib::ipc;
    auto raw_call = [&](const json& args) {
        auto parsed = ipc::Args::from_json_text(args.dump());
        EXPECT_TRUE(parsed.ok());
        auto done = std::make_shared<std::promise<ipc::Outcome>>();
        ipc::Call call;
        call.name = "tender_pdf_page_image";
        call.args = std::move(parsed).value();
        call.raw_bytes = true;
        call.responder = ipc::Responder([done](bool ok, std::string body) { done->set_value({ok, std::move(body)}); });
        EXPECT_TRUE(env_.dispatcher().dispatch(std::move(call)));
        return done->get_future().get();
    };
    json args = {{"fileId", id_}, {"page", 2}, {"width", 800}};
    auto listed = env_.call("tender_pdf_page_image", args);
    ASSERT_TRUE(listed.ok) << listed.body.substr(0, 200);
    auto raw = raw_call(args);
    ASSERT_TRUE(raw.ok) << raw.body.substr(0, 200);
    std::vector<uint8_t> from_list = json::parse(listed.body).get<std::vector<uint8_t>>();
    ASSERT_GT(from_list.size(), 1000u);
    EXPECT_EQ(raw.body, std::string(from_list.begin(), from_list.end()));
    EXPECT_EQ(static_cast<unsigned char>(raw.body[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(raw.body[1]), 0xD8);
    EXPECT_EQ(jpeg_width(json(from_list)), 800);
    auto missing = raw_call({{"fileId", id_}, {"page", 9}, {"width", 800}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body, "第 9 页不存在");
}

TEST_F(PdfCommands, CompanyPages) {
    fs::path upper = env_.root() / "LICENSE.PDF";
    fs::copy_file(src_, upper);
    auto r = env_.call("company_pdf_pages", {{"path", upper.string()}});
    ASSERT_TRUE(r.ok) << r.body;
    auto j = json::parse(r.body);
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(r.body.rfind("[{\"page\":1,\"hasText\":true,\"mentionsLicense\":false}", 0), 0u) << r.body;
    EXPECT_TRUE(j[2]["mentionsLicense"].get<bool>());
    fs::path png = env_.root() / "scan.png";
    write_file(png, "x");
    auto refused = env_.call("company_pdf_pages", {{"path", png.string()}});
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.body.find("企业资料识别只接受 .pdf 类型的文件"), std::string::npos) << refused.body;
    auto img = env_.call("company_pdf_page_image", {{"path", upper.string()}, {"page", 1}, {"width", 600}});
    ASSERT_TRUE(img.ok);
    EXPECT_EQ(jpeg_width(json::parse(img.body)), 600);
}

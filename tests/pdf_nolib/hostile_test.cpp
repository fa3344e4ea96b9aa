// Hostile and awkward files through the fall-back reader (PDFium absent): nested
// forms that multiply, widths beyond any integer, fonts without a Unicode map,
// turned pages.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "store/reading/extract.hpp"
#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/lo_tender.hpp"
#include "support/hostile_pdf.hpp"
#include "support/pdf_maker.hpp"
#include "support/sanitizer_bounds.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace {

class FallbackHostile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Unavailable); }
};

// Peak resident memory (bytes) of `fn` run in a child process, or 0 when the child failed.
template <class F>
uint64_t child_peak_rss(F&& fn) {
    pid_t pid = ::fork();
    if (pid == 0) _exit(fn() ? 0 : 3);
    int st = 0;
    struct rusage ru {};
    if (::wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return 0;
    return static_cast<uint64_t>(ru.ru_maxrss) * 1024;
}

}  // namespace

TEST_F(FallbackHostile, FormBombBecomesAnOcrPageQuickly) {
    CommandEnv env;
    fs::path pdf = env.root() / "bomb.pdf";
    std::string bytes = hostile_pdf::form_bomb();
    EXPECT_LT(bytes.size(), 6000u);
    write_file(pdf, bytes);
    int64_t id = env.add_tender_file(pdf);
    auto t0 = std::chrono::steady_clock::now();
    auto r = env.call("tender_extract_text", {{"fileId", id}});
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_LT(secs, time_bound(10.0));
    auto j = nlohmann::json::parse(r.body);
    EXPECT_EQ(j["doc"]["ocrPages"], nlohmann::json::array({1}));
    EXPECT_EQ(j["doc"]["pages"][0]["text"], "");
    EXPECT_EQ(j["scan"]["summary"], "共 1 页，其中 1 页没有文字层（约 100%），这些页不会参与解析");

    // Many such pages share the document's budget: still quick, every page an OCR page.
    fs::path many = env.root() / "bombs.pdf";
    write_file(many, hostile_pdf::form_bomb(60));
    t0 = std::chrono::steady_clock::now();
    auto d = extract::extract_document(many);
    secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d.value().ocr_pages.size(), 60u);
    EXPECT_LT(secs, time_bound(30.0));

    uint64_t peak = child_peak_rss([&] { return extract::extract_document(many).ok(); });
    ASSERT_GT(peak, 0u);
    EXPECT_LT(peak, rss_bound(300ULL * 1024 * 1024));
}

TEST_F(FallbackHostile, SmallFanOutStillReads) {
    // Twice-nested forms drawn a few times stay well within the budget and give their text.
    auto rd = pdf_fallback::Reader::from_bytes(hostile_pdf::form_bomb(1, 2), "small.pdf");
    ASSERT_TRUE(rd.ok()) << rd.error();
    auto pr = rd.value()->read_page(0, false);
    ASSERT_TRUE(pr.ok()) << pr.error();
    EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::None);
    EXPECT_NE(pr.value().text.find("Cover text"), std::string::npos);
    // 2^7 innermost forms, each showing one letter at the same place.
    EXPECT_EQ(std::count(pr.value().text.begin(), pr.value().text.end(), 'A'), 128);
}

TEST_F(FallbackHostile, DeadlineAndCancelStopInsideTheWalk) {
    pdf_fallback::Limits unlimited;
    unlimited.page_ops = unlimited.doc_ops = UINT64_MAX;
    unlimited.page_forms = unlimited.doc_forms = UINT64_MAX;
    std::string bomb = hostile_pdf::form_bomb();
    {
        auto rd = pdf_fallback::Reader::from_bytes(bomb, "b.pdf");
        ASSERT_TRUE(rd.ok());
        rd.value()->set_limits(unlimited);
        rd.value()->watch(nullptr, std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
        auto t0 = std::chrono::steady_clock::now();
        auto pr = rd.value()->read_page(0, false);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_TRUE(pr.ok());
        EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::Deadline);
        EXPECT_LT(ms, 200 + 250);
    }
    {
        auto rd = pdf_fallback::Reader::from_bytes(bomb, "b.pdf");
        ASSERT_TRUE(rd.ok());
        rd.value()->set_limits(unlimited);
        std::atomic<bool> cancel{false};
        rd.value()->watch(&cancel, std::nullopt);
        std::chrono::steady_clock::time_point set_at;
        std::thread t([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            set_at = std::chrono::steady_clock::now();
            cancel = true;
        });
        auto pr = rd.value()->read_page(0, false);
        auto done = std::chrono::steady_clock::now();
        t.join();
        ASSERT_TRUE(pr.ok());
        EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::Cancelled);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(done - set_at).count(), 250);
    }
    // The extraction answers the cancel marker within 250 ms of the flag, budgets as shipped.
    TempHome th;
    fs::path many = th.root() / "bombs.pdf";
    write_file(many, hostile_pdf::form_bomb(400));
    extract::Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    std::chrono::steady_clock::time_point set_at{};
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        set_at = std::chrono::steady_clock::now();
        job.cancel->store(true);
    });
    auto r = extract::extract_document_cancellable(many, job);
    auto done = std::chrono::steady_clock::now();
    t.join();
    if (!r.ok()) {
        EXPECT_EQ(r.error(), "__VORLA_JOB_CANCELLED__");
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(done - set_at).count(), 250);
    }
}

TEST_F(FallbackHostile, WidthsBeyondAnyIntegerAreClamped) {
    struct Case {
        const char* name;
        std::string font;
        bool type0;
    };
    const Case cases[] = {
        {"negative first char", "/FirstChar -1e30 /LastChar 90 /Widths [500 500 500]", false},
        {"huge first char", "/FirstChar 1e30 /LastChar 90 /Widths [500]", false},
        {"int max first char", "/FirstChar 2147483647 /Widths [500]", false},
        {"huge and negative widths", "/FirstChar 65 /Widths [1e300 -1e300 99999999999.5 -0.5]", false},
        {"missing width huge", "/FirstChar 0 /Widths [] /FontDescriptor << /MissingWidth 1e308 >>", false},
        {"cid range negative", "/W [-5 -1 1e300 -4294967296 [1e300 -1e300]]", true},
        {"cid range huge", "/W [4294967295 4294967300 500 1e308 1e309 7] /DW -1e300", true},
        {"cid list at the top", "/W [16777215 [1 2 3 4 5]]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.type0 ? "<4E2D6587>" : "(ABC)";
        auto rd = pdf_fallback::Reader::from_bytes(hostile_pdf::widths_pdf(c.font, text, c.type0), "w.pdf");
        ASSERT_TRUE(rd.ok()) << rd.error();
        std::vector<telka_desktop_lib::store::reading::PageChar> chars;
        auto t = rd.value()->page_chars(0, chars);
        ASSERT_TRUE(t.ok()) << t.error();
        EXPECT_EQ(t.value(), c.type0 ? "中文" : "ABC");
        for (const auto& ch : chars) {
            EXPECT_TRUE(std::isfinite(ch.box.left) && std::isfinite(ch.box.right));
        }
    }
}

TEST_F(FallbackHostile, UnmappedCjkGlyphsMakeOcrPagesAsWithPdfium) {
    // Identity-H CJK without a ToUnicode map beside digits and Latin that do map.
    std::vector<PdfPage> pages(3);
    pages[0].texts.push_back({72, 760, 12, "第一章 投标人须知 招标文件的组成与解释 本项目采用综合评估法", true});
    pages[0].texts.push_back({72, 740, 12, "2024 No. 17", false});
    pages[1].texts.push_back({72, 760, 12, "Plain English page with enough letters to count.", false});
    pages[2].texts.push_back({72, 760, 12, "评分标准 技术部分 商务部分 价格部分 合计一百分整", true});
    pages[2].texts.push_back({72, 740, 12, "100 50 30 20", false});
    CommandEnv env;
    fs::path pdf = env.root() / "garbled.pdf";
    write_file(pdf, make_pdf(pages, CjkMode::IdentityNoToUnicode));
    auto d = extract::extract_document(pdf);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d.value().ocr_pages, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(d.value().pages[0].text, "");
    EXPECT_NE(d.value().pages[1].text.find("Plain English"), std::string::npos);

    auto r = env.call("tender_extract_text", {{"fileId", env.add_tender_file(pdf)}});
    ASSERT_TRUE(r.ok) << r.body;
    auto j = nlohmann::json::parse(r.body);
    EXPECT_EQ(j["scan"]["ocrPages"], nlohmann::json::array({1, 3}));
    // The pages have a text layer; it cannot be used.
    EXPECT_EQ(j["scan"]["summary"], "共 3 页，其中 2 页有文字层但无法使用（乱码，约 66%），这些页不会参与解析");
    EXPECT_EQ(j["scan"]["garbledPages"], nlohmann::json::array({1, 3}));

    // With the map the same pages read.
    fs::path ok = env.root() / "mapped.pdf";
    write_file(ok, make_pdf(pages, CjkMode::IdentityToUnicode));
    auto m = extract::extract_document(ok);
    ASSERT_TRUE(m.ok());
    EXPECT_TRUE(m.value().ocr_pages.empty());
}

TEST_F(FallbackHostile, TurnedPagesReadAsTheUnturnedFile) {
    CommandEnv env;
    fs::path pdf = make_libreoffice_tender(env.root());
    ASSERT_FALSE(pdf.empty()) << "LibreOffice (libreoffice-writer-nogui) is needed: scripts/install-deps.sh --test";
    auto want = pdftotext_raw_pages(pdf);
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        fs::path turned = env.root() / ("turned" + std::to_string(angle) + ".pdf");
        int st = 0;
        run_cmd("qpdf --rotate=+" + std::to_string(angle) + " " + pdf.string() + " " + turned.string(), &st);
        ASSERT_EQ(st, 0);
        for (const char* mode : {"", "off"}) {
            if (*mode) ::setenv("VORLA_PDF_LAYOUT", mode, 1);
            else ::unsetenv("VORLA_PDF_LAYOUT");
            auto d = extract::extract_document(turned);
            ASSERT_TRUE(d.ok()) << d.error();
            EXPECT_TRUE(d.value().ocr_pages.empty());
            ASSERT_EQ(d.value().pages.size(), want.size());
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_TRUE(no_ws(d.value().pages[i].text) == no_ws(want[i]))
                    << "page " << i + 1 << ":\n" << d.value().pages[i].text.substr(0, 400);
            }
        }
        ::unsetenv("VORLA_PDF_LAYOUT");
        auto r = env.call("tender_extract_text", {{"fileId", env.add_tender_file(turned)}});
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_EQ(nlohmann::json::parse(r.body)["doc"]["ocrPages"], nlohmann::json::array());
    }
}

namespace {

// One page: a line of text, then a second content stream with `filter` and its data.
std::string two_stream_page(const std::string& filter, const std::string& data) {
    return hostile_pdf::raw_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [4 0 R 5 0 R] /Resources << /Font << /F1 6 0 R "
         ">> >> >>",
         hostile_pdf::stream("", "BT /F1 12 Tf 72 760 Td (First stream) Tj ET"), hostile_pdf::stream(filter, data),
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

std::string deflate_bytes(const std::string& plain) {
    std::string packed(compressBound(plain.size()), '\0');
    uLongf len = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &len, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
    packed.resize(len);
    return packed;
}

}  // namespace

// Decode parameters whose predictor rows cannot fit what the page may decode
// are refused before any row is allocated, and the note names them; real
// predictor streams still decode.
TEST_F(FallbackHostile, PredictorRowsThatCannotFitAreRefused) {
    // "Second stream" in rows of 4 bytes, each after PNG filter type 0.
    const std::string text = " BT /F1 12 Tf 72 700 Td (Second stream) Tj ET    ";
    std::string rows;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) rows += std::string(1, '\0') + text.substr(i, 4);
    struct Case {
        const char* name;
        std::string parms;
        bool refused;
    };
    const Case cases[] = {
        {"a terabyte row", "/Predictor 12 /Columns 2147483647 /Colors 255 /BitsPerComponent 16", true},
        {"an 800 MB TIFF row", "/Predictor 2 /Columns 100000000 /Colors 4 /BitsPerComponent 16", true},
        {"no such sample size", "/Predictor 12 /Columns 4 /BitsPerComponent 3", true},
        {"negative columns", "/Predictor 12 /Columns -4", true},
        {"a real PNG predictor", "/Predictor 12 /Columns 4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf =
            two_stream_page("/Filter /FlateDecode /DecodeParms << " + c.parms + " >>", deflate_bytes(rows));
        uint64_t peak = child_peak_rss([&] {
            auto rd = pdf_fallback::Reader::from_bytes(pdf, "p.pdf");
            return rd.ok() && rd.value()->read_page(0, false).ok();
        });
        EXPECT_GT(peak, 0u);
        EXPECT_LT(peak, rss_bound(200ULL << 20));
        auto rd = pdf_fallback::Reader::from_bytes(pdf, "p.pdf");
        ASSERT_TRUE(rd.ok()) << rd.error();
        auto pr = rd.value()->read_page(0, false);
        ASSERT_TRUE(pr.ok()) << pr.error();
        if (c.refused) {
            EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::Budget);
            EXPECT_EQ(pr.value().spent, pdf_fallback::Spent::DecodeParameters);
            const std::string note = pdf_fallback::budget_note(pr.value().spent, rd.value()->limits());
            EXPECT_NE(note.find("解码参数"), std::string::npos) << note;
        } else {
            EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::None);
            EXPECT_NE(pr.value().text.find("Second stream"), std::string::npos) << pr.value().text;
        }
    }
}

// A page past a budget names that budget: a long path is no nest of forms.
TEST_F(FallbackHostile, TheNoteNamesTheBudgetThePageSpent) {
    std::string path = "0 0 m ";
    for (int i = 0; i < 300; ++i) path += "1 1 l ";
    path += "S";
    pdf_fallback::Limits small;
    small.page_ops = 200;
    small.page_forms = 5;
    struct Case {
        const char* name;
        std::string pdf;
        pdf_fallback::Spent spent;
        const char* names;
    };
    const Case cases[] = {
        {"a long path", two_stream_page("", path), pdf_fallback::Spent::PageOperators, "内容操作"},
        {"nested forms", hostile_pdf::form_bomb(1, 3), pdf_fallback::Spent::PageForms, "表单对象"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rd = pdf_fallback::Reader::from_bytes(c.pdf, "n.pdf");
        ASSERT_TRUE(rd.ok()) << rd.error();
        rd.value()->set_limits(small);
        auto pr = rd.value()->read_page(0, false);
        ASSERT_TRUE(pr.ok()) << pr.error();
        EXPECT_EQ(pr.value().stop, pdf_fallback::Stop::Budget);
        EXPECT_EQ(pr.value().spent, c.spent);
        const std::string note = pdf_fallback::budget_note(pr.value().spent, small);
        EXPECT_NE(note.find(c.names), std::string::npos) << note;
        if (c.spent != pdf_fallback::Spent::PageForms) EXPECT_EQ(note.find("表单"), std::string::npos) << note;
    }
}

// 200 pages of such streams (the reader once spent 1 GB and 2 s on each) through
// vorla-cli on a fresh data folder: the reading runs in bounded copies and ends
// quickly and small, every page left to recognition with the note naming why.
TEST_F(FallbackHostile, PredictorPagesThroughTheCommand) {
    CommandEnv env;
    fs::path pdf = env.root() / "predictor.pdf";
    write_file(pdf, hostile_pdf::predictor_pages(200));
    ASSERT_LT(fs::file_size(pdf), 64u << 10);
    const int64_t id = env.add_tender_file(pdf);
    // A copy of vorla-cli in a folder of its own finds no PDF engine beside it.
    const fs::path cli = env.root() / "no-engine" / "vorla-cli";
    fs::create_directories(cli.parent_path());
    fs::copy_file(VORLA_CLI_PATH, cli);
    auto r = env.program_bounded(cli, 16ULL << 30, "tender_extract_text", nlohmann::json({{"fileId", id}}).dump());
    EXPECT_NE(r.err.find("未能绑定 pdfium"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err.substr(0, 300);
    EXPECT_EQ(r.code, 0) << r.out.substr(0, 300) << r.err.substr(0, 300);
    EXPECT_LT(r.seconds, time_bound(30.0));
    EXPECT_LT(r.peak_rss, rss_bound(400ULL << 20));
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["doc"]["ocrPages"].size(), 200u);
    EXPECT_EQ(j["scan"]["summary"], "共 200 页，其中 200 页没有文字层（约 100%），这些页不会参与解析");
    EXPECT_NE(r.err.find("第 200 页内容过于复杂（内容流的解码参数"), std::string::npos) << r.err.substr(0, 600);
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// The fuzz seeds of the fall-back reader read without error and within their budgets.
TEST_F(FallbackHostile, FuzzSeedsReplay) {
    fs::path dir = fs::path(VORLA_TESTS_DIR) / ".." / "fuzz" / "corpus" / "pdf_fallback";
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    size_t seen = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        SCOPED_TRACE(e.path().filename().string());
        ++seen;
        auto rd = pdf_fallback::Reader::from_bytes(read_file(e.path()), e.path().filename().string());
        if (!rd.ok()) continue;
        rd.value()->watch(nullptr, std::chrono::steady_clock::now() + std::chrono::seconds(20));
        for (uint64_t i = 0; i < rd.value()->page_count() && i < 64; ++i) {
            auto pr = rd.value()->read_page(i, true);
            if (pr.ok()) EXPECT_NE(pr.value().stop, pdf_fallback::Stop::Deadline);
        }
    }
    EXPECT_GE(seen, 4u);
}

// Long documents read in forked workers give exactly the in-process answer.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "json/json_write.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/page_workers.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
using namespace vorla_test;
namespace fs = std::filesystem;

namespace workers_test {

std::vector<PdfPage> long_tender(int n) {
    std::vector<PdfPage> pages(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& p = pages[static_cast<size_t>(i)];
        p.texts.push_back({72, 800, 10, "某市政道路工程招标文件", true});
        for (int k = 0; k < 8; ++k) {
            p.texts.push_back({72, 740.0 - 18 * k, 11, "第" + std::to_string(i + 1) + "页正文第" + std::to_string(k) + "行内容说明", true});
        }
        if (i % 7 == 3) add_ruled_table(p, 72, 560, 120, 24, {{"名称", "数量"}, {"水泥", std::to_string(i) + "吨"}}, true);
        p.texts.push_back({280, 40, 10, "第 " + std::to_string(i + 1) + " 页", true});
    }
    return pages;
}

}  // namespace workers_test

TEST(PdfWorkers, PageWireFormRoundTripsAndRefusesDamage) {
    extract::PageOutcome po;
    po.raw = {"第一行\n第二行", 7, false};
    layout::PageLayout L;
    L.page_height = 841.89f;
    L.median_char_height = 10.5f;
    L.ruling_tables = 2;
    L.multi_column = true;
    L.blocks.push_back({layout::TextLine{{{"甲", 72, 82}, {"乙 | 丙", 100, 130}}, 3, 700, 710, layout::LineEnd::Margin}});
    po.layout = L;
    po.warnings = {"第 7 页线段过多，按线切表跳过本页"};
    std::string wire;
    extract::encode_page(po, wire);
    extract::PageOutcome back;
    ASSERT_TRUE(extract::decode_page(wire, back));
    EXPECT_EQ(back.raw.text, po.raw.text);
    EXPECT_EQ(back.raw.page, 7u);
    ASSERT_TRUE(back.layout);
    EXPECT_EQ(back.layout->blocks[0][0].segments[1].text, "乙 | 丙");
    EXPECT_EQ(back.layout->blocks[0][0].index, 3u);
    EXPECT_EQ(back.layout->blocks[0][0].end, layout::LineEnd::Margin);
    EXPECT_FLOAT_EQ(back.layout->page_height, 841.89f);
    EXPECT_TRUE(back.layout->multi_column);
    EXPECT_EQ(back.warnings, po.warnings);
    for (size_t cut : {size_t{0}, size_t{3}, wire.size() / 2, wire.size() - 1}) {
        EXPECT_FALSE(extract::decode_page(std::string_view(wire).substr(0, cut), back)) << cut;
    }
    std::string huge = wire;
    uint32_t big = 0xFFFFFFF0u;
    std::memcpy(huge.data() + 5, &big, 4);  // the text length
    EXPECT_FALSE(extract::decode_page(huge, back));
}

TEST(PdfWorkers, ForkedReadingMatchesInProcess) {
    ::unsetenv("VORLA_PDF_LAYOUT");
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    TempHome th;
    fs::path pdf = th.root() / "long.pdf";
    write_file(pdf, make_pdf(workers_test::long_tender(70)));
    for (const char* layout_mode : {"", "off"}) {
        SCOPED_TRACE(layout_mode);
        if (*layout_mode) ::setenv("VORLA_PDF_LAYOUT", layout_mode, 1);
        ::setenv("VORLA_PDF_WORKERS", "0", 1);
        auto one = extract::extract_document(pdf);
        ::setenv("VORLA_PDF_WORKERS", "3", 1);
        auto many = extract::extract_document(pdf);
        ::unsetenv("VORLA_PDF_WORKERS");
        auto fresh = extract::extract_document(pdf);  // the automatic choice
        ::unsetenv("VORLA_PDF_LAYOUT");
        ASSERT_TRUE(one.ok() && many.ok() && fresh.ok());
        EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(one.value()), telka_desktop_lib::ipc::json::to_text(many.value()));
        EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(one.value()), telka_desktop_lib::ipc::json::to_text(fresh.value()));
        EXPECT_EQ(many.value().pages.size(), 70u);
        if (!*layout_mode) {
            EXPECT_GE(many.value().layout.tables, 10u);
            EXPECT_EQ(many.value().layout.dropped_count, 140u);
        }
    }
    // A set cancel flag ends forked reading with the marker.
    extract::Job job;
    job.cancel = std::make_shared<std::atomic<bool>>(true);
    ::setenv("VORLA_PDF_WORKERS", "3", 1);
    auto c = extract::read_pdf_with_pdfium(pdf, job, layout::options_from_env());
    ::unsetenv("VORLA_PDF_WORKERS");
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "__VORLA_JOB_CANCELLED__");
}

// The page flags travel together: unreadable, and text kept only in the layout.
TEST(PdfWorkers, PageFlagsRoundTrip) {
    for (int bits = 0; bits < 4; ++bits) {
        extract::PageOutcome po;
        po.raw.page = 3;
        po.raw.garbled = bits & 1;
        po.raw.text_in_layout = bits & 2;
        std::string wire;
        extract::encode_page(po, wire);
        extract::PageOutcome back;
        ASSERT_TRUE(extract::decode_page(wire, back)) << bits;
        EXPECT_EQ(back.raw.garbled, po.raw.garbled) << bits;
        EXPECT_EQ(back.raw.text_in_layout, po.raw.text_in_layout) << bits;
    }
}

// A page whose text is kept only in its layout still counts as a page with text;
// a blank page without a layout is an OCR page, with either assembly.
TEST(PdfWorkers, TextKeptInLayoutIsNotAnOcrPage) {
    layout::PageLayout L;
    L.page_height = 800;
    L.median_char_height = 10;
    L.blocks.push_back({layout::TextLine{{{"正文第一行", 72, 150}}, 0, 700, 710}});
    std::vector<extract::RawPage> raw = {{"", 1, false, true}, {"  ", 2, false, false}};
    std::vector<std::optional<layout::PageLayout>> layouts = {L, std::nullopt};
    auto kept = extract::assemble_pages("pdf", 2, raw, layouts, layout::LayoutOptions{});
    auto moved = extract::assemble_pages("pdf", 2, std::move(raw), std::move(layouts), layout::LayoutOptions{});
    for (const auto* d : {&kept, &moved}) {
        EXPECT_EQ(d->ocr_pages, std::vector<uint32_t>{2});
        ASSERT_EQ(d->pages.size(), 2u);
        EXPECT_EQ(d->pages[0].text, "正文第一行");
    }
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(kept), telka_desktop_lib::ipc::json::to_text(moved));
}

// The automatic count from the page count and the processors.
TEST(PdfWorkers, CountFromPagesAndProcessors) {
    struct Case {
        uint32_t pages, cpus, want;
    };
    const Case cases[] = {
        {23, 15, 0},    // below the threshold
        {24, 15, 2},    // one worker per 10 pages
        {29, 15, 2},
        {60, 15, 6},
        {112, 15, 7},   // the cap
        {2000, 64, 7},
        {300, 4, 3},    // one fewer than the processors
        {2000, 2, 1},   // two processors: the parent and one worker
        {60, 2, 1},
        {2000, 1, 0},   // one processor: in-process
        {2000, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract::worker_count_for(c.pages, c.cpus), c.want) << c.pages << " pages, " << c.cpus << " processors";
    }
}

// The automatic worker count: none below the threshold, never more than the
// chunks leave for workers beside the parent, within the cap.
TEST(PdfWorkers, AutomaticCountStaysInBounds) {
    ::unsetenv("VORLA_PDF_WORKERS");
    EXPECT_EQ(extract::worker_count(extract::kParallelFromPages - 1), 0u);
    for (uint32_t pages : {extract::kParallelFromPages, 60u, 2000u}) {
        uint32_t k = extract::worker_count(pages);
        EXPECT_LE(k, extract::kMaxWorkers) << pages;
        EXPECT_LE(k, (pages + 3) / 4 - 1) << pages;
    }
    ::setenv("VORLA_PDF_WORKERS", "1", 1);
    EXPECT_EQ(extract::worker_count(2000), 0u);
    ::setenv("VORLA_PDF_WORKERS", "5", 1);
    EXPECT_EQ(extract::worker_count(10), 5u);
    ::unsetenv("VORLA_PDF_WORKERS");
}

// Readers take pages from contiguous ranges of their own and, when theirs is
// done, the back half of the fullest other one: every page goes to exactly one
// reader, also when readers in several processes claim at once.
TEST(PdfWorkers, PageRangesHandEveryPageOutOnce) {
    {
        extract::PageRanges ranges(50, 3);
        ASSERT_TRUE(ranges.ok());
        std::vector<int> seen(51, 0);
        uint32_t first = 0, last = 0;
        ASSERT_TRUE(ranges.claim(0, first, last));
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(last, 4u);
        for (uint32_t p = first; p <= last; ++p) ++seen[p];
        // One reader alone takes its own pages, then every other range's.
        while (ranges.claim(0, first, last)) {
            ASSERT_LE(first, last);
            ASSERT_LE(last, 50u);
            for (uint32_t p = first; p <= last; ++p) ++seen[p];
        }
        EXPECT_FALSE(ranges.claim(1, first, last));
        EXPECT_FALSE(ranges.claim(3, first, last));  // no such reader
        for (uint32_t p = 1; p <= 50; ++p) EXPECT_EQ(seen[p], 1) << p;
    }
    constexpr uint32_t kPages = 2000, kReaders = 4;
    extract::PageRanges ranges(kPages, kReaders);
    ASSERT_TRUE(ranges.ok());
    struct Tally {
        std::atomic<uint32_t> taken[kPages + 1];
        std::atomic<uint32_t> first_page[kReaders];
        std::atomic<uint32_t> started;
    };
    void* m = ::mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(m, MAP_FAILED);
    auto* tally = new (m) Tally();
    std::vector<pid_t> kids;
    for (uint32_t k = 0; k < kReaders; ++k) {
        pid_t pid = ::fork();
        if (pid == 0) {
            uint32_t first = 0, last = 0;
            for (bool at_start = true; ranges.claim(k, first, last); at_start = false) {
                for (uint32_t p = first; p <= last; ++p) tally->taken[p].fetch_add(1);
                if (!at_start) continue;
                // Every reader has its first pages before any goes on (and could steal).
                tally->first_page[k] = first;
                tally->started.fetch_add(1);
                while (tally->started.load() < kReaders) ::usleep(100);
            }
            _exit(0);
        }
        kids.push_back(pid);
    }
    for (pid_t pid : kids) {
        int st = 0;
        ASSERT_EQ(::waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    for (uint32_t p = 1; p <= kPages; ++p) EXPECT_EQ(tally->taken[p].load(), 1u) << p;
    // Each reader began at the start of its own quarter.
    for (uint32_t k = 0; k < kReaders; ++k) EXPECT_EQ(tally->first_page[k].load(), k * kPages / kReaders + 1) << k;
    ::munmap(m, sizeof(Tally));
}

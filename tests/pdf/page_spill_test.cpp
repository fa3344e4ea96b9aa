// Pages kept in a temporary file until assembly give the answer assembly gives
// from memory, whatever order they arrive in.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "json/json_write.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/page_spill.hpp"

using namespace telka_desktop_lib::store;

namespace page_spill_test {

// Page i: a running header and footer (dropped across pages), two body lines, a
// two-column row block on some pages, a page without a layout or text on others.
extract::PageOutcome page(uint32_t i) {
    extract::PageOutcome po;
    po.raw.page = i;
    if (i % 9 == 4) {
        po.raw.text = i % 2 ? "  " : "第" + std::to_string(i) + "页只有原始文本";
        return po;
    }
    layout::PageLayout L;
    L.page_height = 842;
    L.median_char_height = 10;
    L.multi_column = i % 5 == 0;
    uint64_t idx = 0;
    std::vector<layout::TextLine> block;
    block.push_back({{{"某市政道路工程招标文件", 200, 400}}, idx++, 800, 810});
    block.push_back({{{"第" + std::to_string(i) + "页正文第一行", 72, 300}}, idx++, 700, 710});
    if (i % 3 == 0) {
        block.push_back({{{"名称", 72, 100}, {"数量", 300, 330}}, idx++, 680, 690});
        block.push_back({{{"水泥", 72, 100}, {std::to_string(i) + "吨", 300, 330}}, idx++, 665, 675});
        block.push_back({{{"钢筋", 72, 100}, {"3 吨", 300, 330}}, idx++, 650, 660});
    }
    block.push_back({{{"第 " + std::to_string(i) + " 页", 280, 310}}, idx++, 40, 50});
    L.blocks.push_back(std::move(block));
    po.layout = std::move(L);
    po.raw.text_in_layout = true;
    po.warnings = {"第 " + std::to_string(i) + " 页的说明"};
    return po;
}

}  // namespace page_spill_test

TEST(PdfPageSpill, SameAnswerAsAssemblyInMemory) {
    struct Case {
        const char* name;
        uint32_t pages;
        bool reversed;
        layout::LayoutOptions sw;
    };
    layout::LayoutOptions no_hf;
    no_hf.header_footer = false;
    layout::LayoutOptions no_tables;
    no_tables.tables = false;
    const Case cases[] = {
        {"in order", 40, false, {}},
        {"reversed", 40, true, {}},
        {"no header/footer removal", 25, true, no_hf},
        {"no tables", 25, false, no_tables},
        {"two pages (too few for running lines)", 2, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<extract::RawPage> raw;
        std::vector<std::optional<layout::PageLayout>> layouts;
        for (uint32_t i = 1; i <= c.pages; ++i) {
            auto po = page_spill_test::page(i);
            raw.push_back(po.raw);
            layouts.push_back(po.layout);
        }
        auto want = extract::assemble_pages("pdf", c.pages, raw, layouts, c.sw);
        extract::PageSpill spill(c.pages);
        for (uint32_t k = 0; k < c.pages; ++k) {
            uint32_t i = c.reversed ? c.pages - k : k + 1;
            EXPECT_TRUE(spill.put(page_spill_test::page(i), c.sw));
        }
        EXPECT_FALSE(spill.put(page_spill_test::page(1), c.sw));  // kept once
        auto outside = page_spill_test::page(1);
        outside.raw.page = c.pages + 1;
        EXPECT_FALSE(spill.put(std::move(outside), c.sw));
        EXPECT_FALSE(spill.in_memory());
        auto got = extract::assemble_spilled("pdf", c.pages, spill, c.sw);
        ASSERT_TRUE(got.ok()) << got.error();
        EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(got.value()), telka_desktop_lib::ipc::json::to_text(want));
        if (c.pages >= 3 && c.sw.header_footer) {
            EXPECT_GT(got.value().layout.dropped_count, 0u);
        }
    }
}

// A page that never arrived cannot be assembled: the assembly says so.
TEST(PdfPageSpill, MissingPageIsAnError) {
    extract::PageSpill spill(3);
    ASSERT_TRUE(spill.put(page_spill_test::page(1), {}));
    ASSERT_TRUE(spill.put(page_spill_test::page(3), {}));
    EXPECT_TRUE(spill.has(3));
    EXPECT_FALSE(spill.has(2));
    auto got = extract::assemble_spilled("pdf", 3, spill, {});
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("第 2 页"), std::string::npos) << got.error();
}

// With a sink, assembly hands each page over in order instead of keeping it:
// the pages it took and the rest of the answer are the answer without a sink;
// a page the sink refuses stops the assembly with the sink's text.
TEST(PdfPageSpill, PagesGoToTheSinkAsAssembled) {
    const uint32_t n = 30;
    auto fill = [&](extract::PageSpill& spill) {
        for (uint32_t i = 1; i <= n; ++i) ASSERT_TRUE(spill.put(page_spill_test::page(i), {}));
    };
    extract::PageSpill plain(n);
    fill(plain);
    auto want = extract::assemble_spilled("pdf", n, plain, {});
    ASSERT_TRUE(want.ok()) << want.error();

    extract::PageSpill spill(n);
    fill(spill);
    std::vector<extract::ExtractedPage> taken;
    extract::PageSink sink{[&](extract::ExtractedPage&& p) -> telka_desktop_lib::Status {
                               taken.push_back(std::move(p));
                               return {};
                           },
                           [&] { taken.clear(); }};
    auto got = extract::assemble_spilled("pdf", n, spill, {}, &sink);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_TRUE(got.value().pages.empty());
    ASSERT_EQ(taken.size(), n);
    got.value().pages = taken;
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(got.value()), telka_desktop_lib::ipc::json::to_text(want.value()));
    EXPECT_GT(got.value().layout.dropped_count, 0u);

    extract::PageSpill again(n);
    fill(again);
    size_t given = 0;
    extract::PageSink refusing{[&](extract::ExtractedPage&&) -> telka_desktop_lib::Status {
                                   if (++given == 3) return telka_desktop_lib::err("磁盘已满");
                                   return {};
                               },
                               nullptr};
    auto failed = extract::assemble_spilled("pdf", n, again, {}, &refusing);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "磁盘已满");
    EXPECT_EQ(given, 3u);
}

// Assembled pages wait with their JSON form (in memory, in the temporary file at
// once, or moved there past the first page) and come back as they were; clearing
// forgets them, and a page past the end is refused.
TEST(PdfAssembledPages, KeepsEachPageAndItsJson) {
    const std::vector<extract::ExtractedPage> pages = {
        {1, "第一页\t\"引号\"\n\\反斜杠", 12, "10"}, {2, "", 0, ""}, {3, std::string(100000, 'x') + "末尾", 100002, ""},
        {5, "\x01控制", 3, "?"}};
    for (size_t in_memory : {size_t{1} << 20, size_t{0}, size_t{100}})
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(std::to_string(in_memory) + " bytes in memory, round " + std::to_string(round));
        extract::AssembledPages kept(in_memory);
        if (round == 1) {  // pages put before are forgotten
            ASSERT_TRUE(kept.put(pages[2]).ok());
            kept.clear();
        }
        uint64_t json_bytes = 0;
        for (const auto& p : pages) {
            ASSERT_TRUE(kept.put(p).ok());
            json_bytes += telka_desktop_lib::ipc::json::to_text(p).size();
        }
        ASSERT_EQ(kept.size(), pages.size());
        EXPECT_EQ(kept.json_bytes(), json_bytes);
        // Read back out of order: each record stands alone.
        for (size_t i : {size_t{3}, size_t{0}, size_t{2}, size_t{1}}) {
            extract::ExtractedPage back;
            std::string json;
            ASSERT_TRUE(kept.get(i, back, json));
            EXPECT_EQ(back, pages[i]);
            EXPECT_EQ(json, telka_desktop_lib::ipc::json::to_text(pages[i]));
        }
        extract::ExtractedPage none;
        std::string json;
        EXPECT_FALSE(kept.get(pages.size(), none, json));
        kept.clear();
        EXPECT_EQ(kept.size(), 0u);
        EXPECT_EQ(kept.json_bytes(), 0u);
    }
}

// No room on the temporary disk (a file size limit here, met in the middle of a
// page): the pages kept so far and the rest go to memory and all come back as
// they were.
TEST(PdfAssembledPages, FullDiskKeepsThePagesInMemory) {
    struct Limit {
        rlimit old{};
        void (*old_signal)(int) = nullptr;
        Limit(rlim_t bytes) {
            ::getrlimit(RLIMIT_FSIZE, &old);
            old_signal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
            rlimit lim = old;
            lim.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        ~Limit() {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, old_signal);
        }
    };
    std::vector<extract::ExtractedPage> pages;
    for (uint32_t i = 1; i <= 12; ++i)
        pages.push_back({i, "第" + std::to_string(i) + "页" + std::string(3000, static_cast<char>('a' + i)), 3003});
    extract::AssembledPages kept(8000);  // two pages in memory, then the file
    std::vector<bool> put_ok;
    {
        Limit limit(20000);  // three pages of about 6 KB fit
        for (const auto& p : pages) put_ok.push_back(kept.put(p).ok());
    }
    for (size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(put_ok[i]) << i;
    ASSERT_EQ(kept.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        extract::ExtractedPage back;
        std::string json;
        ASSERT_TRUE(kept.get(i, back, json)) << i;
        EXPECT_EQ(back, pages[i]);
        EXPECT_EQ(json, telka_desktop_lib::ipc::json::to_text(pages[i]));
    }
}

// The program's end while work it started still runs: a page picker's first
// thumbnail sets the read-ahead going on the blocking pool (the next pages
// are drawn in the kept reading copies), and vorla-cli answers and ends at
// once. The work must be over before the static objects it uses are destroyed
// (they were not: the process aborted at exit, "corrupted size vs. prev_size",
// in about a third of the runs on a 24-page file). Each run is a fresh
// process on the same data folder, timed and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

namespace exit_with_work_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint64_t kAddressSpace = 4ULL << 30;
constexpr uint64_t kPeakRss = 256ULL << 20;
constexpr double kSeconds = 10.0;  // a run takes some tens of milliseconds

// A scanned-looking PDF of `pages` pages, each a picture with a bar at its own
// height: ImageMagick draws the pictures, img2pdf puts them into the PDF.
fs::path scanned_pdf(const fs::path& dir, int pages) {
    fs::create_directories(dir);
    std::string list;
    for (int i = 1; i <= pages; ++i) {
        const fs::path png = dir / ("p" + std::to_string(i) + ".png");
        const int y = 20 + (i * 15) % 340;
        auto [rc, out] = vorla_test::run_capture("convert -size 300x400 xc:white -fill black -draw 'rectangle 20," +
                                                 std::to_string(y) + " 200," + std::to_string(y + 20) + "' " +
                                                 vorla_test::shell_quote(png.string()) + " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        list += " " + vorla_test::shell_quote(png.string());
    }
    const fs::path pdf = dir / "scan.pdf";
    auto [rc, out] = vorla_test::run_capture("img2pdf" + list + " -o " + vorla_test::shell_quote(pdf.string()) + " 2>&1");
    EXPECT_EQ(rc, 0) << out;
    return pdf;
}

}  // namespace exit_with_work_t

TEST(ExitWithWork, PagePickerReadAheadEndsBeforeTheProgram) {
    namespace t = exit_with_work_t;
    using nlohmann::json;
    for (const char* tool : {"convert", "img2pdf"})
        if (vorla_test::run_capture(std::string("command -v ") + tool).first != 0) GTEST_SKIP() << tool << " is not installed";
    vorla_test::CommandEnv env;
    const auto pdf = t::scanned_pdf(env.root() / "made", 24);
    const json first = {{"path", pdf.string()}, {"page", 1}, {"width", 220}};
    const json list = {{"path", pdf.string()}};
    // Fifty runs: half ask the first thumbnail alone (the read-ahead starts from
    // it), half list the pages first as the picker does (which starts it from
    // the first page) and then ask for it.
    double slowest = 0;
    uint64_t peak = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        vorla_test::RunResult r;
        if (run % 2 == 0) {
            r = env.cli_bounded(t::kAddressSpace, "company_pdf_page_image", first.dump());
        } else {
            // The list alone: its read-ahead runs as the program ends.
            r = env.cli_bounded(t::kAddressSpace, "company_pdf_pages", list.dump());
            ASSERT_EQ(r.code, 0) << r.err;
            r = env.cli_bounded(t::kAddressSpace, "company_pdf_page_image", first.dump());
        }
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("corrupted"), std::string::npos) << r.err;
        // The answer is the thumbnail's JPEG bytes.
        const json bytes = json::parse(r.out);
        ASSERT_TRUE(bytes.is_array());
        ASSERT_GT(bytes.size(), 100u);
        EXPECT_EQ(bytes[0].get<int>(), 0xFF);
        EXPECT_EQ(bytes[1].get<int>(), 0xD8);
        slowest = std::max(slowest, r.seconds);
        peak = std::max(peak, r.peak_rss);
    }
    EXPECT_LT(slowest, vorla_test::time_bound(t::kSeconds));
    EXPECT_LT(peak, vorla_test::rss_bound(t::kPeakRss));
    std::cout << "[ exit-with-work ] 50 runs: slowest " << slowest << " s, peak " << (peak >> 20) << " MiB\n";
}

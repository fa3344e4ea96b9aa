// The kept copies that draw pages share one memory budget: a request that
// runs out of its share is asked once more with the whole budget, alone, and a
// file that does not fit even that is not asked so again. Here the work in the
// copy tells a share from the whole budget by its own address-space limit and
// runs out of memory either way, as every page of a hostile file does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/limits.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "support/pdf_maker.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/temp_home.hpp"

namespace pdfium = telka_desktop_lib::store::pdfium;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Where the copies write one letter a run: 'S' with a share, 'W' with the
// whole budget. Set before the first copy is made; copies may write in /tmp.
std::string g_runs;

// What this copy may still map: its address-space limit less what it maps now.
uint64_t headroom() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    uint64_t mapped = pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    return rl.rlim_cur > mapped ? rl.rlim_cur - mapped : 0;
}

telka_desktop_lib::Result<std::string> out_of_memory_every_time(std::string_view) {
    const bool whole = headroom() > telka_desktop_lib::store::limits::kReaderMemoryBudget / 2;
    int fd = ::open(g_runs.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd >= 0) {
        (void)!::write(fd, whole ? "W" : "S", 1);
        ::close(fd);
    }
    // The whole budget takes a while to fill: the other requests' shares run
    // out meanwhile and wait for it.
    std::this_thread::sleep_for(whole ? 600ms : 50ms);
    throw std::bad_alloc();
}

std::string same_file(std::string_view) { return "one hostile file"; }

}  // namespace

TEST(KeptWorker, AFileTooBigForTheWholeBudgetIsAskedSoOnlyOnce) {
    // There the sanitizer's reserved ranges stand in the address space the work measures.
    if (vorla_test::kSanitized) GTEST_SKIP() << "the copy's headroom cannot be read in the sanitizer build";
    // The copies are made the way the program makes them, with PDFium bound first.
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    g_runs = (fs::temp_directory_path() / ("kept-worker-runs-" + std::to_string(::getpid()))).string();
    fs::remove(g_runs);
    pdfium::KeptWorker worker(&out_of_memory_every_time, 3, &same_file);
    // Four pages of one file at once: three kept copies and a copy of its own.
    std::vector<std::thread> pages;
    std::vector<std::string> answers(4);
    for (int i = 0; i < 4; ++i) {
        pages.emplace_back([&, i] {
            auto r = worker.ask("page " + std::to_string(i + 1), 30s);
            answers[i] = r.ok() ? "answered" : r.error();
        });
    }
    for (auto& t : pages) t.join();
    // The letters written since the last look.
    auto take_runs = [] {
        std::string runs = vorla_test::read_file(g_runs);
        fs::remove(g_runs);
        return runs;
    };
    const std::string runs = take_runs();
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 'S'), 4) << runs;
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 'W'), 1) << runs;
    // Every page still fails with the reader's message: the one asked with the
    // whole budget names it, the others their share.
    EXPECT_EQ(std::count(answers.begin(), answers.end(), pdfium::aborted_text("读取进程内存超出上限 1024 MB")), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), pdfium::aborted_text("读取进程内存超出上限 256 MB")), 3);
    // Asked later, a page of the file runs with its share only.
    EXPECT_FALSE(worker.ask("page 5", 30s).ok());
    EXPECT_EQ(take_runs(), "S");
}

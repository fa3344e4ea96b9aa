// OFD reading: all pages of the largest sample file through text extraction,
// the seal check of every signed sample, and every page of every sample drawn
// for the source view, timed in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "store/reading/extract.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/ofd_sign.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

// Times three kinds of work on the .ofd fixtures: text extraction from the largest file, signature
// checks on the signed ones, and rendering of all pages. Each benchmark picks its files before the
// timed loop but opens them inside it, so loading is part of every measured pass. Extraction stops
// with an error if its document fails, while the other two skip what they cannot open and report
// counts of what was done.
fs::path samples() { return fs::path(VORLA_SOURCE_DIR) / ".." / "shared" / "fixtures" / "ofd"; }

// With the error code a missing folder yields an empty list instead of an exception. Sorting gives
// a fixed order, which directory iteration does not promise.
std::vector<fs::path> all_samples() {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(samples(), ec)) {
        if (e.path().extension() == ".ofd") out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The strict comparison starting from 0 means that the first name wins a tie and an empty file is
// never chosen. Without a candidate the path stays empty, which the caller tests.
fs::path largest() {
    auto all = all_samples();
    fs::path best;
    uintmax_t size = 0;
    for (const auto& p : all) {
        if (fs::file_size(p) > size) {
            size = fs::file_size(p);
            best = p;
        }
    }
    return best;
}

void BM_OfdExtractLargest(benchmark::State& state) {
    fs::path p = largest();
    if (p.empty()) {
        state.SkipWithError("no OFD samples");
        return;
    }
    uint64_t pages = 0;
    for (auto _ : state) {
        auto doc = tdl::store::extract::extract_document(p);
        if (!doc.ok()) {
            state.SkipWithError(doc.error().c_str());
            return;
        }
        pages = doc->page_count;
        benchmark::DoNotOptimize(doc->char_count);
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.SetLabel(p.filename().string());
}
BENCHMARK(BM_OfdExtractLargest)->Unit(benchmark::kMillisecond);

void BM_OfdVerifyAllSigned(benchmark::State& state) {
    std::vector<fs::path> signed_files;
    // This untimed pass keeps the files that load and name a signatures path, so unsigned samples
    // add nothing to the measured loop.
    for (const auto& p : all_samples()) {
        auto d = tdl::store::ofd::doc::load_document(p, 2000);
        if (d.ok() && d->signatures_path) signed_files.push_back(p);
    }
    uint64_t entries = 0;
    for (auto _ : state) {
        // Cleared on each pass, so the counter shows the entries of one pass whatever number of
        // iterations the library chooses.
        entries = 0;
        for (const auto& p : signed_files) {
            auto d = tdl::store::ofd::doc::load_document(p, 2000);
            if (!d.ok()) continue;
            entries += tdl::store::ofd::sign::check_signatures(*d).signatures.size();
        }
        benchmark::DoNotOptimize(entries);
    }
    state.counters["files"] = static_cast<double>(signed_files.size());
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_OfdVerifyAllSigned)->Unit(benchmark::kMillisecond);

// Pages drawn at the source view's usual width (about 1000 pixels for A4).
void BM_OfdRenderAllPages(benchmark::State& state) {
    auto files = all_samples();
    uint64_t pages = 0, pixels = 0;
    for (auto _ : state) {
        pages = pixels = 0;
        for (const auto& p : files) {
            auto doc = tdl::store::ofd::engine().open(p);
            if (!doc.ok()) continue;
            for (uint32_t i = 0; i < (*doc)->page_count(); ++i) {
                auto page = (*doc)->page(i);
                if (!page.ok()) continue;
                // The scale brings each page to about 1000 pixels wide: a width of 210 gives
                // roughly 4.76. The lower bound of 1 prevents division by zero.
                double scale = 1000.0 / std::max<double>((*page)->size().width, 1.0);
                auto img = (*page)->render(scale, 40000000);
                if (!img.ok()) continue;
                ++pages;
                // The buffer holds four entries for each pixel, so 8000 entries count as 2000
                // pixels.
                pixels += img->pixels.size() / 4;
            }
        }
        benchmark::DoNotOptimize(pixels);
    }
    state.counters["pages"] = static_cast<double>(pages);
    // pages covers a single pass, so this flag multiplies it by the iterations before dividing by
    // the time: 30 pages over 10 iterations in 5 s give 60 pages/s.
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OfdRenderAllPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

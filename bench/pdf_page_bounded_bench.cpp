// What drawing a page in a bounded copy of the process costs the page display:
// `tender_pdf_page_image` draws every page the window shows, and now draws it in
// a copy under a memory limit and a deadline. On a normal 50-page tender (CJK
// text in an embedded CID TrueType subset, as Word writes it; made by
// bench/cid_pdf_maker.py), pages 1200 pixels wide in turn:
//   InProcess  the former way: open, draw into a kept buffer, encode, all here
//   Bounded    pdf_view::render_page_jpeg: the same work in the kept copy
//   ForkOnly   an empty piece of work in a copy made for it: what each call
//              paid before the copy was kept, and what a call pays now when
//              the kept copy is busy with another caller's page
// The argument is resident ballast in MB: a fork copies the page tables of the
// whole process, and the window is larger than this program (0 and 512).
// Figures (2026-12-28, 15 processors shared with other builds, load 16 to 29),
// medians of 3: InProcess 16.1 / 16.5 ms; a copy per call 31.3 / 61.2 ms; the
// kept copy 17.3 / 16.8 ms; ForkOnly 1.1 / 18.6 to 31.3 ms.
// PageCount (the picker's page count and the check before an extraction opens
// the document): in-process 0.051 ms, in the kept copy 0.078 ms (medians of 3,
// load 5 to 9); the first request of a process also makes the copy (a fork).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "store/reading/pdf_jpeg.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = 50;
constexpr uint32_t kWidth = 1200;

struct Fixture {
    vorla_test::TempHome home;
    fs::path pdf;
    bool ok = false;
    Fixture() {
        pdf = home.root() / "tender.pdf";
        int st = 0;
        vorla_test::run_cmd("python3 " + std::string(VORLA_SOURCE_DIR) + "/bench/cid_pdf_maker.py '" + pdf.string() +
                                "' " + std::to_string(kPages) + " 2>&1",
                            &st);
        if (st != 0 || !fs::exists(pdf)) return;
        tdl::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ok = tdl::store::pdfium::ensure_bound() == tdl::store::pdfium::PdfiumStatus::Bound;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Resident memory the size of a larger process, touched so it is mapped.
struct Ballast {
    std::vector<char> bytes;
    explicit Ballast(int64_t mb) : bytes(static_cast<size_t>(mb) << 20) {
        for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = 1;
    }
};

void BM_PageImageInProcess(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture (python3, fonts-wqy-zenhei or PDFium missing)");
    Ballast ballast(state.range(0));
    namespace pv = tdl::store::pdf_view;
    std::vector<unsigned char> kept;
    uint32_t page = 0;
    for (auto _ : state) {
        auto doc = pv::open_pdf(tdl::store::pdfium::engine(), f.pdf);
        if (!doc.ok()) return state.SkipWithError(doc.error().c_str());
        auto p = pv::load_page(*doc.value(), page++ % kPages + 1);
        if (!p.ok()) return state.SkipWithError(p.error().c_str());
        double scale = kWidth / static_cast<double>(p.value()->size().width);
        auto size = p.value()->render_into(scale, pv::kMaxViewPixels, kept);
        if (!size.ok()) return state.SkipWithError(size.error().c_str());
        p.value().reset();
        doc.value().reset();
        auto jpeg = tdl::store::pdf_jpeg::rgba_to_jpeg(kept, size.value().first, size.value().second, 85);
        benchmark::DoNotOptimize(jpeg);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PageImageBounded(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture (python3, fonts-wqy-zenhei or PDFium missing)");
    Ballast ballast(state.range(0));
    uint32_t page = 0;
    for (auto _ : state) {
        auto jpeg = tdl::store::pdf_view::render_page_jpeg(f.pdf, page++ % kPages + 1, kWidth);
        if (!jpeg.ok()) return state.SkipWithError(jpeg.error().c_str());
        benchmark::DoNotOptimize(jpeg);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ForkOnly(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture (python3, fonts-wqy-zenhei or PDFium missing)");
    Ballast ballast(state.range(0));
    for (auto _ : state) {
        auto r = tdl::store::pdfium::run_bounded([]() -> tdl::Result<std::string> { return std::string("x"); },
                                                 std::chrono::seconds(10));
        if (!r.ok()) return state.SkipWithError(r.error().c_str());
        benchmark::DoNotOptimize(r);
    }
}

// The page count of the picker and of the check before every extraction opens a
// document: the former in-process open and count, and the kept copy's.
void BM_PageCountInProcess(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture (python3, fonts-wqy-zenhei or PDFium missing)");
    for (auto _ : state) {
        auto n = tdl::store::pdfium::file_page_count(f.pdf);
        if (!n.ok()) return state.SkipWithError(n.error().c_str());
        benchmark::DoNotOptimize(n);
    }
}

void BM_PageCountBounded(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) return state.SkipWithError("no fixture (python3, fonts-wqy-zenhei or PDFium missing)");
    for (auto _ : state) {
        auto n = tdl::store::pdf_view::page_count(f.pdf);
        if (!n.ok()) return state.SkipWithError(n.error().c_str());
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

BENCHMARK(BM_PageCountInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageCountBounded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageInProcess)->Arg(0)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageImageBounded)->Arg(0)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ForkOnly)->Arg(0)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

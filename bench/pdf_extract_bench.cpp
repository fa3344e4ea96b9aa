// Text extraction of a 300-page tender PDF with the layout rebuild on, beside
// `pdftotext -layout` on the same file in the same run. The counter
// "ratio_vs_pdftotext" is our time divided by pdftotext's (goal: at most 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "store/reading/extract.hpp"
#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    vorla_test::TempHome home;
    fs::path pdf;
    Fixture() {
        std::vector<vorla_test::PdfPage> pages(300);
        for (int i = 0; i < 300; ++i) {
            auto& p = pages[i];
            p.texts.push_back({72, 800, 10, "某某市政道路工程施工招标文件", true});
            for (int k = 0; k < 30; ++k) {
                p.texts.push_back({72, 760.0 - 22 * k, 11,
                                   "第" + std::to_string(k + 1) + "条 投标人应当具备承担本招标项目的能力，资质条件和业绩要求应满足规定。",
                                   true});
            }
            if (i % 10 == 5) {
                vorla_test::add_ruled_table(p, 72, 200, 140, 20,
                                            {{"序号", "名称", "数量"}, {"1", "水泥", "200吨"}, {"2", "钢筋", "30吨"}}, true);
            }
            p.texts.push_back({290, 40, 10, std::to_string(i + 1), false});
        }
        pdf = home.root() / "tender300.pdf";
        vorla_test::write_file(pdf, vorla_test::make_pdf(pages));
        tdl::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double pdftotext_seconds(const fs::path& pdf) {
    auto t0 = std::chrono::steady_clock::now();
    int st = 0;
    vorla_test::run_cmd("pdftotext -layout " + pdf.string() + " /dev/null 2>/dev/null", &st);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ExtractLayoutVsPdftotext(benchmark::State& state) {
    auto& f = fixture();
    ::unsetenv("VORLA_PDF_LAYOUT");
    if (tdl::store::pdfium::ensure_bound() != tdl::store::pdfium::PdfiumStatus::Bound) {
        state.SkipWithError("libpdfium.so not found in build/resources");
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = tdl::store::extract::extract_document(f.pdf);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!r.ok() || r.value().pages.size() != 300) {
            state.SkipWithError("extraction failed");
            return;
        }
        benchmark::DoNotOptimize(r);
        theirs += pdftotext_seconds(f.pdf);
    }
    state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
    state.counters["pdftotext_s"] = theirs / static_cast<double>(state.iterations());
    state.counters["ratio_vs_pdftotext"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_ExtractLayoutVsPdftotext)->Unit(benchmark::kMillisecond)->Iterations(3);

// The look at form XObjects that every PDFium open now makes first, beside the
// whole extraction it precedes, alternated in one run: "scan_share" is the scan's
// time over the extraction's (the peer), the price of keeping form bombs away
// from PDFium.
void BM_FormScanBesideExtract(benchmark::State& state) {
    auto& f = fixture();
    ::unsetenv("VORLA_PDF_LAYOUT");
    if (tdl::store::pdfium::ensure_bound() != tdl::store::pdfium::PdfiumStatus::Bound) {
        state.SkipWithError("libpdfium.so not found in build/resources");
        return;
    }
    std::vector<double> scans, extracts;
    // From bytes: the file's own look is remembered after the first (per file, size and time).
    const std::string bytes = vorla_test::read_file(f.pdf);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto s = tdl::store::pdf_forms::check_bytes(bytes);
        auto t1 = std::chrono::steady_clock::now();
        auto r = tdl::store::extract::extract_document(f.pdf);
        auto t2 = std::chrono::steady_clock::now();
        if (!s.ok() || !r.ok()) {
            state.SkipWithError("scan or extraction failed");
            return;
        }
        scans.push_back(std::chrono::duration<double>(t1 - t0).count());
        extracts.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["scan_ms"] = median(scans) * 1000;
    state.counters["extract_ms"] = median(extracts) * 1000;
    state.counters["scan_share"] = median(scans) / median(extracts);
}
BENCHMARK(BM_FormScanBesideExtract)->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_FallbackReader(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        tdl::store::extract::Job job;
        job.cancel = std::make_shared<std::atomic<bool>>(false);
        auto r = tdl::store::extract::read_pdf_fallback(f.pdf, job);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FallbackReader)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every character box of the 300 pages through the reading-engine interface:
// the cost of the per-character visit on top of PDFium's own work.
void BM_EngineCharWalk(benchmark::State& state) {
    auto& f = fixture();
    if (tdl::store::pdfium::ensure_bound() != tdl::store::pdfium::PdfiumStatus::Bound) {
        state.SkipWithError("libpdfium.so not found in build/resources");
        return;
    }
    uint64_t chars = 0;
    for (auto _ : state) {
        auto doc = tdl::store::pdfium::engine().open(f.pdf);
        if (!doc.ok()) {
            state.SkipWithError("open failed");
            return;
        }
        for (uint32_t i = 0; i < doc.value()->page_count(); ++i) {
            auto page = doc.value()->page(i);
            if (!page.ok()) continue;
            page.value()->each_char(tdl::store::reading::kCharBox, [&](const tdl::store::reading::PageChar& c) {
                chars += c.has_box;
                return true;
            });
        }
    }
    state.counters["chars_per_run"] = static_cast<double>(chars) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EngineCharWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

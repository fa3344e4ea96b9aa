// PDF to OFD: a 300-page document (Chinese and Latin text, a ruled table and an
// image on every page) converted once per iteration, beside `pdftocairo -svg`
// of the same file (goal: within 2x of it), timed in one run.
// VORLA_BENCH_PDF=file converts that PDF instead (for example LibreOffice's PDF of
// a long bid, to profile the office route to OFD).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "store/ofd/from_pdf.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

fs::path bench_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("vorla-pdf-to-ofd-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path bench_pdf() {
    static const fs::path pdf = [] {
        if (const char* given = std::getenv("VORLA_BENCH_PDF"); given && *given) return fs::path(given);
        std::vector<vorla_test::PdfPage> pages(300);
        for (size_t i = 0; i < pages.size(); ++i) {
            auto& p = pages[i];
            p.texts.push_back({72, 780, 16, "第" + std::to_string(i + 1) + "章 投标文件技术部分", true});
            for (int line = 0; line < 20; ++line) {
                p.texts.push_back({72, 740.0 - line * 16, 11, "本项目的实施方案、质量保证措施与进度计划说明", true});
                p.texts.push_back({400, 740.0 - line * 16, 11, "Item " + std::to_string(line), false});
            }
            vorla_test::add_ruled_table(p, 72, 400, 110, 20, {{"序号", "名称", "数量"}, {"1", "服务器", "2"}}, true);
            p.image = i % 10 == 0;
        }
        fs::path out = bench_dir() / "bench.pdf";
        std::ofstream(out, std::ios::binary) << vorla_test::make_pdf(pages);
        return out;
    }();
    return pdf;
}

void BM_PdfToOfd300Pages(benchmark::State& state) {
    tdl::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    if (tdl::store::pdfium::ensure_bound() != tdl::store::pdfium::PdfiumStatus::Bound) {
        state.SkipWithError("libpdfium.so not found next to the program (build/resources)");
        return;
    }
    fs::path pdf = bench_pdf();
    uint64_t pages = 0, chars = 0;
    for (auto _ : state) {
        auto r = tdl::store::ofd::from_pdf::pdf_to_ofd(pdf, bench_dir() / "bench.ofd");
        if (!r.ok()) {
            state.SkipWithError(r.error().c_str());
            return;
        }
        pages = r->page_count;
        chars = r->text_char_count;
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["chars"] = static_cast<double>(chars);
    // The yardstick: pdftocairo writing the same pages as SVG, timed once.
    auto t0 = std::chrono::steady_clock::now();
    int st = -1;
    vorla_test::run_cmd("pdftocairo -svg '" + pdf.string() + "' '" + (bench_dir() / "bench.svg").string() +
                            "' >/dev/null 2>&1",
                        &st);
    double svg_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (st == 0) state.counters["pdftocairo_svg_ms"] = svg_ms;
}
BENCHMARK(BM_PdfToOfd300Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// The back-end half of the page picker on a 100-page certificate PDF (one
// noisy A4 scan at 150 dpi, wrapped by img2pdf as every page): listing the
// pages, then 100 thumbnails 220 pixels wide taken by three loaders in page
// order, as the picker asks them (each made when asked, or made ahead). Beside it `pdftoppm -jpeg -scale-to-x 220`
// of the same file; the counter "ratio_vs_pdftoppm" is our time divided by
// pdftoppm's in the same run. The whole path in the window is timed by
// bench/pdf_picker_thumbs.py.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "commands/pdf.hpp"
#include "store/reading/pdf_thumb.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"

namespace tdl = telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

constexpr int kPages = 100;
constexpr uint32_t kWidth = 220;

struct Fixture {
    vorla_test::TempHome home;
    fs::path pdf;
    bool ok = false;
    Fixture() {
        fs::path jpg = home.root() / "scan.jpg";
        // The same picture as bench/pdf_picker_thumbs.py makes (ImageMagick has no default font here).
        const fs::path font = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";
        if (!fs::exists(font)) return;
        std::string draw = "convert -size 1240x1754 xc:white -stroke black -strokewidth 6 -fill none "
                           "-draw 'rectangle 60,60 1180,1694' -strokewidth 0 -fill black -font " +
                           font.string() + " -pointsize 64 -annotate +260+300 '建筑业企业资质证书' -pointsize 34";
        for (int i = 0; i < 14; ++i) {
            draw += " -annotate +140+" + std::to_string(480 + i * 80) + " '证书编号 D2110" + (i < 10 ? "0" : "") +
                    std::to_string(i) + "  有效期至 2027-0" + std::to_string(1 + i % 9) + "-15  施工总承包'";
        }
        draw += " -attenuate 0.3 +noise Gaussian -alpha off -depth 8 -quality 85 " + jpg.string();
        int st = 0;
        vorla_test::run_cmd(draw + " 2>/dev/null", &st);
        if (st != 0) return;
        std::string list;
        for (int i = 0; i < kPages; ++i) list += jpg.string() + " ";
        pdf = home.root() / "certs.pdf";
        vorla_test::run_cmd("img2pdf " + list + "-o " + pdf.string() + " 2>/dev/null", &st);
        if (st != 0) return;
        tdl::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
        ok = tdl::store::pdfium::ensure_bound() == tdl::store::pdfium::PdfiumStatus::Bound;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double pdftoppm_seconds(const fs::path& pdf) {
    fs::path out = pdf.parent_path() / "peer";
    fs::create_directories(out);
    auto t0 = std::chrono::steady_clock::now();
    int st = 0;
    vorla_test::run_cmd("pdftoppm -jpeg -scale-to-x 220 -scale-to-y -1 " + pdf.string() + " " + (out / "p").string(), &st);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Three loaders taking the pages in order, one request at a time each; with
// `ahead`, through the read-ahead the command uses.
size_t three_loaders(const fs::path& pdf, bool ahead) {
    std::atomic<int> next{1};
    std::atomic<size_t> bytes{0};
    std::vector<std::thread> loaders;
    for (int w = 0; w < 3; ++w) {
        loaders.emplace_back([&] {
            for (int p = next++; p <= kPages; p = next++) {
                auto n = static_cast<uint32_t>(p);
                auto jpeg = ahead ? tdl::store::pdf_thumb::thumbnail_read_ahead(pdf, n, kWidth)
                                  : tdl::store::pdf_thumb::page_thumbnail_jpeg(pdf, n, kWidth);
                if (jpeg.ok()) bytes += jpeg.value().size();
            }
        });
    }
    for (auto& t : loaders) t.join();
    return bytes;
}

void BM_CompanyPages(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) {
        state.SkipWithError("convert, its CJK font, img2pdf or libpdfium.so missing");
        return;
    }
    for (auto _ : state) {
        auto pages = tdl::store::pdf_commands::company_pages(f.pdf);
        if (!pages.ok() || pages.value().size() != kPages) state.SkipWithError("page list failed");
    }
}
BENCHMARK(BM_CompanyPages)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arg 0: each page made when asked; arg 1: made ahead from the page list on, as the command does.
void BM_ThumbnailsThreeLoaders(benchmark::State& state) {
    const bool ahead = state.range(0) == 1;
    auto& f = fixture();
    if (!f.ok) {
        state.SkipWithError("convert, its CJK font, img2pdf or libpdfium.so missing");
        return;
    }
    double ours = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto pages = tdl::store::pdf_commands::company_pages(f.pdf);
        if (ahead && pages.ok()) {
            tdl::store::pdf_thumb::read_ahead_from_start(f.pdf, kWidth, static_cast<uint32_t>(pages.value().size()));
        }
        bytes = three_loaders(f.pdf, ahead);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!pages.ok()) state.SkipWithError("page list failed");
    }
    double peer = pdftoppm_seconds(f.pdf);
    ours /= static_cast<double>(state.iterations());
    state.counters["pdftoppm_ms"] = peer * 1000;
    state.counters["ours_ms"] = ours * 1000;
    state.counters["ratio_vs_pdftoppm"] = ours / peer;
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ThumbnailsThreeLoaders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OneThumbnail(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) {
        state.SkipWithError("convert, its CJK font, img2pdf or libpdfium.so missing");
        return;
    }
    uint32_t p = 1;
    for (auto _ : state) {
        auto jpeg = tdl::store::pdf_thumb::page_thumbnail_jpeg(f.pdf, p, kWidth);
        benchmark::DoNotOptimize(jpeg);
        p = p % kPages + 1;
    }
}
BENCHMARK(BM_OneThumbnail)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OneFullPageJpeg(benchmark::State& state) {
    auto& f = fixture();
    if (!f.ok) {
        state.SkipWithError("convert, its CJK font, img2pdf or libpdfium.so missing");
        return;
    }
    uint32_t p = 1;
    for (auto _ : state) {
        auto scan = tdl::store::pdf_thumb::full_page_jpeg(f.pdf, p);
        benchmark::DoNotOptimize(scan);
        p = p % kPages + 1;
    }
}
BENCHMARK(BM_OneFullPageJpeg)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();

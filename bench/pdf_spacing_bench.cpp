// Spaces within lines on the shared PDF tenders, beside pdftotext -layout: per
// tender, the places where one blank parts two digits ("4000 00元", a number
// split) and two CJK ideographs ("本项 目"), in the product's text (layout on)
// and in pdftotext's (its runs of blanks made one). The table is printed once;
// the counters carry the totals. t03's text layer is unusable and left out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "support/lo_tender.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_key.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

struct Row {
    std::string file;
    vorla_test::BlankSplits ours, theirs;
};

void BM_SpacingBesidePdftotext(benchmark::State& state) {
    fs::path dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) {
        state.SkipWithError("the shared tenders are not there (set VORLA_SHARED_TENDERS)");
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        for (const auto& key : vorla_test::tender_keys()) {
            if (!key.readable || store::extract::file_extension(key.file) != "pdf") continue;
            auto doc = store::extract::extract_document(dir / key.file);
            if (!doc.ok()) continue;
            std::string text;
            for (const auto& p : doc->pages) text += p.text + "\n";
            rows.push_back({key.file, vorla_test::blank_splits(text),
                            vorla_test::blank_splits(vorla_test::pdftotext_layout_text(dir / key.file))});
        }
    }
    std::printf("\n| tender | digit splits | pdftotext | CJK splits | pdftotext |\n| --- | --- | --- | --- | --- |\n");
    Row t{"total", {}, {}};
    for (const auto& r : rows) {
        std::printf("| %s | %zu | %zu | %zu | %zu |\n", r.file.c_str(), r.ours.digits, r.theirs.digits, r.ours.cjk,
                    r.theirs.cjk);
        t.ours.digits += r.ours.digits, t.theirs.digits += r.theirs.digits;
        t.ours.cjk += r.ours.cjk, t.theirs.cjk += r.theirs.cjk;
    }
    std::printf("| **total** | %zu | %zu | %zu | %zu |\n\n", t.ours.digits, t.theirs.digits, t.ours.cjk, t.theirs.cjk);
    state.counters["digit_splits"] = static_cast<double>(t.ours.digits);
    state.counters["digit_splits_pdftotext"] = static_cast<double>(t.theirs.digits);
    state.counters["cjk_splits"] = static_cast<double>(t.ours.cjk);
    state.counters["cjk_splits_pdftotext"] = static_cast<double>(t.theirs.cjk);
}
BENCHMARK(BM_SpacingBesidePdftotext)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

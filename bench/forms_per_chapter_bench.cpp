// What the form reader costs a whole bid's writing: each chapter written looks up
// its form among the tender's forms (formtpl::chapter_form), and that reads the
// tender file's structure again from its stored lines. Per shared tender (t01–t07):
// the chapters its suggested outline writes (technical, business, qualification and
// price), the median time of one reading of the forms from the lines (lines →
// structure → forms, as project_forms does for a file), and that time for every
// chapter, beside one reading for the whole bid. The table is printed once.
//
// The tenders are read where they lie; without them the bench reports an error.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "store/bid/outline.hpp"
#include "store/formtpl/parts.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_fact_key.hpp"
#include "support/tender_key.hpp"

using namespace telka_desktop_lib;

namespace {

double median_ms(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FormsReadPerChapter(benchmark::State& state) {
    if (vorla_test::shared_tenders_dir().empty()) {
        state.SkipWithError("the published tenders are not in the shared fixtures");
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    const auto dir = vorla_test::shared_tenders_dir();
    double per_bid_ms = 0, once_ms = 0;
    std::size_t chapters_all = 0;
    for (auto _ : state) {
        std::printf("\n| tender | lines | forms | chapters | one reading ms | per chapter, whole bid ms | once ms |\n"
                    "| --- | --- | --- | --- | --- | --- | --- |\n");
        for (const auto& t : vorla_test::tender_fact_key()) {
            auto doc = store::extract::extract_document(dir / t.file);
            if (!doc.ok()) continue;
            std::vector<double> runs;
            std::vector<store::formtpl::ResponsePart> parts;
            std::size_t line_count = 0;
            for (int i = 0; i < 5; ++i) {
                auto start = std::chrono::steady_clock::now();
                auto lines = store::clauses::tender_lines_of(*doc);
                parts = store::formtpl::response_parts(lines);
                runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                line_count = lines.size();
            }
            auto outline = store::outline::suggest(store::clauses::tender_lines_of(*doc), parts, {});
            const std::size_t chapters =
                outline.technical.size() + outline.business.size() + outline.qualification.size() + outline.price.size();
            const double one = median_ms(runs);
            std::printf("| %s | %zu | %zu | %zu | %.1f | %.1f | %.1f |\n", t.file.c_str(), line_count, parts.size(), chapters,
                        one, one * chapters, one);
            per_bid_ms += one * chapters;
            once_ms += one;
            chapters_all += chapters;
        }
        std::printf("| all | | | %zu | | %.1f | %.1f |\n\n", chapters_all, per_bid_ms, once_ms);
    }
    state.counters["chapters"] = static_cast<double>(chapters_all);
    state.counters["per_chapter_ms"] = per_bid_ms;
    state.counters["once_ms"] = once_ms;
}
BENCHMARK(BM_FormsReadPerChapter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

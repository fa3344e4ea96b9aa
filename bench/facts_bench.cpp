// How right the rule layer's key facts are on published tenders: the twelve of
// the shared fixtures, each read by the product's own readers and scanned by
// the rule stage, held against the key read by hand
// (tests/support/tender_fact_key.cpp). Per fact and tender: right, wrong,
// missing, and for the facts a tender does not state whether they were left
// empty. The tables are printed once; the counters carry the totals.
//
// The tenders are read where they lie; without them the bench reports an error.
// Beside it, the scan of a page that is one long line against the same text in
// short lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_fact_key.hpp"
#include "support/tender_key.hpp"

using namespace telka_desktop_lib;

namespace {

enum class Grade { Right, Wrong, Missing, LeftEmpty, Proposed };

struct Cell {
    Grade grade;
    std::string got;
};

struct TenderRow {
    std::string file;
    std::map<std::string, Cell> cells;        // by keyed fact
    std::vector<store::rules::Fact> unkeyed;  // facts the key does not grade
    std::string error;
};

Grade grade(const vorla_test::KeyedFact& want, const std::string* got) {
    if (want.value.empty()) return got ? Grade::Proposed : Grade::LeftEmpty;
    if (!got) return Grade::Missing;
    return want.accepts(*got) ? Grade::Right : Grade::Wrong;
}

std::vector<TenderRow> measure() {
    std::vector<TenderRow> rows;
    auto dir = vorla_test::shared_tenders_dir();
    for (const auto& t : vorla_test::all_tender_fact_keys()) {
        TenderRow row;
        row.file = t.file;
        auto doc = store::extract::extract_document(dir / t.file);
        store::rules::KeyFacts facts;
        if (doc.ok()) facts = store::rules::run_rule_stage(*doc).facts;
        else row.error = doc.error();
        for (const auto& want : t.facts) {
            const std::string* got = nullptr;
            for (const auto& f : facts.facts)
                if (f.key == want.key) got = &f.value;
            row.cells[want.key] = {grade(want, got), got ? *got : ""};
        }
        for (const auto& f : facts.facts)
            if (!row.cells.count(f.key)) row.unkeyed.push_back(f);
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* mark(Grade g) {
    switch (g) {
        case Grade::Right: return "right";
        case Grade::Wrong: return "WRONG";
        case Grade::Missing: return "missing";
        case Grade::LeftEmpty: return "(not stated)";
        case Grade::Proposed: return "PROPOSED";
    }
    return "";
}

struct Totals {
    int stated = 0, right = 0, wrong = 0, missing = 0, not_stated = 0, left_empty = 0, proposed = 0;
    void add(Grade g) {
        if (g == Grade::LeftEmpty || g == Grade::Proposed) {
            ++not_stated;
            (g == Grade::LeftEmpty ? left_empty : proposed) += 1;
            return;
        }
        ++stated;
        (g == Grade::Right ? right : g == Grade::Wrong ? wrong : missing) += 1;
    }
};

Totals print(const std::vector<TenderRow>& rows) {
    const auto key = vorla_test::all_tender_fact_keys();
    std::printf("\n| fact |");
    for (const auto& r : rows) std::printf(" %s |", r.file.c_str());
    std::printf("\n| --- |");
    for (std::size_t i = 0; i < rows.size(); ++i) std::printf(" --- |");
    std::printf("\n");
    for (const auto& kf : key.front().facts) {
        std::printf("| %s |", kf.key.c_str());
        for (const auto& r : rows) {
            const auto& c = r.cells.at(kf.key);
            bool show = c.grade == Grade::Wrong || c.grade == Grade::Proposed;
            std::printf(" %s%s%s%s |", mark(c.grade), show ? " «" : "", show ? c.got.c_str() : "", show ? "»" : "");
        }
        std::printf("\n");
    }
    std::printf("\n| tender | stated | right | wrong | missing | not stated | left empty | proposed anyway |\n"
                "| --- | --- | --- | --- | --- | --- | --- | --- |\n");
    Totals all;
    for (const auto& r : rows) {
        Totals t;
        for (const auto& [k, c] : r.cells) t.add(c.grade), all.add(c.grade);
        std::printf("| %s%s | %d | %d | %d | %d | %d | %d | %d |\n", r.file.c_str(), r.error.empty() ? "" : " (unread)",
                    t.stated, t.right, t.wrong, t.missing, t.not_stated, t.left_empty, t.proposed);
    }
    std::printf("| all | %d | %d | %d | %d | %d | %d | %d |\n", all.stated, all.right, all.wrong, all.missing,
                all.not_stated, all.left_empty, all.proposed);
    std::printf("\nStated facts right: %.1f %%\n", all.stated ? 100.0 * all.right / all.stated : 0.0);
    std::printf("\nFacts the key does not grade (place, deposit form), for a look by eye:\n");
    for (const auto& r : rows)
        for (const auto& f : r.unkeyed) std::printf("- %s %s: %s\n", r.file.c_str(), f.key.c_str(), f.value.c_str());
    std::printf("\n");
    return all;
}

void BM_FactsOnPublishedTenders(benchmark::State& state) {
    if (vorla_test::shared_tenders_dir().empty()) {
        state.SkipWithError("the published tenders are not in the shared fixtures");
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    std::vector<TenderRow> rows;
    for (auto _ : state) rows = measure();
    Totals all = print(rows);
    state.counters["stated"] = all.stated;
    state.counters["right"] = all.right;
    state.counters["wrong"] = all.wrong;
    state.counters["missing"] = all.missing;
    state.counters["proposed_not_stated"] = all.proposed;
}
BENCHMARK(BM_FactsOnPublishedTenders)->Iterations(1)->Unit(benchmark::kMillisecond);

// Text a reader may hand over as one long line (a broken or hostile file): a
// label that is refused again and again must cost what the same text costs
// broken into short lines, never a scan of the whole line per match.
std::string repeated(std::string_view piece, std::size_t times, bool lines) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out.append(piece).append(lines ? "\n" : "");
    return out;
}

void BM_KeyFactsOneLongLine(benchmark::State& state) {
    bool lines = state.range(0) == 1;
    store::extract::ExtractedDoc doc;
    doc.kind = "pdf";
    doc.pages.push_back({1, repeated("投标截止时间前，以下简称（招标人最高限价：1；", 40000, lines), 0});
    for (auto _ : state) benchmark::DoNotOptimize(store::rules::scan_key_facts(doc));
    state.SetLabel(lines ? "the same text in short lines" : "one line of 1.9 MB");
}
BENCHMARK(BM_KeyFactsOneLongLine)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

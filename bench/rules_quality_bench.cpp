// How right the rule layer is on a tender as buyers write it: the LibreOffice
// corpus of tests/support (PDF, .docx, .doc, each read by the product's own
// readers), scanned by the rule stage and held against what a bid writer
// reads on it. Per fact kind and for the veto list: found, right, wrong; and
// the share of stored quotes that stand word for word on their page. The
// table is printed once; the counters carry the same figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_corpus.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

struct Tally {
    int found = 0, right = 0, wrong = 0;
};

struct Quality {
    std::map<std::string, Tally> facts;  // by key, over the three formats
    Tally veto;                          // found: items made; right: conditions of the truth found; wrong: no-veto sentences taken
    int veto_expected = 0;
    int quotes = 0, verbatim = 0;
};

void score(const store::extract::ExtractedDoc& doc, Quality& q) {
    const auto& truth = vorla_test::tender_corpus_truth();
    auto stage = store::rules::run_rule_stage(doc);
    for (const auto& want : truth.facts) {
        auto& t = q.facts[want.key];
        for (const auto& f : stage.facts.facts) {
            if (f.key != want.key) continue;
            ++t.found;
            (f.value == want.value ? t.right : t.wrong) += 1;
        }
    }
    q.veto.found += static_cast<int>(stage.clauses.size());
    q.veto_expected += static_cast<int>(truth.veto_items.size());
    for (const auto& item : truth.veto_items)
        for (const auto& c : stage.clauses)
            if (c.text.find(item) != std::string::npos) {
                ++q.veto.right;
                break;
            }
    for (const auto& c : stage.clauses)
        for (const auto& no : truth.not_veto)
            if (c.text.find(no) != std::string::npos) ++q.veto.wrong;
    for (const auto& c : stage.clauses) {
        ++q.quotes;
        for (const auto& p : doc.pages)
            if (p.page == c.page && p.text.find(c.quote) != std::string::npos) {
                ++q.verbatim;
                break;
            }
    }
}

Quality measure() {
    Quality q;
    char tmpl[] = "/tmp/vorla-rules-quality-XXXXXX";
    if (!mkdtemp(tmpl)) return q;
    fs::path dir = tmpl;
    auto corpus = vorla_test::make_tender_corpus(dir);
    for (const auto& file : {corpus.pdf, corpus.docx, corpus.doc}) {
        if (file.empty()) continue;
        auto doc = store::extract::extract_document(file);
        if (doc.ok()) score(*doc, q);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return q;
}

void print(const Quality& q) {
    std::printf("\n| kind (3 formats) | found | right | wrong |\n| --- | --- | --- | --- |\n");
    for (const auto& want : vorla_test::tender_corpus_truth().facts) {
        const auto& t = q.facts.at(want.key);
        std::printf("| %s | %d | %d | %d |\n", want.key.c_str(), t.found, t.right, t.wrong);
    }
    std::printf("| veto list (items made; conditions of %d found; no-veto sentences taken) | %d | %d | %d |\n",
                q.veto_expected, q.veto.found, q.veto.right, q.veto.wrong);
    std::printf("| quotes word for word on their page | %d | %d | %d |\n\n", q.quotes, q.verbatim, q.quotes - q.verbatim);
}

void BM_RuleQualityOnCorpus(benchmark::State& state) {
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    Quality q;
    for (auto _ : state) q = measure();
    if (q.facts.empty()) {
        state.SkipWithError("LibreOffice could not make the corpus");
        return;
    }
    print(q);
    int right = 0, wrong = 0;
    for (const auto& [k, t] : q.facts) right += t.right, wrong += t.wrong;
    state.counters["facts_right"] = right;
    state.counters["facts_wrong"] = wrong;
    state.counters["veto_right"] = q.veto.right;
    state.counters["veto_wrong"] = q.veto.wrong;
    state.counters["quote_share"] = q.quotes ? double(q.verbatim) / q.quotes : 0;
}
BENCHMARK(BM_RuleQualityOnCorpus)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// How the product does on tenders in the shapes other buyers write, none of
// them among the published ones of the shared fixtures: the sets of
// tests/support/tender_sets/ (the first, outside: standard works tender, government goods
// and services open tenders, competitive consultation and negotiation, an
// inquiry, a state-owned enterprise's selection, a design tender; .docx with
// and without heading styles, .doc, PDF with running headers), made into a
// temporary folder with python-docx and LibreOffice, each taken through
// vorla-cli on one fresh data folder the way a bid writer takes it: project,
// tender file, parse against a model that finds nothing (the rule layer
// shows), facts applied, outline suggested, the business, price and qualification documents
// written chapter by chapter, the business bid exported as PDF and as Word. Graded against
// the key written with each tender (tests/support/outside_corpus.hpp):
//   facts      the nine key facts right of those stated, wrong, and proposed where not stated
//   veto / ★   the key's list items kept with their head, ★ / ▲ items kept; bad: a sentence that is
//              no veto stored as one
//   forms      the key's forms in the suggestion (a price form in the price list), business entries
//              naming none of them (junk), complaint templates listed
//   blanks     the main forms' blanks filled with the right value, filled with a wrong one, and the
//              forms written that stop before what follows them in the tender
//   header     lines of the running header left in the text
//   export     the exported files' text (pdftotext, word/document.xml): heading marks, underscores
//              beside a filled value, the legal representative named as the agent
// The table and the notes of every miss are printed once.
//
// Each set is a folder of tests/support/tender_sets/ (a text file and a key a tender, a README
// saying what the set exercises; docs/tender-sets.md says how to write one) and has a benchmark of
// its own: BM_OutsideTenders for "outside" (the tenders the rules were mended on), BM_HeldOutTenders
// for "heldout", BM_HeldOut2Tenders for "heldout2" and so on, BM_<Name>Tenders for any other folder.
// A new folder is a new benchmark. The held-out sets are kept apart so that they go on saying how
// tenders in shapes nobody has tuned for fare. Run one set alone with
// --benchmark_filter='^BM_HeldOut2Tenders/' (or OutsideTenders, HeldOutTenders, …).
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/reading/pdfium.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"
#include "support/outside_corpus.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;

namespace {

void grade_corpus(benchmark::State& state, const std::string& set) {
    vorla_test::CommandEnv env;
    auto corpus = vorla_test::make_outside_corpus(env.root() / "outside", set);
    if (corpus.tenders.empty()) {
        state.SkipWithError(corpus.error.c_str());
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    test_support::FakeModelServer srv;
    const std::string cli = (fs::read_symlink("/proc/self/exe").parent_path() / "vorla-cli").string();
    if (env.run_cli(cli, "byok_set_config", nlohmann::json{{"input", test_support::fake_model_config(srv)}}.dump(), {}).code != 0) {
        state.SkipWithError("vorla-cli does not take the model settings");
        return;
    }
    test_support::answer_nothing_found(srv);
    std::vector<vorla_test::OutsideRow> rows;
    for (auto _ : state) {
        vorla_test::OutsideRoad road(env, srv, cli);
        rows.clear();
        for (const auto& t : corpus.tenders) rows.push_back(road.grade(t, corpus.dir / t.file));
    }
    std::printf("%s\n", vorla_test::outside_table(rows).c_str());
    int right = 0, stated = 0, veto = 0, veto_of = 0, forms = 0, forms_of = 0, blanks = 0, blanks_of = 0;
    for (const auto& r : rows)
        right += r.facts_right, stated += r.stated, veto += r.veto, veto_of += r.veto_of, forms += r.forms,
            forms_of += r.forms_of, blanks += r.blanks_right, blanks_of += r.blanks;
    state.counters["facts_share"] = stated ? double(right) / stated : 0;
    state.counters["veto_share"] = veto_of ? double(veto) / veto_of : 0;
    state.counters["forms_share"] = forms_of ? double(forms) / forms_of : 0;
    state.counters["blanks_share"] = blanks_of ? double(blanks) / blanks_of : 0;
    int faults = 0;
    for (const auto& r : rows) faults += r.export_faults;
    state.counters["export_faults"] = faults;
}

// The benchmark's name for a set's folder: outside → OutsideTenders, heldout2 → HeldOut2Tenders,
// road-works → RoadWorksTenders.
std::string bench_name(const std::string& set) {
    if (set == "outside") return "BM_OutsideTenders";
    if (set.starts_with("heldout")) return "BM_HeldOut" + set.substr(7) + "Tenders";
    std::string out = "BM_";
    bool up = true;
    for (char c : set) {
        if (c == '-' || c == '_') {
            up = true;
            continue;
        }
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return out + "Tenders";
}

[[maybe_unused]] const int kRegistered = [] {
    for (const auto& set : vorla_test::outside_sets())
        benchmark::RegisterBenchmark(bench_name(set).c_str(), [set](benchmark::State& state) { grade_corpus(state, set); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();

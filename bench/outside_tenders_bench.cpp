// How the product does on tenders in the shapes other buyers write, none of
// them among the published ones of the shared fixtures: the corpus of
// tests/support/outside_tenders.py (standard works tender, government goods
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
// BM_HeldOutTenders takes a second set the same road (tests/support/outside_tenders_heldout.py:
// single source, a framework agreement's call for entrants, a design-build tender in volumes, a
// hospital's tender in lots, a property consultation as PDF with a two-column cover, a university's
// price comparison, an invited tender, a school's food supply tender, a goods tender set in two
// text columns, a negotiation with its facts only in a table). Nothing is tuned on it: it says how tenders in shapes nobody has seen fare.
//
// BM_HeldOut2Tenders takes a third set (tests/support/outside_tenders_heldout2.py: a water-conservancy
// works tender, a port group's negotiation, an office-supplies inquiry with one 报价单, a hospital's
// consumables selection, a road-maintenance comparison, a university's consultation as a PDF broken like
// a scan's text layer, a city's tender in two lots, a PPP consultancy with its facts in prose, a shop
// lease, a supervision tender). Those who mend the rules neither read nor run it, so it goes on saying
// how tenders nobody has tuned for fare.
//
// BM_HeldOut3Tenders takes a fourth set (tests/support/outside_tenders_heldout3.py: a survey-and-design
// tender after prequalification, a court's property services from an electronic platform, a highway
// tender in two envelopes, an international tender in Chinese and English, a group company's selection
// of a cost consultant priced as a discount rate, a software consultation for small firms, a hospital's
// DSA tender with its marks in a column of their own, a canteen food supply in three lots, a village
// water works tender whose notice is one table, a purchase of social-work services). It too stays
// unread by those who mend the rules.
//
// BM_HeldOut4Tenders takes a fifth set (tests/support/outside_tenders_heldout4.py: an insurer selection
// for policy crop insurance, a bank's cash-escort negotiation, a waste-collection concession, a
// single-source notice with its document, a hospital's maintenance tender with a correction notice, a
// scrap auction, a power company's request for quotations, a car lease, a park works tender published
// again, a bond underwriter selection). It is kept from those who mend the rules as well.
//
// BM_HeldOut5Tenders takes a sixth set (tests/support/outside_tenders_heldout5.py: ordinary tenders of
// common kinds: a county hospital's equipment, a school's renovation works, a city's IT platform, a
// property service, an engineering supervision, a planning consultancy, a vehicle purchase, a printing
// service, a greening maintenance, an office-furniture purchase). It is kept from those who mend the rules.
//
// BM_HeldOut6Tenders takes a seventh set (tests/support/outside_tenders_heldout6.py, q01–q10), graded the
// same way; its tenders are described only in its script, which those who mend the rules do not read.
//
// BM_HeldOut7Tenders takes an eighth set (tests/support/outside_tenders_heldout7.py, r01–r10), graded the
// same way and, like the seventh, described only in its script.
//
// BM_HeldOut8Tenders (tests/support/outside_tenders_heldout8.py, s01–s10): graded the same way; described only in its script.
//
// BM_HeldOut9Tenders takes a tenth set (tests/support/outside_tenders_heldout9.py, u01–u10), graded the
// same way; described only in its script.
//
// BM_HeldOut10Tenders (tests/support/outside_tenders_heldout10.py, v01–v10): graded the same way; described only in its script.
//
// BM_HeldOut11Tenders (tests/support/outside_tenders_heldout11.py, w01–w10): graded the same way; described only in its script.
//
// BM_HeldOut12Tenders (tests/support/outside_tenders_heldout12.py, x01–x10): graded the same way; described only in its script.
//
// BM_HeldOut13Tenders (tests/support/outside_tenders_heldout13.py, y01–y10): graded the same way; described only in its script.
//
// BM_HeldOut14Tenders (tests/support/outside_tenders_heldout14.py, z01–z10): graded the same way; described only in its script.
//
// BM_HeldOut15Tenders (tests/support/outside_tenders_heldout15.py, g01–g10): graded the same way; described only in its script.
//
// BM_HeldOut16Tenders (tests/support/outside_tenders_heldout16.py, a01–a10): graded the same way; described only in its script.
//
// BM_HeldOut17Tenders (tests/support/outside_tenders_heldout17.py, b01–b10): graded the same way; described only in its script.
//
// BM_HeldOut18Tenders (tests/support/outside_tenders_heldout18.py, c01–c10): training material, graded the same way.
//
// BM_HeldOut19Tenders (tests/support/outside_tenders_heldout19.py, d01–d10): training material, graded the same way.
// Run one set alone with --benchmark_filter='HeldOutTenders$', HeldOut2, HeldOut3, HeldOut4, HeldOut5,
// HeldOut6, HeldOut7, HeldOut8, HeldOut9, HeldOut10, HeldOut11, HeldOut12, HeldOut13, HeldOut14, HeldOut15,
// HeldOut16, HeldOut17, HeldOut18, HeldOut19 or
// --benchmark_filter=OutsideTenders.
#include <benchmark/benchmark.h>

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

void grade_corpus(benchmark::State& state, const std::string& script) {
    vorla_test::CommandEnv env;
    auto corpus = vorla_test::make_outside_corpus(env.root() / "outside", script);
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

void BM_OutsideTenders(benchmark::State& state) { grade_corpus(state, "outside_tenders.py"); }
BENCHMARK(BM_OutsideTenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOutTenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout.py"); }
BENCHMARK(BM_HeldOutTenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut2Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout2.py"); }
BENCHMARK(BM_HeldOut2Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut3Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout3.py"); }
BENCHMARK(BM_HeldOut3Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut4Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout4.py"); }
BENCHMARK(BM_HeldOut4Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut5Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout5.py"); }
BENCHMARK(BM_HeldOut5Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut6Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout6.py"); }
BENCHMARK(BM_HeldOut6Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut7Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout7.py"); }
BENCHMARK(BM_HeldOut7Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut8Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout8.py"); }
BENCHMARK(BM_HeldOut8Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut9Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout9.py"); }
BENCHMARK(BM_HeldOut9Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut10Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout10.py"); }
BENCHMARK(BM_HeldOut10Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut11Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout11.py"); }
BENCHMARK(BM_HeldOut11Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut12Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout12.py"); }
BENCHMARK(BM_HeldOut12Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut13Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout13.py"); }
BENCHMARK(BM_HeldOut13Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut14Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout14.py"); }
BENCHMARK(BM_HeldOut14Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut15Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout15.py"); }
BENCHMARK(BM_HeldOut15Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut16Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout16.py"); }
BENCHMARK(BM_HeldOut16Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut17Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout17.py"); }
BENCHMARK(BM_HeldOut17Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut18Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout18.py"); }
BENCHMARK(BM_HeldOut18Tenders)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeldOut19Tenders(benchmark::State& state) { grade_corpus(state, "outside_tenders_heldout19.py"); }
BENCHMARK(BM_HeldOut19Tenders)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

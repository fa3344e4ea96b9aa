// How right the blanks of the main response forms of published tenders are
// filled: t04, t05 and t07 of the shared fixtures, each read by the product's
// readers, its forms found in the format chapter, its key facts read by the
// rule stage, and each form filled for a company (测试科技有限公司, legal
// representative 张三) whose project team names an authorised agent (李四,
// 销售经理). Held against our key to every blank of those forms
// (tests/support/form_blank_key.cpp) and the key facts read by hand. Per form:
//   blanks    the key's blanks
//   held      those whose value the project, the company or the team holds
//   right     held blanks filled with the right value
//   wrong     blanks filled with a wrong value (or filled where nothing holds one)
//   missed    held blanks left (with the reason the filler gave)
//   left      blanks nothing holds, left as they should be
//   unseen    key blanks the filler did not see as blanks
//   ends      the form's body stops before what follows it in the tender
//   "_"       filled values with underscores beside them
// The table is printed once; the counters carry the totals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "store/bid/outline.hpp"
#include "store/formtpl/form.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/form_blank_key.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_fact_key.hpp"
#include "support/tender_key.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
namespace formtpl = store::formtpl;
using vorla_test::BlankWant;

namespace {

struct Row {
    std::string form;
    bool found = false;
    int blanks = 0, held = 0, right = 0, wrong = 0, missed = 0, left = 0, unseen = 0, beside = 0;
    bool ends = true;
    std::map<std::string, int> reasons;  // why the blanks nothing holds were left
    std::vector<std::string> notes;      // what went wrong, for a look by eye
};

std::string compact(const std::string& s) { return vorla_test::key_compact(s); }

std::string fact(const std::string& file, const std::string& key) {
    for (const auto& t : vorla_test::tender_fact_key())
        if (t.file == file)
            for (const auto& f : t.facts)
                if (f.key == key) return f.value;
    return "";
}

const char* outcome_name(formtpl::BlankOutcome o) {
    switch (o) {
        case formtpl::BlankOutcome::Filled: return "filled";
        case formtpl::BlankOutcome::Placeholder: return "placeholder";
        case formtpl::BlankOutcome::Bidder: return "bidder's own";
        case formtpl::BlankOutcome::NotHeld: return "no record holds it";
        case formtpl::BlankOutcome::NoAgent: return "no agent";
        case formtpl::BlankOutcome::AgentIsLegal: return "agent is the legal representative";
        case formtpl::BlankOutcome::Sealed: return "identity number kept sealed";
        case formtpl::BlankOutcome::NoFact: return "not stated";
        case formtpl::BlankOutcome::OtherParty: return "another party's";
    }
    return "";
}


Row measure(const vorla_test::KeyFormBlanks& key, const store::extract::ExtractedDoc& doc,
            const store::rules::KeyFacts& facts) {
    Row r;
    r.form = key.file + " " + key.chapter;
    r.blanks = static_cast<int>(key.blanks.size());
    for (const auto& kb : key.blanks) r.held += kb.want != BlankWant::NotHeld;
    auto lines = store::clauses::tender_lines_of(doc);
    auto parts = formtpl::response_parts(lines);
    const auto* form = formtpl::find_form(parts, key.chapter);
    if (!form || !formtpl::is_fillable_form(form->lines)) {
        r.unseen = r.blanks;
        return r;
    }
    r.found = true;

    store::company::CompanyProfile co;
    co.name = "测试科技有限公司";
    co.legal_person = "张三";
    co.credit_code = "91330100MA2XXXXX1X";
    co.address = "杭州市西湖区文三路100号";
    formtpl::FormContext ctx;
    ctx.company = co;
    ctx.agent = formtpl::FormPerson{"李四", "销售经理"};
    for (const auto& f : facts.facts) {
        if (f.key == "projectName") ctx.project_name = f.value;
        if (f.key == "projectCode") ctx.project_code = f.value;
        if (f.key == "purchaser") ctx.purchaser = f.value;
        if (f.key == "agency") ctx.agency = f.value;
    }
    std::vector<formtpl::FormBlank> blanks;
    const std::string html = formtpl::render_form(ctx, form->title, form->lines, {}, &blanks);
    const std::string text = vorla_test::form_plain_text(html);

    auto want_value = [&](BlankWant w) -> std::vector<std::string> {
        switch (w) {
            case BlankWant::Company: return {co.name};
            case BlankWant::CreditCode: return {co.credit_code};
            case BlankWant::Address: return {co.address};
            case BlankWant::Legal: return {co.legal_person};
            case BlankWant::Agent: return {ctx.agent->name};
            case BlankWant::AgentPost: return {ctx.agent->title};
            case BlankWant::ProjectName: return {fact(key.file, "projectName")};
            case BlankWant::ProjectCode: return {fact(key.file, "projectCode")};
            case BlankWant::Purchaser: return {fact(key.file, "purchaser")};
            case BlankWant::Agency: return {fact(key.file, "agency")};
            case BlankWant::Addressee: return {fact(key.file, "purchaser"), fact(key.file, "agency")};
            case BlankWant::NotHeld: return {};
        }
        return {};
    };

    for (const auto& kb : key.blanks) {
        const std::string anchor = compact(kb.anchor);
        const formtpl::FormBlank* got = nullptr;
        int seen = 0;
        for (const auto& b : blanks) {
            const std::string before = compact(b.before);
            // A blank named by a hint is found by its hint, any other by the text before it.
            const bool match = b.hint.empty() ? before.size() >= anchor.size() && before.ends_with(anchor)
                                              : compact(b.hint) == anchor;
            if (!match) continue;
            if (++seen == kb.nth) {
                got = &b;
                break;
            }
        }
        const auto want = want_value(kb.want);
        const bool held = !want.empty();
        if (!got) {
            ++r.unseen;
            r.notes.push_back("unseen: " + kb.anchor);
            continue;
        }
        const bool written = got->outcome == formtpl::BlankOutcome::Filled;
        if (!held) {
            if (written) {
                ++r.wrong;
                r.notes.push_back("filled where nothing holds a value: " + kb.anchor + " «" + got->value + "»");
            } else {
                ++r.left;
                ++r.reasons[outcome_name(got->outcome)];
            }
            continue;
        }
        if (!written) {
            ++r.missed;
            r.notes.push_back("missed: " + kb.anchor + " (" + outcome_name(got->outcome) + ")");
            continue;
        }
        bool right = false;
        for (const auto& v : want) right = right || (!v.empty() && got->value == v);
        // The value must stand in the rendered form (a project name before 项目 loses that word there).
        std::string shown = got->value;
        if (kb.want == BlankWant::ProjectName && shown.ends_with("项目") && text.find(shown) == std::string::npos)
            shown.resize(shown.size() - std::string_view("项目").size());
        if (right && text.find(shown) == std::string::npos) right = false;
        if (right) ++r.right;
        else {
            ++r.wrong;
            r.notes.push_back("wrong: " + kb.anchor + " «" + got->value + "»");
        }
    }
    for (const auto& b : blanks) {
        if (b.outcome != formtpl::BlankOutcome::Filled || b.value.empty()) continue;
        for (std::size_t at = text.find(b.value); at != std::string::npos; at = text.find(b.value, at + 1)) {
            const std::size_t end = at + b.value.size();
            if ((at > 0 && text[at - 1] == '_') || (end < text.size() && text[end] == '_')) {
                ++r.beside;
                r.notes.push_back("underscores beside «" + b.value + "»");
                break;
            }
        }
    }
    for (const auto& phrase : key.beyond)
        if (compact(text).find(compact(phrase)) != std::string::npos) {
            r.ends = false;
            r.notes.push_back("runs on into «" + phrase + "»");
        }
    return r;
}

std::vector<Row> measure_all() {
    std::vector<Row> rows;
    const auto dir = vorla_test::shared_tenders_dir();
    std::map<std::string, std::pair<store::extract::ExtractedDoc, store::rules::KeyFacts>> read;
    for (const auto& key : vorla_test::form_blank_key()) {
        if (!read.count(key.file)) {
            auto doc = store::extract::extract_document(dir / key.file);
            if (!doc.ok()) {
                Row r;
                r.form = key.file + " " + key.chapter + " (unread: " + doc.error() + ")";
                rows.push_back(r);
                continue;
            }
            auto facts = store::rules::run_rule_stage(*doc).facts;
            read.emplace(key.file, std::make_pair(std::move(*doc), std::move(facts)));
        }
        const auto& [doc, facts] = read.at(key.file);
        rows.push_back(measure(key, doc, facts));
    }
    return rows;
}

Row print(const std::vector<Row>& rows) {
    std::printf("\n| form | blanks | held | right | wrong | missed | left (nothing holds it) | unseen | ends at its end | _ beside a value |\n"
                "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    Row t;
    t.form = "total";
    for (const auto& r : rows)
        for (const auto& [why, n] : r.reasons) t.reasons[why] += n;
    for (const auto& r : rows) {
        std::printf("| %s%s | %d | %d | %d | %d | %d | %d | %d | %s | %d |\n", r.form.c_str(), r.found ? "" : " (form not found)",
                    r.blanks, r.held, r.right, r.wrong, r.missed, r.left, r.unseen, !r.found ? "-" : r.ends ? "yes" : "NO",
                    r.beside);
        t.blanks += r.blanks, t.held += r.held, t.right += r.right, t.wrong += r.wrong, t.missed += r.missed;
        t.left += r.left, t.unseen += r.unseen, t.beside += r.beside;
        t.ends = t.ends && r.ends && r.found;
    }
    std::printf("| **total** | %d | %d | %d | %d | %d | %d | %d | %s | %d |\n\n", t.blanks, t.held, t.right, t.wrong,
                t.missed, t.left, t.unseen, t.ends ? "yes" : "no", t.beside);
    std::printf("Held blanks filled right: %.1f %%\n\nLeft where nothing holds a value, by the reason given:", t.held ? 100.0 * t.right / t.held : 0.0);
    for (const auto& [why, n] : t.reasons) std::printf(" %s %d;", why.c_str(), n);
    std::printf("\n\n");
    for (const auto& r : rows)
        for (const auto& n : r.notes) std::printf("- %s: %s\n", r.form.c_str(), n.c_str());
    std::printf("\n");
    return t;
}

void BM_FormBlanksOnPublishedTenders(benchmark::State& state) {
    if (vorla_test::shared_tenders_dir().empty()) {
        state.SkipWithError("the shared tenders are not there (set VORLA_SHARED_TENDERS)");
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    std::vector<Row> rows;
    for (auto _ : state) rows = measure_all();
    Row t = print(rows);
    state.counters["held"] = t.held;
    state.counters["right"] = t.right;
    state.counters["wrong"] = t.wrong;
    state.counters["missed"] = t.missed;
    state.counters["unseen"] = t.unseen;
}
BENCHMARK(BM_FormBlanksOnPublishedTenders)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// How right the blanks of the main response forms of published tenders are
// filled: the bid letters (投标函 / 投标书) and powers of attorney of the shared
// tenders (t01–t07, n01–n05; t03 has no forms), and more forms of t04, t05 and
// t07, each tender read by the product's readers with the files beside it (a
// folder "<name>-attachments": the forms a tender sends as files of their own),
// its forms found as a project's are, and each form filled for a project on
// record (its name, number, purchaser and agency as the writer keeps them), a
// company (测试科技有限公司, legal representative 张三) and a project team that
// names an authorised agent (李四, 销售经理). Held against our key to every blank of
// those forms (tests/support/form_blank_key.cpp). Per form:
//   blanks    the key's blanks
//   held      those whose value the project, the company or the team holds
//   right     held blanks filled with the right value
//   wrong     blanks filled with a wrong value (or filled where nothing holds one)
//   missed    held blanks left (with the reason the filler gave)
//   left      blanks nothing holds, left as they should be
//   unseen    key blanks the filler did not see as blanks
//   ends      the form's body stops before what follows it in the tender
//   "_"       filled values with underscores beside them
//   drawn     places the key says hold no blank (a value the tender wrote, a heading
//             ending in a colon, a fixed answer) shown with a blank or a value drawn in
//   lost      blanks left (nothing holds them) whose label the form shows with no blank
//             after it ("联系人：，电话："): nothing can be written there by hand
// A form not found (or found with nothing to fill) is the one the writing would
// leave to the model. Then the same per tender. The table is printed once; the
// counters carry the totals. VORLA_FORM_DUMP=1 prints each form's lines, its
// filled text and its blanks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "store/bid/outline.hpp"
#include "store/formtpl/form.hpp"
#include "store/formtpl/parts.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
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
    int blanks = 0, held = 0, right = 0, wrong = 0, missed = 0, left = 0, unseen = 0, beside = 0, drawn = 0, lost = 0;
    int forms = 0, unfound = 0;
    bool ends = true;
    std::map<std::string, int> reasons;  // why the blanks nothing holds were left
    std::vector<std::string> notes;      // what went wrong, for a look by eye
};

std::string compact(const std::string& s) { return vorla_test::key_compact(s); }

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


bool dumping() {
    const char* d = std::getenv("VORLA_FORM_DUMP");
    return d && *d && std::string_view(d) != "0";
}

// A left blank's label shows a blank after it: underscores, or the date written by hand after it.
bool blank_after(const std::string& text, const std::string& anchor, int nth) {
    int seen = 0;
    for (std::size_t at = text.find(anchor); at != std::string::npos; at = text.find(anchor, at + 1)) {
        if (++seen < nth) continue;
        const std::string_view rest = std::string_view(text).substr(at + anchor.size());
        return rest.starts_with("_") || rest.starts_with("＿") || rest.starts_with("年") || rest.starts_with("（") ||
               rest.starts_with("(") || rest.starts_with("【");
    }
    return true;  // not found by its label: counted as unseen or matched otherwise
}

Row measure(const vorla_test::KeyFormBlanks& key, const std::vector<formtpl::ResponsePart>& parts) {
    Row r;
    r.form = key.file + " " + key.chapter;
    r.forms = 1;
    r.blanks = static_cast<int>(key.blanks.size());
    for (const auto& kb : key.blanks) r.held += kb.want != BlankWant::NotHeld;
    const auto* form = formtpl::find_form(parts, key.chapter);
    if (!form || !formtpl::is_fillable_form(form->lines)) {
        r.unseen = r.blanks;
        r.unfound = 1;
        r.notes.push_back(form ? "found with nothing to fill: " + form->title : "no form found");
        if (dumping()) {
            std::printf("\n===== %s: %s; the forms read:\n", r.form.c_str(), form ? "nothing to fill" : "no form found");
            for (const auto& p : parts) std::printf("  «%s» (%zu lines)\n", p.title.c_str(), p.lines.size());
            if (form)
                for (const auto& l : form->lines) std::printf("  |%s|\n", l.c_str());
        }
        return r;
    }
    r.found = true;
    const vorla_test::KeyProject project = vorla_test::key_project(key.file);

    store::company::CompanyProfile co;
    co.name = "测试科技有限公司";
    co.legal_person = "张三";
    co.credit_code = "91330100MA2XXXXX1X";
    co.address = "杭州市西湖区文三路100号";
    formtpl::FormContext ctx;
    ctx.company = co;
    ctx.agent = formtpl::FormPerson{"李四", "销售经理"};
    ctx.project_name = project.name;
    ctx.project_code = project.code;
    ctx.purchaser = project.purchaser;
    ctx.agency = project.agency;
    std::vector<formtpl::FormBlank> blanks;
    const std::string html = formtpl::render_form(ctx, form->title, form->lines, {}, &blanks);
    const std::string text = vorla_test::form_plain_text(html);
    if (dumping()) {
        std::printf("\n===== %s → %s\n----- lines\n", r.form.c_str(), form->title.c_str());
        for (const auto& l : form->lines) std::printf("  |%s|\n", l.c_str());
        std::printf("----- filled\n");
        for (std::size_t at = 0; at < html.size();) {
            std::size_t end = html.find("</p>", at);
            if (end == std::string::npos) end = html.size();
            std::printf("  %s\n", vorla_test::form_plain_text(html.substr(at, end - at)).c_str());
            at = end + 4;
        }
        std::printf("----- blanks\n");
        for (const auto& b : blanks)
            std::printf("  [%s] hint «%s» before «%s» → %s «%s»\n", b.label.c_str(), b.hint.c_str(), b.before.c_str(),
                        outcome_name(b.outcome), b.value.c_str());
    }

    auto want_value = [&](BlankWant w) -> std::vector<std::string> {
        switch (w) {
            case BlankWant::Company: return {co.name};
            case BlankWant::CreditCode: return {co.credit_code};
            case BlankWant::Address: return {co.address};
            case BlankWant::Legal: return {co.legal_person};
            case BlankWant::Agent: return {ctx.agent->name};
            case BlankWant::AgentPost: return {ctx.agent->title};
            case BlankWant::ProjectName: return {project.name};
            case BlankWant::ProjectCode: return {project.code};
            case BlankWant::Purchaser: return {project.purchaser};
            case BlankWant::Agency: return {project.agency};
            case BlankWant::Addressee: return {project.purchaser, project.agency};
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
                if (got->hint.empty() && (anchor.ends_with("：") || anchor.ends_with(":")) &&
                    !blank_after(compact(text), anchor, kb.nth)) {
                    ++r.lost;
                    r.notes.push_back("left with no blank drawn: " + kb.anchor);
                }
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
    for (std::string phrase : key.plain) {
        for (std::size_t at = phrase.find("{company}"); at != std::string::npos; at = phrase.find("{company}"))
            phrase.replace(at, std::string_view("{company}").size(), co.name);
        const std::string shown = compact(text), want = compact(phrase);
        const std::size_t at = shown.find(want);
        const std::string_view after = at == std::string::npos ? "" : std::string_view(shown).substr(at + want.size());
        if (at == std::string::npos || after.starts_with("_") || after.starts_with("＿")) {
            ++r.drawn;
            r.notes.push_back("a blank drawn where the form has none: «" + phrase + "»");
        }
    }
    for (const auto& phrase : key.beyond)
        if (compact(text).find(compact(phrase)) != std::string::npos) {
            r.ends = false;
            r.notes.push_back("runs on into «" + phrase + "»");
        }
    return r;
}

// A tender's files: the file itself, then those of the folder beside it named for it
// ("n05-attachments"), in name order, as a writer adds them to the project.
std::vector<std::filesystem::path> tender_files(const std::filesystem::path& dir, const std::string& file) {
    std::vector<std::filesystem::path> out{dir / file};
    const auto beside = dir / (std::filesystem::path(file).stem().string() + "-attachments");
    std::error_code ec;
    if (!std::filesystem::is_directory(beside, ec)) return out;
    std::vector<std::filesystem::path> more;
    for (const auto& e : std::filesystem::directory_iterator(beside, ec))
        if (e.is_regular_file()) more.push_back(e.path());
    std::sort(more.begin(), more.end());
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

std::vector<Row> measure_all() {
    std::vector<Row> rows;
    const auto dir = vorla_test::shared_tenders_dir();
    std::map<std::string, std::vector<formtpl::ResponsePart>> read;
    for (const auto& key : vorla_test::form_blank_key()) {
        if (!read.count(key.file)) {
            std::vector<formtpl::FileLines> files;
            for (const auto& path : tender_files(dir, key.file)) {
                auto doc = store::extract::extract_document(path);
                if (!doc.ok()) {
                    std::fprintf(stderr, "%s unread: %s\n", path.string().c_str(), doc.error().c_str());
                    continue;
                }
                files.push_back({path.filename().string(), "", store::clauses::tender_lines_of(*doc)});
            }
            read.emplace(key.file, formtpl::files_forms(files));
        }
        rows.push_back(measure(key, read.at(key.file)));
    }
    return rows;
}

Row print(const std::vector<Row>& rows) {
    std::printf("\n| form | blanks | held | right | wrong | missed | left (nothing holds it) | unseen | ends at its end | _ beside a value | drawn where none is | left with no blank |\n"
                "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    Row t;
    t.form = "total";
    for (const auto& r : rows)
        for (const auto& [why, n] : r.reasons) t.reasons[why] += n;
    for (const auto& r : rows) {
        std::printf("| %s%s | %d | %d | %d | %d | %d | %d | %d | %s | %d | %d | %d |\n", r.form.c_str(),
                    r.found ? "" : " (form not found)", r.blanks, r.held, r.right, r.wrong, r.missed, r.left, r.unseen,
                    !r.found ? "-" : r.ends ? "yes" : "NO", r.beside, r.drawn, r.lost);
        t.blanks += r.blanks, t.held += r.held, t.right += r.right, t.wrong += r.wrong, t.missed += r.missed;
        t.left += r.left, t.unseen += r.unseen, t.beside += r.beside, t.drawn += r.drawn, t.lost += r.lost;
        t.forms += r.forms, t.unfound += r.unfound;
        t.ends = t.ends && r.ends && r.found;
    }
    std::printf("| **total** | %d | %d | %d | %d | %d | %d | %d | %s | %d | %d | %d |\n\n", t.blanks, t.held, t.right, t.wrong,
                t.missed, t.left, t.unseen, t.ends ? "yes" : "no", t.beside, t.drawn, t.lost);
    // Per tender: held blanks right, left (missed or unseen), wrong, drawn where none is, forms not found.
    std::map<std::string, Row> per;
    std::vector<std::string> order;
    for (const auto& r : rows) {
        const std::string file = r.form.substr(0, r.form.find(' '));
        if (!per.count(file)) order.push_back(file);
        Row& p = per[file];
        p.forms += r.forms, p.unfound += r.unfound, p.held += r.held, p.right += r.right, p.wrong += r.wrong;
        p.missed += r.missed, p.unseen += r.unseen, p.drawn += r.drawn, p.lost += r.lost;
    }
    std::printf("| tender | forms | not found | held | right | left | wrong | drawn where none is | left with no blank |\n"
                "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    for (const auto& f : order) {
        const Row& p = per[f];
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d |\n", f.c_str(), p.forms, p.unfound, p.held, p.right,
                    p.held - p.right - p.wrong, p.wrong, p.drawn, p.lost);
    }
    std::printf("\nForms the writing would leave to the model (none found): %d of %d\n\n", t.unfound, t.forms);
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
    state.counters["drawn"] = t.drawn;
    state.counters["lost"] = t.lost;
    state.counters["unfound"] = t.unfound;
}
BENCHMARK(BM_FormBlanksOnPublishedTenders)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

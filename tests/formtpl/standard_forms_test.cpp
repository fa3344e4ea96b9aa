// The response forms most published tenders copy from the national templates
// (works, goods, services and design bid documents; the government
// procurement forms), each in several buyers' edits, written by python-docx
// and LibreOffice as Word, .doc and PDF (tests/support/standard_forms.py, the
// key beside each form). For every form: it is found in the format chapter and
// listed in the suggested outline (a price form in the price list), its body
// ends before what follows it, every blank whose value the project, the
// company or the team holds is filled with that value, no underscores are
// left beside a value, and nothing is written in a blank the key leaves (a
// signature, a date, a price, another party's detail, the agent as the legal
// representative). The figures are printed as a table with every miss; the
// floors below are what the filler reaches today and may only rise.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "store/bid/outline.hpp"
#include "store/formtpl/form.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/form_blank_key.hpp"
#include "support/pdf_maker.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"
#include "support/tender_key.hpp"

namespace formtpl_standard_forms_test {

namespace fs = std::filesystem;
namespace formtpl = telka_desktop_lib::store::formtpl;
namespace outline = telka_desktop_lib::store::outline;
using nlohmann::json;

std::string compact(const std::string& s) { return vorla_test::key_compact(s); }


struct Figures {
    int forms = 0, found = 0, listed = 0, ended = 0;
    int held = 0, right = 0, wrong = 0, missed = 0, unseen = 0, beside = 0;
    std::vector<std::string> notes;
};

struct Bidder {
    telka_desktop_lib::store::company::CompanyProfile co;
    formtpl::FormPerson agent{"李四", "销售经理"};
    Bidder() {
        co.name = "测试科技有限公司";
        co.legal_person = "张三";
        co.credit_code = "91330100MA2XXXXX1X";
        co.address = "杭州市西湖区文三路100号";
    }
};

std::vector<std::string> wanted(const std::string& want, const json& facts, const Bidder& b) {
    if (want == "company") return {b.co.name};
    if (want == "legal") return {b.co.legal_person};
    if (want == "agent") return {b.agent.name};
    if (want == "agentPost") return {b.agent.title};
    if (want == "address") return {b.co.address};
    if (want == "creditCode") return {b.co.credit_code};
    if (want == "addressee") return {facts["purchaser"], facts["agency"]};
    if (facts.contains(want)) return {facts[want].get<std::string>()};
    return {};
}

void grade_form(const json& tender, const json& key, const std::vector<formtpl::ResponsePart>& parts,
                const outline::Suggestion& sug, Figures& fig) {
    const std::string where = tender["name"].get<std::string>() + " " + key["title"].get<std::string>();
    const bool price = key["price"];
    ++fig.forms;
    for (const auto& kb : key["blanks"]) fig.held += kb[1] != "none";
    const auto* form = formtpl::find_form(parts, key["title"].get<std::string>());
    if (!form || !formtpl::is_fillable_form(form->lines)) {
        fig.notes.push_back(where + ": form not found");
        for (const auto& kb : key["blanks"]) fig.unseen += kb[1] != "none";
        return;
    }
    ++fig.found;
    bool listed = false;
    std::vector<std::string> lists = sug.price;
    if (!price) {
        lists = sug.business;
        lists.insert(lists.end(), sug.qualification.begin(), sug.qualification.end());
        lists.insert(lists.end(), sug.technical.begin(), sug.technical.end());
    }
    for (const auto& e : lists) listed = listed || compact(e).find(compact(key["title"])) != std::string::npos;
    if (listed && (form->kind == formtpl::FormKind::Price) == price) ++fig.listed;
    else fig.notes.push_back(where + ": not in the " + (price ? "price" : "outline") + " list");

    Bidder b;
    formtpl::FormContext ctx;
    ctx.company = b.co;
    ctx.agent = b.agent;
    const json& facts = tender["facts"];
    ctx.project_name = facts["projectName"], ctx.project_code = facts["projectCode"];
    ctx.purchaser = facts["purchaser"], ctx.agency = facts["agency"];
    std::vector<formtpl::FormBlank> blanks;
    const std::string text = vorla_test::form_plain_text(formtpl::render_form(ctx, form->title, form->lines, {}, &blanks));

    if (std::getenv("VORLA_STANDARD_FORMS_DUMP")) {
        std::printf("== %s\n", where.c_str());
        for (const auto& l : form->lines) std::printf("   | %s\n", l.c_str());
        std::printf("%s\n", text.c_str());
    }
    std::vector<bool> keyed(blanks.size(), false);
    for (const auto& kb : key["blanks"]) {
        const std::string anchor = compact(kb[0]), want = kb[1];
        const int nth = kb[2];
        int seen = 0;
        std::size_t got = blanks.size();
        for (std::size_t i = 0; i < blanks.size(); ++i) {
            const auto& bl = blanks[i];
            const std::string before = compact(bl.before);
            const bool match = bl.hint.empty() ? before.ends_with(anchor) : compact(bl.hint) == anchor;
            if (match && ++seen == nth) {
                got = i;
                break;
            }
        }
        const auto values = wanted(want, facts, b);
        if (got == blanks.size()) {
            if (!values.empty()) {
                ++fig.unseen;
                fig.notes.push_back(where + ": unseen " + kb[0].get<std::string>() + " (" + want + ")");
            }
            continue;
        }
        keyed[got] = true;
        const auto& bl = blanks[got];
        const bool written = bl.outcome == formtpl::BlankOutcome::Filled;
        if (values.empty()) {
            if (written) {
                ++fig.wrong;
                fig.notes.push_back(where + ": filled where nothing holds a value: " + kb[0].get<std::string>() + " «" + bl.value + "»");
            }
            continue;
        }
        if (!written) {
            ++fig.missed;
            fig.notes.push_back(where + ": missed " + kb[0].get<std::string>() + " (" + want + ")");
            continue;
        }
        bool right = false;
        for (const auto& v : values) right = right || (!v.empty() && bl.value == v);
        std::string shown = bl.value;
        if (want == "projectName" && shown.ends_with("项目") && text.find(shown) == std::string::npos)
            shown.resize(shown.size() - std::string_view("项目").size());
        right = right && text.find(shown) != std::string::npos;
        if (right) ++fig.right;
        else {
            ++fig.wrong;
            fig.notes.push_back(where + ": wrong " + kb[0].get<std::string>() + " «" + bl.value + "»");
        }
    }
    // A value written in a blank the key leaves is wrong.
    for (std::size_t i = 0; i < blanks.size(); ++i) {
        const auto& bl = blanks[i];
        if (keyed[i] || bl.outcome != formtpl::BlankOutcome::Filled) continue;
        ++fig.wrong;
        fig.notes.push_back(where + ": filled where the key leaves it: «" + bl.before.substr(0, 60) + "»" + bl.hint + " «" +
                            bl.value + "»");
    }
    for (const auto& bl : blanks) {
        if (bl.outcome != formtpl::BlankOutcome::Filled || bl.value.empty()) continue;
        for (std::size_t at = text.find(bl.value); at != std::string::npos; at = text.find(bl.value, at + 1)) {
            const std::size_t end = at + bl.value.size();
            // A blank of its own after the value ("____（项目名称）____标段": the lot's number) is no underscore of the value's.
            std::size_t past = end;
            while (past < text.size() && text[past] == '_') ++past;
            const std::string_view next = std::string_view(text).substr(past);
            const bool lot = past > end && (next.starts_with("标段") || next.starts_with("包"));
            if ((at > 0 && text[at - 1] == '_') || (end < text.size() && text[end] == '_' && !lot)) {
                ++fig.beside;
                fig.notes.push_back(where + ": underscores beside «" + bl.value + "»");
                break;
            }
        }
    }
    bool ends = true;
    for (const auto& phrase : key["beyond"])
        if (compact(text).find(compact(phrase)) != std::string::npos) {
            ends = false;
            fig.notes.push_back(where + ": runs on into «" + phrase.get<std::string>() + "»");
        }
    fig.ended += ends;
}

TEST(StandardForms, NationalTemplatesInBuyersEdits) {
    if (vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0) GTEST_SKIP() << "python-docx is not installed";
    if (vorla_test::run_capture("command -v soffice >/dev/null 2>&1").first != 0) GTEST_SKIP() << "LibreOffice is not installed";
    telka_desktop_lib::store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(telka_desktop_lib::store::pdfium::ensure_bound(), telka_desktop_lib::store::pdfium::PdfiumStatus::Bound);
    const fs::path dir = vorla_test::make_temp_dir("vorla-standard-forms");
    const std::string script = std::string(VORLA_TESTS_DIR) + "/support/standard_forms.py";
    auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " + vorla_test::shell_quote(script) + " " +
                                             vorla_test::shell_quote(dir.string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    std::ifstream in(dir / "key.json");
    const json tenders = json::parse(in);
    Figures total;
    std::printf("\n| tender | forms | found | listed | ended | held | right | wrong | missed | unseen | _ beside |\n"
                "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    for (const auto& t : tenders) {
        auto doc = telka_desktop_lib::store::extract::extract_document(dir / t["file"].get<std::string>());
        ASSERT_TRUE(doc.ok()) << doc.error();
        auto lines = telka_desktop_lib::store::clauses::tender_lines_of(*doc);
        auto parts = formtpl::response_parts(lines);
        auto sug = outline::suggest(lines, parts, {});
        Figures f;
        for (const auto& form : t["forms"]) grade_form(t, form, parts, sug, f);
        std::printf("| %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d |\n", t["name"].get<std::string>().c_str(), f.forms,
                    f.found, f.listed, f.ended, f.held, f.right, f.wrong, f.missed, f.unseen, f.beside);
        total.forms += f.forms, total.found += f.found, total.listed += f.listed, total.ended += f.ended;
        total.held += f.held, total.right += f.right, total.wrong += f.wrong, total.missed += f.missed;
        total.unseen += f.unseen, total.beside += f.beside;
        total.notes.insert(total.notes.end(), f.notes.begin(), f.notes.end());
    }
    std::printf("| **total** | %d | %d | %d | %d | %d | %d | %d | %d | %d | %d |\n\n", total.forms, total.found, total.listed,
                total.ended, total.held, total.right, total.wrong, total.missed, total.unseen, total.beside);
    for (const auto& n : total.notes) std::printf("- %s\n", n.c_str());
    std::fflush(stdout);
    // Nothing filled wrong, no underscores beside a value; the rest may only rise from what is reached today.
    EXPECT_EQ(total.wrong, 0);
    EXPECT_EQ(total.beside, 0);
    EXPECT_EQ(total.forms, 94);
    EXPECT_GE(total.found, 94);
    EXPECT_GE(total.listed, 94);
    EXPECT_GE(total.ended, 94);
    EXPECT_EQ(total.held, 320);
    // A PDF's table row of label pairs keeps its empty value cells ("姓名 |  | 性别 |  "): the legal
    // representative's name has its cell there as in the Word file.
    EXPECT_GE(total.right, 320);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace formtpl_standard_forms_test

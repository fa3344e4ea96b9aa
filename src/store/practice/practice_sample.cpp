/*
 * Chooses a library passage to guide a bid chapter, and checks a bid text for names left over from
 * old bids. A chapter title is classified into a category; pick_sample then follows the project's
 * stored choice for that category or falls back to an automatic pick, and sample_block_text puts
 * an instruction above the passage. project_context supplies the company and kind that decide
 * which documents are visible and how they rank. candidates, chapter_samples and choose show and
 * change the stored choices, while residue_check compares a text with the names listed in the
 * library's documents.
 */
#include "store/practice/practice_sample.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

#include "json/json_write.hpp"
#include "store/practice/practice.hpp"
#include "store/rules/clauses.hpp"
#include "store/records/company.hpp"
#include "store/records/facts.hpp"
#include "store/records/setting.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::practice {

namespace json = ipc::json;

VORLA_JSON_DEFINE_WRITE(PracticeReference, "PracticeReference", json::req("chapter", &PracticeReference::chapter),
                        json::req("category", &PracticeReference::category),
                        json::req("categoryLabel", &PracticeReference::category_label),
                        json::req("mode", &PracticeReference::mode),
                        json::req("sectionId", &PracticeReference::section_id),
                        json::req("tier", &PracticeReference::tier),
                        json::req("docName", &PracticeReference::doc_name),
                        json::req("sectionTitle", &PracticeReference::section_title),
                        json::req("sameKind", &PracticeReference::same_kind))

namespace {

// map_sample reads these by position. The project kind is the numbered parameter ?3 because it
// stands ahead of the WHERE clause, where callers use ?1 for the section id or category and ?2 for
// the company.
constexpr const char* kSampleColumns =
    "SELECT d.name, s.title, s.text, d.project_kind = ?3, d.sensitive, s.id, d.company_id "
    "FROM practice_section s JOIN practice_doc d ON d.id = s.doc_id ";

std::string db_failure(const std::string& e) { return "读做法库失败：" + e; }

Result<PracticeSample> map_sample(const Stmt& st) {
    PracticeSample s;
    s.doc_name = st.text_opt(0).value_or("");
    s.section_title = st.text_opt(1).value_or("");
    s.text = st.text_opt(2).value_or("");
    s.same_kind = st.i64_opt(3).value_or(0) != 0;
    auto list = parse_string_list(st.text_opt(4).value_or(""));
    if (list) s.sensitive = std::move(*list);
    VORLA_TRY(s.section_id, st.i64(5));
    // A document without a company is a general reference; one with a company is that company's
    // own work.
    s.reference = st.is_null(6);
    return s;
}

// Runs a sample query and maps its first row; no row is an empty optional, not an error. by_id
// decides whether ?1 receives section_id or category, and the other argument is ignored.
Result<std::optional<PracticeSample>> first_sample(Conn& c, const std::string& sql, std::string_view category,
                                                   std::int64_t section_id, std::optional<std::int64_t> company,
                                                   const std::string& kind, bool by_id) {
    VORLA_TRY(auto st, c.prepare(sql));
    if (by_id)
        st.bind(1, section_id);
    else
        st.bind(1, category);
    // An absent company is bound as NULL, which the queries rely on in their IS tests.
    st.bind(2, company);
    st.bind(3, kind);
    VORLA_TRY(bool row, st.step());
    if (!row) return std::optional<PracticeSample>{};
    VORLA_TRY(auto s, map_sample(st));
    return std::optional<PracticeSample>(std::move(s));
}

// The thirteen codes a project may switch or choose ("other" is never sampled).
bool is_choosable(std::string_view code) { return code != "other" && is_category_code(code); }

}  // namespace

std::string relevant_sample_lines(const std::vector<std::string>& lines, const std::vector<std::string>& queries,
                                  std::size_t budget) {
    // Sample lines go through the tender-line selection, all under page 0.
    std::vector<clauses::TenderLine> as_lines;
    as_lines.reserve(lines.size());
    for (const auto& l : lines) as_lines.push_back({0, l});
    return clauses::select_relevant_lines(as_lines, queries, budget);
}

std::string choices_key(std::int64_t project_id) { return "bid.practice." + std::to_string(project_id); }

// A missing, failed or unreadable setting gives an empty map, which means automatic choice for
// every category. Values are section ids, with 0 for "use no sample".
PracticeChoices load_choices(Conn& c, std::int64_t project_id) {
    auto v = setting::get(c, choices_key(project_id));
    if (!v || !v->has_value()) return {};
    auto m = json::read_text<std::map<std::string, std::int64_t>>(**v);
    if (!m) return {};
    return std::move(*m);
}

Status save_choices(Conn& c, std::int64_t project_id, const PracticeChoices& choices) {
    return setting::set(c, choices_key(project_id), json::to_text(choices), false);
}

// Never fails: if the company or the facts cannot be loaded, that part stays empty and sampling
// goes on with less to match.
PracticeContext project_context(Conn& c, std::int64_t project_id) {
    PracticeContext ctx;
    if (auto comp = company::project_company(c, project_id); comp && comp->has_value()) ctx.company = (*comp)->id;
    // Facts count only after they are confirmed, and the first item with the key "kind" wins.
    if (auto f = facts::load(c, project_id); f && f->confirmed) {
        for (const auto& item : f->items)
            if (item.key == "kind") {
                ctx.kind = item.value;
                break;
            }
    }
    // The queries compare kinds for equality, so free text such as "某市政道路工程" must first become
    // "市政道路".
    ctx.kind = normalize_kind(ctx.kind);
    return ctx;
}

// Finds one section by id, but only if its document is a general reference or belongs to the
// project's company. IS instead of = keeps the test valid for NULL: without a company, only
// references match. A section of another company comes back as empty, just like a deleted one.
Result<std::optional<PracticeSample>> load_sample(Conn& c, std::int64_t section_id, const PracticeContext& ctx) {
    auto r = first_sample(c,
                          std::string(kSampleColumns) +
                              "WHERE s.id = ?1 AND (d.company_id IS NULL OR d.company_id IS ?2)",
                          {}, section_id, ctx.company, ctx.kind, true);
    if (!r) return err(db_failure(r.error()));
    return r;
}

// Picks the best section of a category from one tier: the company's own documents or the general
// references. Same project kind ranks first, then won bids, then the newest document, then the
// longest section, so a lost bid of the same kind beats a won bid of another kind.
Result<std::optional<PracticeSample>> auto_sample(Conn& c, std::string_view category, const PracticeContext& ctx,
                                                  bool own) {
    if (own && !ctx.company) return std::optional<PracticeSample>{};
    // The reference tier needs ?2 to be NULL, hence the nullopt passed below; a company bound
    // there would give no rows.
    std::string sql = std::string(kSampleColumns) + "WHERE s.category = ?1 AND " +
                      (own ? "d.company_id = ?2" : "d.company_id IS NULL AND ?2 IS NULL") +
                      " ORDER BY (d.project_kind = ?3) DESC, d.won DESC, d.id DESC, LENGTH(s.text) DESC LIMIT 1";
    auto r = first_sample(c, sql, category, 0, own ? ctx.company : std::nullopt, ctx.kind, false);
    if (!r) return err(db_failure(r.error()));
    if (*r) (*r)->reference = !own;
    return r;
}

// Tries in order: the stored choice, the company's own documents, the general references. Choices
// belong to categories, so two chapters classified alike share one. An empty result means "no
// sample" and is not an error.
Result<std::optional<PracticeSample>> pick_sample(Conn& c, std::int64_t project_id, std::string_view chapter_title) {
    const std::string category = classify_chapter(chapter_title);
    if (category == "other") return std::optional<PracticeSample>{};
    const PracticeContext ctx = project_context(c, project_id);
    const PracticeChoices choices = load_choices(c, project_id);
    if (auto it = choices.find(category); it != choices.end()) {
        // Zero switches sampling off, so the automatic pick must not run either.
        if (it->second == 0) return std::optional<PracticeSample>{};
        VORLA_TRY(auto chosen, load_sample(c, it->second, ctx));
        // A chosen section that was deleted or is no longer visible to this company falls through
        // to the automatic pick.
        if (chosen) return chosen;
    }
    VORLA_TRY(auto own, auto_sample(c, category, ctx, true));
    if (own) return own;
    return auto_sample(c, category, ctx, false);
}

// Builds the instruction header and, below it, the passage cut down to the lines that suit the
// queries. Own work is offered for reuse of its methods without the old project's data; a
// reference only for its structure and main points.
std::string sample_block_text(const PracticeSample& s, const std::vector<std::string>& queries) {
    std::vector<std::string> lines;
    std::string_view text = s.text;
    size_t start = 0;
    // <= lets empty text and text ending in a newline run one last round with an empty piece,
    // which is dropped before the break.
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view piece = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string_view t = util::trim_ws(piece);
        if (!t.empty()) lines.emplace_back(t);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    std::string narrowed = relevant_sample_lines(lines, queries, kSampleBudget);
    // If no line was selected, the start of the passage is used, so the header never stands above
    // nothing when the section has text.
    if (util::is_blank(narrowed)) narrowed = util::take_chars(s.text, kSampleBudget);

    std::string names_note;
    if (!s.sensitive.empty()) {
        std::string names;
        // Caps the names in the header; residue_findings still checks the full list.
        for (size_t i = 0; i < s.sensitive.size() && i < kMaxSampleNames; ++i) {
            if (i) names += "、";
            names += s.sensitive[i];
        }
        names_note = "（含：" + names + "）";
    }
    std::string header;
    if (!s.reference) {
        header = "本单位做法样板｜出自本单位《" + s.doc_name + "》「" + s.section_title + "」" +
                 (s.same_kind ? "（同类工程）" : "（不同类工程，工艺不适用的不要照搬）") +
                 "。本小节的施工工艺、组织方式、管理措施**沿用这里的做法**，按本项目的工程概况改写；样板里的旧项目信息" +
                 names_note +
                 "以及旧项目的工期、工程量、人员一律不得出现，换成本项目的或写待补；样板没写到而本项目评分点要求的，照常补写。";
    } else {
        header = "通用参考写法｜出自别家标书《" + s.doc_name + "》「" + s.section_title +
                 "」，**只参考结构与要点，不得照抄原句**，必须结合本项目重新组织语言（评标查重发现雷同会按串标处理）；其中的单位名称、项目名称、人名" +
                 names_note + "绝不能出现在正文里。";
    }
    return header + "\n" + util::trim_ws_copy(narrowed);
}

// A sample is optional help: a database failure is logged and gives the same empty string as "no
// sample", so the chapter can go on without it.
std::string chapter_sample_block(Conn& c, std::int64_t project_id, std::string_view chapter_title,
                                 const std::vector<std::string>& queries) {
    auto picked = pick_sample(c, project_id, chapter_title);
    if (!picked) {
        spdlog::warn("读做法库失败，本章不用样板：{}", picked.error());
        return {};
    }
    if (!*picked) return {};
    return sample_block_text(**picked, queries);
}

// Counts without overlap: "aa" occurs once in "aaa" and twice in "aaaa". An empty needle must
// return early, since the search would otherwise stay at one position forever.
std::size_t count_occurrences(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return 0;
    std::size_t n = 0;
    for (size_t pos = hay.find(needle); pos != std::string_view::npos; pos = hay.find(needle, pos + needle.size()))
        ++n;
    return n;
}

// Reports names from old bids that occur in body, unless they are tied to the project's own names
// or occur in the tender. Findings follow the order of docs, and a name listed by several
// documents is reported once, under the first.
std::vector<std::string> residue_findings(const std::vector<ResidueDoc>& docs, const std::vector<std::string>& own,
                                          std::string_view tender, std::string_view body) {
    // Own names of one character would swallow every old name that holds that
    // character, so they do not count.
    std::vector<std::string> own_names;
    for (const auto& o : own) {
        std::string t = util::trim_ws_copy(o);
        if (util::utf8_length(t) >= 2) own_names.push_back(std::move(t));
    }
    std::set<std::string> reported;
    std::vector<std::string> out;
    for (const auto& doc : docs) {
        for (const auto& raw : doc.sensitive) {
            std::string name = util::trim_ws_copy(raw);
            if (util::utf8_length(name) < 2) continue;
            if (reported.count(name)) continue;
            bool tied = false;
            for (const auto& o : own_names)
                if (o.find(name) != std::string::npos || name.find(o) != std::string::npos) {
                    tied = true;
                    break;
                }
            if (tied) continue;
            // A name the tender itself uses may rightly appear in the bid.
            if (tender.find(name) != std::string_view::npos) continue;
            std::size_t n = count_occurrences(body, name);
            if (n == 0) continue;
            reported.insert(name);
            out.push_back("「" + name + "」（出自《" + doc.name + "》）× " + std::to_string(n));
        }
    }
    return out;
}

// Gathers the own names, the tender text and the library's name lists for residue_findings.
// Failing to load the company, staff, facts or tender only means fewer exemptions and perhaps more
// findings; failing to list the documents is an error, as nothing could be compared.
Result<std::vector<std::string>> residue_check(Conn& c, std::int64_t project_id, std::string_view body) {
    std::vector<std::string> own;
    if (auto comp = company::project_company(c, project_id); comp && comp->has_value()) {
        own.push_back((*comp)->name);
        if (auto staff = company::list_staff(c, (*comp)->id); staff)
            for (const auto& s : *staff) own.push_back(s.name);
    }
    // Unlike in project_context, facts need not be confirmed to count here.
    if (auto f = facts::load(c, project_id); f)
        for (const auto& item : f->items)
            if (!util::is_blank(item.value)) own.push_back(item.value);
    std::string tender;
    if (auto lines = clauses::load_tender_lines(c, project_id); lines)
        for (const auto& l : *lines) tender += l.text;
    VORLA_TRY(auto docs, list_docs(c));
    std::vector<ResidueDoc> rd;
    rd.reserve(docs.size());
    // list_docs returns the newest document first, so a shared name is attributed to the newest
    // one listing it.
    for (auto& d : docs) rd.push_back({std::move(d.name), std::move(d.sensitive)});
    return residue_findings(rd, own, tender, body);
}

// Lists up to 30 sections a user could pick for a category, with the visibility rule of
// load_sample and the ranking of auto_sample. Both tiers come in one list, own documents before
// references.
Result<std::vector<PracticeReference>> candidates(Conn& c, std::int64_t project_id, std::string_view category) {
    const PracticeContext ctx = project_context(c, project_id);
    VORLA_TRY(auto st, c.prepare("SELECT s.id, d.name, s.title, d.project_kind = ?3, d.company_id "
                                 "FROM practice_section s JOIN practice_doc d ON d.id = s.doc_id "
                                 "WHERE s.category = ?1 AND (d.company_id IS NULL OR d.company_id IS ?2) "
                                 "ORDER BY (d.company_id IS NOT NULL) DESC, (d.project_kind = ?3) DESC, d.won DESC, "
                                 "d.id DESC, LENGTH(s.text) DESC LIMIT 30"));
    st.bind(1, category);
    st.bind(2, ctx.company);
    st.bind(3, ctx.kind);
    std::vector<PracticeReference> out;
    const std::string label = category_label(category);
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) break;
        PracticeReference r;
        r.category = std::string(category);
        r.category_label = label;
        // Picking one of these by hand is what choose stores as a manual choice; chapter stays
        // unset because the list is for a category.
        r.mode = "manual";
        VORLA_TRY(auto id, st.i64(0));
        r.section_id = id;
        r.tier = st.is_null(4) ? "reference" : "own";
        r.doc_name = st.text_opt(1).value_or("");
        r.section_title = st.text_opt(2).value_or("");
        r.same_kind = st.i64_opt(3).value_or(0) != 0;
        out.push_back(std::move(r));
    }
    return out;
}

// Shows for each chapter title which sample pick_sample would use now. Where there is none, the
// section fields keep their defaults; a single failed lookup fails the whole list.
Result<std::vector<PracticeReference>> chapter_samples(Conn& c, std::int64_t project_id,
                                                       const std::vector<std::string>& chapters) {
    const PracticeChoices choices = load_choices(c, project_id);
    std::vector<PracticeReference> out;
    out.reserve(chapters.size());
    for (const auto& title : chapters) {
        PracticeReference r;
        r.chapter = title;
        r.category = classify_chapter(title);
        r.category_label = category_label(r.category);
        auto it = choices.find(r.category);
        // Tells what is stored, not what was found: a manual choice whose section is gone still
        // reads "manual", though the sample below comes from the automatic pick.
        r.mode = it == choices.end() ? "auto" : it->second == 0 ? "off" : "manual";
        VORLA_TRY(auto sample, pick_sample(c, project_id, title));
        if (sample) {
            r.section_id = sample->section_id;
            r.tier = sample->reference ? "reference" : "own";
            r.doc_name = sample->doc_name;
            r.section_title = sample->section_title;
            r.same_kind = sample->same_kind;
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Sets a category's choice: no value returns it to automatic, 0 turns sampling off, and another
// number selects that section. "other" is refused because pick_sample leaves before it looks at
// choices for it.
Status choose(Conn& c, std::int64_t project_id, std::string_view category, std::optional<std::int64_t> choice) {
    if (!is_choosable(category)) return err("没有这个章节类型：" + std::string(category));
    PracticeChoices choices = load_choices(c, project_id);
    const std::string key(category);
    if (!choice) {
        choices.erase(key);
    } else if (*choice == 0) {
        choices[key] = 0;
    } else {
        // Uses the same visibility test as pick_sample, so another company's section cannot be
        // stored.
        VORLA_TRY(auto found, load_sample(c, *choice, project_context(c, project_id)));
        if (!found) return err("这一章不属于本项目的投标人，也不是通用参考，不能选");
        choices[key] = *choice;
    }
    return save_choices(c, project_id, choices);
}

}  // namespace telka_desktop_lib::store::practice

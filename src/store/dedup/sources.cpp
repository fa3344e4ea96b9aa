// The outside texts of the duplicate-text check, gathered in a fixed order
// under one cap: rival bids, practice lines, older bids, knowledge chunks,
// company materials; the tender's lines beside them to excuse rival matches.
#include <optional>
#include <unordered_map>

#include "store/bid/bid.hpp"
#include "store/database/sqlite.hpp"
#include "store/dedup/dedup.hpp"
#include "store/material/material.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::dedup {

namespace {

// Stands in for the company name of a same-tender project that has none set; it then heads the
// labels walk_other_bids builds for that project's paragraphs.
constexpr const char* kNoBidder = "未设投标人";

// Carries the growing result from one source to the next, so all of them share one cap. The cap
// counts g.items alone; tender lines go to g.tender and take no room from it.
struct Gathering {
    Gathered g;
    bool full() const { return g.items.size() >= kExternalCap; }
    // false (and truncated) when the cap is already reached.
    bool add(std::string label, std::string text, const char* kind) {
        // Filling the last place does not mark truncation; the flag goes up only when a further
        // text finds no room.
        if (full()) {
            g.truncated = true;
            return false;
        }
        // The shingles are taken while text still holds its content, since the next line moves it
        // into the item.
        ShingleSet set = shingles(text);
        g.items.push_back({std::move(label), std::move(text), kind, std::move(set)});
        return true;
    }
};

// Builds a numbered parameter list: n = 3 with first = 2 gives "?2,?3,?4". Zero gives an empty
// string, so both callers test for an empty rival list first.
std::string placeholders(std::size_t n, int first) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ",";
        s += "?" + std::to_string(first + static_cast<int>(i));
    }
    return s;
}

// Walks the other projects' documents (rivals' or the rest, newest first),
// one streamed statement, paragraph by paragraph under the cap.
Status walk_other_bids(Conn& c, std::int64_t project_id, const std::vector<RivalProject>& rivals, bool of_rivals,
                       Gathering& gath) {
    std::string sql =
        "SELECT b.doc_type, b.content, p.name, p.id FROM bid_document b JOIN tender_project p ON p.id = b.project_id "
        "WHERE b.project_id <> ?1 AND b.content <> ''";
    // The two modes split the other projects between them, so no document is walked twice: IN
    // takes the rivals, NOT IN the rest. Without rivals the first mode has nothing to read and the
    // second needs no extra condition.
    if (of_rivals) {
        if (rivals.empty()) return {};
        sql += " AND b.project_id IN (" + placeholders(rivals.size(), 2) + ")";
    } else if (!rivals.empty()) {
        sql += " AND b.project_id NOT IN (" + placeholders(rivals.size(), 2) + ")";
    }
    // When the cap cuts the walk short, the documents with the lowest ids are the ones left out.
    sql += " ORDER BY b.id DESC";
    VORLA_TRY(auto st, c.prepare(sql));
    st.bind(1, project_id);
    // Holds pointers into rivals, which both callers pass as gath.g.rivals; nothing in the walk
    // may resize that vector.
    std::unordered_map<std::int64_t, const RivalProject*> by_id;
    for (std::size_t i = 0; i < rivals.size(); ++i) {
        // Parameter 1 is the current project, so rivals[0] binds to ?2, matching the numbering
        // placeholders was given.
        st.bind(static_cast<int>(i) + 2, rivals[i].project_id);
        by_id.emplace(rivals[i].project_id, &rivals[i]);
    }
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return {};
        VORLA_TRY(OtherBidRow r, next_other_bid_row(st));
        std::string type_label = bid::doc_type_label(r.doc_type);
        std::string label;
        const char* kind = "history";
        if (auto it = by_id.find(r.project_id); of_rivals && it != by_id.end()) {
            label = it->second->label + "（同场投标）·" + r.project_name + "·" + type_label;
            kind = "rival";
        } else {
            label = r.project_name + "·" + type_label;
        }
        // A full cap ends the walk as a success; callers learn of it from gath.g.truncated, not
        // from the status.
        for (auto& para : paragraphs(r.content))
            if (!gath.add(label, std::move(para), kind)) return {};
    }
}

// Counts characters, not bytes: seven Chinese characters already take 21 bytes, so a byte count
// would let them past the limit of 20.
std::size_t char_count(std::string_view s) { return util::utf8_length(s); }

}  // namespace

// Reads the current row without stepping. The statement must select document type, content,
// project name and project id in exactly this order, as walk_other_bids does.
Result<OtherBidRow> next_other_bid_row(const Stmt& st) {
    OtherBidRow r;
    VORLA_TRY(r.doc_type, st.text(0));
    VORLA_TRY(r.content, st.text(1));
    VORLA_TRY(r.project_name, st.text(2));
    VORLA_TRY(r.project_id, st.i64(3));
    return r;
}

// Finds the other projects that bid on the same tender, by normalized code or else name, and keeps
// those whose company differs from this project's.
Result<std::vector<RivalProject>> rival_projects(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto self, tender::get_project(c, project_id));
    const std::string code_key = project_key(self.code);
    const std::string name_key = project_key(self.name);
    std::optional<std::int64_t> own;
    // A lookup that fails counts here as no company set; it does not end the search.
    if (auto co = company::project_company(c, project_id); co.ok() && co.value()) own = co.value()->id;
    VORLA_TRY(auto all, tender::list_projects(c, tender::ProjectFilter{}));
    std::vector<RivalProject> out;
    for (const auto& p : all) {
        if (p.id == project_id) continue;
        bool same;
        // When both projects have a code, the codes alone decide, so equal names under different
        // codes do not match. The name is used only if either code is missing, and an empty name
        // key matches nothing, or nameless projects would all pair up.
        if (!code_key.empty()) {
            std::string other = project_key(p.code);
            same = !other.empty() ? other == code_key : (!name_key.empty() && project_key(p.name) == name_key);
        } else {
            same = !name_key.empty() && project_key(p.name) == name_key;
        }
        if (!same) continue;
        auto co = company::project_company(c, p.id);
        // A project of our own company is no rival. One with another company is listed under that
        // name, also when ours is unset. If only the other side lacks a company it is listed under
        // the placeholder; if both do, nothing tells them apart and it is skipped.
        if (co.ok() && co.value()) {
            if (own && *own == co.value()->id) continue;
            out.push_back({p.id, co.value()->name});
        } else if (own) {
            out.push_back({p.id, kNoBidder});
        }
    }
    return out;
}

// Appends to the caller's vector, so items gathered earlier count toward the cap. Answers true
// when a line had to be left out, false when all sections were read.
Result<bool> practice_items(Conn& c, std::int64_t project_id, std::vector<DupItem>& items) {
    std::optional<std::int64_t> own;
    VORLA_TRY(auto co, company::project_company(c, project_id));
    if (co) own = co->id;
    // IS NOT compares with NULL as a plain value, so an unset own company still lets other
    // companies' documents through; with <> the comparison would yield NULL and drop them.
    VORLA_TRY(auto st, c.prepare("SELECT s.text, d.name, s.title, d.company_id FROM practice_section s JOIN "
                                 "practice_doc d ON d.id = s.doc_id WHERE s.category <> 'other' AND "
                                 "(d.company_id IS NULL OR d.company_id IS NOT ?1) ORDER BY d.id, s.ord"));
    st.bind(1, own);
    while (true) {
        VORLA_TRY(bool row, st.step());
        if (!row) return false;
        VORLA_TRY(std::string text, st.text(0));
        VORLA_TRY(std::string doc_name, st.text(1));
        VORLA_TRY(std::string title, st.text(2));
        const bool other_company = !st.is_null(3);
        std::string label =
            std::string("做法库·") + (other_company ? "别家企业" : "通用参考") + "·《" + doc_name + "》" + title;
        std::size_t start = 0;
        // Cuts the section at newlines: "a\nb" gives "a" from 0 and "b" from 2, where no further
        // newline ends the loop. A trailing newline yields one last empty line, which the length
        // test drops.
        while (start <= text.size()) {
            std::size_t nl = text.find('\n', start);
            std::size_t stop = nl == std::string::npos ? text.size() : nl;
            std::string_view line(text.data() + start, stop - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            line = util::trim_ws(line);
            // The length is tested before the cap, so a short line never reports truncation. The
            // line is only a view into text and is copied before it is stored.
            if (char_count(line) >= 20) {
                if (items.size() >= kExternalCap) return true;
                std::string l(line);
                ShingleSet set = shingles(l);
                items.push_back({label, std::move(l), "practice", std::move(set)});
            }
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
}

namespace {

// Loading is best effort: if it fails, g.tender stays empty and the gathering still succeeds.
void add_tender_lines(Conn& c, std::int64_t project_id, Gathered& g) {
    if (auto lines = clauses::load_tender_lines(c, project_id); lines.ok()) {
        for (auto& l : lines.value()) {
            ShingleSet set = shingles(l.text);
            if (set.size() < kMinShingles) continue;
            g.tender.push_back({"", std::move(l.text), "tender", std::move(set)});
        }
    }
}

}  // namespace

// The order of the sources is their priority under the shared cap: each later one starts only if
// nothing was cut so far, so rival texts are the last to lose room.
Result<Gathered> gather_external(Conn& c, std::int64_t project_id) {
    Gathering gath;
    VORLA_TRY(gath.g.rivals, rival_projects(c, project_id));
    // A reference into gath, not a copy, so its last use must come before gath.g is moved out at
    // the end.
    const auto& rivals = gath.g.rivals;

    VORLA_CHECK(walk_other_bids(c, project_id, rivals, true, gath));
    if (!gath.g.truncated) {
        // practice_items writes to the vector directly, bypassing add, so its answer has to be
        // carried over into the flag.
        VORLA_TRY(bool capped, practice_items(c, project_id, gath.g.items));
        if (capped) gath.g.truncated = true;
    }
    if (!gath.g.truncated) VORLA_CHECK(walk_other_bids(c, project_id, rivals, false, gath));

    if (!gath.g.truncated) {
        VORLA_TRY(auto st, c.prepare("SELECT c.content, d.name FROM kb_chunk c JOIN kb_doc d ON d.id = c.doc_id "
                                     "WHERE c.content <> '' ORDER BY c.id"));
        while (true) {
            VORLA_TRY(bool row, st.step());
            if (!row) break;
            // Tested before the row is read, so a full list stops the loop without trimming or
            // copying another chunk.
            if (gath.full()) {
                gath.g.truncated = true;
                break;
            }
            VORLA_TRY(std::string_view content, st.text_view(0));
            // Both views point into the statement's current row and do not outlast the next step,
            // hence the copy into t for the item.
            std::string_view text = util::trim_ws(content);
            if (char_count(text) < 20) continue;
            std::string t(text);
            VORLA_TRY(std::string name, st.text(1));
            gath.add(std::move(name), std::move(t), "kb");
        }
    }

    if (!gath.g.truncated) {
        VORLA_TRY(auto mats, material::list_materials(c, std::nullopt));
        for (auto& m : mats) {
            if (gath.full()) {
                gath.g.truncated = true;
                break;
            }
            // Markup is removed before the length is measured, so tags do not help a short
            // material reach 20 characters.
            std::string text = util::trim_ws_copy(html_to_text(m.content));
            if (char_count(text) < 20) continue;
            gath.add(std::move(m.title), std::move(text), "material");
        }
    }

    // Tender lines serve only to excuse rival matches, so they are loaded only when there are
    // rivals, even if the cap was reached.
    if (!rivals.empty()) add_tender_lines(c, project_id, gath.g);
    return std::move(gath.g);
}

// The rival part of gather_external alone, with the same labels, cap and tender lines. Without
// rivals it answers at once, reading neither bids nor tender lines.
Result<Gathered> gather_rivals(Conn& c, std::int64_t project_id) {
    Gathering gath;
    VORLA_TRY(gath.g.rivals, rival_projects(c, project_id));
    if (gath.g.rivals.empty()) return std::move(gath.g);
    VORLA_CHECK(walk_other_bids(c, project_id, gath.g.rivals, true, gath));
    add_tender_lines(c, project_id, gath.g);
    return std::move(gath.g);
}

}  // namespace telka_desktop_lib::store::dedup

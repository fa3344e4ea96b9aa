// Filling the deviation lists from the tender: the numbered requirement
// clauses, the disqualification items of the parse results (near-duplicates
// dropped) and the service time limits of the tender's tables. An import only
// adds rows; a clause already in its list (by clause key) is skipped.
#include <unicode/uchar.h>

#include "store/database/rows.hpp"
#include "store/deviation/deviation.hpp"
#include "store/rules/clauses.hpp"
#include "store/rules/requirement_split.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::deviation {

namespace {

// invalid_clause writes its page suffix with this same opening, and clause_key cuts there. If the
// two spellings drift apart, the page stays in the key and the same clause cited from another page
// counts as new.
constexpr std::string_view kSourceOpen = "（招标文件 ";
constexpr std::string_view kCommitMarker = "【服务承诺】";

// The Alphabetic property takes in ideographs as well as letters; the three number types add forms
// such as ① and Ⅳ. Spaces and punctuation give false.
bool is_alnum(char32_t cp) {
    auto c = static_cast<UChar32>(cp);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    auto t = u_charType(c);
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}

// Only s is lowered, so the suffix must be passed in lower case.
bool ends_with_ci(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && util::lower_ascii(s.substr(s.size() - suffix.size())) == suffix;
}

bool is_word_file(const InvalidItem& item) {
    // A recorded text kind settles the question; the file name is consulted just when the kind is
    // empty.
    if (!item.text_kind.empty()) return util::lower_ascii(item.text_kind) == "docx";
    return ends_with_ci(item.file_name, ".docx");
}

// Drops a trailing run of 。，；,; from a title rest.
std::string_view strip_trailing_marks(std::string_view s) {
    // The full-width marks take three bytes in UTF-8, so whole strings are compared rather than
    // single chars. The scan starts over after a cut: "未盖章。；" loses "；", then "。", and ends as
    // "未盖章".
    static constexpr std::string_view marks[] = {"。", "，", "；", ",", ";"};
    bool cut = true;
    while (cut && !s.empty()) {
        cut = false;
        for (auto m : marks)
            if (s.size() >= m.size() && s.substr(s.size() - m.size()) == m) {
                s.remove_suffix(m.size());
                cut = true;
                break;
            }
    }
    return s;
}

Result<std::vector<InvalidItem>> read_invalid_items(Conn& c, std::int64_t project_id) {
    // The LEFT JOIN keeps results that have no tender file; their kind and name come back empty.
    // The id order matters later, because drop_near_duplicates breaks ties by position.
    VORLA_TRY(auto st, c.prepare("SELECT r.title, r.content, r.source_page, COALESCE(f.text_kind,''), "
                                 "COALESCE(f.file_name,'') FROM parse_result r LEFT JOIN tender_file f ON "
                                 "f.id=r.file_id WHERE r.project_id=? AND r.category='invalid' ORDER BY r.id"));
    st.bind(1, project_id);
    return collect_rows<InvalidItem>(st, [](const Stmt& s) -> Result<InvalidItem> {
        InvalidItem it;
        VORLA_TRY(it.title, s.text(0));
        VORLA_TRY(it.content, s.text(1));
        it.source_page = s.i64_opt(2);
        VORLA_TRY(it.text_kind, s.text(3));
        VORLA_TRY(it.file_name, s.text(4));
        return it;
    });
}

Result<std::int64_t> requirement_step(Conn& c, std::int64_t project_id, std::string_view type, std::string_view now) {
    VORLA_TRY(auto keys, existing_clause_keys(c, project_id, type));
    VORLA_TRY(auto items, reqsplit::requirement_items(c, project_id, type == "business"));
    std::int64_t added = 0;
    for (const auto& item : items) {
        // insert reports false both for a clause already in the list and for a repeat within this
        // tender, so one test covers both.
        if (!keys.insert(clause_key(item.text)).second) continue;
        auto id = insert_pending_row(c, project_id, type, item.text, item.substantive, now);
        if (!id.ok()) return err("导入失败: " + id.error());
        ++added;
    }
    return added;
}

Result<std::int64_t> invalid_step(Conn& c, std::int64_t project_id, std::string_view now) {
    VORLA_TRY(auto clauses, unimported_invalid_clauses(c, project_id));
    std::int64_t added = 0;
    for (const auto& clause : clauses) {
        // No key test is needed here: unimported_invalid_clauses has already removed listed
        // clauses and repeats. The rows go to the "invalid" list whichever type the import was
        // asked for.
        auto id = insert_pending_row(c, project_id, "invalid", clause, true, now);
        if (!id.ok()) return err("导入失败: " + id.error());
        ++added;
    }
    return added;
}

// The requested type governs just the numbered requirement clauses. Disqualification items and
// service commitments are imported for any type, so the count can include rows of other lists. No
// transaction is opened here; both callers hold one, since an error in a later step returns after
// earlier rows were inserted.
Result<std::int64_t> import_rows(Conn& c, std::int64_t project_id, std::string_view type, std::string_view now) {
    std::int64_t added = 0;
    if (type == "business" || type == "technical") {
        VORLA_TRY(std::int64_t n, requirement_step(c, project_id, type, now));
        added += n;
    }
    VORLA_TRY(std::int64_t n_invalid, invalid_step(c, project_id, now));
    VORLA_TRY(std::int64_t n_commit, import_commitments(c, project_id, now));
    return added + n_invalid + n_commit;
}

}  // namespace

Result<std::vector<std::string>> unimported_invalid_clauses(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto items, read_invalid_items(c, project_id));
    VORLA_TRY(auto keys, existing_clause_keys(c, project_id, "invalid"));
    std::vector<std::string> out;
    // Two filters run in turn: near-duplicates are judged on the item contents, then the finished
    // clause is compared by key with the list and with clauses already taken in this loop.
    for (std::size_t i : drop_near_duplicates(items)) {
        std::string clause = invalid_clause(items[i]);
        if (keys.insert(clause_key(clause)).second) out.push_back(std::move(clause));
    }
    return out;
}

std::string clause_key(std::string_view clause) {
    constexpr std::string_view close = "）";
    // The cut is made just when the clause ends in "）", and rfind picks the last citation:
    // "须盖章（招标文件 P.12）" gives "须盖章". A clause without such an ending is its own key.
    if (clause.size() >= close.size() && clause.substr(clause.size() - close.size()) == close) {
        std::size_t at = clause.rfind(kSourceOpen);
        if (at != std::string_view::npos) return std::string(clause.substr(0, at));
    }
    return std::string(clause);
}

Result<std::set<std::string>> existing_clause_keys(Conn& c, std::int64_t project_id, std::string_view type) {
    VORLA_TRY(auto rows, list(c, project_id, type));
    std::set<std::string> keys;
    for (const auto& r : rows) keys.insert(clause_key(r.tender_clause));
    return keys;
}

// Reduces text to lower-case letters and digits, so spacing and punctuation don't hide a repeat:
// "须 盖章，A-1。" becomes "须盖章a1".
std::string match_key(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp = util::utf8_next(text, i);
        if (!is_alnum(cp)) continue;
        util::utf8_append(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
    }
    return out;
}

std::vector<std::size_t> drop_near_duplicates(const std::vector<InvalidItem>& items) {
    std::vector<std::string> keys;
    std::vector<std::size_t> title_chars;
    keys.reserve(items.size());
    for (const auto& it : items) {
        keys.push_back(match_key(it.content));
        title_chars.push_back(util::utf8_length(it.title));
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        bool drop = false;
        // Contents under ten characters after reduction are kept without comparison, since a short
        // phrase can occur inside unrelated longer clauses.
        if (util::utf8_length(keys[i]) >= 10) {
            for (std::size_t j = 0; j < items.size() && !drop; ++j) {
                if (j == i || keys[j].find(keys[i]) == std::string::npos) continue;
                // At this point keys[j] contains keys[i]. A longer key wins outright; between
                // equal keys the shorter title wins, then the earlier index. That tie rule is
                // strict, so two equal items cannot drop each other. Dropped items still take part
                // as j, which does no harm because whatever contains them contains item i too.
                if (keys[j].size() > keys[i].size()) drop = true;
                else if (keys[j] == keys[i] &&
                         (title_chars[j] < title_chars[i] || (title_chars[j] == title_chars[i] && j < i)))
                    drop = true;
            }
        }
        if (!drop) kept.push_back(i);
    }
    return kept;
}

std::string invalid_clause(const InvalidItem& item) {
    std::string_view content = util::trim_ws(item.content);
    std::string clause;
    // With blank content the title alone becomes the clause.
    if (content.empty()) {
        clause = item.title;
    } else {
        std::string_view title = item.title;
        std::string_view prefix, rest = title;
        // A leading 【…】 label is split off so that the rest of the title can be compared with the
        // content. An unclosed bracket leaves the prefix empty and the title whole.
        if (title.substr(0, std::string_view("【").size()) == "【") {
            std::size_t close = title.find("】", std::string_view("【").size());
            if (close != std::string_view::npos) {
                prefix = title.substr(0, close + std::string_view("】").size());
                rest = title.substr(prefix.size());
            }
        }
        if (rest.empty()) {
            clause = std::string(title) + "：" + std::string(content);
        } else {
            std::string_view head = strip_trailing_marks(rest);
            // When the content already opens with the title's words, the title is not repeated:
            // "【废标】未盖章。" with "未盖章的投标无效" gives "【废标】未盖章的投标无效". Otherwise title and content are
            // joined by "：".
            if (content.substr(0, head.size()) == head && content.size() >= head.size())
                clause = std::string(prefix) + std::string(content);
            else
                clause = std::string(title) + "：" + std::string(content);
        }
    }
    // Word files get no page citation, nor do items without a page. clause_key removes this suffix
    // again, so a changed page number alone does not import the clause twice.
    if (item.source_page && !is_word_file(item)) clause += "（招标文件 P." + std::to_string(*item.source_page) + "）";
    return clause;
}

Result<std::int64_t> import_commitments(Conn& c, std::int64_t project_id, std::string_view created_at) {
    VORLA_TRY(auto lines, clauses::load_tender_lines(c, project_id));
    auto demands = clauses::table_time_limits(lines);
    if (demands.empty()) return std::int64_t{0};

    VORLA_TRY(auto st, c.prepare("SELECT content FROM bid_document WHERE project_id=? ORDER BY id"));
    st.bind(1, project_id);
    VORLA_TRY(auto contents, collect_text_rows(st));
    std::string joined;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (i) joined += "\n";
        joined += contents[i];
    }
    // Without bid documents the joined text is empty; the demands are still grouped and listed
    // below.
    auto promises = clauses::bid_time_commitments(joined, lines);
    VORLA_TRY(auto business, list(c, project_id, std::string_view("business")));

    struct Group {
        std::string clause;
        std::vector<const clauses::TimeLimit*> demands;
    };
    std::vector<Group> groups;
    // Demands that same_commitment treats as one share a row, worded after the first of them.
    // Groups hold pointers into demands, so that vector must not change while they are in use.
    for (const auto& d : demands) {
        std::string clause = std::string(kCommitMarker) + d.context;
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& x) { return clauses::same_commitment(x.clause, clause); });
        if (g == groups.end()) groups.push_back({clause, {&d}});
        else g->demands.push_back(&d);
    }

    std::int64_t added = 0;
    for (const auto& g : groups) {
        // Existing rows are compared with same_commitment, not clause_key. In a business import
        // the requirement rows inserted just before are part of this list too.
        bool listed = std::any_of(business.begin(), business.end(), [&](const Deviation& r) {
            return clauses::same_commitment(r.tender_clause, g.clause);
        });
        if (listed) continue;
        const clauses::TimeLimit* first_violation = nullptr;
        const clauses::TimeLimit* first_met = nullptr;
        for (const auto* d : g.demands) {
            const clauses::TimeLimit* weakest = nullptr;
            for (const auto& p : promises) {
                if (p.kind != d->kind || p.task != d->task) continue;
                if (!weakest) weakest = &p;
                else if (d->in_months ? p.value < weakest->value : p.value >= weakest->value) weakest = &p;
            }
            // A demand the bid makes no promise about is neither met nor violated, so it cannot
            // turn the row negative.
            if (!weakest) continue;
            double r = d->value, v = weakest->value;
            // The small margin keeps a promise equal to the demand from counting as a violation
            // through rounding.
            bool violates = d->in_months ? r > v + 1e-9 : v > r + 1e-9;
            if (violates) {
                if (!first_violation) first_violation = weakest;
            } else if (!first_met) {
                first_met = weakest;
            }
        }
        DeviationInput in;
        in.deviation_type = "business";
        in.tender_clause = g.clause;
        // A ★ clause stays ★ in the row it lands in: a commitment row is where a marked time limit goes.
        in.is_star = std::any_of(g.demands.begin(), g.demands.end(), [](const clauses::TimeLimit* d) { return d->star; }) ? 1 : 0;
        // One violated demand makes the whole group negative and quotes the offending promise.
        // Otherwise the row stays "pending", even if a met promise is filled in as the response,
        // so the verdict is still open.
        if (first_violation) {
            in.result = "negative";
            in.bid_response = first_violation->context;
        } else {
            in.result = "pending";
            if (first_met) in.bid_response = first_met->context;
        }
        auto id = insert_row(c, project_id, in, created_at);
        if (!id.ok()) return err("导入服务承诺失败: " + id.error());
        ++added;
    }
    return added;
}

Result<std::int64_t> import_from_parse(Conn& c, std::int64_t project_id, std::string_view type) {
    std::string now = util::now_rfc3339();
    VORLA_TRY(auto tx, Tx::begin(c));
    // An error returns from here before the commit is reached.
    VORLA_TRY(std::int64_t added, import_rows(c, project_id, type, now));
    VORLA_CHECK(tx.commit());
    return added;
}

Result<std::int64_t> delete_untouched(Conn& c, std::int64_t project_id, std::string_view type) {
    // Untouched means no verdict, a blank response and no material page. One filled field is
    // enough to keep a row.
    auto st = c.prepare("DELETE FROM deviation WHERE project_id=? AND deviation_type=? AND result NOT IN "
                        "('positive','negative','none') AND TRIM(bid_response)='' AND material_page IS NULL");
    if (!st.ok()) return err("清理旧条目失败: " + st.error());
    st->bind_all(project_id, type);
    if (auto s = st->run(); !s.ok()) return err("清理旧条目失败: " + s.error());
    // The count belongs to the statement just run, so it must be read before another write on this
    // connection.
    return static_cast<std::int64_t>(c.changes());
}

Result<std::pair<std::int64_t, std::int64_t>> rebuild(Conn& c, std::int64_t project_id, std::string_view type) {
    std::string now = util::now_rfc3339();
    // Delete and import together: a failed import leaves the list as it was.
    VORLA_TRY(auto tx, Tx::begin(c));
    // Deleting must come first: the import skips clauses whose keys are still listed, and would
    // otherwise pass over the very rows about to be removed.
    VORLA_TRY(std::int64_t removed, delete_untouched(c, project_id, type));
    VORLA_TRY(std::int64_t added, import_rows(c, project_id, type, now));
    VORLA_CHECK(tx.commit());
    // The pair holds the added count first, then the removed count, the reverse of the order in
    // which they arise.
    return std::make_pair(added, removed);
}

std::vector<std::string> section_notes(Conn& c, std::int64_t project_id, std::string_view type) {
    std::string_view label;
    if (type == "business") label = "商务条款 / 商务要求";
    else if (type == "technical") label = "技术参数 / 技术要求";
    else return {};
    auto items = reqsplit::requirement_items(c, project_id, type == "business");
    // The note appears just when the lookup succeeded and found nothing. A failed lookup returns
    // no note, so a read error is not reported as a missing chapter.
    if (!items.ok() || !items->empty()) return {};
    return {"没在招标原文里认出「" + std::string(label) +
            "」章节（或该章没有编号条目），本页未导入逐条条款。请对照招标文件手工新增。"};
}

}  // namespace telka_desktop_lib::store::deviation

#include "store/records/key_facts.hpp"

#include <algorithm>

#include "base/crash.hpp"
#include "json/json_read.hpp"
#include "store/database/rows.hpp"
#include "store/rules/structure.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::tender {

namespace json = ipc::json;

namespace {

struct StoredFact {
    std::string key, label, value, raw;
    std::optional<std::uint32_t> anchor;
    std::string source, other_value;
};
VORLA_JSON_RECORD(StoredFact, "Fact", json::def("key", &StoredFact::key), json::def("label", &StoredFact::label),
                  json::def("value", &StoredFact::value), json::def("raw", &StoredFact::raw),
                  json::def("anchor", &StoredFact::anchor), json::def("source", &StoredFact::source),
                  json::def("otherValue", &StoredFact::other_value))
struct StoredKeyFacts {
    std::vector<StoredFact> facts;
};
VORLA_JSON_RECORD(StoredKeyFacts, "KeyFacts", json::def("facts", &StoredKeyFacts::facts))

}  // namespace

Result<rules::KeyFacts> parse_key_facts(std::string_view text) {
    VORLA_TRY(StoredKeyFacts s, json::read_text<StoredKeyFacts>(text));
    rules::KeyFacts out;
    for (auto& f : s.facts) {
        rules::Fact x;
        x.key = std::move(f.key);
        x.label = std::move(f.label);
        x.value = std::move(f.value);
        x.raw = std::move(f.raw);
        x.anchor = f.anchor;
        x.source = std::move(f.source);
        x.other_value = std::move(f.other_value);
        out.facts.push_back(std::move(x));
    }
    return out;
}

Result<std::optional<std::string>> parsed_bid_deadline(Conn& c, std::int64_t project_id) {
    return parsed_fact(c, project_id, "bidDeadline");
}

namespace {

// The notice's title words: a change ("更正", "澄清及修改") right before what it is published as ("公告",
// "通知", "说明"…), so that a project's own words ("国土变更调查项目") name no notice; "补遗" and "答疑" are
// notices by themselves.
bool change_title(std::string_view t) {
    static const util::Regex re = [] {
        auto r = util::Regex::compile(
            "(?:更正|变更|澄清|修改|修正|补充|延期|调整)(?:[及和与、]|以及)?(?:更正|变更|澄清|修改|修正|补充|答疑)?(?:的)?"
            "(?:公告|通知|公示|说明|纪要|函)|补遗|答疑");
        if (!r) lib::fatal("更正公告标题正则必须可编译: " + r.error());
        return std::move(r).value();
    }();
    return re.test(t);
}

// A small number written in ASCII digits or Chinese numerals at the start of `s` ("2", "十二"); 0 when none.
int small_number(std::string_view s) {
    int v = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 1000) v = v * 10 + (s[i++] - '0');
    if (i > 0) return v;
    std::size_t end = 0;
    while (end < s.size()) {
        std::size_t next = end;
        const char32_t c = util::utf8_next(s, next);
        if (std::u32string_view(U"零〇一二三四五六七八九十").find(c) == std::u32string_view::npos) break;
        end = next;
    }
    return structure::chinese_numeral(s.substr(0, end)).value_or(0);
}

// The number a notice gives itself: "（第2号）", "第二次更正公告"; 0 when it gives none.
int notice_number(std::string_view t) {
    for (std::size_t at = t.find("第"); at != std::string_view::npos; at = t.find("第", at + 3)) {
        std::string_view rest = t.substr(at + 3);
        int n = small_number(rest);
        if (n > 0) return n;
    }
    return 0;
}

// The first lines of a file's cached text, where a notice writes its title.
Result<std::string> opening_lines(Conn& c, std::int64_t file_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT substr(text,1,200) FROM tender_file_text WHERE file_id=? ORDER BY page LIMIT 1"));
    st.bind(1, file_id);
    VORLA_TRY(auto rows, collect_text_rows(st));
    if (rows.empty()) return std::string();
    std::string out;
    int lines = 0;
    std::string_view text = rows.front();
    while (!text.empty() && lines < 3) {
        std::size_t nl = text.find('\n');
        std::string_view line = util::trim_ws(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty()) continue;
        out += std::string(line) + "\n";
        ++lines;
    }
    return out;
}

}  // namespace

bool names_change_notice(std::string_view text) {
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t nl = text.find('\n', from);
        std::string_view line = util::trim_ws(text.substr(from, nl == std::string_view::npos ? text.size() - from : nl - from));
        // A title line, not a sentence of a tender that mentions its notices ("…以更正公告为准。").
        if (!line.empty() && util::utf8_length(line) <= 60 && !util::contains_any(line, {"。", "；"}) && change_title(line))
            return true;
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    return false;
}

bool notice_moves(std::string_view key) {
    return key == "bidDeadline" || key == "openTime" || key == "submitPlace" || key == "budgetYuan" ||
           key == "priceCapYuan" || key == "depositYuan" || key == "depositForm";
}

Result<std::vector<FileFacts>> project_file_facts(Conn& c, std::int64_t project_id) {
    VORLA_TRY(Stmt st, c.prepare("SELECT id, file_name, file_role, facts_json FROM tender_file WHERE project_id=? AND "
                                 "facts_json<>'' ORDER BY file_role='main' DESC, id"));
    st.bind(1, project_id);
    struct Row {
        FileFacts f;
        int number = 0;
    };
    std::vector<Row> rows;
    while (true) {
        VORLA_TRY(bool more, st.step());
        if (!more) break;
        Row r;
        VORLA_TRY(r.f.id, st.i64(0));
        VORLA_TRY(r.f.name, st.text(1));
        VORLA_TRY(std::string role, st.text(2));
        VORLA_TRY(std::string text, st.text(3));
        auto facts = parse_key_facts(text);
        if (!facts.ok()) continue;
        r.f.facts = std::move(facts).value();
        r.f.rank = role == "addendum" || role == "qa" || names_change_notice(r.f.name) ? 1 : 0;
        rows.push_back(std::move(r));
    }
    // A file named like the tender itself may still open with a notice's title.
    for (auto& r : rows) {
        if (r.f.rank || rows.size() < 2) continue;
        VORLA_TRY(std::string opening, opening_lines(c, r.f.id));
        if (names_change_notice(opening)) r.f.rank = 1, r.number = notice_number(opening);
    }
    for (auto& r : rows)
        if (r.f.rank && !r.number) r.number = notice_number(r.f.name);
    // Notices in the order they were published: by their own numbers where both give one, else by upload.
    std::vector<Row*> notices;
    for (auto& r : rows)
        if (r.f.rank) notices.push_back(&r);
    std::stable_sort(notices.begin(), notices.end(), [](const Row* a, const Row* b) {
        if (a->number && b->number && a->number != b->number) return a->number < b->number;
        return a->f.id < b->f.id;
    });
    for (std::size_t i = 0; i < notices.size(); ++i) notices[i]->f.rank = static_cast<int>(i) + 1;
    std::vector<FileFacts> out;
    for (auto& r : rows) out.push_back(std::move(r.f));
    return out;
}

namespace {

const rules::Fact* fact_in(const rules::KeyFacts& kf, std::string_view key) {
    for (const auto& f : kf.facts)
        if (f.key == key && !util::is_blank(f.value)) return &f;
    return nullptr;
}

// The newest notice ranked above `rank` that states `key`.
const FileFacts* newest_notice(const std::vector<FileFacts>& files, std::string_view key, int rank) {
    const FileFacts* best = nullptr;
    for (const auto& f : files)
        if (f.rank > rank && (!best || f.rank > best->rank) && fact_in(f.facts, key)) best = &f;
    return best;
}

}  // namespace

FactsInForce facts_in_force(const std::vector<FileFacts>& files, std::int64_t file_id) {
    const FileFacts* own = nullptr;
    for (const auto& f : files)
        if (f.id == file_id) own = &f;
    FactsInForce out;
    if (!own) return out;
    out.facts = own->facts;
    for (const auto& field : rules::basic_fields()) {
        const std::string_view key = field.key;
        if (!notice_moves(key)) continue;
        const FileFacts* notice = newest_notice(files, key, own->rank);
        if (!notice) continue;
        rules::Fact f = *fact_in(notice->facts, key);
        auto at = std::find_if(out.facts.facts.begin(), out.facts.facts.end(), [&](const rules::Fact& x) { return x.key == key; });
        if (at != out.facts.facts.end()) *at = std::move(f);
        else out.facts.facts.push_back(std::move(f));
        out.from.emplace_back(std::string(key), notice->name);
    }
    std::stable_sort(out.facts.facts.begin(), out.facts.facts.end(), [](const rules::Fact& a, const rules::Fact& b) {
        return rules::fact_key_order(a.key) < rules::fact_key_order(b.key);
    });
    return out;
}

Result<std::optional<std::string>> parsed_fact(Conn& c, std::int64_t project_id, std::string_view key) {
    VORLA_TRY(auto files, project_file_facts(c, project_id));
    if (notice_moves(key))
        if (const FileFacts* n = newest_notice(files, key, 0)) return std::optional<std::string>(fact_in(n->facts, key)->value);
    // The tender's own files first, in upload order (a notice only fills what they leave).
    std::stable_partition(files.begin(), files.end(), [](const FileFacts& f) { return f.rank == 0; });
    for (const auto& f : files)
        if (const auto* x = fact_in(f.facts, key)) return std::optional<std::string>(x->value);
    return std::optional<std::string>();
}

}  // namespace telka_desktop_lib::store::tender

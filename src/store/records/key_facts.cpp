#include "store/records/key_facts.hpp"

#include "json/json_read.hpp"
#include "store/database/rows.hpp"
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

Result<std::optional<std::string>> parsed_fact(Conn& c, std::int64_t project_id, std::string_view key) {
    VORLA_TRY(Stmt st, c.prepare("SELECT facts_json FROM tender_file WHERE project_id=? AND facts_json<>'' "
                                 "ORDER BY file_role='main' DESC, id"));
    st.bind(1, project_id);
    VORLA_TRY(auto rows, collect_text_rows(st));
    for (const auto& text : rows) {
        auto facts = parse_key_facts(text);
        if (!facts.ok()) continue;
        for (const auto& f : facts->facts)
            if (f.key == key && !util::is_blank(f.value)) return std::optional<std::string>(f.value);
    }
    return std::optional<std::string>();
}

}  // namespace telka_desktop_lib::store::tender

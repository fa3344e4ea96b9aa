// How project facts read from JSON (stored settings and command arguments).
#pragma once

#include "json/json_read.hpp"
#include "store/records/facts.hpp"

namespace telka_desktop_lib::store::facts {

VORLA_JSON_RECORD(FactItem, "FactItem", json::req("key", &FactItem::key), json::def("label", &FactItem::label),
                  json::def("hint", &FactItem::hint), json::def("value", &FactItem::value),
                  json::def("source", &FactItem::source), json::def("quote", &FactItem::quote))
VORLA_JSON_RECORD(ProjectFacts, "ProjectFacts", json::req("items", &ProjectFacts::items),
                  json::def("extra", &ProjectFacts::extra), json::def("confirmed", &ProjectFacts::confirmed))

// One fact the model proposes from the tender text.
struct RawFactItem {
    std::string key, value, quote;
};
VORLA_JSON_RECORD(RawFactItem, "Raw", json::def("key", &RawFactItem::key), json::def("value", &RawFactItem::value),
                  json::def("quote", &RawFactItem::quote))

// A list of proposed facts read where the reader stands.
inline Result<std::vector<RawFactItem>> parse_raw_fact_items(ipc::json::Reader& r) {
    std::vector<RawFactItem> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}

// A list of fact items read where the reader stands.
inline Result<std::vector<FactItem>> parse_fact_items(ipc::json::Reader& r) {
    std::vector<FactItem> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}

}  // namespace telka_desktop_lib::store::facts

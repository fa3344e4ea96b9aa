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

}  // namespace telka_desktop_lib::store::facts

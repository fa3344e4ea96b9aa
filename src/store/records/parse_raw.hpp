// The shapes of the model's extraction answer as the strict JSON reader takes
// them: one object of six category arrays, each element a loose item whose
// values are kept as the model wrote them.
#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::parse {

struct RawItem {
    nlohmann::json title, content, source_page, source_quote;
    std::optional<nlohmann::json> score, weight;
};
VORLA_JSON_RECORD(RawItem, "RawItem", json::def("title", &RawItem::title), json::def("content", &RawItem::content),
                  json::def("source_page", &RawItem::source_page).also("sourcePage"),
                  json::def("source_quote", &RawItem::source_quote).also("sourceQuote"),
                  json::def("score", &RawItem::score), json::def("weight", &RawItem::weight))

struct SixRaw {
    std::vector<RawItem> basic, qualification, scoring, invalid, doc_req, materials;
};
VORLA_JSON_RECORD(SixRaw, "SixRaw", json::def("basic", &SixRaw::basic),
                  json::def("qualification", &SixRaw::qualification), json::def("scoring", &SixRaw::scoring),
                  json::def("invalid", &SixRaw::invalid), json::def("docReq", &SixRaw::doc_req).also("doc_req"),
                  json::def("materials", &SixRaw::materials))

// A list of raw items read where the reader stands; the reader is left just
// behind the closing bracket.
Result<std::vector<RawItem>> parse_raw_items(ipc::json::Reader& r);

}  // namespace telka_desktop_lib::store::parse

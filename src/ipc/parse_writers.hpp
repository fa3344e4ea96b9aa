// Members of command results that carry parse results and the rule layer's
// records: each writes its key and its value into the record being written.
#pragma once

#include <string>
#include <vector>

#include "json/json_write.hpp"
#include "store/records/chunk.hpp"
#include "store/records/parse.hpp"
#include "store/rules/rules.hpp"

namespace telka_desktop_lib::ipc {

void write_score_norm(json::Writer& w, const store::parse::ScoreRange& s);
std::string write_parse_results(const std::vector<store::parse::ParseResult>& list);
void write_parse_items_field(json::Writer& w, const std::vector<store::parse::ParseResult>& list);
void write_parse_sections_field(json::Writer& w, const store::rules::SectionScan& s);
void write_parse_facts_field(json::Writer& w, const store::rules::KeyFacts& f);
void write_parse_coverage_field(json::Writer& w, const store::chunk::Coverage& c);

}  // namespace telka_desktop_lib::ipc

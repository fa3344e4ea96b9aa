/*
 * Writes parse results and rule-layer records into a JSON record the caller has already opened.
 * The score range is built here member by member. The field writers put their key and then splice
 * in text from the store's serializers with raw, so that text must be one complete JSON value.
 */
#include "ipc/parse_writers.hpp"

namespace telka_desktop_lib::ipc {

void write_score_norm(json::Writer& w, const store::parse::ScoreRange& s) {
    w.key("scoreNorm");
    w.begin_object();
    w.key("min");
    // An unset bound is written as null instead of being left out, so readers find both keys.
    if (s.min) w.value(*s.min);
    else w.null();
    w.key("max");
    if (s.max) w.value(*s.max);
    else w.null();
    w.key("unit"), w.value(s.unit);
    w.key("display"), w.value(s.display);
    w.key("needsReview"), w.value(s.needs_review);
    w.key("raw"), w.value(s.raw);
    w.end_object();
}

std::string write_parse_results(const std::vector<store::parse::ParseResult>& list) {
    return store::parse::serialize_results(list);
}

void write_parse_items_field(json::Writer& w, const std::vector<store::parse::ParseResult>& list) {
    w.key("items");
    w.raw(store::parse::serialize_results(list));
}

void write_parse_sections_field(json::Writer& w, const store::rules::SectionScan& s) {
    w.key("sections");
    w.raw(store::rules::serialize_section_scan(s));
}

void write_parse_facts_field(json::Writer& w, const store::rules::KeyFacts& f) {
    w.key("facts");
    w.raw(store::rules::serialize_key_facts(f));
}

void write_parse_coverage_field(json::Writer& w, const store::chunk::Coverage& c) {
    w.key("coverage");
    w.raw(store::chunk::serialize_coverage(c));
}

}  // namespace telka_desktop_lib::ipc

// Small tenders with ★ / ▲ clauses, sentences about the marks and veto lists in
// shapes buyers write, shared by the rule layer's test and the parse job's test
// against a model service: what each must store as a ★ or veto item and what
// none may store (made by LibreOffice through struct_fixture).
#pragma once

#include <string>
#include <vector>

#include "support/struct_fixture.hpp"

namespace vorla_test {

struct MarkWant {
    std::string kind;  // "star", "veto" or "substantive"
    std::string head;  // a phrase of the list head the item stands under, "" for none
    std::string item;  // a phrase of the item
};

struct MarkCase {
    FixtureCase doc;
    std::vector<MarkWant> kept;
    std::vector<std::string> never;  // phrases no stored item may hold
};

// "mark-sentences" (marks on clauses, sentences about the marks, veto clauses naming them),
// then "list-classes" (a long head over dotted items, denied wording, another sheet's
// invalidity, contents lines), then "procedure-sentences" (award rules, final offers, the
// procurement cancelled and tendered again, beside vetoes in the same words).
std::vector<MarkCase> mark_cases();

}  // namespace vorla_test

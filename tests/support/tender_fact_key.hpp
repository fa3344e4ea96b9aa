// The key facts of the twelve published tenders of the shared fixtures as a bid
// writer reads them by hand (their folder: `shared_tenders_dir()` of
// tender_key.hpp, beside the key to their lists and forms): the yardstick of
// the facts bench and of the regression tests over them.
#pragma once

#include <string>
#include <vector>

namespace vorla_test {

struct KeyedFact {
    std::string key;    // a key of the basic field table
    std::string value;  // the normalised value; empty: the tender does not state it
    // Other readings a bid writer takes as right where the tender names the thing twice (a cover's short
    // name beside the notice's full one, a unit under its longer name).
    std::vector<std::string> also = {};
    bool accepts(const std::string& got) const {
        if (got == value) return true;
        for (const auto& a : also)
            if (got == a) return true;
        return false;
    }
};

struct TenderFacts {
    std::string file;              // file name in shared_tenders_dir()
    std::vector<KeyedFact> facts;  // every keyed fact, stated or not
};

// The nine keyed facts of each tender (place and deposit form are not keyed): t01–t07.
const std::vector<TenderFacts>& tender_fact_key();
// The same for the five later ones, n01–n05 (n05 is its main file; its forms are separate files).
const std::vector<TenderFacts>& later_tender_fact_key();
// All twelve, t01–t07 then n01–n05.
std::vector<TenderFacts> all_tender_fact_keys();

}  // namespace vorla_test

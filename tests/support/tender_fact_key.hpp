// The key facts of the seven published tenders of the shared fixtures as a bid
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
};

struct TenderFacts {
    std::string file;              // file name in shared_tenders_dir()
    std::vector<KeyedFact> facts;  // every keyed fact, stated or not
};

// The nine keyed facts of each tender (place and deposit form are not keyed).
const std::vector<TenderFacts>& tender_fact_key();

}  // namespace vorla_test

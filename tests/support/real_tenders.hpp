// The seven published tenders of the shared fixtures (read from there, never
// copied) and their key facts as a bid writer reads them by hand: the
// yardstick of the facts bench and of the regression tests over them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vorla_test {

// The folder of the published tenders; empty when it is not there.
std::filesystem::path real_tenders_dir();

struct KeyedFact {
    std::string key;    // a key of the basic field table
    std::string value;  // the normalised value; empty: the tender does not state it
};

struct RealTender {
    std::string file;              // file name in real_tenders_dir()
    std::vector<KeyedFact> facts;  // every keyed fact, stated or not
};

// The nine keyed facts of each tender (place and deposit form are not keyed).
const std::vector<RealTender>& real_tender_key();

}  // namespace vorla_test

// The ids a generated section was written from, by kind: scoring items,
// knowledge chunks, performance records, certificates, staff and finance rows.
#pragma once

#include <cstdint>
#include <vector>

namespace telka_desktop_lib::store::gen {

struct GenSources {
    std::vector<std::int64_t> scoring, kb, perf, cert, staff, finance;
};

}  // namespace telka_desktop_lib::store::gen

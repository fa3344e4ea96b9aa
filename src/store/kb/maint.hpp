// Health of the knowledge base's two indexes: vector counts by model, and the
// full-text index's integrity check, probe search and rebuild.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::kb {

struct IndexCounts {
    int64_t docs = 0, chunks = 0, vectorized = 0, current = 0, stale = 0, missing = 0;
    std::vector<std::string> models;  // distinct recorded names, ascending
};
VORLA_JSON_DECLARE_WRITE(IndexCounts)
Result<IndexCounts> index_counts(Conn& c, std::string_view model);

struct FtsHealth {
    bool ok = true;
    int64_t chunks = 0;
    std::string message;
};
// Runs FTS5's own check first, chunks or none: a broken index is told from an
// empty one.
Result<FtsHealth> fts_health(Conn& c);
// FTS5's own 'integrity-check' of the full-text index (its records, and the
// index against the chunk table); never writes. The error is FTS5's own text.
Status fts_integrity(Conn& c);
// Drops the full-text index, whatever state it is in, makes it again and fills
// it from the chunk table; answers its row count.
Result<int64_t> fts_rebuild(Conn& c);

}  // namespace telka_desktop_lib::store::kb

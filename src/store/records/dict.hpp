// The small user-maintained choice lists (tender types, deviation kinds,
// certificate kinds, project stages).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::dict {

struct DictEntry {
    std::int64_t id = 0;
    std::string dict_type, dict_key, dict_value;
    std::int64_t sort_order = 0;
    std::int64_t enabled = 1;
};

struct DictInput {
    std::string dict_type, dict_key, dict_value;
    std::int64_t sort_order = 0;
    std::int64_t enabled = 1;
};

Result<DictEntry> map_dict_row(const Stmt& st);
VORLA_JSON_DECLARE_WRITE(DictEntry)

// Every entry (by type, order, id), or those of one type (by order, id).
Result<std::vector<DictEntry>> list(Conn& c, const std::optional<std::string>& dict_type);
Result<std::int64_t> create(Conn& c, const DictInput& in);
Status update(Conn& c, std::int64_t id, const DictInput& in);
Status remove(Conn& c, std::int64_t id);

}  // namespace telka_desktop_lib::store::dict

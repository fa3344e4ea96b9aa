// Whether a database file holds exactly the schema this program makes at the
// file's own schema version: the check a restore runs before it stages a file.
#pragma once

#include <cstdint>

#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::backup {

// Every trigger, view, index and table of `c` must be ours by type, name, table
// and statement, whatever its name; a table's columns and constraints are
// compared one by one (the order of columns may differ, as columns added at
// start-up land after later migrations' columns in an older store). Objects of
// the migrations up to `version` must all be there; those start-up adds may be
// missing (the next start adds them). Only SQLite's own bookkeeping tables and
// automatic indexes, by exact name and form, are left out. A failure names the
// first object that differs.
Status check_schema_is_ours(Conn& c, int64_t version);

}  // namespace telka_desktop_lib::store::backup

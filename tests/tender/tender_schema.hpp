// Opens a business database for the tests of this folder: the real migrations
// on a fresh file.
#pragma once

#include <filesystem>

#include "store/database/migrations.hpp"
#include "store/database/sqlite.hpp"

namespace tender_test {

inline telka_desktop_lib::Result<telka_desktop_lib::store::Conn> open_test_db(const std::filesystem::path& p) {
    return telka_desktop_lib::store::open_and_migrate_at(p);
}

}  // namespace tender_test

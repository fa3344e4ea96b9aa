// A real migrated database in the fuzz target's private home, made afresh
// every few hundred inputs so that the rows the inputs write do not pile up.
#pragma once

#include <filesystem>
#include <optional>

#include "fuzz_support.hpp"
#include "store/database/migrations.hpp"

namespace vorla_fuzz {

struct FuzzStore {
    std::optional<telka_desktop_lib::store::Conn> conn;
    std::filesystem::path data_dir;
    unsigned uses = 0;
};

// The database under private_home()/`folder`, with its data folder.
inline FuzzStore& fuzz_store(const char* folder = "data", unsigned uses_per_store = 300) {
    static FuzzStore s;
    if (s.conn && s.uses++ < uses_per_store) return s;
    s.conn.reset();
    s.uses = 0;
    s.data_dir = private_home() / folder;
    std::filesystem::remove_all(s.data_dir);
    std::filesystem::create_directories(s.data_dir);
    auto c = telka_desktop_lib::store::open_and_migrate_at(s.data_dir / "vorla.db");
    VORLA_FUZZ_EXPECT(c.ok(), "a fresh database does not open");
    s.conn.emplace(std::move(*c));
    return s;
}

}  // namespace vorla_fuzz

// A private data folder per test and an AppState on a database file in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ipc/dispatch.hpp"
#include "ipc/app_state.hpp"

namespace ipc_test {

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;

class IpcFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vorla-ipc-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home_ = tmpl;
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        // Sealing stays inside this folder and off the developer's own keyring.
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        setenv("VORLA_CREDENTIAL_STORE", "none", 1);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }

    // An AppState over a fresh database file holding `_schema_migrations`.
    std::shared_ptr<tdl::AppState> make_state(int schema_version = 25) {
        auto dir = tdl::store::app_data_dir();
        EXPECT_TRUE(dir.ok());
        auto path = *dir / "vorla.db";
        auto conn = tdl::store::open_business_file(path);
        EXPECT_TRUE(conn.ok()) << conn.error();
        EXPECT_TRUE(conn->exec("CREATE TABLE IF NOT EXISTS _schema_migrations(version INTEGER PRIMARY KEY, "
                               "applied_at TEXT)")
                        .ok());
        std::string sql = "BEGIN; DELETE FROM _schema_migrations;";
        for (int v = 1; v <= schema_version; ++v)
            sql += "INSERT INTO _schema_migrations VALUES(" + std::to_string(v) + ", '');";
        EXPECT_TRUE(conn->exec(sql + "COMMIT;").ok());
        auto st = std::make_shared<tdl::AppState>();
        st->db = std::make_shared<tdl::store::AppDb>(path, std::move(*conn));
        return st;
    }

    fs::path home_;
};

inline tdl::ipc::Args args(const std::string& json) {
    auto a = tdl::ipc::Args::from_json_text(json);
    EXPECT_TRUE(a.ok()) << a.error();
    return a.ok() ? std::move(*a) : tdl::ipc::Args{};
}

}  // namespace ipc_test

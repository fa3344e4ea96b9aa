// Hostile packages are refused with their message and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace hostile_tests {

std::string make_pkg(const fs::path& dir, const std::string& kind) {
    fs::path out = dir / (kind + ".vorlaproj");
    std::string cmd = "/usr/bin/python3 " + vorla_test::shell_quote(std::string(VORLA_SOURCE_DIR) + "/tests/pkg/hostile_pkg.py") +
                      " " + kind + " " + vorla_test::shell_quote(out.string());
    auto [code, text] = vorla_test::run_capture(cmd + " 2>&1");
    EXPECT_EQ(code, 0) << text;
    return out.string();
}

int64_t rows(vorla_test::CommandEnv& env) {
    auto g = env.db().conn();
    return g.value()
        ->query_i64("SELECT (SELECT COUNT(*) FROM tender_project) + (SELECT COUNT(*) FROM tender_file) + "
                    "(SELECT COUNT(*) FROM setting WHERE key LIKE 'pkg.%')")
        .value()
        .value_or(-1);
}

}  // namespace hostile_tests

using namespace hostile_tests;

TEST(PkgHostile, EachRefusedWithItsText) {
    vorla_test::CommandEnv env;
    fs::path dir = env.root() / "in";
    fs::create_directories(dir);
    struct Case {
        std::string kind, contains;
    };
    const Case cases[] = {
        {"many", "包内条目数 5001 超过上限 5000，已拒绝（疑似恶意包）"},
        {"dotdot", "包内条目名非法（含 . / .. 路径段）：../x"},
        {"abs", "包内条目名非法（绝对路径）：/etc/x"},
        {"drive", "包内条目名非法（含盘符或数据流分隔符 ':'）：C:evil"},
        {"subdir", "包内条目名非法"},
        {"symlink", "（不是普通文件）"},
        {"big", "超过单条目上限 200.0 MB，已拒绝"},
        {"ratio", "压缩比"},
        {"hashmismatch", "的内容与其声明的指纹不符"},
        {"counts", "包清单与内容不符（tender_file 声明 5，实际 1），包可能已损坏或被篡改，已拒绝导入"},
        {"assetcount", "包清单与内容不符（assetCount 声明 3，实际 1）"},
        {"plainover", "data.json应为加密条目却是明文，包可能被篡改，已拒绝导入"},
        {"understate", ""},
        {"deepjson", "解析 data.json 失败: recursion limit exceeded at line 1 column"},
    };
    const int64_t before = rows(env);
    auto stamp = env.root() / "stamp";
    { std::ofstream(stamp) << "x"; }
    for (const auto& c : cases) {
        std::string pkg = make_pkg(dir, c.kind);
        auto r = env.call("pkg_import_project", json{{"pkgPath", pkg}, {"strategy", "useTheirs"}, {"passphrase", "whatever-pass"}});
        EXPECT_FALSE(r.ok) << c.kind;
        EXPECT_NE(r.body.find(c.contains), std::string::npos) << c.kind << ": " << r.body;
        EXPECT_EQ(rows(env), before) << c.kind;
    }
    // Nothing new in the data folder but the database's own files.
    auto [code, found] = vorla_test::run_capture("find " + vorla_test::shell_quote(env.data_dir().string()) +
                                                 " -newer " + vorla_test::shell_quote(stamp.string()) +
                                                 " -type f ! -name 'vorla.db*' ! -name '*.log'");
    EXPECT_EQ(found, "") << found;
}

TEST(PkgHostile, AssetTargetLinkFolderAndHardLink) {
    vorla_test::CommandEnv env;
    fs::path out = env.root() / "out";
    fs::create_directories(out);
    fs::create_directories(env.data_dir() / "company-scans");
    std::ofstream(env.data_dir() / "company-scans" / "s.png", std::ios::binary) << "PNGBYTES-1";
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()
                        ->exec("INSERT INTO company_profile (name, license_image, uuid) VALUES ('甲', '" +
                               (env.data_dir() / "company-scans" / "s.png").string() + "', 'c-h')")
                        .ok());
    }
    fs::path pkg = out / "a.vorlaasset";
    auto e = env.call("pkg_export_assets", json{{"savePath", pkg.string()}, {"passphrase", ""}});
    ASSERT_TRUE(e.ok) << e.body;
    {
        auto g = env.db().conn();
        ASSERT_TRUE(g.value()->exec("DELETE FROM company_profile").ok());
    }
    std::string name;
    for (const auto& f : fs::directory_iterator(env.data_dir() / "company-scans")) (void)f;
    auto [c0, listing] = vorla_test::run_capture("unzip -Z1 " + vorla_test::shell_quote(pkg.string()) + " | grep assets/");
    name = listing.substr(7, listing.find('\n') - 7);
    fs::path target = env.data_dir() / "assets" / name;
    fs::create_directories(env.data_dir() / "assets");
    // A symbolic link at the target.
    fs::create_symlink("/etc/hostname", target);
    auto r1 = env.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", ""}});
    EXPECT_NE(r1.body.find("是一条链接，拒绝复用"), std::string::npos) << r1.body;
    fs::remove(target);
    // A folder at the target.
    fs::create_directory(target);
    auto r2 = env.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", ""}});
    EXPECT_NE(r2.body.find("不是普通文件，拒绝复用"), std::string::npos) << r2.body;
    fs::remove(target);
    // A hard link with other content: replaced, its other name untouched.
    fs::path other = env.root() / "victim.txt";
    std::ofstream(other) << "victim";
    fs::create_hard_link(other, target);
    auto r3 = env.call("pkg_import_assets", json{{"pkgPath", pkg.string()}, {"passphrase", ""}});
    ASSERT_TRUE(r3.ok) << r3.body;
    std::ifstream v(other);
    std::string vs;
    std::getline(v, vs);
    EXPECT_EQ(vs, "victim");
    std::ifstream t(target);
    std::string ts;
    std::getline(t, ts);
    EXPECT_EQ(ts, "PNGBYTES-1");
    auto g = env.db().conn();
    EXPECT_EQ(g.value()->query_i64("SELECT COUNT(*) FROM company_profile").value().value_or(0), 1);
}

// A million nested arrays in data.json (2 MB): refused by the nesting limit,
// with a small memory bound and quickly, by every command that reads the data.
TEST(PkgHostile, DeepDataJsonRefusedWithinMemory) {
    vorla_test::CommandEnv env;
    fs::path dir = env.root() / "in";
    fs::create_directories(dir);
    std::string pkg = make_pkg(dir, "deepjson");
    ASSERT_GT(fs::file_size(pkg), 2000000u);
    const int64_t before = rows(env);
    const std::string args = json{{"pkgPath", pkg}, {"strategy", "useTheirs"}, {"passphrase", ""}}.dump();
    for (const char* command : {"pkg_inspect", "pkg_import_project"}) {
        auto r = env.cli_bounded(1ULL << 30, command, args);
        EXPECT_NE(r.code, 0) << command;
        EXPECT_GT(r.code, 0) << command << " ended by a signal: " << r.err;
        EXPECT_NE((r.out + r.err).find("解析 data.json 失败: recursion limit exceeded at line 1 column"),
                  std::string::npos)
            << command << ": " << r.out << r.err;
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(200ULL << 20)) << command;
        EXPECT_LT(r.seconds, vorla_test::time_bound(20.0)) << command;
    }
    EXPECT_EQ(rows(env), before);
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// data.json within its size cap but costly parsed: 127 MiB of empty objects
// (some 35 bytes each parsed) and 100,000 file rows where the manifest declares
// one. Each is refused from a scan before any value is built, within a memory
// bound that holds the data's text once.
TEST(PkgHostile, CostlyDataJsonRefusedBeforeItIsBuilt) {
    vorla_test::CommandEnv env;
    fs::path dir = env.root() / "in";
    fs::create_directories(dir);
    const int64_t before = rows(env);
    struct Case {
        const char* kind;
        const char* command;
        const char* answer;  // in the refusal; empty: the command succeeds
    };
    const Case cases[] = {
        {"bigdom", "pkg_inspect", "data.json 展开后将超过 256 MB 内存"},
        {"bigdom", "pkg_import_project", "data.json 展开后将超过 256 MB 内存"},
        {"manyrows", "pkg_import_project", "包清单与内容不符（tender_file 声明 1，实际 100001）"},
        {"manyrows", "pkg_inspect", ""},
    };
    std::map<std::string, std::string> made;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.command);
        if (!made.count(c.kind)) made[c.kind] = make_pkg(dir, c.kind);
        const std::string args =
            json{{"pkgPath", made[c.kind]}, {"strategy", "useTheirs"}, {"passphrase", ""}}.dump();
        auto r = env.cli_bounded(2ULL << 30, c.command, args);
        std::cerr << c.kind << " " << c.command << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        EXPECT_GE(r.code, 0) << "ended by a signal: " << r.err;
        if (*c.answer) {
            EXPECT_GT(r.code, 0) << r.out;
            EXPECT_NE((r.out + r.err).find(c.answer), std::string::npos) << r.out << r.err;
        } else {
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_NE(r.out.find("hostile-1"), std::string::npos) << r.out;
        }
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(320ULL << 20));
        EXPECT_LT(r.seconds, vorla_test::time_bound(20.0));
    }
    EXPECT_EQ(rows(env), before);
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

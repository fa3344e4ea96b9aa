// What leaves the program must not carry what is the user's alone: a page's
// crash report quoting an API key reaches the log without it, and a project
// package carries its files as attachments, not the exporter's file paths (the
// home folder and login name). Each through vorla-cli on a fresh data folder,
// timed and measured.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"

namespace leaks_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint64_t kLeaksAddressSpace = 3ULL << 30;
constexpr uint64_t kLeaksPeakRss = 256ULL << 20;
constexpr double kLeaksSeconds = 10.0;

void expect_leaks_bounded(const vorla_test::RunResult& r, const std::string& what) {
    std::cerr << what << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    EXPECT_EQ(r.code, 0) << what << ": " << r.err;
    EXPECT_LT(r.seconds, vorla_test::time_bound(kLeaksSeconds)) << what;
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(kLeaksPeakRss)) << what;
}

// Every log file under the data folder, joined.
std::string all_logs(const fs::path& data) {
    std::string out;
    if (!fs::exists(data / "logs")) return out;
    for (const auto& e : fs::recursive_directory_iterator(data / "logs")) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out += s.str();
    }
    return out;
}

// Each member of a zip package by name, unpacked.
std::vector<std::pair<std::string, std::string>> members(const fs::path& pkg) {
    std::vector<std::pair<std::string, std::string>> out;
    int e = 0;
    zip_t* z = zip_open(pkg.c_str(), ZIP_RDONLY, &e);
    EXPECT_NE(z, nullptr) << pkg;
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        std::string body(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        if (f) {
            zip_fread(f, body.data(), st.size);
            zip_fclose(f);
        }
        out.emplace_back(st.name, std::move(body));
    }
    zip_close(z);
    return out;
}

}  // namespace leaks_t

TEST(Leaks, ACrashReportQuotingAKeyReachesTheLogWithoutIt) {
    namespace t = leaks_t;
    using nlohmann::json;
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const std::string key = "sk-proj-Q7vX2mN9pL4kR8sT1wY6zA3bC5dE0fG";
    const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N";
    const json report{{"message", "请求失败：Incorrect API key provided: " + key},
                      {"stack", "at send (Authorization: Bearer " + token + ")\nat https://user:hunter2@api.example.com/v1"},
                      {"componentStack", "at SettingsPage"},
                      {"route", "#/settings?key=" + key}};
    auto r = env.cli_bounded(t::kLeaksAddressSpace, "ui_error_report", report.dump());
    t::expect_leaks_bounded(r, "ui_error_report");
    const std::string logs = t::all_logs(env.data_dir());
    ASSERT_NE(logs.find("[界面崩溃]"), std::string::npos) << logs;
    for (const std::string& where : {r.err, logs}) {
        if (where.find("[界面崩溃]") == std::string::npos) {
            EXPECT_EQ(where.find(key), std::string::npos) << where;
            continue;
        }
        EXPECT_NE(where.find("Incorrect API key provided: ***"), std::string::npos) << where;
        EXPECT_EQ(where.find(key), std::string::npos) << where;
        EXPECT_EQ(where.find("Q7vX2mN9pL4kR8sT"), std::string::npos) << where;
        EXPECT_EQ(where.find(token), std::string::npos) << where;
        EXPECT_EQ(where.find("hunter2"), std::string::npos) << where;
        EXPECT_NE(where.find("at SettingsPage"), std::string::npos) << where;
    }
}

TEST(Leaks, APackageCarriesNoPathOfTheExportersMachine) {
    namespace t = leaks_t;
    namespace fs = std::filesystem;
    using nlohmann::json;
    for (const char* tool : {"convert", "img2pdf"})
        if (vorla_test::run_capture(std::string("command -v ") + tool).first != 0) GTEST_SKIP() << tool << " is not installed";
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const fs::path png = env.root() / "page.png", pdf = env.root() / "招标文件.pdf";
    auto [rc, out] = vorla_test::run_capture("convert -size 200x200 xc:white " + vorla_test::shell_quote(png.string()) +
                                             " && img2pdf " + vorla_test::shell_quote(png.string()) + " -o " +
                                             vorla_test::shell_quote(pdf.string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    auto project = env.cli("tender_create_project", json{{"input", vorla_test::project_input("某学校改造工程", "ZB-1")}}.dump());
    ASSERT_EQ(project.code, 0) << project.err;
    const json id = json::parse(project.out);
    auto saved = env.cli("tender_save_file", json{{"projectId", id}, {"fileKind", "tender"}, {"srcPath", pdf.string()}}.dump());
    ASSERT_EQ(saved.code, 0) << saved.err;
    const std::string note = (env.root() / "资料.txt").string();
    std::ofstream(note) << "企业资质与业绩说明：近三年完成同类工程五项。\n";
    auto kb = env.cli("kb_add_document", json{{"filePath", note}}.dump());
    ASSERT_EQ(kb.code, 0) << kb.err;

    const fs::path project_pkg = env.root() / "project.vorlaproj", asset_pkg = env.root() / "assets.vorlaasset";
    auto a = env.cli_bounded(t::kLeaksAddressSpace, "pkg_export_project",
                             json{{"projectId", id}, {"savePath", project_pkg.string()}, {"passphrase", ""}}.dump());
    t::expect_leaks_bounded(a, "pkg_export_project");
    auto b = env.cli_bounded(t::kLeaksAddressSpace, "pkg_export_assets",
                             json{{"savePath", asset_pkg.string()}, {"passphrase", ""}}.dump());
    t::expect_leaks_bounded(b, "pkg_export_assets");
    // The test's home stands for the exporter's: no member names it.
    const std::string home = env.root().string();
    for (const auto& pkg : {project_pkg, asset_pkg}) {
        auto all = t::members(pkg);
        ASSERT_FALSE(all.empty()) << pkg;
        bool attached = false;
        for (const auto& [name, body] : all) {
            EXPECT_EQ(body.find(home), std::string::npos) << pkg.filename() << " " << name << ": " << body.substr(0, 2000);
            attached = attached || name.rfind("assets/", 0) == 0;
        }
        EXPECT_TRUE(attached) << pkg.filename() << ": the files travel as attachments";
    }
    // The package still brings its file in, to a place of the importing store.
    vorla_test::CommandEnv other(vorla_test::CommandEnv::Options{false});
    auto in = other.cli("pkg_import_project", json{{"pkgPath", project_pkg.string()}, {"strategy", "keepMine"}, {"passphrase", ""}}.dump());
    ASSERT_EQ(in.code, 0) << in.err;
    auto files = other.cli("tender_list_files", json{{"projectId", 1}}.dump());
    ASSERT_EQ(files.code, 0) << files.err;
    EXPECT_NE(files.out.find(other.data_dir().string()), std::string::npos) << files.out;
}

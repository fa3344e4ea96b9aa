// Hostile ZIP archives through vorla-cli on a fresh data folder: entries that
// are symbolic links (made by Info-ZIP's zip -y), two entries whose paths
// clash, and an entry inflating a thousandfold. Each archive is read by the
// tender folder scan, the company folder scan and the tender archive listing;
// the links are skipped and named, the rest of the archive is read, and the
// bomb ends its archive before anything of it is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace hostile_archives_t {

namespace fs = std::filesystem;
using nlohmann::json;
using vorla_test::shell_quote;

constexpr uint64_t kAddressSpace = 2ULL << 30;

json answer(const vorla_test::RunResult& r) {
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

std::set<std::string> rels(const json& scan) {
    std::set<std::string> out;
    for (const auto& it : scan["items"]) out.insert(it["rel"].get<std::string>());
    return out;
}

// What the archive cache holds: its symbolic links and its bytes.
struct CacheFacts {
    int links = 0;
    uint64_t bytes = 0;
};

CacheFacts cache_facts(const fs::path& cache) {
    CacheFacts f;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(cache, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink()) ++f.links;
        else if (it->is_regular_file()) f.bytes += it->file_size();
    }
    return f;
}

void sh(const std::string& cmd) {
    auto [rc, out] = vorla_test::run_capture(cmd + " 2>&1");
    ASSERT_EQ(rc, 0) << cmd << "\n" << out;
}

}  // namespace hostile_archives_t

using namespace hostile_archives_t;

// 资料 is a link to /etc stored by zip -y, followed by 资料/招标文件.pdf from a
// real folder of that name (appended to the same archive); 链接.pdf points at
// /etc/passwd; 补遗 is a file and 补遗/二.pdf an entry below a folder of that name.
TEST(HostileArchives, LinkEntriesAreSkippedAndNamedAndTheRestIsRead) {
    vorla_test::CommandEnv env;
    const fs::path made = env.root() / "made";
    const fs::path a = made / "a", b = made / "b", c = made / "c";
    fs::create_directories(a);
    fs::create_directories(b / "资料");
    fs::create_directories(c / "补遗");
    fs::create_directory_symlink("/etc", a / "资料");
    fs::create_symlink("/etc/passwd", a / "链接.pdf");
    vorla_test::write_file(a / "补遗", "a plain file named like a folder");
    vorla_test::write_file(b / "资料" / "招标文件.pdf", "%PDF-1.4 tender\n");
    vorla_test::write_file(b / "答疑.pdf", "%PDF-1.4 answers\n");
    vorla_test::write_file(c / "补遗" / "二.pdf", "%PDF-1.4 addendum two\n");
    const fs::path dir = env.root() / "资料夹";
    fs::create_directories(dir);
    const std::string zip = shell_quote((dir / "招标.zip").string());
    sh("cd " + shell_quote(a.string()) + " && zip -qy " + zip + " 资料 链接.pdf 补遗");
    sh("cd " + shell_quote(b.string()) + " && zip -q " + zip + " 资料/招标文件.pdf 答疑.pdf");
    sh("cd " + shell_quote(c.string()) + " && zip -q " + zip + " 补遗/二.pdf");
    auto [rc, listing] = vorla_test::run_capture("unzip -Z " + zip);
    ASSERT_NE(listing.find("lrwx"), std::string::npos) << listing;

    const std::string notes = "招标.zip 里的 资料：是符号链接，不是文件，已跳过；招标.zip 里的 链接.pdf：是符号链接，不是文件，已跳过；"
                              "招标.zip 里的 补遗/二.pdf：与压缩包里的另一条目同名，已跳过";
    for (const char* command : {"tender_folder_scan", "company_folder_scan"}) {
        SCOPED_TRACE(command);
        auto r = env.cli_bounded(kAddressSpace, command, json{{"dir", dir.string()}}.dump());
        EXPECT_LT(r.seconds, vorla_test::time_bound(10.0));
        json scan = answer(r);
        EXPECT_EQ(scan["note"], notes);
        EXPECT_EQ(rels(scan), (std::set<std::string>{"招标.zip/答疑.pdf", "招标.zip/补遗", "招标.zip/资料/招标文件.pdf"}));
        EXPECT_EQ(cache_facts(env.data_dir() / "folder-import-cache").links, 0);
        fs::remove_all(env.data_dir() / "folder-import-cache");  // the next scan unpacks again (and notes again)
    }

    // The archive listing names the links; they cannot be imported, the files can.
    auto listed = answer(env.cli("tender_zip_list", json{{"srcPath", (dir / "招标.zip").string()}}.dump()));
    ASSERT_EQ(listed.size(), 6u) << listed.dump();
    EXPECT_EQ(listed[0]["name"], "资料");
    EXPECT_EQ(listed[0]["supported"], false);
    EXPECT_EQ(listed[0]["note"], "是符号链接，不是文件");
    EXPECT_EQ(listed[1]["note"], "是符号链接，不是文件");
    EXPECT_EQ(listed[3]["name"], "招标文件.pdf");
    EXPECT_EQ(listed[3]["supported"], true);
    auto project = env.call("tender_create_project", json{{"input", {{"name", "链接"}, {"code", ""}, {"category", ""},
                                                                       {"deadline", nullptr}, {"owner", ""}, {"stage", ""},
                                                                       {"status", ""}, {"budget", nullptr}, {"remark", ""}}}});
    ASSERT_TRUE(project.ok) << project.body;
    const int64_t pid = json::parse(project.body).get<int64_t>();
    auto refused = env.cli("tender_zip_import",
                           json{{"projectId", pid}, {"srcPath", (dir / "招标.zip").string()}, {"indices", {1}}}.dump());
    EXPECT_GT(refused.code, 0);
    EXPECT_NE(refused.err.find("压缩包第 1 项不能导入"), std::string::npos) << refused.err;
    auto saved = answer(env.cli("tender_zip_import",
                                json{{"projectId", pid}, {"srcPath", (dir / "招标.zip").string()}, {"indices", {3}}}.dump()));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["file"]["fileName"], "招标文件.pdf") << saved.dump();
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

// An entry of 290 MiB of zeros (a thousandfold) beside a real one: the scans end
// the archive with the ratio message at once and write nothing of it, where
// they unpacked the whole entry into the cache and kept it.
TEST(HostileArchives, InflatingEntryEndsTheArchiveBeforeAnythingIsWritten) {
    vorla_test::CommandEnv env;
    const fs::path dir = env.root() / "bomb";
    fs::create_directories(dir);
    const char* script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr('正文.pdf', '%PDF-1.4 ok\\n')\n"
        "    with z.open('招标文件.pdf', 'w') as f:\n"
        "        block = bytes(1 << 20)\n"
        "        for i in range(290): f.write(block)\n";
    auto made = vorla_test::run_program({"/usr/bin/python3", "-c", script, (dir / "炸弹.zip").string()});
    ASSERT_EQ(made.code, 0) << made.err;
    ASSERT_LT(fs::file_size(dir / "炸弹.zip"), 1u << 20);
    for (const char* command : {"tender_folder_scan", "company_folder_scan"}) {
        SCOPED_TRACE(command);
        auto r = env.cli_bounded(kAddressSpace, command, json{{"dir", dir.string()}}.dump());
        std::cerr << command << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
        EXPECT_LT(r.seconds, vorla_test::time_bound(5.0));
        EXPECT_LT(r.peak_rss, vorla_test::rss_bound(256ULL << 20));
        json scan = answer(r);
        const std::string note = scan["note"].get<std::string>();
        EXPECT_EQ(note.rfind("炸弹.zip 解压失败：招标文件.pdf 实际压缩比 ", 0), 0u) << note;
        EXPECT_NE(note.find("超过上限 200:1，已中止（疑似压缩炸弹）"), std::string::npos) << note;
        EXPECT_EQ(rels(scan), std::set<std::string>{"炸弹.zip"});
        EXPECT_LT(cache_facts(env.data_dir() / "folder-import-cache").bytes, 4096u);
    }
    EXPECT_EQ(env.one("PRAGMA integrity_check"), "ok");
}

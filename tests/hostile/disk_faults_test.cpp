// The disk the data folder is on refuses writes: it is full, or it is mounted
// read-only. A knowledge document added to a full disk names the full disk
// (the copy used to say "Input/output error"), and a store on a read-only disk
// names the read-only disk (it used to blame a missing folder). Each case runs vorla-cli in
// a user and mount namespace of its own (`unshare -rm`) over a small tmpfs or a
// read-only bind mount, timed and measured; without user namespaces it skips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/shell.hpp"

namespace disk_faults_t {

namespace fs = std::filesystem;

bool namespaces_work() {
    return vorla_test::run_capture("unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs /mnt' 2>&1").first == 0;
}

// `script` under `sh -c` in a namespace of its own, on the data folder of `env`.
vorla_test::RunResult in_namespace(const vorla_test::CommandEnv& env, const std::string& script) {
    auto [rc, where] = vorla_test::run_capture("command -v unshare");
    while (!where.empty() && where.back() == '\n') where.pop_back();
    auto r = vorla_test::run_program({where, "-rm", "/bin/sh", "-c", "set -e\n" + script}, vorla_test::home_env(env.home()));
    std::cerr << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    EXPECT_LT(r.seconds, vorla_test::time_bound(20.0));
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(256ULL << 20));
    return r;
}

}  // namespace disk_faults_t

TEST(DiskFaults, AKnowledgeDocumentOnAFullDiskNamesTheFullDisk) {
    namespace t = disk_faults_t;
    namespace fs = std::filesystem;
    if (!t::namespaces_work()) GTEST_SKIP() << "no user namespaces here";
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const fs::path doc = env.root() / "施工方案.txt";
    {
        std::ofstream out(doc);
        for (int i = 0; i < 8000; ++i) out << "钢筋混凝土框架结构的施工组织设计要点与质量保证措施第" << i << "条。\n";
    }
    ASSERT_GT(fs::file_size(doc), 500u << 10);
    const std::string cli = vorla_test::shell_quote(VORLA_CLI_PATH);
    const std::string data = vorla_test::shell_quote(env.data_dir().parent_path().string());
    fs::create_directories(env.data_dir().parent_path());
    // A 3 MB disk: the store made, then filled to some 300 KB of room.
    auto r = t::in_namespace(env, "mount -t tmpfs -o size=3m tmpfs " + data + "\n" + cli + " store_health >/dev/null\n" +
                                      "left=$(df -k " + data + " | tail -1 | awk '{print $4}')\n" +
                                      "dd if=/dev/zero of=" + data + "/filler bs=1k count=$((left - 300)) 2>/dev/null\n" +
                                      cli + " kb_add_document " +
                                      vorla_test::shell_quote(nlohmann::json{{"filePath", doc.string()}}.dump()) +
                                      " || echo \"exit $?\"");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("exit 1"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("拷贝知识库文件失败: 磁盘已满"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("请清理磁盘后重试"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Input/output error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("No space left"), std::string::npos) << r.err;
}

TEST(DiskFaults, AStoreOnAReadOnlyDiskNamesTheReadOnlyDisk) {
    namespace t = disk_faults_t;
    namespace fs = std::filesystem;
    if (!t::namespaces_work()) GTEST_SKIP() << "no user namespaces here";
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    auto made = env.cli("tender_list_projects", "{}");
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string cli = vorla_test::shell_quote(VORLA_CLI_PATH);
    const std::string data = vorla_test::shell_quote(env.data_dir().string());
    const fs::path target = env.root() / "out" / "备份.db";
    fs::create_directories(target.parent_path());
    // The backup needs the store open, which needs it written (its journal);
    // the message must name the read-only disk, not a missing folder.
    auto r = t::in_namespace(env, "mount --bind " + data + " " + data + "\nmount -o remount,bind,ro " + data + "\n" +
                                      "if touch " + data + "/probe 2>/dev/null; then echo writable; fi\n" + cli +
                                      " backup_export " +
                                      vorla_test::shell_quote(nlohmann::json{{"savePath", target.string()}, {"passphrase", ""}}.dump()) +
                                      " || echo \"exit $?\"");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("writable"), std::string::npos) << "the bind mount did not hold";
    EXPECT_NE(r.out.find("exit 1"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("所在的磁盘是只读挂载的"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("文件夹不存在"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(target));
    // Writable again, the store opens as before and the backup is made.
    auto again = env.cli("backup_export", nlohmann::json{{"savePath", target.string()}, {"passphrase", ""}}.dump());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(fs::exists(target));
}

// The export folder per project and opening a written export, through the
// commands on a private home with a stub opener on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "store/word/export_paths.hpp"
#include "support/command_env.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_home.hpp"

namespace word_paths_test {

namespace word = telka_desktop_lib::store::word;
namespace fs = std::filesystem;
using nlohmann::json;

TEST(ExportFolderName, Cases) {
    EXPECT_EQ(word::export_folder_name("a/b:c?", 3), "abc");
    EXPECT_EQ(word::export_folder_name("...", 42), "项目42");
    EXPECT_EQ(word::export_folder_name(" 某\t项目 . . ", 1), "某项目");
    EXPECT_EQ(word::export_folder_name("\x01\x7f|*<>\"\\", 7), "项目7");
    std::string seventy;
    for (int i = 0; i < 58; ++i) seventy += "字";
    seventy += " .";
    for (int i = 0; i < 10; ++i) seventy += "尾";
    // 60 kept characters end in " ." which is then removed.
    std::string expect;
    for (int i = 0; i < 58; ++i) expect += "字";
    EXPECT_EQ(word::export_folder_name(seventy, 1), expect);
}

class ExportPathCmds : public ::testing::Test {
protected:
    void SetUp() override { env_ = std::make_unique<vorla_test::CommandEnv>(); }
    int64_t project(const std::string& name) {
        auto r = env_->call("tender_create_project",
                            json{{"input",
                                  {{"code", "P1"}, {"name", name}, {"category", ""}, {"deadline", nullptr},
                                   {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr},
                                   {"remark", ""}}}});
        EXPECT_TRUE(r.ok) << r.body;
        return r.ok ? std::stoll(r.body) : 0;
    }
    std::unique_ptr<vorla_test::CommandEnv> env_;
};

TEST_F(ExportPathCmds, FolderUnderTheDocumentsFolder) {
    auto docs = env_->root() / "我的文档";
    fs::create_directories(env_->home().config_home());
    vorla_test::write_file(env_->home().config_home() / "user-dirs.dirs",
                           "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/我的文档\"\n");
    int64_t id = project("a/b:c?");
    auto r = env_->call("bid_export_dir", json{{"projectId", id}});
    ASSERT_TRUE(r.ok) << r.body;
    auto want = docs / "墨衡文枢" / "abc";
    EXPECT_EQ(json::parse(r.body).get<std::string>(), want.string());
    EXPECT_TRUE(fs::is_directory(want));
    // Without a documents entry the home folder is the base.
    fs::remove(env_->home().config_home() / "user-dirs.dirs");
    int64_t dots = project("...");
    auto h = env_->call("bid_export_dir", json{{"projectId", dots}});
    ASSERT_TRUE(h.ok) << h.body;
    EXPECT_EQ(json::parse(h.body).get<std::string>(),
              (env_->home().home() / "墨衡文枢" / ("项目" + std::to_string(dots))).string());
    auto missing = env_->call("bid_export_dir", json{{"projectId", 9999}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.body.rfind("项目不存在", 0), 0u) << missing.body;
}

TEST_F(ExportPathCmds, OpenPassesTheResolvedPathAsOneArgument) {
    auto bin = env_->root() / "stub-bin";
    fs::create_directories(bin);
    auto log = env_->root() / "opened.txt";
    // The stub writes each argument on a line of its own.
    vorla_test::write_file(bin / "xdg-open",
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() + "'\n");
    vorla_test::write_file(bin / "gdbus", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                              log.string() + "'\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    ::chmod((bin / "gdbus").c_str(), 0755);
    const char* old_path = std::getenv("PATH");
    vorla_test::ScopedEnv path("PATH", bin.string() + ":" + (old_path ? old_path : "/usr/bin:/bin"));

    auto dir = env_->root() / "导出 文件";
    fs::create_directories(dir);
    auto file = dir / "投标文件 (终版).docx";
    vorla_test::write_file(file, "PK");
    fs::create_directory_symlink(dir, env_->root() / "link");
    auto via_link = env_->root() / "link" / "投标文件 (终版).docx";
    auto r = env_->call("open_export_path", json{{"path", via_link.string()}, {"reveal", false}});
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(r.body, "null");
    EXPECT_EQ(vorla_test::read_file(log), fs::canonical(file).string() + "\n");

    auto rv = env_->call("open_export_path", json{{"path", file.string()}, {"reveal", true}});
    ASSERT_TRUE(rv.ok) << rv.body;
    std::string args = vorla_test::read_file(log);
    EXPECT_NE(args.find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos) << args;
    EXPECT_NE(args.find("['file://" + word::file_uri(fs::canonical(file)).substr(7) + "']"), std::string::npos)
        << args;
    EXPECT_NE(args.find("%20%28"), std::string::npos) << args;  // blanks and brackets encoded

    // A failing opener is reported; a refused type never reaches it.
    vorla_test::write_file(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    auto f = env_->call("open_export_path", json{{"path", file.string()}, {"reveal", false}});
    ASSERT_FALSE(f.ok);
    EXPECT_EQ(f.body.rfind("打开文件失败: ", 0), 0u) << f.body;
    auto exe = dir / "tool.exe";
    vorla_test::write_file(exe, "MZ");
    auto e = env_->call("open_export_path", json{{"path", exe.string()}, {"reveal", false}});
    ASSERT_FALSE(e.ok);
    EXPECT_EQ(e.body.rfind("打开导出文件", 0), 0u) << e.body;
    fs::remove(file);
    auto gone = env_->call("open_export_path", json{{"path", file.string()}, {"reveal", false}});
    EXPECT_FALSE(gone.ok);
}

}  // namespace word_paths_test

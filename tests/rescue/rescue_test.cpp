/*
 * Saves unsaved document HTML through write_rescue, and through the bid_rescue_save command on
 * top, then inspects what landed on disk. Each test works in its own temporary home, and the files
 * go to the rescue folder below its data folder. The checks cover exact content, private
 * permissions, refused input and the limit on how many files stay.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "store/bid/rescue.hpp"
#include "support/command_env.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
namespace rescue = telka_desktop_lib::store::rescue;

namespace rescue_test {

// Binary mode lets the content be compared byte for byte. A file that cannot be opened reads as an
// empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The struct starts zeroed, so a failed stat gives 0 and the permission checks fail. The mask
// drops the file type bits, leaving for example 0600.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace rescue_test

TEST(RescueFile, KeepsTheHtmlPrivatelyUnderRescue) {
    vorla_test::TempHome home;
    fs::create_directories(home.data_dir());
    const std::string html = "<h2>第一章</h2><p>没来得及保存的<b>正文</b></p>";
    auto p = rescue::write_rescue(home.data_dir(), 7, html, 1'700'000'000);
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->parent_path(), home.data_dir() / "rescue");
    // rfind with position 0 looks only at the start, so this is a prefix test.
    EXPECT_EQ(p->filename().string().rfind("doc-7-", 0), 0u) << *p;
    EXPECT_EQ(p->extension(), ".html");
    EXPECT_EQ(rescue_test::slurp(*p), html);
    EXPECT_EQ(rescue_test::mode_of(*p), 0600u);
    EXPECT_EQ(rescue_test::mode_of(p->parent_path()), 0700u);

    // The same second again: a second file, the first untouched.
    auto q = rescue::write_rescue(home.data_dir(), 7, "<p>第二次</p>", 1'700'000'000);
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_NE(*q, *p);
    EXPECT_EQ(rescue_test::slurp(*p), html);
    EXPECT_EQ(rescue_test::slurp(*q), "<p>第二次</p>");
}

TEST(RescueFile, RefusesBadInputAndKeepsTheNewestFiles) {
    vorla_test::TempHome home;
    fs::create_directories(home.data_dir());
    struct Case {
        std::int64_t doc;
        std::string html;
        const char* want;
    };
    // Each case breaks one rule only, so the message shows which check refused it. The last is a
    // single byte over the limit.
    for (const Case& c : {Case{0, "<p>x</p>", "有效的标书编号"}, Case{3, "", "没有可保存的内容"},
                          Case{3, std::string(rescue::kMaxRescueBytes + 1, 'a'), "64 MB"}}) {
        auto r = rescue::write_rescue(home.data_dir(), c.doc, c.html, 1'700'000'000);
        ASSERT_FALSE(r.ok());
        EXPECT_NE(r.error().find(c.want), std::string::npos) << r.error();
    }
    EXPECT_FALSE(fs::exists(home.data_dir() / "rescue" / "doc-3-x.html"));

    fs::path first;
    for (std::size_t i = 0; i < rescue::kKeepFiles + 5; ++i) {
        // The time moves on one second per file. Old files are removed within this call, as the
        // test calls nothing else that could do it.
        auto r = rescue::write_rescue(home.data_dir(), 9, "<p>" + std::to_string(i) + "</p>", 1'700'000'000 + i);
        ASSERT_TRUE(r.ok()) << r.error();
        if (i == 0) first = *r;
        // File i is dated 100 hours ago plus i minutes, so file 0 is the oldest and each new file
        // is newer than those before it. Without this, files written within one clock tick could
        // tie on age.
        fs::last_write_time(*r, fs::file_time_type::clock::now() - std::chrono::hours(100) + std::chrono::minutes(i));
    }
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(home.data_dir() / "rescue")) n += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(n, rescue::kKeepFiles);
    EXPECT_FALSE(fs::exists(first));
}

TEST(RescueFile, TheCommandAnswersThePathInTheDataFolder) {
    vorla_test::CommandEnv env;
    auto o = env.call("bid_rescue_save", R"({"docId": 12, "html": "<p>救回来的字</p>"})");
    ASSERT_TRUE(o.ok) << o.body;
    // The command answers a JSON string, so it is parsed to drop the quotes and escapes before
    // being used as a path.
    auto path = nlohmann::json::parse(o.body).get<std::string>();
    EXPECT_EQ(fs::path(path).parent_path(), env.data_dir() / "rescue");
    EXPECT_EQ(rescue_test::slurp(path), "<p>救回来的字</p>");

    auto bad = env.call("bid_rescue_save", R"({"docId": 12, "html": ""})");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.body.find("没有可保存的内容"), std::string::npos) << bad.body;
}

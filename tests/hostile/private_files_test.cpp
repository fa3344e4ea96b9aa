// The data folder holds tender files, knowledge documents, caches and logs: it
// and everything in it are the user's alone whatever was there before and
// whatever umask the program starts with. A folder left 0755 with 0644 files
// and a 0777 log folder (an older build under umask 022, or umask 000) is made
// private at the first start, with a log line; what vorla-cli makes afterwards
// under umask 000 is private too. Each run is timed and measured.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/command_env.hpp"
#include "support/sanitizer_bounds.hpp"
#include "support/seed.hpp"
#include "support/shell.hpp"

namespace private_files_t {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr uint64_t kPrivateAddressSpace = 3ULL << 30;
constexpr uint64_t kPrivatePeakRss = 256ULL << 20;
constexpr double kPrivateSeconds = 10.0;

// The process umask for the scope (the child inherits it).
struct Umask {
    explicit Umask(mode_t m) : old(::umask(m)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

// Entries under `dir` (itself too) that group or others may use; links left out.
std::vector<std::string> open_to_others(const fs::path& dir) {
    std::vector<std::string> out;
    auto look = [&](const fs::path& p) {
        const mode_t m = mode_of(p);
        if (S_ISLNK(m)) return;
        if (m & 077) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(m & 07777));
            out.push_back(fs::relative(p, dir).string() + " " + buf);
        }
    };
    look(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir)) look(e.path());
    return out;
}

void expect_private_bounded(const vorla_test::RunResult& r, const std::string& what) {
    std::cerr << what << ": " << r.seconds << " s, peak " << (r.peak_rss >> 20) << " MiB\n";
    EXPECT_EQ(r.code, 0) << what << ": " << r.err;
    EXPECT_LT(r.seconds, vorla_test::time_bound(kPrivateSeconds)) << what;
    EXPECT_LT(r.peak_rss, vorla_test::rss_bound(kPrivatePeakRss)) << what;
}

}  // namespace private_files_t

TEST(PrivateFiles, TheDataFolderIsTheUsersAloneWhateverWasThereAndWhateverTheUmask) {
    namespace t = private_files_t;
    namespace fs = std::filesystem;
    using nlohmann::json;
    for (const char* tool : {"convert", "img2pdf"})
        if (vorla_test::run_capture(std::string("command -v ") + tool).first != 0) GTEST_SKIP() << tool << " is not installed";
    vorla_test::CommandEnv env(vorla_test::CommandEnv::Options{false});
    const fs::path data = env.data_dir();
    // What an older build left: the folder 0755, a tender file 0644, a log folder 0777.
    {
        t::Umask open_umask(0);
        fs::create_directories(data / "files" / "7");
        fs::create_directories(data / "logs");
        std::ofstream(data / "files" / "7" / "招标文件.pdf") << "%PDF-1.4 old";
        ::chmod(data.c_str(), 0755);
        ::chmod((data / "files").c_str(), 0755);
        ::chmod((data / "files" / "7").c_str(), 0755);
        ::chmod((data / "files" / "7" / "招标文件.pdf").c_str(), 0644);
        ::chmod((data / "logs").c_str(), 0777);
        // A link to a file outside is left as it is, and so is its target.
        std::ofstream(env.root() / "outside.txt") << "not ours";
        ::chmod((env.root() / "outside.txt").c_str(), 0644);
        fs::create_symlink(env.root() / "outside.txt", data / "outside-link");
    }
    ASSERT_FALSE(t::open_to_others(data).empty());

    t::Umask open_umask(0);
    auto first = env.cli_bounded(t::kPrivateAddressSpace, "store_health", "{}");
    t::expect_private_bounded(first, "first start");
    EXPECT_NE(first.err.find("权限过宽，已改为仅本人可读写"), std::string::npos) << first.err;
    EXPECT_EQ(t::open_to_others(data), std::vector<std::string>{});
    EXPECT_EQ(t::mode_of(data) & 0777, 0700u);
    EXPECT_EQ(t::mode_of(data / "files" / "7" / "招标文件.pdf") & 0777, 0600u);
    EXPECT_EQ(t::mode_of(env.root() / "outside.txt") & 0777, 0644u);

    // What the program makes now, under umask 000: a project's tender file,
    // a knowledge document's copy, the database and its logs.
    auto project = env.cli("tender_create_project",
                           json{{"input", vorla_test::project_input("某学校改造工程", "ZB-1")}}.dump());
    ASSERT_EQ(project.code, 0) << project.err;
    // Made by ImageMagick and img2pdf under umask 000: readable and writable by everyone.
    const fs::path png = env.root() / "page.png", pdf = env.root() / "招标文件.pdf";
    auto [rc, out] = vorla_test::run_capture("convert -size 200x200 xc:white " + vorla_test::shell_quote(png.string()) +
                                             " && img2pdf " + vorla_test::shell_quote(png.string()) + " -o " +
                                             vorla_test::shell_quote(pdf.string()) + " 2>&1");
    ASSERT_EQ(rc, 0) << out;
    auto saved = env.cli_bounded(t::kPrivateAddressSpace, "tender_save_file",
                                 json{{"projectId", json::parse(project.out)}, {"fileKind", "tender"},
                                      {"srcPath", pdf.string()}}
                                     .dump());
    t::expect_private_bounded(saved, "tender_save_file");
    const fs::path note = env.root() / "公告.txt";
    std::ofstream(note) << "招标公告：某学校改造工程，投标截止时间 2026 年 1 月 5 日。\n";
    ASSERT_EQ(t::mode_of(note) & 0777, 0666u);
    auto kb = env.cli_bounded(t::kPrivateAddressSpace, "kb_add_document", json{{"filePath", note.string()}}.dump());
    t::expect_private_bounded(kb, "kb_add_document");
    auto again = env.cli_bounded(t::kPrivateAddressSpace, "store_health", "{}");
    t::expect_private_bounded(again, "second start");
    // Nothing was wide at the second start.
    EXPECT_EQ(again.err.find("权限过宽"), std::string::npos) << again.err;
    EXPECT_EQ(t::open_to_others(data), std::vector<std::string>{});
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(data)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_GE(files, 4u);  // the old file, the saved tender file, the knowledge copy, the database
}

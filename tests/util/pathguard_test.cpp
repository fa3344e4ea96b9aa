#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "misc/pathguard.hpp"
#include "support/temp_home.hpp"
#include "support/scoped_env.hpp"
#include "util/atomic_file.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace pg = telka_desktop_lib::misc::pathguard;

namespace {
const pg::Extensions kTender = {"pdf", "ofd", "docx", "doc", "xls", "xlsx"};

class PathGuardTest : public ::testing::Test {
protected:
    vorla_test::TempHome home;
    fs::path touch(const fs::path& rel, const std::string& body = "x") {
        auto p = home.root() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << body;
        return p;
    }
};
}  // namespace

TEST_F(PathGuardTest, Extensions) {
    EXPECT_TRUE(pg::check_extension("/x/Tender.PDF", {"pdf"}, "L").ok());
    EXPECT_EQ(pg::check_extension("/x/report.pdf.exe", {"pdf"}, "L").error(),
              "L只接受 .pdf 类型的文件，当前是「.exe」，已拒绝");
    EXPECT_EQ(pg::check_extension("/x/.pdf", {"pdf"}, "L").error(), "L只接受 .pdf 类型的文件，当前是「无扩展名」，已拒绝");
    for (const char* p : {"/x/name", "/x/name.", "/x/..", "/", "", "/x/a.b/.."})
        EXPECT_NE(pg::check_extension(p, {"pdf"}, "L").error().find("无扩展名"), std::string::npos) << p;
    EXPECT_EQ(pg::check_extension("/x/a.txt", kTender, "招标文件上传").error(),
              "招标文件上传只接受 .pdf / .ofd / .docx / .doc / .xls / .xlsx 类型的文件，当前是「.txt」，已拒绝");
    EXPECT_EQ(pg::check_extension(std::string("/x/a.p\xff"), {"pdf"}, "L").error(),
              "L只接受 .pdf 类型的文件，当前是「无扩展名」，已拒绝");
}

TEST_F(PathGuardTest, ReadGuard) {
    auto f = touch("docs/Tender.PDF");
    auto ok = pg::guard_read_file(f, kTender, "招标文件上传");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(*ok, fs::canonical(f));

    fs::create_directories(home.root() / "folder.pdf");
    EXPECT_EQ(pg::guard_read_file(home.root() / "folder.pdf", kTender, "招标文件上传").error(),
              "招标文件上传只接受普通文件（目录 / 设备 / 管道一律拒绝）");
    EXPECT_EQ(pg::guard_read_file(home.root() / "missing.pdf", kTender, "招标文件上传").error(),
              "招标文件上传无法访问该文件: No such file or directory");
    EXPECT_EQ(pg::guard_read_file("/dev/null", {"pdf"}, "L").error(), "L只接受普通文件（目录 / 设备 / 管道一律拒绝）");
    EXPECT_EQ(pg::guard_read_file("/etc/hostname", {"pdf"}, "L").error(),
              "L只接受 .pdf 类型的文件，当前是「无扩展名」，已拒绝");
}

TEST_F(PathGuardTest, ProtectedRootsAndLinks) {
    auto secret = touch(".ssh/id_rsa.pdf");
    auto r = pg::guard_read_file(secret, {"pdf"}, "L");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "L拒绝读取系统或密钥目录下的文件：" + fs::canonical(secret).string());
    // A link outside the roots pointing inside is judged by where it leads.
    auto link = home.root() / "docs" / "innocent.pdf";
    fs::create_directories(link.parent_path());
    fs::create_symlink(secret, link);
    EXPECT_EQ(pg::guard_read_file(link, {"pdf"}, "L").error(),
              "L拒绝读取系统或密钥目录下的文件：" + fs::canonical(secret).string());
    // A folder made later is protected from the next check on.
    auto kube = touch("notyet/config.pdf");
    EXPECT_TRUE(pg::guard_read_file(kube, {"pdf"}, "L").ok());
    fs::create_directories(home.root() / ".kube");
    fs::rename(kube, home.root() / ".kube" / "config.pdf");
    EXPECT_FALSE(pg::guard_read_file(home.root() / ".kube" / "config.pdf", {"pdf"}, "L").ok());
    EXPECT_TRUE(pg::is_sensitive_path("/etc"));
    EXPECT_TRUE(pg::is_sensitive_path("/usr/share/fonts/x.ttf"));
    EXPECT_FALSE(pg::is_sensitive_path("/etcetera/x"));
    EXPECT_TRUE(pg::is_sensitive_path(fs::canonical(home.root() / ".ssh")));
    auto keyrings = home.root() / ".local" / "share" / "keyrings";
    fs::create_directories(keyrings);
    EXPECT_TRUE(pg::is_sensitive_path(fs::canonical(keyrings) / "login.keyring"));
}

TEST_F(PathGuardTest, WindowsRootsWhenTheirVariablesAreSet) {
    fs::create_directories(home.root() / "WINDOWS");
    vorla_test::ScopedEnv sr("SystemRoot", (home.root() / "WINDOWS").string());
    auto f = touch("WINDOWS/a.pdf");
    EXPECT_FALSE(pg::guard_read_file(f, {"pdf"}, "L").ok());
    vorla_test::ScopedEnv missing("ProgramData", (home.root() / "nope").string());  // dropped, not an error
    EXPECT_TRUE(pg::guard_read_file(touch("ok/a.pdf"), {"pdf"}, "L").ok());
}

TEST_F(PathGuardTest, WriteGuard) {
    fs::create_directories(home.root() / "out");
    EXPECT_TRUE(pg::guard_write_target(home.root() / "out" / "bid.docx", {"docx"}, "投标文件导出").ok());
    EXPECT_EQ(pg::guard_write_target("bid.docx", {"docx"}, "投标文件导出").error(), "投标文件导出的目标路径缺少目录，已拒绝");
    EXPECT_EQ(pg::guard_write_target(home.root() / "nope" / "bid.docx", {"docx"}, "投标文件导出").error(),
              "投标文件导出的目标目录不可用: No such file or directory");
    // The type is checked before the folder.
    EXPECT_NE(pg::guard_write_target(home.root() / "nope" / "bid.exe", {"docx"}, "投标文件导出").error().find("「.exe」"),
              std::string::npos);
    fs::create_directories(home.root() / ".gnupg");
    EXPECT_EQ(pg::guard_write_target(home.root() / ".gnupg" / "x.db", {"db"}, "整库备份导出").error(),
              "整库备份导出拒绝写入系统或密钥目录：" + fs::canonical(home.root() / ".gnupg").string());
    EXPECT_FALSE(pg::guard_write_target("/etc/x.csv", {"csv"}, "统计报表导出").ok());
    // An existing link or folder at the target is refused.
    auto real = touch("elsewhere/real.docx");
    fs::create_symlink(real, home.root() / "out" / "link.docx");
    EXPECT_EQ(pg::guard_write_target(home.root() / "out" / "link.docx", {"docx"}, "投标文件导出").error(),
              "投标文件导出拒绝写入符号链接：" + (home.root() / "out" / "link.docx").string());
    fs::create_directories(home.root() / "out" / "dir.docx");
    EXPECT_EQ(pg::guard_write_target(home.root() / "out" / "dir.docx", {"docx"}, "投标文件导出").error(),
              "投标文件导出只接受普通文件（目录 / 设备 / 管道一律拒绝）");
}

TEST_F(PathGuardTest, CheckedOpenRefusesLinksAndAtomicWriteReplaces) {
    auto f = touch("a/b.pdf", "hello");
    auto fd = pg::open_checked_read(fs::canonical(f), "L");
    ASSERT_TRUE(fd.ok()) << fd.error();
    char buf[8] = {};
    EXPECT_EQ(::read(*fd, buf, sizeof buf), 5);
    ::close(*fd);
    // A component swapped for a link after the check is not followed.
    fs::create_directory_symlink(home.root() / "a", home.root() / "via");
    EXPECT_FALSE(pg::open_checked_read(home.root() / "via" / "b.pdf", "L").ok());

    auto target = home.root() / "a" / "out.csv";
    ASSERT_TRUE(util::write_file_atomic(target, "one").ok());
    ASSERT_TRUE(util::write_file_atomic(target, "two").ok());
    std::ifstream in(target);
    std::string s;
    in >> s;
    EXPECT_EQ(s, "two");
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(home.root() / "a")) { (void)e; ++entries; }
    EXPECT_EQ(entries, 2u);  // b.pdf and out.csv, no temporary left
}

TEST(PathGuardPure, DisplayAndNextRoot) {
    EXPECT_EQ(pg::display_path(R"(\\?\C:\Windows\a.pdf)"), R"(C:\Windows\a.pdf)");
    auto r = pg::next_canonical_root({"/nonexistent-a", "/usr/share/../share", "/etc"});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, fs::path("/usr/share"));
    EXPECT_FALSE(pg::next_canonical_root({"/nonexistent"}).has_value());
}

TEST_F(PathGuardTest, ReadGuardedWholeRoad) {
    auto f = touch("in/标书.DOCX", "PK-bytes");
    auto r = pg::read_guarded(f, kTender, "招标文件上传", "招标文件");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(std::string(r->bytes.begin(), r->bytes.end()), "PK-bytes");
    auto big = touch("in/big.pdf");
    fs::resize_file(big, 314572801);
    EXPECT_EQ(pg::read_guarded(big, kTender, "招标文件上传", "招标文件").error(),
              "招标文件 大小 300.000001 MB 超过解析上限 300.0 MB，已拒绝（避免解析器把内存吃光）");
    auto secret = touch(".aws/credentials.pdf");
    EXPECT_NE(pg::read_guarded(secret, kTender, "招标文件上传", "招标文件").error().find("拒绝读取系统或密钥目录"),
              std::string::npos);
}

/*
 * Checks the rules for file names and for writing files into a folder: which names are refused and
 * why, how a name is shortened or numbered when it is taken, and where a write may land. Limits
 * are counted in bytes of UTF-8, so several cases use three-byte characters to show that a cut
 * leaves whole characters. The last test covers the stored names of tender files, which put a hash
 * prefix before the name under the same limit.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "store/pkg/safepath.hpp"
#include "store/records/tender.hpp"

namespace sp = telka_desktop_lib::store::pkg::safepath;
namespace tender = telka_desktop_lib::store::tender;
using namespace tender_test;

namespace {

// Cuts the reason out of a message such as 包内条目名非法（含控制字符）：a, and answers an empty string for an
// accepted name. The opening bracket takes 3 bytes in UTF-8, hence a + 3 and the 3 taken off the
// length.
std::string reason_of(const std::string& name) {
    auto r = sp::check_file_name(name);
    if (r.ok()) return "";
    auto a = r.error().find("（"), b = r.error().find("）：");
    return r.error().substr(a + 3, b - a - 3);
}

TEST(SafePath, NameRulesGiveTheirReasons) {
    struct Case { std::string name, reason; };
    // An empty reason means the name is accepted. Device names are matched without regard to case,
    // on the part before the first dot and without spaces at its end, so "COM1 .log" and
    // "lpt0.tar.gz" are refused. A leading space or a further letter or digit makes an ordinary
    // name.
    const Case cases[] = {
        {"", "空名"},
        {std::string(256, 'a'), "超过 255 字节"},
        {"a\tb.pdf", "含控制字符"},
        {"a/b", "含路径分隔符"},
        {"a\\b", "含路径分隔符"},
        {"C:a", "含盘符或数据流分隔符 ':'"},
        {"..", "纯点名"},
        {"...", "纯点名"},
        {"a.", "以点或空格结尾"},
        {"a ", "以点或空格结尾"},
        {"\u3000\u3000\u3000", "全为空白"},
        {"con", "Windows 保留设备名"},
        {"CON.txt", "Windows 保留设备名"},
        {"Com9.pdf", "Windows 保留设备名"},
        {"LPT0", "Windows 保留设备名"},
        {"lpt0.tar.gz", "Windows 保留设备名"},
        {"COM1 .log", "Windows 保留设备名"},
        {"bad\xff.pdf", "不是单一普通路径段"},
        {std::string(255, 'a'), ""},
        {"CONSOLE.txt", ""},
        {"COM10.txt", ""},
        {" CON.txt", ""},
        {"CONIN$", ""},
        {"招标文件.pdf", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(reason_of(c.name), c.reason) << c.name;
    std::string cjk85, cjk86;
    for (int i = 0; i < 85; ++i) cjk85 += "标";
    cjk86 = cjk85 + "标";
    // 85 characters of 3 bytes are exactly 255 bytes; one more makes 258.
    EXPECT_TRUE(sp::check_file_name(cjk85).ok());
    EXPECT_EQ(reason_of(cjk86), "超过 255 字节");
    EXPECT_EQ(sp::check_file_name("a\tb").error(), "包内条目名非法（含控制字符）：a\xEF\xBF\xBD" "b");
}

TEST(SafePath, DisplayNameCutsAtSixtyCharacters) {
    std::string s60(60, 'x'), s61(61, 'x');
    EXPECT_EQ(sp::display_name(s60), s60);
    EXPECT_EQ(sp::display_name(s61), s60 + "…");
}

TEST(SafePath, UniqueNameCountsUpAndKeepsWithinTheLimit) {
    EXPECT_EQ(*sp::unique_name("report.pdf", {"report.pdf", "report (2).pdf"}), "report (3).pdf");
    // The leading dot of .env starts no extension, so the number goes at the very end.
    EXPECT_EQ(*sp::unique_name(".env", {".env"}), ".env (2)");
    EXPECT_EQ(*sp::unique_name("new.pdf", {"report.pdf"}), "new.pdf");
    std::string stem;
    for (int i = 0; i < 83; ++i) stem += "标";  // 249 bytes
    std::string name = stem + ".pdf";           // 253 bytes
    // Adding " (2)" would give 253 + 4 = 257 bytes, so the stem has to lose at least one whole
    // character while the number and .pdf stay.
    auto u = sp::unique_name(name, {name});
    ASSERT_TRUE(u.ok());
    EXPECT_LE(u->size(), 255u);
    EXPECT_TRUE(sp::valid_utf8(*u));
    EXPECT_EQ(u->substr(u->size() - 8), " (2).pdf");
}

TEST(SafePath, JoinAndWriteStayInsideTheFolder) {
    auto dir = make_temp_dir();
    auto t = sp::safe_join(dir, "x.pdf");
    ASSERT_TRUE(t.ok()) << t.error();
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // first.
    EXPECT_EQ(*t, fs::canonical(dir) / "x.pdf");
    EXPECT_FALSE(sp::safe_join(dir / "missing", "x.pdf").ok());
    EXPECT_EQ(sp::safe_join(dir / "missing", "x.pdf").error().rfind("数据目录不可用: ", 0), 0u);
    ASSERT_TRUE(sp::write_new_file(*t, "one").ok());
    // A second write to the same path succeeds and replaces the content.
    ASSERT_TRUE(sp::write_new_file(*t, "two").ok());
    EXPECT_EQ(read_bytes(*t), "two");
    fs::create_directories(dir / "sub");
    auto d = sp::write_new_file(dir / "sub", "x");
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error(), "附件「sub」的落点已存在且不是普通文件，拒绝写入");
    write_bytes(dir / "outside.txt", "keep");
    fs::create_symlink(dir / "outside.txt", dir / "link.pdf");
    // The link is refused, not followed; the untouched target proves it.
    auto l = sp::write_new_file(dir / "link.pdf", "x");
    ASSERT_FALSE(l.ok());
    EXPECT_NE(l.error().find("是链接"), std::string::npos);
    EXPECT_EQ(read_bytes(dir / "outside.txt"), "keep");
    fs::remove_all(dir);
}

TEST(StoredName, PrefixUnderscoreAndNameWithinTheLimit) {
    std::string hash(64, 'a');
    hash.replace(0, 16, "3f0a9c0011223344");
    EXPECT_EQ(*tender::stored_file_name(hash, "招标文件.pdf"), "3f0a9c0011223344_招标文件.pdf");
    std::string long_name = std::string(245, 'n') + ".docx";  // 250 bytes
    // The prefix takes 16 + 1 bytes, and 17 + 250 = 267 is over 255. The stem gives way, not the
    // hash or the extension.
    auto s = tender::stored_file_name(hash, long_name);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_LE(s->size(), 255u);
    EXPECT_EQ(s->rfind("3f0a9c0011223344_", 0), 0u);
    EXPECT_EQ(s->substr(s->size() - 5), ".docx");
    // 82 CJK characters + ".pdf" = 250 bytes; the cut lands inside a character
    std::string cjk;
    for (int i = 0; i < 82; ++i) cjk += "标";
    auto c = tender::stored_file_name(hash, cjk + ".pdf");
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_TRUE(telka_desktop_lib::store::pkg::safepath::valid_utf8(*c));
    EXPECT_LE(c->size(), 255u);
    EXPECT_EQ(c->substr(c->size() - 4), ".pdf");
    EXPECT_FALSE(tender::stored_file_name(hash, "a:b.pdf").ok());
}

}  // namespace

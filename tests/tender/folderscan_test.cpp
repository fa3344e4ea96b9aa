/*
 * Checks how names inside zip archives are decoded and cleaned, which entries a listing shows, and
 * how chosen entries are unpacked into a staging folder. Archives are built with Python, 7z and
 * zip, so that raw name bytes, flags and compression methods are under the test's control. A
 * listing gives each entry an index, and extraction takes those indexes rather than names, so most
 * extraction checks list first and pass an index on. Refusals are compared with the exact message
 * or with its fixed part.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"
#include "store/records/folderscan.hpp"

namespace fsn = telka_desktop_lib::store::folderscan;
using namespace tender_test;

namespace {

// Gives each test a folder of its own, which holds the script, the archives and the staging folder
// and goes away in TearDown.
class Zip : public ::testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir(); }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs a Python script (archive building with exact raw names) in dir_.
    void py(const std::string& script) {
        write_bytes(dir_ / "make.py", script);
        // The change of directory lets scripts name their archives without a path, as in 'a.zip',
        // and the test then opens dir_ / "a.zip".
        auto [rc, out] = sh("cd " + q(dir_) + " && /usr/bin/python3 make.py");
        ASSERT_EQ(rc, 0) << out;
    }
    // Answers the first entry of that name, or null. The pointer leads into v, so it holds only as
    // long as that list lives unchanged.
    const fsn::ZipEntryInfo* find(const std::vector<fsn::ZipEntryInfo>& v, const std::string& name) {
        for (const auto& e : v)
            if (e.name == name) return &e;
        return nullptr;
    }
    fs::path dir_;
};

TEST(ZipNames, DecodingFollowsTheRules) {
    struct Case { std::string raw, want; };
    // The bytes C3 A9 are é in UTF-8 and 茅 in GBK, which is why that name needs a rule. In the
    // malformed case 0x81 opens a two-byte GBK character but '.' cannot end one, so the dot
    // survives and only 0x81 is replaced. The UTF-16 names contain zero bytes and need their
    // length of 6 given, or the string would end at the first zero. Split literals stop a hex
    // escape from swallowing the letters after it.
    const Case cases[] = {
        {"plain.pdf", "plain.pdf"},
        {"招标文件.pdf", "招标文件.pdf"},                       // UTF-8 with a CJK character
        {"\xd5\xd0\xb1\xea\xce\xc4\xbc\xfe.pdf", "招标文件.pdf"},  // GBK bytes
        {"caf\xc3\xa9.pdf", "caf茅.pdf"},                       // only chars below U+0800: read as GBK
        {"\xEF\xBB\xBF" "ab\xff", "ab\xef\xbf\xbd"},            // invalid after a UTF-8 mark
        {std::string("\xFF\xFE" "a\0b\0", 6), "ab"},              // UTF-16LE with mark
        {std::string("\xFE\xFF" "\0a\0b", 6), "ab"},              // UTF-16BE with mark
        {"bad\x81.pdf", "bad\xef\xbf\xbd.pdf"},               // malformed GBK sequence becomes U+FFFD
    };
    for (const auto& c : cases) EXPECT_EQ(fsn::decode_entry_name(c.raw), c.want) << c.raw;
}

TEST(ZipNames, SafeFileNameKeepsTheLastSegmentAndReplacesReservedCharacters) {
    EXPECT_EQ(fsn::safe_entry_file_name("招标文件:正本?.pdf"), "招标文件_正本_.pdf");
    // Both kinds of slash end a segment, so only the part from c onwards is left before the
    // reserved characters are replaced.
    EXPECT_EQ(fsn::safe_entry_file_name("a/b\\c<d>e|f\"g*h.pdf"), "c_d_e_f_g_h.pdf");
    // Replacement goes by character, not by byte: C2 85 is the single control character U+0085 and
    // gives one underscore.
    EXPECT_EQ(fsn::safe_entry_file_name("x\x01y\x7fz\xc2\x85.pdf"), "x_y_z_.pdf");
    EXPECT_EQ(fsn::safe_entry_file_name("dir/"), "");
}

TEST_F(Zip, GbkNamesFromPythonAndHiddenEntriesLeftOut) {
    py(R"(
import zipfile
class GbkInfo(zipfile.ZipInfo):
    # Stores the name as GBK bytes without the UTF-8 flag, as Windows tools do.
    __slots__ = ()
    def _encodeFilenameFlags(self):
        return self.filename.encode('gbk'), self.flag_bits & ~0x800
def raw(name, data=b'%PDF-1.4 x'):
    zi = GbkInfo(name)
    zi.compress_type = zipfile.ZIP_DEFLATED
    return zi, data
with zipfile.ZipFile('a.zip', 'w') as z:
    z.writestr(*raw('招标文件/'))
    z.writestr(*raw('招标文件/第一册 招标文件.pdf'))
    z.writestr(*raw('__MACOSX/招标文件/._第一册 招标文件.pdf'))
    z.writestr(*raw('招标文件/.DS_Store'))
    z.writestr(*raw('招标文件/工程量清单.xlsx'))
    z.writestr(*raw('a/x.pdf'))
    z.writestr(*raw('b/x.pdf'))
    z.writestr(*raw('招标文件:正本?.PDF'))
)");
    auto list = fsn::list_zip_entries(dir_ / "a.zip");
    ASSERT_TRUE(list.ok()) << list.error();
    std::vector<std::string> names;
    for (const auto& e : *list) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"第一册 招标文件.pdf", "工程量清单.xlsx", "x.pdf", "x.pdf",
                                               "招标文件_正本_.PDF"}));
    // Indexes count the archive's own entries, including those left out of the list. The folder
    // entry is 0, so the first file shown is 1.
    EXPECT_EQ((*list)[0].index, 1u);
    EXPECT_TRUE((*list)[0].supported);
    // The size is that of the unpacked data: '%PDF-1.4 x' has 10 bytes, whatever deflate made of
    // it.
    EXPECT_EQ((*list)[0].size, 10u);
    EXPECT_EQ((*list)[1].note, "不是招标文件格式");
    EXPECT_FALSE((*list)[1].supported);
    // Two files may show the same name once their folders are cut off; the index is what tells
    // a/x.pdf from b/x.pdf.
    EXPECT_NE((*list)[2].index, (*list)[3].index);
    EXPECT_TRUE((*list)[4].supported);
}

TEST_F(Zip, SevenZipArchiveListsLikeUnzip) {
    fs::create_directories(dir_ / "src" / "第二册");
    write_bytes(dir_ / "src" / "投标须知.pdf", tiny_pdf("a"));
    write_bytes(dir_ / "src" / "第二册" / "评分办法.docx", "PK docx body");
    auto [rc, out] = sh("cd " + q(dir_ / "src") + " && LANG=C.UTF-8 LC_ALL=C.UTF-8 7z a -tzip ../b.zip . ");
    ASSERT_EQ(rc, 0) << out;
    // unzip as the oracle: every file entry's last segment, in archive order
    auto [rc2, listing] = sh("unzip -Z1 " + q(dir_ / "b.zip") + " | grep -v '/$' | sed 's#.*/##'");
    // The code is that of sed, the last command of the pipe, so it would be 0 even for an empty
    // listing. The count of 2 below rules that case out.
    ASSERT_EQ(rc2, 0);
    auto list = fsn::list_zip_entries(dir_ / "b.zip");
    ASSERT_TRUE(list.ok()) << list.error();
    std::string names;
    for (const auto& e : *list) names += e.name + "\n";
    EXPECT_EQ(names, listing);
    EXPECT_EQ(list->size(), 2u);
}

TEST_F(Zip, Utf8FlaggedNamesListUnchanged) {
    py(R"(
import zipfile
with zipfile.ZipFile('u.zip', 'w') as z:
    z.writestr('资格审查/招标文件.pdf', b'x')
    z.writestr('résumé.pdf', b'y')
)");
    // Python sets the UTF-8 flag itself for names outside ASCII, unlike the scripts here that
    // override the name encoding.
    auto list = fsn::list_zip_entries(dir_ / "u.zip");
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].name, "招标文件.pdf");
    // The archive says UTF-8, so accented Latin names are not re-read as GBK.
    EXPECT_EQ((*list)[1].name, "résumé.pdf");
}

TEST_F(Zip, EncryptedAndBzip2EntriesCarryTheirNotes) {
    write_bytes(dir_ / "s" / "secret.pdf", tiny_pdf("secret"));
    write_bytes(dir_ / "s" / "secret.xlsx", "sheet");
    // The long run of x gives bzip2 something to shrink; zip may store a body that does not get
    // smaller, and the entry would then not carry the bzip2 method.
    write_bytes(dir_ / "b" / "packed.pdf", tiny_pdf("packed") + std::string(5000, 'x'));
    write_bytes(dir_ / "p" / "plain.pdf", tiny_pdf("plain"));
    ASSERT_EQ(sh("cd " + q(dir_ / "s") + " && zip -q -P pw ../e.zip secret.pdf secret.xlsx").first, 0);
    // zip adds to an archive that already exists, so e.zip ends up with encrypted, bzip2 and
    // ordinary entries side by side.
    ASSERT_EQ(sh("cd " + q(dir_ / "b") + " && zip -q -Z bzip2 ../e.zip packed.pdf").first, 0);
    ASSERT_EQ(sh("cd " + q(dir_ / "p") + " && zip -q ../e.zip plain.pdf").first, 0);
    auto list = fsn::list_zip_entries(dir_ / "e.zip");
    ASSERT_TRUE(list.ok()) << list.error();
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(find(*list, "secret.pdf")->note, "压缩包加了密码，请解压后上传");
    EXPECT_EQ(find(*list, "secret.xlsx")->note, "压缩包加了密码，请解压后上传");  // encryption wins
    EXPECT_EQ(find(*list, "packed.pdf")->note, "压缩方式不支持，请解压后上传");
    EXPECT_TRUE(find(*list, "plain.pdf")->supported);

    auto staging = dir_ / "stage";
    // An entry listed as unsupported is refused on extraction too, with the same message as an
    // index beyond the end, such as 99.
    auto bad = fsn::extract_zip_entries(dir_ / "e.zip", {find(*list, "secret.pdf")->index}, staging);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "压缩包第 " + std::to_string(find(*list, "secret.pdf")->index) + " 项不能导入");
    auto none = fsn::extract_zip_entries(dir_ / "e.zip", {99}, staging);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), "压缩包第 99 项不能导入");

    auto ok = fsn::extract_zip_entries(dir_ / "e.zip", {find(*list, "plain.pdf")->index}, staging);
    ASSERT_TRUE(ok.ok()) << ok.error();
    ASSERT_EQ(ok->size(), 1u);
    // Each staged file lies in a folder named after its index, so equal names from different
    // archive folders do not overwrite each other.
    EXPECT_EQ((*ok)[0], staging / std::to_string(find(*list, "plain.pdf")->index) / "plain.pdf");
    EXPECT_EQ(read_bytes((*ok)[0]), tiny_pdf("plain"));
}

TEST_F(Zip, EntryCountCapIsFiveThousand) {
    py(R"(
import zipfile
for name, n in (('ok.zip', 5000), ('over.zip', 5001)):
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_STORED) as z:
        for i in range(n):
            z.writestr('f%05d.pdf' % i, b'')
)");
    auto ok = fsn::list_zip_entries(dir_ / "ok.zip");
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->size(), 5000u);
    auto over = fsn::list_zip_entries(dir_ / "over.zip");
    // One entry over the cap refuses the whole archive; the list is not cut down to the first
    // 5000.
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "压缩包里有 5001 个文件，超过上限 5000，请解压后挑选上传");
}

TEST_F(Zip, OpenFailuresSayWhichStepFailed) {
    auto missing = fsn::list_zip_entries(dir_ / "nope.zip");
    ASSERT_FALSE(missing.ok());
    // A position of 0 means the message starts with this text; what follows it is left open.
    EXPECT_EQ(missing.error().rfind("打开压缩包失败: ", 0), 0u) << missing.error();
    write_bytes(dir_ / "junk.zip", "this is not a zip archive at all");
    auto junk = fsn::list_zip_entries(dir_ / "junk.zip");
    ASSERT_FALSE(junk.ok());
    EXPECT_EQ(junk.error().rfind("读取压缩包失败，文件可能已损坏或不是 zip 格式: ", 0), 0u) << junk.error();
}

TEST_F(Zip, BombLikeEntryIsStoppedByTheRatioLimitWhileStreaming) {
    py(R"(
import zipfile
with zipfile.ZipFile('bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('zeros.pdf', b'\0' * (50 * 1024 * 1024))
)");
    // Deflate shrinks zeros about 1000 to 1, so 50 MiB packs into roughly 51 KB. At 200 to 1 the
    // limit is reached after about 10 MB of output, which is why 12 MiB serves as the bound below.
    auto out = fsn::extract_zip_entries(dir_ / "bomb.zip", {0}, dir_ / "stage");
    ASSERT_FALSE(out.ok());
    EXPECT_NE(out.error().find("zeros.pdf 实际压缩比 "), std::string::npos) << out.error();
    EXPECT_NE(out.error().find("超过上限 200:1，已中止（疑似压缩炸弹）"), std::string::npos);
    // Stopped early: far less than the entry's size reached the disk.
    EXPECT_LT(fs::file_size(dir_ / "stage" / "0" / "zeros.pdf"), 12u * 1024 * 1024);
}

}  // namespace

// In UTF-16 every ASCII letter brings a zero byte, so a name handled as a zero-terminated string
// would break off after its first letter.
TEST_F(Zip, NamesBehindAUtf16MarkAreReadWhole) {
    // Each entry's name is stored as the given mark plus the name in that
    // encoding, without the UTF-8 flag.
    py(R"(
import zipfile
class MarkedInfo(zipfile.ZipInfo):
    __slots__ = ('raw',)
    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits & ~0x800
cases = [
    (b'\xff\xfe', 'utf-16-le', '招标文件.pdf'),
    (b'\xff\xfe', 'utf-16-le', '资格审查/第二册 评分办法.PDF'),
    (b'\xff\xfe', 'utf-16-le', 'plain.docx'),
    (b'\xff\xfe', 'utf-16-le', '目录/'),
    (b'\xfe\xff', 'utf-16-be', '技术标.ofd'),
]
with zipfile.ZipFile('w.zip', 'w') as z:
    for i, (mark, enc, name) in enumerate(cases):
        zi = MarkedInfo('n%d' % i)
        zi.raw = mark + name.encode(enc)
        zi.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(zi, b'%PDF-1.4 x')
)");
    auto list = fsn::list_zip_entries(dir_ / "w.zip");
    ASSERT_TRUE(list.ok()) << list.error();
    struct Want { std::string name; std::uint64_t index; };
    // Index 3 is absent because 目录/ is a folder. Python knows that entry as n3, an ordinary file
    // with data, so only the slash in the decoded name gives it away.
    const Want want[] = {{"招标文件.pdf", 0}, {"第二册 评分办法.PDF", 1}, {"plain.docx", 2}, {"技术标.ofd", 4}};
    std::string listed;
    for (const auto& e : *list) listed += e.name + "|";
    // The sizes must agree before the loop, which indexes the list by the positions of want.
    ASSERT_EQ(list->size(), std::size(want)) << listed;
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ((*list)[i].name, want[i].name);
        EXPECT_EQ((*list)[i].index, want[i].index);
        EXPECT_TRUE((*list)[i].supported) << (*list)[i].note;
    }
    auto staged = fsn::extract_zip_entries(dir_ / "w.zip", {0}, dir_ / "stage");
    ASSERT_TRUE(staged.ok()) << staged.error();
    EXPECT_EQ(staged->at(0).filename().string(), "招标文件.pdf");
}

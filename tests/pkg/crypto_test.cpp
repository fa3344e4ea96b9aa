// Sealing of entries, texts and chunked backups.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "store/pkg/crypto.hpp"
#include "support/temp_home.hpp"
#include "util/base64.hpp"

namespace fs = std::filesystem;
namespace pc = telka_desktop_lib::store::pkg::crypto;

namespace crypto_tests {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void write_all(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}
uint32_t u32_at(const std::string& s, size_t off) {
    return static_cast<uint8_t>(s[off]) | (static_cast<uint8_t>(s[off + 1]) << 8) |
           (static_cast<uint8_t>(s[off + 2]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(s[off + 3])) << 24);
}
// Record lengths of a sealed backup.
std::vector<uint32_t> record_lengths(const std::string& f) {
    std::vector<uint32_t> out;
    size_t off = pc::kBackupHeaderLen;
    while (off + 4 <= f.size()) {
        uint32_t L = u32_at(f, off);
        out.push_back(L);
        off += 4 + L;
    }
    return out;
}

}  // namespace crypto_tests

using namespace crypto_tests;

TEST(PkgCrypto, EntryRoundTripAndEnvelopeSize) {
    auto empty = pc::seal_entry("", "eight chars");
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(empty->size(), 48u);
    EXPECT_EQ(empty->substr(0, 4), "VPB1");
    auto a = pc::seal_entry("hello 世界", "口令口令口令口令");
    auto b = pc::seal_entry("hello 世界", "口令口令口令口令");
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    auto opened = pc::open_envelope(*a, "口令口令口令口令");
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ(*opened, "hello 世界");
    auto wrong = pc::open_envelope(*a, "another pass");
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), "解密失败：口令错误或文件已损坏/被篡改");
}

TEST(PkgCrypto, PassphraseCountsCharacters) {
    auto r = pc::seal_entry("x", "七个中文字符啊");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "协作口令至少 8 位（当前 7 位）。口令要线下告知导入方，建议用一句好记的短语。");
    EXPECT_TRUE(pc::seal_entry("x", "        ").ok());
}

TEST(PkgCrypto, SealedTextErrors) {
    auto t = pc::seal_text("110101199001011234", "passphrase");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(*pc::open_text(*t, "passphrase"), "110101199001011234");
    EXPECT_EQ(pc::open_text(*t, "passphrase2").error(), "包解密失败：口令错误或文件损坏");
    std::string short47 = telka_desktop_lib::util::base64_encode(std::string("VPK1") + std::string(43, 'a'));
    EXPECT_EQ(pc::open_text(short47, "passphrase").error(), "包密文格式错误（魔数/长度不符）");
    auto raw = telka_desktop_lib::util::base64_decode(*t);
    std::string flipped = *raw;
    flipped[40] ^= 1;
    EXPECT_EQ(pc::open_text(telka_desktop_lib::util::base64_encode(flipped), "passphrase").error(),
              "包解密失败：口令错误或文件损坏");
}

TEST(PkgCrypto, BackupRecordCounts) {
    vorla_test::TempHome home;
    const std::pair<size_t, std::vector<uint32_t>> cases[] = {
        {0, {16}},
        {4194303, {4194319}},
        {4194304, {4194320, 16}},
        {8388608, {4194320, 4194320, 16}},
    };
    std::mt19937 rng(7);
    for (const auto& [size, want] : cases) {
        std::string plain(size, '\0');
        for (auto& ch : plain) ch = static_cast<char>(rng());
        fs::path src = home.root() / "src.db", dst = home.root() / "out.db", back = home.root() / "back.db";
        write_all(src, plain);
        ASSERT_TRUE(pc::seal_backup_stream(src, dst, "backup-pass").ok());
        std::string sealed = read_all(dst);
        EXPECT_EQ(sealed.substr(0, 4), "VBK1");
        EXPECT_EQ(sealed[4], 1);
        EXPECT_EQ(u32_at(sealed, 29), 4194304u);
        EXPECT_EQ(record_lengths(sealed), want) << size;
        EXPECT_EQ((fs::status(dst).permissions() & fs::perms::all), fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(pc::open_backup_stream(dst, back, "backup-pass").ok());
        EXPECT_EQ(read_all(back), plain);
    }
}

TEST(PkgCrypto, BackupDamageTexts) {
    vorla_test::TempHome home;
    fs::path src = home.root() / "src.db", dst = home.root() / "s.db", out = home.root() / "o.db";
    std::string plain(4194304 + 1000, 'q');
    write_all(src, plain);
    ASSERT_TRUE(pc::seal_backup_stream(src, dst, "backup-pass").ok());
    const std::string good = read_all(dst);
    auto open_variant = [&](const std::string& bytes, const char* pass = "backup-pass") {
        fs::path v = home.root() / "v.db";
        write_all(v, bytes);
        auto r = pc::open_backup_stream(v, out, pass);
        return r.ok() ? std::string("ok") : r.error();
    };
    EXPECT_EQ(open_variant(good), "ok");
    EXPECT_EQ(open_variant(good + "trailing"), "ok");
    EXPECT_EQ(open_variant(good, "wrong-pass"), "解密失败：口令错误或文件已损坏/被篡改");
    size_t first_end = pc::kBackupHeaderLen + 4 + 4194320;
    EXPECT_EQ(open_variant(good.substr(0, first_end)), "加密备份不完整（缺少结束标记，文件可能在传输中被截断）");
    EXPECT_EQ(open_variant(good.substr(0, first_end - 7)), "加密备份已损坏（分块数据不完整）");
    EXPECT_EQ(open_variant(good.substr(0, 20)), "不是本应用的加密备份（文件头不完整）");
    std::string v2 = good;
    v2[4] = 2;
    EXPECT_EQ(open_variant(v2), "加密备份版本 2 高于本机支持的 1，请升级后再恢复");
    std::string magic = good;
    magic[0] = 'X';
    EXPECT_EQ(open_variant(magic), "不是本应用的加密备份（魔数不符）");
    std::string flipped = good;
    flipped[first_end + 10] ^= 0x40;
    EXPECT_EQ(open_variant(flipped), "解密失败：口令错误或文件已损坏/被篡改");
    std::string badlen = good;
    badlen[pc::kBackupHeaderLen + 3] = 0x7f;
    EXPECT_EQ(open_variant(badlen), "加密备份已损坏（分块长度异常）");
    // Records exchanged: each opens only at its own position.
    std::string rec0 = good.substr(pc::kBackupHeaderLen, first_end - pc::kBackupHeaderLen);
    std::string rec1 = good.substr(first_end);
    EXPECT_EQ(open_variant(good.substr(0, pc::kBackupHeaderLen) + rec1 + rec0),
              "解密失败：口令错误或文件已损坏/被篡改");
}

// Our signature check gives the same verdict as the minisign program on
// signatures it made: default (prehashed) and legacy, tampered bytes, another
// key, a changed trusted comment.
#include <gtest/gtest.h>

#include "app_update/minisign.hpp"
#include "app_update/version.hpp"
#include "update/update_env.hpp"

using namespace telka_desktop_lib;
using namespace upd_test;

TEST(Minisign, VerdictsAgreeWithMinisign) {
    auto dir = vorla_test::make_temp_dir("vorla-sig");
    Keys mine(dir / "keys", "mine"), other(dir / "keys", "other");
    ASSERT_EQ(mine.pub_b64.size(), 152u);
    auto key = app_update::parse_public_key(mine.pub_b64);
    ASSERT_TRUE(key.ok()) << key.error();

    struct Row {
        const char* name;
        bool legacy;
        const Keys* signer;
        bool tamper_data;
        bool tamper_comment;
        bool accepted;
    };
    const Row rows[] = {
        {"default", false, &mine, false, false, true},
        {"legacy", true, &mine, false, false, true},
        {"default, one byte changed", false, &mine, true, false, false},
        {"legacy, one byte changed", true, &mine, true, false, false},
        {"another key", false, &other, false, false, false},
        {"trusted comment changed", false, &mine, false, true, false},
        {"legacy, trusted comment changed", true, &mine, false, true, false},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::path f = dir / ("f" + std::to_string(n++));
        std::string data = pattern_bytes(5000, unsigned(n));
        vorla_test::write_file(f, data);
        fs::path sig = row.signer->sign(f, "version:0.2.9 file:" + f.filename().string(), row.legacy);
        if (row.tamper_data) {
            data[1234] ^= 1;
            vorla_test::write_file(f, data);
        }
        if (row.tamper_comment) {
            std::string s = vorla_test::read_file(sig);
            auto at = s.find("version:0.2.9");
            ASSERT_NE(at, std::string::npos);
            s.replace(at, 13, "version:0.3.0");
            vorla_test::write_file(sig, s);
        }
        std::string sig_text = vorla_test::read_file(sig);
        auto parsed = app_update::parse_signature(b64(sig_text));
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        EXPECT_EQ(parsed->prehashed, !row.legacy);
        auto verdict = app_update::verify(*key, *parsed, data);
        EXPECT_EQ(verdict.ok(), row.accepted) << (verdict.ok() ? "" : verdict.error());
        EXPECT_EQ(mine.minisign_accepts(f, sig), row.accepted);
        // The .minisig text itself is taken too.
        EXPECT_TRUE(app_update::parse_signature(sig_text).ok());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(Minisign, MalformedInputIsRefused) {
    const char* bad_keys[] = {"", "abc", "!!!!", "untrusted comment: x\nRWQ=\n"};
    for (auto* k : bad_keys) EXPECT_FALSE(app_update::parse_public_key(k).ok()) << k;
    EXPECT_FALSE(app_update::parse_signature(std::string(5000, 'A')).ok());
    EXPECT_FALSE(app_update::parse_signature("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n").ok());
    EXPECT_FALSE(app_update::decode_base64("QQ=A").ok());
    EXPECT_FALSE(app_update::decode_base64("QR==").ok());  // non-canonical padding bits
    EXPECT_EQ(*app_update::decode_base64("QQ=="), "A");
}

TEST(Versions, ComparedNumberByNumber) {
    struct Row {
        const char* a;
        const char* b;
        bool newer;
    };
    const Row rows[] = {{"0.2.10", "0.2.9", true}, {"0.2.9", "0.2.10", false}, {"0.2.9", "0.2.8", true},
                        {"0.2.8", "0.2.8", false}, {"0.2.8.1", "0.2.8", true}, {"0.2.8.0", "0.2.8", false},
                        {"1.0", "0.99.99", true},  {"0.2.7", "0.2.8", false}, {"v0.2.9", "0.2.8", false},
                        {"0.2.9-beta", "0.2.8", false}, {"", "0.2.8", false},  {"0..9", "0.2.8", false}};
    for (const auto& r : rows) EXPECT_EQ(app_update::version_newer(r.a, r.b), r.newer) << r.a << " vs " << r.b;
}

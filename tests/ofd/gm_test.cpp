/*
 * Checks the DER reader, the SM3 digest and the SM2 verifier against fixed byte strings and
 * against OpenSSL. Inputs come from hex text turned into bytes or from the DER writer and signing
 * key in ofd_maker.hpp, so hand-written and generated encodings are both tried. For SM2, OpenSSL
 * makes the signature and acts as the reference the verifier has to agree with.
 */
#include <gtest/gtest.h>

#include <random>

#include "ofd/ofd_maker.hpp"
#include "store/reading/ofd_gm.hpp"

using namespace telka_desktop_lib::store::ofd;
using namespace ofd_test;

namespace {

std::string hex_of(const gm::Digest& d) {
    static const char* k = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s.push_back(k[b >> 4]);
        s.push_back(k[b & 15]);
    }
    return s;
}

// An odd last digit is dropped, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string unhex(const std::string& h) {
    std::string out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

TEST(OfdDer, NodesAndLimits) {
    std::string b = unhex("3003020105");
    auto n = gm::parse_der(b);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->tag, 0x30);
    ASSERT_EQ(n->children.size(), 1u);
    EXPECT_EQ(n->children[0].content, unhex("05"));
    // Views into the input, not copies.
    EXPECT_EQ(n->children[0].raw.data(), b.data() + 2);
    EXPECT_FALSE(gm::parse_der(unhex("300302010500")));
    // 81 03 spends an extra byte on a length that fits the short form, and is accepted.
    EXPECT_TRUE(gm::parse_der(unhex("048103414243")));
    // 80 is the indefinite length form, which is refused.
    EXPECT_FALSE(gm::parse_der(unhex("0480414243")));
    EXPECT_FALSE(gm::parse_der(unhex("04850000000003414243")));
    // Low tag bits 1f announce a tag number in further bytes; this form is refused, constructed
    // (3f) or not.
    EXPECT_FALSE(gm::parse_der(unhex("1f0100")));
    EXPECT_FALSE(gm::parse_der(unhex("3f0100")));
    EXPECT_FALSE(gm::parse_der(unhex("3005020105")));
    // The four content bytes hold 02 01 05 and then a lone tag 0a with no length byte.
    EXPECT_FALSE(gm::parse_der(unhex("30040201050a")));
    EXPECT_FALSE(gm::parse_der(""));

    // Wraps a NULL in `levels` SEQUENCEs, so the NULL itself sits at depth `levels`.
    auto nest = [](int levels) {
        std::string s = der(0x05, "");
        for (int i = 0; i < levels; ++i) s = der(0x30, s);
        return s;
    };
    EXPECT_TRUE(gm::parse_der(nest(48)));   // depths 0..48
    EXPECT_FALSE(gm::parse_der(nest(49)));
    std::string items;
    // 19999 NULLs and their SEQUENCE make 20000 nodes, the largest count accepted; one more NULL
    // is refused.
    for (int i = 0; i < 19999; ++i) items += der(0x05, "");
    EXPECT_TRUE(gm::parse_der(der(0x30, items)));
    EXPECT_FALSE(gm::parse_der(der(0x30, items + der(0x05, ""))));
    // A length claiming gigabytes is refused without allocating.
    EXPECT_FALSE(gm::parse_der(unhex("3084ffffffff3000")));
}

TEST(OfdDer, ObjectIdentifiers) {
    auto text = [](const std::string& content) { return gm::oid_text(gm::DerNode{content, content, {}, 0x06}); };
    // 2a is 42 = 1 * 40 + 2, and 86 48 is 6 * 128 + 72 = 840.
    EXPECT_EQ(text(unhex("2a8648ce3d0201")), "1.2.840.10045.2.1");
    EXPECT_EQ(text(unhex("550403")), "2.5.4.3");
    EXPECT_EQ(text(unhex("2a811ccf55018311")), "1.2.156.10197.1.401");
    // The first arc stops at 2, so 80 splits into 2 and 80 - 80 = 0.
    EXPECT_EQ(text(unhex("50")), "2.0");
    EXPECT_FALSE(text(""));
    // Eleven groups of seven bits make 77 bits, too many for a 64-bit arc.
    EXPECT_FALSE(text(unhex("ffffffffffffffffffff7f")));
    std::string u = der(0x0C, "章");
    auto n = gm::parse_der(u);
    ASSERT_TRUE(n);
    EXPECT_EQ(gm::find_first_utf8(*n), &*n);
}

TEST(OfdSm3, StandardVectors) {
    EXPECT_EQ(hex_of(gm::sm3("abc")), "66c7f0f462eeedd9d1f2d46bdc10e4e24167c4875cf2f7a2297da02b8f4ba8e0");
    std::string abcd;
    // 64 bytes fill one SM3 block exactly, which pushes the padding into a second block.
    for (int i = 0; i < 16; ++i) abcd += "abcd";
    EXPECT_EQ(hex_of(gm::sm3(abcd)), "debe9ff92275b8a138604889c18e5a4d6fdb70e5387e5765293dcba39c0c5732");
}

TEST(OfdSm2, AgreesWithOpenSslOnRandomKeysAndMessages) {
    std::mt19937 rng(20);
    for (int i = 0; i < 200; ++i) {
        Sm2Key key;
        // The fixed seed repeats the messages from run to run, but the keys are fresh. Lengths run
        // from 0 to 299.
        std::string msg(rng() % 300, '\0');
        for (auto& c : msg) c = static_cast<char>(rng());
        std::string sig = key.sign(msg);
        std::string pub = key.public_key();
        ASSERT_EQ(pub.size(), 65u);
        bool theirs = key.openssl_verify(msg, sig);
        ASSERT_TRUE(theirs);
        // The same signature is tried as DER and as raw r‖s, and the key with and without its 04
        // prefix.
        EXPECT_EQ(gm::sm2_verify(pub, msg, sig), theirs) << i;
        EXPECT_EQ(gm::sm2_verify(pub, msg, der_to_raw(sig)), theirs) << i;
        EXPECT_EQ(gm::sm2_verify(pub.substr(1), msg, sig), theirs) << i;
        if (i % 20 == 0) {
            std::string bad = msg + "x";
            EXPECT_EQ(gm::sm2_verify(pub, bad, sig), key.openssl_verify(bad, sig));
            EXPECT_FALSE(gm::sm2_verify(pub, bad, sig));
        }
    }
}

TEST(OfdSm2, MalformedKeysAndValuesAreFalse) {
    Sm2Key key;
    std::string msg = "message";
    std::string sig = key.sign(msg);
    std::string pub = key.public_key();
    // Proves the unchanged triple verifies, so the refusals below come from what was altered.
    ASSERT_TRUE(gm::sm2_verify(pub, msg, sig));
    std::string compressed = pub;
    compressed[0] = 0x02;
    EXPECT_FALSE(gm::sm2_verify(compressed, msg, sig));
    EXPECT_FALSE(gm::sm2_verify(pub.substr(0, 33), msg, sig));
    std::string off = pub;
    off[64] ^= 1;
    EXPECT_FALSE(gm::sm2_verify(off, msg, sig));
    std::string raw = der_to_raw(sig);
    // The order of the SM2 group. r and s must lie in 1..n-1, so 0 and n are the nearest values
    // outside at either end.
    std::string n = unhex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123");
    EXPECT_FALSE(gm::sm2_verify(pub, msg, std::string(32, '\0') + raw.substr(32)));
    EXPECT_FALSE(gm::sm2_verify(pub, msg, n + raw.substr(32)));
    EXPECT_FALSE(gm::sm2_verify(pub, msg, raw.substr(0, 32) + std::string(32, '\0')));
    EXPECT_FALSE(gm::sm2_verify(pub, msg, raw.substr(0, 32) + n));
    std::string three = seq({der(0x02, raw.substr(0, 32)), der(0x02, raw.substr(32)), der(0x02, "\x01")});
    EXPECT_FALSE(gm::sm2_verify(pub, msg, three));
    // The identity is hashed in ahead of the message, so a signature made under another one must
    // not verify.
    EXPECT_FALSE(gm::sm2_verify(pub, msg, key.sign(msg, "another identity")));
}

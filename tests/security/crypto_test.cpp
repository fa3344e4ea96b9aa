/*
 * Checks how single setting values are sealed into base64 text and opened again, from the key
 * derivation up to the stored database row. A sealed value is a four-byte magic, a nonce, the
 * ciphertext and a tag; the magic tells opening which derivation to use. VSF2 mixes in a master
 * key held in the credential store, while VSF1 needs only the installation identifier and a
 * program constant, and is the fallback when the store fails. The fixture gives each test a new
 * home and credential store, so the first sealing normally creates both the identifier and the
 * master key.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_home.hpp"
#include "support/scoped_env.hpp"
#include "support/memory_cred.hpp"
#include "support/settings_tables.hpp"
#include "support/shell.hpp"
#include "store/security/crypto.hpp"
#include "util/base64.hpp"
#include "store/records/setting.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace crypto = telka_desktop_lib::store::crypto;

namespace {

// Collects the warnings logged while it lives.
class WarnCapture {
public:
    // The sink writes into out_ by reference, so out_ must stay declared before sink_. The capture
    // works by replacing the process-wide default logger, so it sees only what is logged through
    // that one.
    WarnCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        old_ = spdlog::default_logger();
        auto l = std::make_shared<spdlog::logger>("capture", sink_);
        // The bare message without time or level gives one line per warning, which lets the tests
        // count warnings by counting lines.
        l->set_pattern("%v");
        l->set_level(spdlog::level::warn);
        spdlog::set_default_logger(l);
    }
    // Runs before the members are destroyed, so the default logger no longer points at the stream
    // when it goes.
    ~WarnCapture() { spdlog::set_default_logger(old_); }
    std::vector<std::string> lines() {
        std::vector<std::string> v;
        std::istringstream in(out_.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
    std::shared_ptr<spdlog::logger> old_;
};

// Bad base64 records a test failure and gives an empty string, so the caller's own comparison
// fails as well instead of reading an absent value.
std::string decoded(const std::string& sealed) {
    auto d = util::base64_decode(sealed);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return d.ok() ? *d : std::string();
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// All bytes differ, so a swapped or dropped byte shows up. In hex the key reads 000102 and so on
// up to 1f.
crypto::Key bytes_0_to_31() {
    crypto::Key k{};
    for (int i = 0; i < 32; ++i) k[i] = static_cast<uint8_t>(i);
    return k;
}

class CryptoTest : public ::testing::Test {
protected:
    vorla_test::TempHome home;
    vorla_test::CredScope cred;
};

}  // namespace

// A change to a label, the constant or the order of the hashed parts changes the derived keys, and
// values already sealed on users' machines would no longer open. If this test fails, the code has
// to go back, not the expected values.
TEST(CryptoFrozen, LabelsConstantAndDerivationArePinned) {
    EXPECT_EQ(crypto::kLabelV1.size(), 25u);
    EXPECT_EQ(crypto::kLabelV2.size(), 25u);
    EXPECT_EQ(crypto::key_hex(crypto::kProgramConstant),
              "9bc0e39c8de36deeef9b5bbc25bc9126d5d3f006db34b69057e2cc73412846cf");
    // Vectors computed independently (Python hashlib) over label ‖ id ‖ constant [‖ master].
    std::string install = "com.pelvanor.vorla:";
    // The identifier is hashed as text, not as decoded hex: 19 characters of prefix and 64 digits
    // make 83 bytes.
    for (int i = 0; i < 32; ++i) install += "ab";
    auto master = bytes_0_to_31();
    // Without a master key the hash covers 25 + 83 + 32 = 140 bytes; the second label's case adds
    // the 32 master bytes at the end, making 172.
    EXPECT_EQ(crypto::key_hex(crypto::derive_key(crypto::kLabelV1, install, nullptr)),
              "3a1339bebc99dd2744284cc016127f9e554964c4f9e5be752396d906bb246664");
    EXPECT_EQ(crypto::key_hex(crypto::derive_key(crypto::kLabelV2, install, &master)),
              "7b60e41e49126a91fd3fb9b89e5716c0f51887967baf421e6908de74a89c7fc9");
}

TEST(CryptoHex, KeyHexAndParse) {
    std::string expect;
    for (int i = 0; i < 32; ++i) {
        // Two hex digits and the closing zero that snprintf writes.
        char b[3];
        std::snprintf(b, sizeof b, "%02x", i);
        expect += b;
    }
    EXPECT_EQ(crypto::key_hex(bytes_0_to_31()), expect);
    EXPECT_EQ(crypto::parse_key_hex(expect), bytes_0_to_31());
    std::string upper = expect;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(crypto::parse_key_hex(upper), bytes_0_to_31());
    // In order: one digit short, one too many, a letter outside a to f, a blank inside text of the
    // right length, and nothing at all.
    for (std::string bad : {expect.substr(0, 63), expect + "0", expect.substr(0, 63) + "g",
                            expect.substr(0, 31) + " " + expect.substr(32), std::string()})
        EXPECT_FALSE(crypto::parse_key_hex(bad).has_value()) << bad;
}

TEST_F(CryptoTest, InstallationIdIsCreatedOnceAndPrivate) {
    auto a = crypto::installation_id();
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->rfind("com.pelvanor.vorla:", 0), 0u);
    EXPECT_EQ(a->size(), std::string("com.pelvanor.vorla:").size() + 64);
    auto b = crypto::installation_id();
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*a, *b);
    auto file = home.root() / ".config" / "com.pelvanor.vorla" / "installation-id";
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A damaged identifier is reported, never silently replaced.
    std::ofstream(file) << "not an id\n";
    // The damage is noticed within the same process, so the identifier is read from the file again
    // on this call and not served from memory. A fresh identifier here would change the derived
    // keys and lose the values sealed before.
    auto c = crypto::installation_id();
    ASSERT_FALSE(c.ok());
    EXPECT_NE(c.error().find("已损坏"), std::string::npos);
    EXPECT_EQ(read_text(file), "not an id\n");
}

TEST_F(CryptoTest, ConcurrentFirstUseAgreesOnOneIdentifier) {
    // Sized before the threads start, so each one writes its own element and no lock is needed.
    std::vector<std::string> ids(8);
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i) ts.emplace_back([&, i] { ids[i] = crypto::installation_id().value_or("x"); });
    for (auto& t : ts) t.join();
    // A thread that kept an identifier which lost the race would seal values that nobody could
    // open later.
    for (auto& id : ids) EXPECT_EQ(id, ids[0]);
}

TEST_F(CryptoTest, SealCreatesMasterKeyAndGivesVsf2) {
    auto s = crypto::seal_field_reporting("sk-secret");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(s->fell_back);
    EXPECT_EQ(decoded(s->text).substr(0, 4), "VSF2");
    auto stored = cred.cred->secret();
    ASSERT_TRUE(stored.has_value());
    // The 32 key bytes are stored as lowercase hex text.
    EXPECT_EQ(stored->size(), 64u);
    EXPECT_EQ(stored->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(*crypto::open_field(s->text), "sk-secret");
    // A second sealing reuses the key and draws a fresh nonce.
    auto t = crypto::seal_field("sk-secret");
    ASSERT_TRUE(t.ok());
    EXPECT_NE(*t, s->text);
    EXPECT_EQ(cred.cred->secret(), stored);
    EXPECT_EQ(*crypto::open_field(*t), "sk-secret");
}

TEST_F(CryptoTest, EmptyValueSealsToThirtyTwoBytes) {
    auto s = crypto::seal_field("");
    ASSERT_TRUE(s.ok());
    // With no ciphertext, 4 bytes of magic, 12 of nonce and 16 of tag remain, 32 in all. Base64
    // turns each started group of 3 bytes into 4 characters, so 11 groups give 44.
    EXPECT_EQ(s->size(), 44u);
    EXPECT_EQ(decoded(*s).size(), 32u);
    EXPECT_EQ(*crypto::open_field(*s), "");
}

TEST_F(CryptoTest, OpeningFailuresHaveTheirTexts) {
    auto s = crypto::seal_field("值 value");
    ASSERT_TRUE(s.ok());
    std::string raw = decoded(*s);
    // Any changed byte after the magic: nonce, ciphertext, tag.
    for (size_t pos : {size_t{4}, size_t{15}, size_t{16}, raw.size() - 1}) {
        std::string t = raw;
        t[pos] = static_cast<char>(t[pos] ^ 0x01);
        auto r = crypto::open_field(util::base64_encode(t));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), crypto::kMsgDecryptFailed) << pos;
    }
    // One byte below the 32 that even an empty value needs.
    EXPECT_EQ(crypto::open_field(util::base64_encode(raw.substr(0, 31))).error(), crypto::kMsgBadLength);
    // Four bytes plus 28 make exactly 32, so the length passes and only the magic can be refused.
    EXPECT_EQ(crypto::open_field(util::base64_encode("XXXX" + raw.substr(4, 28))).error(), crypto::kMsgBadMagic);
    EXPECT_EQ(crypto::open_field(util::base64_encode("VSF3" + raw.substr(4))).error(), crypto::kMsgBadMagic);
    EXPECT_EQ(crypto::open_field("***").error().rfind("base64 解码失败: ", 0), 0u);
}

TEST_F(CryptoTest, NonUtf8PlaintextIsReported) {
    // Seal bytes that are not UTF-8 through the raw path: build with a known key.
    auto s = crypto::seal_field(std::string("ok\xff", 3));
    ASSERT_TRUE(s.ok());
    // Sealing takes any bytes. The text check comes after a successful decryption, so its error
    // differs from the one for a wrong key or changed data.
    auto r = crypto::open_field(*s);
    ASSERT_FALSE(r.ok());
    // The bad byte follows "o" and "k", so its index is 2.
    EXPECT_EQ(r.error(), "解密结果非 UTF-8: invalid utf-8 sequence of 1 bytes from index 2");
    // The byte e4 opens a three-byte character, but only two bytes are there. The index names
    // where that character starts, not where the text ends.
    EXPECT_EQ(crypto::utf8_error_text("a\xe4\xb8"), "解密结果非 UTF-8: incomplete utf-8 byte sequence from index 1");
    EXPECT_FALSE(crypto::utf8_error_text("中文").has_value());
}

TEST_F(CryptoTest, VsfTwoWithoutMasterKeyAnswersRecoveryTextAndCreatesNothing) {
    auto s = crypto::seal_field("k");
    ASSERT_TRUE(s.ok());
    cred.cred->entries.clear();
    auto r = crypto::open_field(*s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), crypto::kMsgNoMasterKey);
    // Opening only reads the store. A new key could not open this value, and it would make the
    // lost key look present.
    EXPECT_FALSE(cred.cred->secret().has_value());
}

TEST_F(CryptoTest, StoredSecretWithBlanksLoads) {
    // The entry name joins the user name and the service name with a dot. Blanks around the digits
    // are dropped before parsing.
    cred.cred->entries["field-aead-v1.vorla-store-field-key"] = "  " + crypto::key_hex(bytes_0_to_31()) + "\n";
    EXPECT_EQ(crypto::master_key_load(), bytes_0_to_31());
    // Leaves 63 digits, which counts as no key.
    cred.cred->entries["field-aead-v1.vorla-store-field-key"] = crypto::key_hex(bytes_0_to_31()).substr(1);
    EXPECT_FALSE(crypto::master_key_load().has_value());
}

TEST_F(CryptoTest, RefusedWritesFallBackToVsf1WithOneWarning) {
    // Reading still works here, but a new key cannot be saved. Sealing with a key that was never
    // stored would make the value unreadable later, so the derivation without a master key is
    // used.
    cred.cred->refuse_writes = true;
    WarnCapture cap;
    auto s = crypto::seal_field_reporting("sk");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->fell_back);
    EXPECT_EQ(decoded(s->text).substr(0, 4), "VSF1");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("主密钥写入系统凭据库失败（降级为旧派生，不影响使用）: "), std::string::npos);
    EXPECT_EQ(*crypto::open_field(s->text), "sk");
}

TEST_F(CryptoTest, UnavailableStoreNeverReplacesAnExistingKey) {
    auto first = crypto::seal_field("before");
    ASSERT_TRUE(first.ok());
    auto key = cred.cred->secret();
    // A passing failure: the store cannot be read for a while.
    cred.cred->unavailable = true;
    WarnCapture cap;
    auto during = crypto::seal_field_reporting("during");
    ASSERT_TRUE(during.ok());
    EXPECT_TRUE(during->fell_back);
    EXPECT_EQ(cap.lines().size(), 1u);
    EXPECT_EQ(cred.cred->stores, 1);  // only the first creation wrote
    cred.cred->unavailable = false;
    EXPECT_EQ(cred.cred->secret(), key);
    EXPECT_EQ(*crypto::open_field(*first), "before");
    // A value sealed during the failure still opens with the key back, because its VSF1 magic
    // selects the derivation and not the state of the store.
    EXPECT_EQ(*crypto::open_field(during->text), "during");
}

TEST_F(CryptoTest, RacingSealingsCreateOneKey) {
    std::vector<std::string> out(8);
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i) ts.emplace_back([&, i] { out[i] = crypto::seal_field("v" + std::to_string(i)).value_or(""); });
    for (auto& t : ts) t.join();
    // Looking for the key and creating it have to act as one step. If two threads each stored a
    // key, the values sealed with the overwritten one would not open below.
    EXPECT_EQ(cred.cred->stores, 1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(crypto::open_field(out[i]).value_or("?"), "v" + std::to_string(i));
}

TEST_F(CryptoTest, MalformedEntryIsReplaced) {
    // The store answers, but the text is no key. Unlike a store that cannot be read, this is
    // treated as having none, so a new key is written over it.
    cred.cred->entries["field-aead-v1.vorla-store-field-key"] = "garbage";
    auto s = crypto::seal_field_reporting("x");
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(s->fell_back);
    EXPECT_EQ(cred.cred->secret()->size(), 64u);
}

// The byte layout, checked by an independent AES-GCM implementation.
TEST_F(CryptoTest, SealedSettingOpensWithPythonCryptography) {
    if (vorla_test::run_capture("python3 -c 'import cryptography' 2>/dev/null").first != 0)
        GTEST_SKIP() << "python3-cryptography missing";
    auto db = home.root() / "t.db";
    {
        // The inner scope closes this connection before the next opens, so the value read back is
        // what reached the database file.
        auto conn = vorla_test::open_db(db);
        ASSERT_TRUE(store::setting::set(conn, "llm.apiKey", "sk-测试-123", true).ok());
    }
    auto conn = vorla_test::open_db(db);
    auto v = conn.query_text("SELECT value FROM setting WHERE key='llm.apiKey'");
    ASSERT_TRUE(v.ok() && v->has_value());
    auto master = cred.cred->secret();
    ASSERT_TRUE(master.has_value());
    auto id = crypto::installation_id();
    ASSERT_TRUE(id.ok());
    // Python derives the key itself from the frozen inputs and decrypts.
    std::string script =
        "import sys,base64,hashlib\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "raw=base64.b64decode(sys.argv[1],validate=True)\n"
        "assert raw[:4]==b'VSF2'\n"
        "key=hashlib.sha256(b'vorla.field-key.v2.sha256'+sys.argv[2].encode()+bytes.fromhex("
        "'9bc0e39c8de36deeef9b5bbc25bc9126d5d3f006db34b69057e2cc73412846cf')+bytes.fromhex(sys.argv[3])).digest()\n"
        "sys.stdout.write(AESGCM(key).decrypt(raw[4:16],raw[16:],None).decode())\n";
    // The script's arguments are the sealed value, the identifier and the master key. It takes
    // bytes 4 to 15 as nonce and the rest as ciphertext with tag, and passes no associated data.
    // The key goes unquoted because it is only hex digits.
    std::string cmd = "python3 -c " + vorla_test::shell_quote(script) + " " + vorla_test::shell_quote(**v) + " " +
                      vorla_test::shell_quote(*id) + " " + *master;
    auto [rc, out] = vorla_test::run_capture(cmd);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "sk-测试-123");
    // And the other way: Python seals a VSF1 value that we open.
    std::string seal1 =
        "import sys,base64,hashlib,os\n"
        "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
        "key=hashlib.sha256(b'vorla.field-key.v1.sha256'+sys.argv[1].encode()+bytes.fromhex("
        "'9bc0e39c8de36deeef9b5bbc25bc9126d5d3f006db34b69057e2cc73412846cf')).digest()\n"
        "n=os.urandom(12)\n"
        "sys.stdout.write(base64.b64encode(b'VSF1'+n+AESGCM(key).encrypt(n,'身份证 1234'.encode(),None)).decode())\n";
    // Only the identifier is passed, since VSF1 uses no master key. Opening must follow the magic
    // although a master key exists by now.
    auto [rc2, sealed1] = vorla_test::run_capture("python3 -c " + vorla_test::shell_quote(seal1) + " " + vorla_test::shell_quote(*id));
    ASSERT_EQ(rc2, 0);
    EXPECT_EQ(crypto::open_field(sealed1).value_or("?"), "身份证 1234");
    // A flipped ciphertext byte gives the decryption-failure text.
    std::string raw = decoded(**v);
    // The ciphertext starts at 16 and the value has 13 bytes, so index 20 lies inside it, before
    // the tag.
    raw[20] = static_cast<char>(raw[20] ^ 0x80);
    EXPECT_EQ(crypto::open_field(util::base64_encode(raw)).error(), crypto::kMsgDecryptFailed);
}

// Without any Secret Service the real backend fails and sealing falls back.
TEST_F(CryptoTest, NoSecretServiceGivesVsf1WithOneWarning) {
    // Takes away the fixture's in-memory store for this test.
    store::credstore::set_backend(nullptr);
    // No socket exists at this path, so connecting to the bus fails. DISPLAY is removed as well,
    // so that no bus can be found or started through the desktop session.
    vorla_test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.root() / "no-bus").string());
    vorla_test::ScopedEnv display("DISPLAY", std::nullopt);
    vorla_test::ScopedEnv switch_("VORLA_CREDENTIAL_STORE", std::nullopt);
    WarnCapture cap;
    auto s = crypto::seal_field_reporting("sk");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s->fell_back);
    EXPECT_EQ(decoded(s->text).substr(0, 4), "VSF1");
    auto lines = cap.lines();
    ASSERT_EQ(lines.size(), 1u);
    // This text differs from the one for a refused write, which tells the two causes apart in a
    // log.
    EXPECT_NE(lines[0].find("系统凭据库不可用（降级为旧派生，不影响使用）"), std::string::npos);
    EXPECT_EQ(crypto::open_field(s->text).value_or("?"), "sk");
}

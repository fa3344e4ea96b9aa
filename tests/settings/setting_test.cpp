/*
 * Tests the settings store first on a bare connection and then through the two front-end commands
 * on an AppDb. Values go in through set, which seals them with the master key from the credential
 * store when asked, and come out through get, which opens them again. The typed readers for
 * limits, the model configuration and the staff-name switch are checked against rows written the
 * same way. Rows are also read or damaged with direct SQL where the stored form matters. The
 * credential store is shared state: clearing it or making it unavailable changes what later reads
 * and writes do.
 */
#include <gtest/gtest.h>

#include "support/temp_home.hpp"
#include "support/memory_cred.hpp"
#include "support/settings_tables.hpp"
#include "store/security/crypto.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "json/json_write.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace setting = telka_desktop_lib::store::setting;

namespace {

// conn comes last because its file lies in the home folder: it opens after the folder exists and
// closes before the folder goes.
class SettingTest : public ::testing::Test {
protected:
    vorla_test::TempHome home;
    vorla_test::CredScope cred;
    store::Conn conn = vorla_test::open_db(home.root() / "s.db");

    // A failed read is recorded as a test failure and then answered as nullopt, so in a passing
    // test nullopt means the value is absent.
    std::optional<std::string> get(const std::string& k) {
        auto r = setting::get(conn, k);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? *r : std::nullopt;
    }
    // ASSERT_TRUE leaves only this helper; the calling test carries on after a failed write,
    // though it is marked as failed.
    void put(const std::string& k, const std::string& v, bool seal = false) {
        auto r = setting::set(conn, k, v, seal);
        ASSERT_TRUE(r.ok()) << r.error();
    }
    // Reads the enc column past the settings code. The row must exist, as column 0 is read right
    // after the step.
    int64_t enc_of(const std::string& k) {
        auto st = conn.prepare("SELECT enc FROM setting WHERE key=?");
        st->bind(1, k);
        EXPECT_TRUE(*st->step());
        return *st->i64(0);
    }
};

store::AppDb app_db(const fs::path& p) {
    return store::AppDb(p, vorla_test::open_db(p));
}

}  // namespace

TEST_F(SettingTest, AbsentPlainEmptyAndOverwrite) {
    EXPECT_FALSE(get("ui.x").has_value());
    put("ui.x", "");
    // An empty plain value counts as present, while an empty sealed one reads as absent.
    EXPECT_EQ(get("ui.x"), "");
    put("ui.x", " 1 ");
    // Text is kept as given; trimming is left to the typed readers.
    EXPECT_EQ(get("ui.x"), " 1 ");
    put("ui.x", "2");
    // The third write replaced the row instead of adding one.
    EXPECT_EQ(*conn.query_i64("SELECT COUNT(*) FROM setting WHERE key='ui.x'"), 1);
    EXPECT_EQ(get("ui.x"), "2");
    auto at = conn.query_text("SELECT updated_at FROM setting WHERE key='ui.x'");
    ASSERT_TRUE(at.ok() && at->has_value());
    // The time is stored with an explicit UTC offset.
    EXPECT_NE((*at)->find("+00:00"), std::string::npos);
}

TEST_F(SettingTest, SealedValuesOpenForTheBackEnd) {
    put("llm.apiKey", "sk-abc", true);
    EXPECT_EQ(enc_of("llm.apiKey"), 1);
    auto raw = conn.query_text("SELECT value FROM setting WHERE key='llm.apiKey'");
    EXPECT_NE(**raw, "sk-abc");
    EXPECT_EQ(get("llm.apiKey"), "sk-abc");
    // Clearing a sealed key: empty text, enc 1, reads as absent.
    put("llm.apiKey", "", true);
    EXPECT_EQ(enc_of("llm.apiKey"), 1);
    EXPECT_FALSE(get("llm.apiKey").has_value());
}

TEST_F(SettingTest, UnreadableSealedValueReadsAsAbsent) {
    put("llm.apiKey", "sk-abc", true);
    cred.cred->entries.clear();  // the master key is gone
    EXPECT_FALSE(get("llm.apiKey").has_value());
    // Only value changes and enc stays 1, so the text must not come back as if it were plain.
    ASSERT_TRUE(conn.exec("UPDATE setting SET value='garbage!' WHERE key='llm.apiKey'").ok());
    EXPECT_FALSE(get("llm.apiKey").has_value());
}

TEST_F(SettingTest, SealingFallbackIsReported) {
    cred.cred->unavailable = true;
    auto r = setting::set_reporting(conn, "llm.apiKey", "sk", true);
    ASSERT_TRUE(r.ok());
    // Without a credential store the write still succeeds, but the value is kept in a form that
    // reads back without a key. The flag is how the caller learns of it.
    EXPECT_TRUE(r->seal_fell_back);
    EXPECT_EQ(get("llm.apiKey"), "sk");
    cred.cred->unavailable = false;
    auto r2 = setting::set_reporting(conn, "llm.apiKey", "sk", true);
    ASSERT_TRUE(r2.ok());
    EXPECT_FALSE(r2->seal_fell_back);
}

TEST_F(SettingTest, WriteFailureHasPrefix) {
    ASSERT_TRUE(conn.exec("DROP TABLE setting").ok());
    auto r = setting::set(conn, "ui.x", "1", false);
    ASSERT_FALSE(r.ok());
    // rfind with position 0 matches only at the very start, so this is a prefix test. Read errors
    // must not carry the write prefix.
    EXPECT_EQ(r.error().rfind("写设置失败: ", 0), 0u) << r.error();
    auto g = setting::get(conn, "ui.x");
    ASSERT_FALSE(g.ok());
    EXPECT_EQ(g.error().find("写设置失败"), std::string::npos);
}

TEST_F(SettingTest, GetU32Table) {
    struct Case { const char* stored; std::optional<uint32_t> want; };
    // Surrounding blanks, including the ideographic space U+3000, and one leading plus are
    // accepted. Zero counts as no value. 4294967295 is the largest uint32_t; one more gives
    // nullopt instead of wrapping round to 0.
    for (auto c : {Case{" 128000 ", 128000u}, Case{"+5", 5u}, Case{"-5", std::nullopt}, Case{"0", std::nullopt},
                   Case{"12ab", std::nullopt}, Case{"", std::nullopt}, Case{"4294967296", std::nullopt},
                   Case{"4294967295", 4294967295u}, Case{"+", std::nullopt}, Case{"\u3000" "7", 7u}}) {
        put("llm.contextWindow", c.stored);
        auto r = setting::get_u32(conn, true, "llm.contextWindow");
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, c.want) << c.stored;
    }
    // The row still holds a usable number, but with false as second argument it is not reported.
    auto off = setting::get_u32(conn, false, "llm.contextWindow");
    EXPECT_FALSE(off->has_value());
    // get_opt answers empty text both when switched off and when the key is missing, so callers
    // cannot tell the two apart.
    EXPECT_EQ(*setting::get_opt(conn, false, "llm.contextWindow"), "");
    EXPECT_EQ(*setting::get_opt(conn, true, "nope"), "");
}

TEST_F(SettingTest, LoadLlmConfigFollowsTheModelOfTheLimits) {
    auto empty = setting::load_llm_config(conn);
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->proxy_mode, "system");
    EXPECT_FALSE(empty->api_key_set);
    // Pins the member names and their order. Keys and the proxy URL show up only as set flags and
    // a hint, not as their values.
    EXPECT_EQ(ipc::json::to_text(*empty),
              R"({"provider":"","baseUrl":"","model":"","embedModel":"","visionModel":"","apiKeySet":false,)"
              R"("embedBaseUrl":"","embedApiKeySet":false,"proxyMode":"system","proxyUrlSet":false,"proxyUrlHint":"",)"
              R"("contextWindow":null,"maxOutput":null,"contextWindowSource":"","maxOutputSource":""})");

    put("llm.provider", "deepseek");
    put("llm.baseUrl", "https://api.example.test/v1");
    put("llm.model", "m1");
    // The limits count only while this equals llm.model.
    put("llm.limitsModel", "m1");
    put("llm.contextWindow", "128000");
    put("llm.contextWindowSource", "endpoint");
    // Zero is no limit, and its source is then dropped as well, although "user" is stored below.
    put("llm.maxOutput", "0");
    put("llm.maxOutputSource", "user");
    put("llm.apiKey", "sk", true);
    // A sealed empty value means the key was cleared, so embed_api_key_set stays false.
    put("llm.embedApiKey", "", true);
    put("llm.proxyUrl", "http://u:p@proxy.local:8080", true);
    // An empty mode falls back to "system", as a missing one does.
    put("llm.proxyMode", "");
    auto s = setting::load_llm_config(conn);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->context_window, 128000u);
    EXPECT_EQ(s->context_window_source, "endpoint");
    EXPECT_FALSE(s->max_output.has_value());
    EXPECT_EQ(s->max_output_source, "");
    EXPECT_TRUE(s->api_key_set);
    EXPECT_FALSE(s->embed_api_key_set);
    EXPECT_TRUE(s->proxy_url_set);
    // User name and password are cut out of the hint.
    EXPECT_EQ(s->proxy_url_hint, "http://proxy.local:8080");
    EXPECT_EQ(s->proxy_mode, "system");
    EXPECT_EQ(s->provider, "deepseek");

    // The limits belong to another model now: forgotten.
    put("llm.model", "m2");
    s = setting::load_llm_config(conn);
    EXPECT_FALSE(s->context_window.has_value());
    EXPECT_EQ(s->context_window_source, "");
    // Both names are now empty and therefore equal, yet that is no match: without a model the
    // limits stay forgotten.
    put("llm.limitsModel", "");
    put("llm.model", "");
    s = setting::load_llm_config(conn);
    EXPECT_FALSE(s->context_window.has_value());
}

TEST_F(SettingTest, SaveModelLimit) {
    ASSERT_TRUE(setting::save_model_limit(conn, "llm.maxOutput", "llm.maxOutputSource", 8192u, " endpoint ").ok());
    EXPECT_EQ(get("llm.maxOutput"), "8192");
    EXPECT_EQ(get("llm.maxOutputSource"), "endpoint");
    // The source is trimmed but compared with case, so "Endpoint" is not recognised and becomes
    // "user".
    ASSERT_TRUE(setting::save_model_limit(conn, "llm.maxOutput", "llm.maxOutputSource", 10u, "Endpoint").ok());
    EXPECT_EQ(get("llm.maxOutputSource"), "user");
    // Saving zero empties both rows, the number and its source.
    ASSERT_TRUE(setting::save_model_limit(conn, "llm.maxOutput", "llm.maxOutputSource", 0u, "endpoint").ok());
    EXPECT_EQ(get("llm.maxOutput"), "");
    EXPECT_EQ(get("llm.maxOutputSource"), "");
}

TEST(SettingPure, ProxyUrlHint) {
    struct Case { const char* in; const char* want; };
    // The scheme is kept and the rest is cut after its last @: "a@b:c@host:1080" leaves
    // "host:1080", so a password containing @ does not leak into the hint. With nothing after the
    // @ the hint is empty.
    for (auto c : {Case{"http://user:pw@proxy.example:3128", "http://proxy.example:3128"},
                   Case{"user:pw@proxy.example:3128", "proxy.example:3128"},
                   Case{"socks5://a@b:c@host:1080", "socks5://host:1080"},
                   Case{"  http://host:80  ", "http://host:80"}, Case{"host:80", "host:80"},
                   Case{"user@", ""}, Case{"   ", ""}, Case{"a@b@host", "host"}})
        EXPECT_EQ(setting::proxy_url_hint(c.in), c.want) << c.in;
}

TEST_F(SettingTest, SendStaffNames) {
    // The switch is on when nothing is stored. Only "0" and lower-case "false", after trimming,
    // turn it off.
    EXPECT_TRUE(setting::send_staff_names(conn));
    for (auto [v, want] : std::vector<std::pair<const char*, bool>>{
             {" 0 ", false}, {"false", false}, {"FALSE", true}, {"no", true}, {"", true}, {"1", true}}) {
        put("ai.sendStaffNames", v);
        EXPECT_EQ(setting::send_staff_names(conn), want) << v;
    }
}

TEST(SettingCommands, FrontEndKeysAndSealedNull) {
    vorla_test::TempHome home;
    vorla_test::CredScope cred;
    auto db = app_db(home.root() / "c.db");
    auto r = setting::command_set(db, "ui.x", "1");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(setting::command_get(db, "ui.x")->dump(), "\"1\"");
    EXPECT_TRUE(setting::command_get(db, "ui.none")->is_null());

    // A bare "ui." is refused too: the prefix needs a name after it.
    for (const char* k : {"llm.apiKey", "llm.baseUrl", "llm.proxyUrl", "word.font", "bid.brief.1", "ui.", "", "ocr.fill.scanned"}) {
        auto refused = setting::command_set(db, k, "x");
        ASSERT_FALSE(refused.ok()) << k;
        EXPECT_NE(refused.error().find(k), std::string::npos);
    }
    for (const char* k : {"param.autosaveSec", "ui.parseLeftPct", "ai.sendStaffNames"})
        EXPECT_TRUE(setting::command_set(db, k, "5").ok()) << k;

    {
        auto g = db.conn();
        // The reference is valid only as long as the guard g lives.
        auto& gc = **g;
        ASSERT_TRUE(setting::set(gc, "llm.apiKey", "sk-live", true).ok());
        EXPECT_EQ(*setting::get(gc, "llm.apiKey"), "sk-live");
        // A value written through the command is never sealed.
        EXPECT_EQ(*gc.query_i64("SELECT enc FROM setting WHERE key='ui.x'"), 0);
    }
    EXPECT_TRUE(setting::command_get(db, "llm.apiKey")->is_null());
}

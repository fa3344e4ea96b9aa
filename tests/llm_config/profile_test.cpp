#include <gtest/gtest.h>

#include <string>

#include "model_service/profile.hpp"

using namespace telka_desktop_lib::model_service::profile;
using EK = ProfileParseError::Kind;

namespace {

ProfileParseError expect_error(std::string_view text) {
    auto r = parse_text(text, "");
    EXPECT_TRUE(std::holds_alternative<ProfileParseError>(r)) << text;
    if (auto* e = std::get_if<ProfileParseError>(&r)) return *e;
    return {};
}

ProfileImport expect_ok(std::string_view text, std::string_view fallback = "") {
    auto r = parse_text(text, fallback);
    if (auto* e = std::get_if<ProfileParseError>(&r)) {
        ADD_FAILURE() << text << " -> " << e->to_json();
        return {};
    }
    return std::get<ProfileImport>(r);
}

std::string single(const std::string& data) { return R"({"kind":"ai.profile","v":1,"data":)" + data + "}"; }
std::string bundle(const std::string& data) { return R"({"kind":"ai.profile.bundle","data":)" + data + "}"; }

}  // namespace

TEST(ProfileText, ExportIsExactAndReadsBack) {
    std::string t = export_text("自定义端点", ProfileProtocol::Anthropic, "https://api.anthropic.com/v1", "",
                                "claude-sonnet-4-5");
    const std::string expected =
        "{\n"
        "  \"data\": {\n"
        "    \"apiKey\": \"\",\n"
        "    \"baseURL\": \"https://api.anthropic.com/v1\",\n"
        "    \"model\": \"claude-sonnet-4-5\",\n"
        "    \"name\": \"自定义端点\",\n"
        "    \"provider\": \"anthropic\"\n"
        "  },\n"
        "  \"kind\": \"ai.profile\",\n"
        "  \"v\": 1\n"
        "}";
    EXPECT_EQ(t, expected);
    ProfileImport r = expect_ok(t);
    ASSERT_EQ(r.profiles.size(), 1u);
    EXPECT_FALSE(r.bundle);
    EXPECT_EQ(r.skipped, 0u);
    EXPECT_EQ(r.profiles[0].protocol, ProfileProtocol::Anthropic);
    EXPECT_EQ(r.profiles[0].name, "自定义端点");
    EXPECT_EQ(r.profiles[0].base_url, "https://api.anthropic.com/v1");
    EXPECT_EQ(r.profiles[0].model, "claude-sonnet-4-5");
    EXPECT_FALSE(r.profiles[0].model_fallback);

    std::string esc = export_text("a\"b\\c\n", ProfileProtocol::OpenAiCompatible, "u", "k", "m");
    EXPECT_NE(esc.find(R"("name": "a\"b\\c\n",)"), std::string::npos);
    EXPECT_NE(esc.find(R"("provider": "openai")"), std::string::npos);
}

TEST(ProfileText, ErrorKinds) {
    struct Case { std::string text; EK kind; std::string code_json; };
    const Case cases[] = {
        {" \n\t\xE3\x80\x80", EK::Empty, R"({"code":"empty"})"},
        {"[1,2]", EK::InvalidJson, R"({"code":"invalid_json","detail":"顶层必须是 JSON 对象"})"},
        {"{}", EK::NotAiProfile, R"({"code":"not_ai_profile","found":""})"},
        {R"({"name":"x","baseURL":"u"})", EK::NotAiProfile, R"({"code":"not_ai_profile","found":""})"},
        {R"({"kind":"AI.PROFILE","data":{}})", EK::NotAiProfile, R"({"code":"not_ai_profile","found":"AI.PROFILE"})"},
        {R"({"kind":"other","v":2})", EK::UnsupportedVersion, R"({"code":"unsupported_version","found":2,"supported":1})"},
        {R"({"kind":"ai.profile"})", EK::MissingData, R"({"code":"missing_data"})"},
        {R"({"kind":"ai.profile","data":null})", EK::MissingData, R"({"code":"missing_data"})"},
        {R"({"kind":"ai.profile","data":"x"})", EK::MissingData, R"({"code":"missing_data"})"},
        {R"({"kind":"ai.profile","data":[]})", EK::MissingData, R"({"code":"missing_data"})"},
        {bundle(R"({"profiles":[]})"), EK::EmptyBundle, R"({"code":"empty_bundle","skipped":0})"},
        {bundle("{}"), EK::EmptyBundle, R"({"code":"empty_bundle","skipped":0})"},
        {bundle("[]"), EK::EmptyBundle, R"({"code":"empty_bundle","skipped":0})"},
        {bundle(R"({"profiles":[{"authType":"oauth"},{"auth_type":" OAuth "},5]})"), EK::EmptyBundle,
         R"({"code":"empty_bundle","skipped":2})"},
    };
    for (const auto& c : cases) {
        ProfileParseError e = expect_error(c.text);
        EXPECT_EQ(e.kind, c.kind) << c.text;
        EXPECT_EQ(e.to_json(), c.code_json) << c.text;
    }
}

TEST(ProfileText, InvalidJsonDetails) {
    struct Case { std::string text; std::string detail_part; bool position; };
    const Case cases[] = {
        {"\xEF\xBB\xBF{\"kind\":\"ai.profile\"}", "", true},
        {"```json\n{\"kind\":\"ai.profile\"}\n```", "", true},
        {"Here is my profile: {\"kind\":\"ai.profile\"}", "", true},
        {"{\"kind\":\"ai.profile\"} {}", "", true},
        {std::string(300, '[') + std::string(300, ']'), "", true},
        {R"({"kind":"ai.profile","v":1.0,"data":{}})", "expected u32", false},
        {R"({"kind":"ai.profile","v":-1,"data":{}})", "expected u32", false},
        {R"({"kind":"ai.profile","v":"1","data":{}})", "expected u32", false},
        {R"({"kind":"ai.profile","v":4294967296,"data":{}})", "expected u32", false},
        {bundle("\"x\""), "struct BundleData", false},
        {bundle(R"({"profiles":{}})"), "a sequence", false},
        {bundle(R"({"profiles":[],"api_profiles":[]})"), "duplicate field `profiles`", false},
        {bundle(R"({"profiles":[{"name":"ok"},{"name":5}]})"), "expected a string", false},
        {single(R"({"baseURL":"a","baseUrl":"b"})"), "duplicate field `baseURL`", false},
        {single(R"({"apiKey":"a","api_key":"b"})"), "duplicate field `apiKey`", false},
        {single(R"({"name":null})"), "expected a string", false},
        {single(R"({"hints":5})"), "struct Hints", false},
    };
    for (const auto& c : cases) {
        ProfileParseError e = expect_error(c.text);
        EXPECT_EQ(e.kind, EK::InvalidJson) << c.text;
        EXPECT_NE(e.detail.find(c.detail_part), std::string::npos) << c.text << " -> " << e.detail;
        bool has_pos = e.detail.find(" at line ") != std::string::npos && e.detail.find(" column ") != std::string::npos;
        EXPECT_EQ(has_pos, c.position) << c.text << " -> " << e.detail;
    }
}

TEST(ProfileText, VersionZeroAndAliases) {
    ProfileImport r = expect_ok(R"({"kind":"ai.profile","v":0,"data":{"base_url":" https://x.example/v1 ","api_key":"k"}})");
    ASSERT_EQ(r.profiles.size(), 1u);
    EXPECT_EQ(r.profiles[0].base_url, "https://x.example/v1");
    EXPECT_EQ(r.profiles[0].api_key, "k");
    // Repeated key in one object: the last value wins.
    ProfileImport d = expect_ok(single(R"({"name":"a","name":"b"})"));
    EXPECT_EQ(d.profiles[0].name, "b");
    ProfileImport alt = expect_ok(bundle(R"({"api_profiles":[{"name":"n"}]})"));
    EXPECT_EQ(alt.profiles.size(), 1u);
    ProfileImport arr = expect_ok(bundle(R"([[{"name":"n"},7]])"));
    EXPECT_EQ(arr.profiles.size(), 1u);
}

TEST(ProfileText, OAuthRules) {
    // A single profile holding an OAuth login is imported.
    ProfileImport s = expect_ok(single(R"({"name":"x","authType":"oauth"})"));
    EXPECT_EQ(s.profiles.size(), 1u);
    ProfileImport b = expect_ok(bundle(
        R"({"profiles":[{"name":"a"},{"name":"b","authType":" OAUTH "},{"name":"c","authType":"oauth2"},{"name":"d"},{"name":"e"}]})"));
    ASSERT_EQ(b.profiles.size(), 4u);
    EXPECT_EQ(b.skipped, 1u);
    EXPECT_TRUE(b.bundle);
    EXPECT_EQ(b.profiles[1].name, "c");
}

TEST(ProfileText, ProtocolDetection) {
    struct Case { std::string data; ProfileProtocol p; };
    using P = ProfileProtocol;
    const Case cases[] = {
        {R"({"provider":"My CLAUDE relay"})", P::Anthropic},
        {R"({"provider":"Anthropic"})", P::Anthropic},
        {R"({"provider":"openai","model":"Claude-3-haiku"})", P::Anthropic},
        {R"({"provider":"openrouter","model":"anthropic-x/claude-3"})", P::OpenAiCompatible},
        {R"({"provider":"openrouter","model":"vendor/claude-3"})", P::OpenAiCompatible},
        {R"({"toolId":"claude_code"})", P::Anthropic},
        {R"({"toolId":"claude_code","hints":{"toolId":"codex"}})", P::OpenAiCompatible},
        {R"({"toolId":"claude_code","hints":{"tool_id":"  "}})", P::Anthropic},
        {R"({"toolId":"x","hints":["Anthropic-cli"]})", P::Anthropic},
        {R"({"provider":"deepseek","model":"deepseek-chat"})", P::OpenAiCompatible},
    };
    for (const auto& c : cases) {
        ProfileImport r = expect_ok(single(c.data));
        ASSERT_EQ(r.profiles.size(), 1u);
        EXPECT_EQ(r.profiles[0].protocol, c.p) << c.data;
    }
}

TEST(ProfileText, ModelFallback) {
    ProfileImport a = expect_ok(single(R"({"name":"x"})"));
    EXPECT_EQ(a.profiles[0].model, "");
    EXPECT_TRUE(a.profiles[0].model_fallback);
    ProfileImport b = expect_ok(single(R"({"model":"  gpt-5 "})"), "other");
    EXPECT_EQ(b.profiles[0].model, "gpt-5");
    EXPECT_FALSE(b.profiles[0].model_fallback);
    ProfileImport c = expect_ok(single(R"({"model":" "})"), " fb ");
    EXPECT_EQ(c.profiles[0].model, "fb");
    EXPECT_TRUE(c.profiles[0].model_fallback);
}

// Every unreadable text answers the coded invalid_json failure, never an internal error.
TEST(ProfileText, UnreadableTextsAreInvalidJson) {
    struct Case { const char* what; std::string text; };
    const std::string deep = std::string(129, '[') + std::string(129, ']');
    const Case cases[] = {
        {"number beyond double", R"({"kind":"ai.profile","v":1e999,"data":{}})"},
        {"number beyond double inside the data", single(R"({"name":"A","temperature":1e999})")},
        {"negative number beyond double", single(R"({"name":"A","x":-1e999})")},
        {"top-level big number", "1e999"},
        {"raw 0xFF byte", "{\"kind\":\"ai.profile\",\"data\":{\"name\":\"\xff\"}}"},
        {"cut UTF-8 sequence", "{\"kind\":\"ai.profile\",\"data\":{\"name\":\"\xe4\xbd\"}}"},
        {"depth 129", deep},
        {"depth 129 inside the data", "{\"kind\":\"ai.profile\",\"data\":" + deep + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileParseError e = expect_error(c.text);
        EXPECT_EQ(e.kind, EK::InvalidJson);
        std::string j = e.to_json();
        EXPECT_EQ(j.rfind(R"({"code":"invalid_json")", 0), 0u) << j;
        EXPECT_EQ(j.find("内部错误"), std::string::npos) << j;
        EXPECT_EQ(j.find("out_of_range"), std::string::npos) << j;
    }
}

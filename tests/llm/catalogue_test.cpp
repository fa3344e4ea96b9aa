/*
 * Compares the provider catalogue, the preset table, configuration lookup, limit parsing and
 * readiness messages with literal expected values, without starting a server. The first tests pin
 * the data itself, and the later ones feed addresses, keys and model names to functions that guess
 * a preset and derive protocol, extras, limits or a blocking message from it. Most calls depend on
 * their arguments alone. The exception is the memory of rejected extras, which one test fills and
 * a later call reads back through the address and model name.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/models.hpp"
#include "json/json_write.hpp"
#include "llm/catalogue.hpp"
#include "llm/config.hpp"
#include "llm/readiness.hpp"
#include "preset/catalog.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::llm;
namespace pc = telka_desktop_lib::preset::catalog;
using nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {
// Returns the keys in iteration order. ordered_json keeps insertion order, so comparing this
// vector pins the order of the fields as well as their names; plain nlohmann::json would hand them
// back sorted.
std::vector<std::string> keys_of(const ojson& o) {
    std::vector<std::string> k;
    for (auto& [n, v] : o.items()) k.push_back(n);
    return k;
}
}  // namespace

// The whole vector is compared, so moving an entry fails just as adding or dropping one does. A
// new provider has to be put into this list at its exact position, and the size check in
// ProviderListJsonShape changes with it.
TEST(Catalogue, TwentyFourEntriesInOrder) {
    std::vector<std::string> want{"deepseek",        "zhipu",      "qwen",       "moonshot",           "siliconflow",
                                  "volcengine_ark",  "tencent_tokenhub", "minimax", "qianfan",         "stepfun",
                                  "baichuan",        "mimo",       "openai_official", "openrouter",   "gemini",
                                  "xai",             "together",   "anthropic_official", "claude_code", "codex",
                                  "ollama",          "lmstudio",   "vllm",       "custom"};
    std::vector<std::string> got;
    for (const auto& p : provider_catalogue()) got.push_back(p.key);
    EXPECT_EQ(got, want);
    // The preset table and the catalogue are different sets. Presets include groq and
    // openai_compatible_custom, which the catalogue lacks, while the catalogue has "custom", which
    // is no preset id. That fits the counts: 24 - 1 + 2 = 25.
    EXPECT_EQ(pc::builtin_presets().size(), 25u);
    ASSERT_NE(pc::preset_by_id("groq"), nullptr);
    ASSERT_NE(pc::preset_by_id("openai_compatible_custom"), nullptr);
    EXPECT_EQ(pc::preset_by_id("custom"), nullptr);
    // Preset ids are matched with their exact letter case, unlike the hosts in addresses, which
    // PresetGuess matches in either case.
    EXPECT_EQ(pc::preset_by_id("Groq"), nullptr);
    EXPECT_EQ(catalogue_entry("groq"), nullptr);
}

TEST(Catalogue, ProviderListJsonShape) {
    auto r = providers_json();
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 24u);
    const ojson& first = (*r)[0];
    // Key order is part of the expected shape, so a field added in the middle of the object breaks
    // this check even if its value is right.
    EXPECT_EQ(keys_of(first),
              (std::vector<std::string>{"key", "vendorId", "kind", "groupKey", "groupLabel", "labelKey", "label", "hintKey",
                                        "hint", "baseUrl", "model", "models", "protocol", "matchHosts", "extraFields",
                                        "defaultExtra", "applyUrl", "isLocal", "verifiedAt", "thinkingOff", "endpoint",
                                        "addressLocked", "caps"}));
    EXPECT_EQ(first["key"], "deepseek");
    EXPECT_EQ(first["labelKey"], "providerTemplate.deepseek.label");
    EXPECT_EQ(first["hintKey"], "providerTemplate.deepseek.hint");
    EXPECT_EQ(first["groupLabel"], "国内");
    EXPECT_EQ(first["thinkingOff"], (ojson{{"thinking", {{"type", "disabled"}}}}));
    EXPECT_EQ(first["verifiedAt"], "2026-09-17");
    EXPECT_EQ(first["models"][0],
              (ojson{{"value", "deepseek-flash"}, {"label", "deepseek-flash"}, {"contextWindow", 1000000}, {"maxOutput", 384000}}));
    // For an entry with a base address of its own, endpoint repeats baseUrl. The two differ for
    // anthropic_official below, where baseUrl is null and endpoint still holds the address to use.
    EXPECT_EQ(first["endpoint"], first["baseUrl"]);
    EXPECT_EQ(first["addressLocked"], false);
    EXPECT_EQ(keys_of(first["caps"]), (std::vector<std::string>{"visionModel", "visionModels", "embedModel", "embedBaseUrl",
                                                                 "embedModels", "hasEmbeddings", "note"}));
    EXPECT_EQ(first["caps"]["hasEmbeddings"], false);
    // An entry without embeddings still carries an embedding address and model list. They belong
    // to another provider, here the Qwen address, so hasEmbeddings must be read before taking them
    // as this provider's own.
    EXPECT_EQ(first["caps"]["embedBaseUrl"], pc::kQwenCompatibleBase);
    EXPECT_EQ(first["caps"]["embedModels"][0], (ojson{{"value", "text-embedding-v3"}, {"label", "通义，1024 维"}}));

    // Returns a copy of the matching entry, or a null value when the key is absent. A mistyped key
    // therefore shows up as a failed comparison further down: null is not equal to false or to a
    // string.
    auto find = [&](const std::string& k) {
        for (const auto& e : *r)
            if (e["key"] == k) return e;
        return ojson();
    };
    auto an = find("anthropic_official");
    EXPECT_EQ(an["protocol"], "anthropic");
    EXPECT_TRUE(an["baseUrl"].is_null());
    EXPECT_EQ(an["endpoint"], pc::kAnthropicOfficialBase);
    // A locked address goes together with a null baseUrl and a filled endpoint. The three keys in
    // the loop below have neither an address nor a lock.
    EXPECT_EQ(an["addressLocked"], true);
    for (const char* k : {"claude_code", "codex", "custom"}) {
        EXPECT_TRUE(find(k)["endpoint"].is_null()) << k;
        EXPECT_EQ(find(k)["addressLocked"], false) << k;
    }
    auto custom = find("custom");
    // Two kinds of empty are kept apart here: hintKey is null while labelKey is an empty string.
    // Code that reads this JSON has to handle both.
    EXPECT_TRUE(custom["hintKey"].is_null());
    EXPECT_EQ(custom["labelKey"], "");
    EXPECT_EQ(custom["label"], "自定义 / 其它 OpenAI 兼容端点");
    EXPECT_EQ(custom["caps"]["hasEmbeddings"], true);
    EXPECT_EQ(custom["caps"]["visionModel"], "");
    EXPECT_TRUE(custom["thinkingOff"].is_null());
    EXPECT_EQ(find("qwen")["thinkingOff"], (ojson{{"enable_thinking", false}}));
    EXPECT_EQ(find("ollama")["isLocal"], true);
    // nlohmann builds an object from a braced list only when each element is itself a pair that
    // starts with a string. These elements are plain strings, so the expected value is an array of
    // two hosts.
    EXPECT_EQ(find("ollama")["matchHosts"], (ojson{"localhost:11434", "127.0.0.1:11434"}));
    EXPECT_EQ(find("moonshot")["matchHosts"].size(), 2u);
    EXPECT_EQ(find("claude_code")["hint"], "走 /v1/messages 端点；适合密钥限定此端点的中转 / 代理服务");
}

// The table has 12 rows for 24 catalogue entries, so at least half of the providers have no row
// under their own key and depend on what provider_caps returns for a key it does not find.
TEST(Catalogue, CapsTable) {
    EXPECT_EQ(caps_table().size(), 12u);
    EXPECT_EQ(caps_table().front().first, "deepseek");
    EXPECT_EQ(caps_table().back().first, "ollama");
    for (const char* k : {"deepseek", "anthropic_official", "claude_code"}) EXPECT_FALSE(provider_caps(k).hasEmbeddings) << k;
    // The fallback is permissive: an unknown key is taken to offer embeddings and has no vision
    // models listed. A provider without embeddings needs an explicit answer, as the three keys
    // above have.
    EXPECT_TRUE(provider_caps("unknown").hasEmbeddings);
    EXPECT_TRUE(provider_caps("unknown").visionModels.empty());
    EXPECT_EQ(provider_caps("claude_code").visionModels.size(), 7u);
}

// Merging works by key and by group. An entry whose key exists replaces the old one in its slot,
// and a new key joins the other members of its group.
TEST(Catalogue, MergeAndThinkingOff) {
    pc::ProviderPreset a, b, c, d;
    a.key = "a";
    a.groupKey = "g1";
    b.key = "b";
    b.groupKey = "g2";
    c.key = "c";
    c.groupKey = "g1";
    d.key = "a";
    d.label = "replaced";
    // Traced: c has the new key "c" and group g1, so it lands behind a and ahead of b, which is in
    // g2. d has the key "a" and takes over slot 0. The result is d, c, b, three entries from four
    // inputs.
    auto m = pc::merge_presets({a, b}, {c, d});
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].label, "replaced");
    EXPECT_EQ(m[1].key, "c");
    EXPECT_EQ(m[2].key, "b");
    pc::ProviderPreset e;
    e.key = "e";
    e.groupKey = "g9";
    // A group that no existing entry has puts the new entry at the end. With an empty base list
    // the extra entry is simply the whole result.
    EXPECT_EQ(pc::merge_presets({a}, {e}).back().key, "e");
    EXPECT_EQ(pc::merge_presets({}, {e}).size(), 1u);

    // Only a JSON object is accepted, because its members are merged into a request body. Other
    // valid JSON is refused with a text that names the type found and quotes the input.
    EXPECT_TRUE(pc::parse_thinking_off(R"({"x":1})").ok());
    EXPECT_EQ(pc::parse_thinking_off("[1]").error(), "thinking_off 必须是 JSON 对象，实际是数组（array）：[1]");
    EXPECT_EQ(pc::parse_thinking_off("true").error(), "thinking_off 必须是 JSON 对象，实际是布尔（boolean）：true");
    EXPECT_EQ(pc::parse_thinking_off("null").error(), "thinking_off 必须是 JSON 对象，实际是null：null");
    // rfind(text, 0) == 0 is a "starts with" test. Only the prefix is fixed here, since what
    // follows comes from the JSON parser.
    EXPECT_EQ(pc::parse_thinking_off("{bad").error().rfind("非法 JSON（", 0), 0u);
}

// The guess takes the protocol first and the address second: the same Anthropic host gives
// anthropic_official under one protocol and the custom preset under the other. A blank address
// counts as none, and outer spaces and letter case do not matter. A known host is also found
// inside the path, which is how a gateway address that carries the moonshot host resolves to
// moonshot.
TEST(PresetGuess, Table) {
    using P = LlmProtocol;
    struct Case {
        P p;
        std::optional<std::string> addr;
        const char* want;
    } cases[] = {
        {P::OpenAiCompatible, std::nullopt, "openai_compatible_custom"},
        {P::OpenAiCompatible, "  ", "openai_compatible_custom"},
        {P::Anthropic, std::nullopt, "anthropic_official"},
        {P::Anthropic, "https://API.ANTHROPIC.COM/v1", "anthropic_official"},
        {P::Anthropic, "https://relay.example.com/v1", "claude_code"},
        {P::OpenAiCompatible, " HTTPS://API.DeepSeek.com/v1 ", "deepseek"},
        {P::OpenAiCompatible, "https://api.groq.com/openai/v1", "groq"},
        {P::OpenAiCompatible, "https://gw.example.com/proxy/api.moonshot.ai/v1", "moonshot"},
        {P::OpenAiCompatible, "http://127.0.0.1:11434/v1", "ollama"},
        {P::OpenAiCompatible, "https://api.anthropic.com/v1", "openai_compatible_custom"},
    };
    for (const auto& c : cases) {
        // The view points into c.addr, which lives in the cases array for the whole loop. An
        // absent address stays nullopt, so the function sees the difference between no address and
        // a blank one.
        std::optional<std::string_view> a;
        if (c.addr) a = *c.addr;
        EXPECT_EQ(pc::guess_preset_id(c.p, a), c.want) << c.addr.value_or("<none>");
    }
}

TEST(PresetExtras, MergeRules) {
    LlmConfig cfg;
    cfg.protocol = LlmProtocol::OpenAiCompatible;
    cfg.baseUrl = "https://api.deepseek.com/v1";
    // The body already has a "thinking" member, so the preset's value is not written over it. The
    // returned list holds only the names that were really added and is therefore empty.
    ojson body{{"model", "m"}, {"thinking", "mine"}};
    EXPECT_TRUE(apply_preset_extras(body, cfg, "m").empty());
    EXPECT_EQ(body["thinking"], "mine");
    cfg.baseUrl = "https://dashscope.aliyuncs.com/compatible-mode/v1";
    ojson q{{"model", "m"}};
    EXPECT_EQ(apply_preset_extras(q, cfg, "m"), (std::vector<std::string>{"enable_thinking"}));
    EXPECT_EQ(q["enable_thinking"], false);
    // With no address the protocol alone picks the preset. OpenAI compatible leads to the custom
    // preset, which adds nothing, and Anthropic leads to anthropic_official, which adds
    // "thinking".
    cfg.baseUrl = "";
    ojson none{{"model", "m"}};
    EXPECT_TRUE(apply_preset_extras(none, cfg, "m").empty());
    cfg.protocol = LlmProtocol::Anthropic;
    ojson an{{"model", "m"}};
    EXPECT_EQ(apply_preset_extras(an, cfg, "m"), (std::vector<std::string>{"thinking"}));
    // A body that is not an object has no members to merge into, so the call reports nothing
    // added.
    ojson arr = ojson::array();
    EXPECT_TRUE(apply_preset_extras(arr, cfg, "m").empty());

    // The memory key is the address without its trailing slashes, then "|", then the trimmed model
    // name. Letter case is kept in both parts.
    EXPECT_EQ(extras_memory_key("https://h/v1//", "  M1 "), "https://h/v1|M1");
    LlmConfig rej;
    rej.protocol = LlmProtocol::OpenAiCompatible;
    rej.baseUrl = "https://api.deepseek.com/reject-test";
    // The refusal is stored outside the config object and found again by address and model alone.
    // The path and the model name used here differ from those in the checks above, so the entry
    // does not disturb them.
    remember_rejected_extras(rej, "mm");
    ojson b1{{"model", "mm"}};
    EXPECT_TRUE(apply_preset_extras(b1, rej, "mm").empty());
    rej.baseUrl = "https://API.deepseek.com/reject-test";  // other letter case: tried again
    ojson b2{{"model", "mm"}};
    // The host guess ignores letter case but the memory key does not. The new spelling still finds
    // the deepseek extras and misses the stored refusal.
    EXPECT_FALSE(apply_preset_extras(b2, rej, "mm").empty());
}

// A catalogue key settles the protocol by itself. With a key the catalogue does not know, the host
// in the address decides, and without a recognised host the result is OpenAI compatible.
TEST(ConfigResolution, ProtocolAndAddress) {
    EXPECT_EQ(provider_protocol("", ""), LlmProtocol::OpenAiCompatible);
    EXPECT_EQ(effective_base_url("", ""), "");
    EXPECT_EQ(provider_protocol("anthropic_official", ""), LlmProtocol::Anthropic);
    EXPECT_EQ(effective_base_url("anthropic_official", ""), pc::kAnthropicOfficialBase);
    EXPECT_EQ(provider_protocol("nobody", "https://api.anthropic.com"), LlmProtocol::Anthropic);
    EXPECT_EQ(provider_protocol("nobody", "https://relay.example.com"), LlmProtocol::OpenAiCompatible);
    EXPECT_EQ(provider_protocol("groq", ""), LlmProtocol::OpenAiCompatible);  // a preset outside the catalogue
    EXPECT_EQ(effective_base_url("groq", ""), "");
    // A stored address is trimmed and wins over the catalogue's own. The catalogue address is used
    // only when the stored one is empty.
    EXPECT_EQ(effective_base_url("deepseek", "  https://x/v1 "), "https://x/v1");
    EXPECT_EQ(effective_base_url("openai_official", ""), pc::kOpenAiOfficialBase);
    EXPECT_EQ(template_for_base_url("https://api.anthropic.com/v1")->key, "anthropic_official");
    EXPECT_EQ(template_for_base_url("https://api.deepseek.com/v1")->key, "deepseek");
    EXPECT_EQ(template_for_base_url("https://api.groq.com/openai/v1"), nullptr);  // guessed, but not in the catalogue
    EXPECT_EQ(template_for_base_url("https://elsewhere/v1"), nullptr);
    EXPECT_EQ(template_for_base_url(" "), nullptr);
}

TEST(ConfigResolution, Limits) {
    using S = LimitSource;
    StoredLimits none;
    // No address: nothing from presets.
    EXPECT_EQ(resolve_limits(none, "", LlmProtocol::OpenAiCompatible, "deepseek-flash"), ModelLimits{});
    auto an = resolve_limits(none, "", LlmProtocol::Anthropic, "claude-opus-5");
    EXPECT_FALSE(an.contextWindow.has_value());  // listed without limits: no entry
    // The model id is trimmed before the lookup but compared with exact letter case: the padded id
    // is found, and the "OpenAI/" spelling below is not.
    auto groq = resolve_limits(none, "https://api.groq.com/openai/v1", LlmProtocol::OpenAiCompatible, " openai/gpt-oss-120b ");
    EXPECT_EQ(groq.contextWindow, 131072u);
    EXPECT_EQ(groq.maxOutput, 65536u);
    EXPECT_EQ(groq.source, S::Preset);
    EXPECT_EQ(groq.contextWindowSource, S::Preset);
    auto cased = resolve_limits(none, "https://api.groq.com/openai/v1", LlmProtocol::OpenAiCompatible, "OpenAI/gpt-oss-120b");
    EXPECT_FALSE(cased.contextWindow.has_value());

    // Each limit is resolved on its own. The stored window of 200000 beats the preset's 131072,
    // while the missing output limit is still filled with the preset's 65536, so one result can
    // mix two sources.
    StoredLimits user;
    user.contextWindow = 200000;
    user.contextWindowSource = "user";
    auto mix = resolve_limits(user, "https://api.groq.com/openai/v1", LlmProtocol::OpenAiCompatible, "openai/gpt-oss-120b");
    EXPECT_EQ(mix.contextWindow, 200000u);
    EXPECT_EQ(mix.contextWindowSource, S::User);
    EXPECT_EQ(mix.maxOutput, 65536u);
    EXPECT_EQ(mix.maxOutputSource, S::Preset);
    // The overall source follows the context window here. When only an output limit is known, as
    // in the next case, it follows that one instead.
    EXPECT_EQ(mix.source, S::User);

    StoredLimits ep;
    ep.maxOutput = 4000;
    ep.maxOutputSource = " endpoint ";
    auto only = resolve_limits(ep, "https://x.example/v1", LlmProtocol::OpenAiCompatible, "m");
    EXPECT_EQ(only.source, S::Endpoint);
    EXPECT_EQ(only.maxOutputSource, S::Endpoint);
    StoredLimits preset_word;
    preset_word.contextWindow = 9000;
    preset_word.contextWindowSource = "preset";
    // A stored number labelled "preset" is reported as the user's. Preset is the source of values
    // looked up in the table during this call, and here there is no address to look up.
    EXPECT_EQ(resolve_limits(preset_word, "", LlmProtocol::OpenAiCompatible, "m").contextWindowSource, S::User);

    EXPECT_EQ(ipc::json::to_text(groq),
              R"({"contextWindow":131072,"maxOutput":65536,"source":"preset","contextWindowSource":"preset","maxOutputSource":"preset"})");
    // Missing limits are written as null rather than left out, and the overall source reads "user"
    // even when neither limit is known.
    EXPECT_EQ(ipc::json::to_text(ModelLimits{}),
              R"({"contextWindow":null,"maxOutput":null,"source":"user","contextWindowSource":null,"maxOutputSource":null})");
}

// The budget is the context window less a reserve, held between 4000 and 120000 in these cases.
// With no output limit the reserve is 10000, so 128000 gives 118000.
TEST(InputBudget, WorkedValues) {
    auto lim = [](std::optional<uint32_t> cw, std::optional<uint32_t> mo) {
        ModelLimits l;
        l.contextWindow = cw;
        l.maxOutput = mo;
        return l;
    };
    EXPECT_EQ(input_budget(lim({}, {})), 22000u);
    EXPECT_EQ(input_budget(lim(128000, {})), 118000u);
    // From a window of 64000 the full output limit is reserved plus 2000: 64000 - 16000 - 2000 =
    // 46000. One token less and the reserve is 10000 again, so 63999 gives 53999, more than the
    // larger window does.
    EXPECT_EQ(input_budget(lim(64000, 16000)), 46000u);
    EXPECT_EQ(input_budget(lim(63999, 16000)), 53999u);
    EXPECT_EQ(input_budget(lim(32768, 8192)), 22768u);
    EXPECT_EQ(input_budget(lim(200000, 64000)), 120000u);
    // 8192 - 10000 would be negative and would wrap in unsigned arithmetic. The lower bound of
    // 4000 has to be applied without letting that happen.
    EXPECT_EQ(input_budget(lim(8192, {})), 4000u);
    EXPECT_EQ(input_budget(lim(131072, 500)), 120000u);
}

TEST(ModelList, IdsLimitsAndChatModels) {
    EXPECT_EQ(client::model_ids(R"(["a","b"])"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(client::model_limits_list(R"(["a","b"])").empty());
    EXPECT_TRUE(client::model_ids("not json").empty());
    EXPECT_TRUE(client::model_ids(R"({"data":{"id":"x"}})").empty());
    // Ids are passed on as they stand, including outer spaces and the empty string. Entries whose
    // id is not a string, or is missing, are skipped, and a bare string inside "data" counts as an
    // id.
    EXPECT_EQ(client::model_ids(R"({"data":[{"id":" m "},{"id":5},{"name":"z"},"t",""]})"),
              (std::vector<std::string>{" m ", "t", ""}));

    // For m1 the top_provider values win over the outer 131072. For m3 a zero is no limit, so the
    // next field name is tried. m4 has a top_provider that is no object and a text that is no
    // number, so nothing is left and the entry is dropped: five models in, four out.
    auto l = client::model_limits_list(
        R"({"data":[{"id":"m1","context_length":131072,"top_provider":{"context_length":65536,"max_completion_tokens":8192}},
                    {"id":"m2","max_tokens":"4096"},{"id":"m3","context_length":0,"context_window":32768},
                    {"id":"m4","top_provider":"x","context_window":"+ 1"},{"id":"m5","top_provider":"x","max_input_tokens":" +77 "}]})");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].first, "m1");
    EXPECT_EQ(l[0].second.contextWindow, 65536u);
    EXPECT_EQ(l[0].second.maxOutput, 8192u);
    EXPECT_EQ(l[0].second.source, LimitSource::Endpoint);
    EXPECT_EQ(ipc::json::to_text(l[1].second),
              R"({"contextWindow":null,"maxOutput":4096,"source":"endpoint","contextWindowSource":null,"maxOutputSource":"endpoint"})");
    EXPECT_EQ(l[2].second.contextWindow, 32768u);
    EXPECT_EQ(l[3].first, "m5");
    EXPECT_EQ(l[3].second.contextWindow, 77u);
    EXPECT_EQ(ipc::json::to_text(std::vector{l[1]}),
              R"([["m2",{"contextWindow":null,"maxOutput":4096,"source":"endpoint","contextWindowSource":null,"maxOutputSource":"endpoint"}]])");

    // limit_value takes a pointer so that a missing member can be passed as null. The temporary
    // made from a literal lives until the call returns, which is long enough because the result is
    // a number.
    auto lv = [](const json& j) { return client::limit_value(&j); };
    EXPECT_EQ(lv(131072), 131072u);
    EXPECT_EQ(lv(" +131072 "), 131072u);
    EXPECT_EQ(lv(131072.9), 131072u);
    // 4294967296 is one more than uint32_t can hold and is refused rather than wrapped to 0. 0.5
    // is refused because dropping the fraction leaves 0, while 131072.9 above becomes 131072.
    for (const json& bad : {json("128k"), json("-1"), json("0"), json(0), json(0.5), json(4294967296ull), json(-5),
                            json(true), json::array(), json(nullptr), json("+"), json("")})
        EXPECT_FALSE(lv(bad).has_value()) << bad.dump();
    EXPECT_FALSE(client::limit_value(nullptr).has_value());

    // Names are judged by the words in them, in either letter case. "xguardx" shows that a match
    // inside a longer word is enough, and a blank name is no chat model either.
    for (const char* no : {"text-embedding-3-small", "bge-m3", "EMBEDDING-3", "lora/x", "  ", "whisper-1", "xguardx"})
        EXPECT_FALSE(client::is_chat_model(no)) << no;
    for (const char* yes : {"gpt-5", "deepseek-chat", "claude-sonnet-5"}) EXPECT_TRUE(client::is_chat_model(yes)) << yes;
}

// The checks run in a fixed order: model, address, whether the provider has embeddings, then the
// key. Each step here repairs one setting, so the next message in that order appears.
TEST(Readiness, EmbedBlocker) {
    LlmConfig c;
    c.embedModel = "   ";
    EXPECT_NE(embed_blocker(c)->find("未配置嵌入模型"), std::string::npos);
    c.embedModel = "bge-m3";
    EXPECT_EQ(*embed_blocker(c), "未配置嵌入服务地址：请在「系统设置 · AI 模型 · 嵌入服务」填写接口地址");
    // No embedding address is set, so the chat address is used. It is local, which is why a
    // missing key does not block.
    c.baseUrl = "http://LOCALHOST:8080/v1";
    EXPECT_FALSE(embed_blocker(c).has_value());
    EXPECT_TRUE(embed_ready(c));
    // A key is present, yet the provider is known to have no embeddings. That message comes before
    // the check of the key.
    c.baseUrl = "https://api.deepseek.com/v1";
    c.apiKey = "k";
    auto b = embed_blocker(c);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->rfind("当前嵌入服务地址（DeepSeek）不提供向量嵌入接口(/embeddings)", 0), 0u);
    c.baseUrl = "https://api.example.com/v1";
    c.embedApiKey = "   ";
    EXPECT_FALSE(embed_blocker(c).has_value());  // the chat key serves the same origin
    c.apiKey = "";
    EXPECT_EQ(*embed_blocker(c), "嵌入服务未配置 API Key：请在「系统设置 · AI 模型 · 嵌入服务」填写（指向本机模型服务时可留空）");
}

// The order here is address, key, then model. The model check refuses only names known to lack
// vision, so an unfamiliar name passes and the service itself has to decide.
TEST(Readiness, VisionBlocker) {
    LlmConfig c;
    EXPECT_EQ(*vision_blocker(c), "未配置模型服务地址：请在「系统设置 · AI 模型」填写接口地址");
    c.baseUrl = "https://api.example.com/v1";
    EXPECT_EQ(*vision_blocker(c), "未配置 API Key：请在「系统设置 · AI 模型」填写（指向本机模型服务时可留空）");
    c.apiKey = "  ";  // stored, though blank: not refused by this rule
    EXPECT_NE(vision_blocker(c)->find("未配置视觉模型"), std::string::npos);
    c.visionModel = "QWEN-VL-MAX";
    EXPECT_FALSE(vision_blocker(c).has_value());
    // The lookup ignores letter case, but the message quotes the name as it was typed.
    c.visionModel = "Qwen-Plus";
    EXPECT_EQ(vision_blocker(c)->rfind("模型「Qwen-Plus」不支持看图（不认 image_url）", 0), 0u);
    c.visionModel = "never-heard-of";
    EXPECT_FALSE(vision_blocker(c).has_value());
    // With no vision model set the chat model is judged in its place, and deepseek-chat is known
    // not to read images.
    c.visionModel = "";
    c.model = "deepseek-chat";
    EXPECT_NE(vision_blocker(c)->find("「deepseek-chat」不支持看图"), std::string::npos);
}

TEST(Readiness, LocalEndpointsJsonModeAndPlainTextRisk) {
    // A local host may be written without a scheme, with a port or with user data in front. The
    // private 172 block runs from 172.16 to 172.31, so 172.32 is remote. Three number groups are
    // not an IPv4 address, and a domain name that merely begins with the loopback digits is remote
    // as well.
    for (const char* local : {"http://LOCALHOST:1234/v1", "http://svc.localhost/v1", "http://box.local:8000",
                              "http://127.0.0.1:8080", "http://192.168.1.10/v1", "http://u:p@192.168.0.5:9000/v1",
                              "10.1.2.3", "http://169.254.1.1", "http://172.16.0.1", "http://172.31.9.9",
                              "http://[::1]:11434/v1", "http://0.0.0.0:80", "http://+127.0.0.1"})
        EXPECT_TRUE(is_local_endpoint(local)) << local;
    for (const char* remote : {"http://172.32.0.1", "http://10.0.0", "https://api.openai.com/v1", "", "http://[fd00::1]/",
                               "http://127.0.0.1.example.com/", "http://8.8.8.8"})
        EXPECT_FALSE(is_local_endpoint(remote)) << remote;
    EXPECT_TRUE(supports_json_mode("Qwen2.5-72B-Instruct"));
    EXPECT_FALSE(supports_json_mode("llama3.1:8b"));
    EXPECT_FALSE(supports_json_mode("claude-sonnet-5"));
    // Both conditions are needed for the warning: plain http and a host that is not local. The
    // scheme is read after trimming and in either letter case.
    EXPECT_FALSE(plaintext_risk("https://api.example.com"));
    EXPECT_FALSE(plaintext_risk("http://localhost:11434"));
    EXPECT_TRUE(plaintext_risk(" HTTP://api.example.com/v1"));
}

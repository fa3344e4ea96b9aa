// Command handlers of the model checks, the model-profile import and export,
// and the one-shot text tasks.
#include "commands/llm_tools.hpp"

#include "json/json_write.hpp"
#include "commands/llm_config.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/catalogue.hpp"
#include "llm/config.hpp"
#include "llm/http.hpp"
#include "llm/prompts.hpp"
#include "llm/tasks.hpp"
#include "util/utf8.hpp"
#include "llm/verify.hpp"
#include "model_service/profile.hpp"
#include "preset/catalog.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"

namespace telka_desktop_lib::llm::prompts {
// The `task` argument of llm_chat; names are case-sensitive.
VORLA_JSON_ENUM(ChatTask, W{"shrink", ChatTask::Shrink}, W{"rewrite", ChatTask::Rewrite}, W{"dedup", ChatTask::Dedup},
                W{"complianceAdvice", ChatTask::ComplianceAdvice})
}  // namespace telka_desktop_lib::llm::prompts

namespace telka_desktop_lib::llm::llm_tools {

namespace profile = model_service::profile;

Result<std::string> export_ai_profile(const store::AppDb& db) {
    store::setting::LlmSettings s;
    {
        VORLA_TRY(auto guard, db.conn());
        VORLA_TRY(s, store::setting::load_llm_config(guard.get()));
    }
    const LlmProtocol protocol = provider_protocol(s.provider, s.base_url);
    const std::string base = effective_base_url(s.provider, s.base_url);
    const std::string model = util::trim_ws_copy(s.model);
    if (base.empty() || model.empty()) return err("请先在「系统设置 · AI 模型」填好接口地址与对话模型并保存，再分享");
    std::string name = "自定义端点";
    if (const auto* e = catalogue_entry(s.provider)) name = e->label;
    return profile::export_text(name,
                                protocol == LlmProtocol::Anthropic ? profile::ProfileProtocol::Anthropic
                                                                   : profile::ProfileProtocol::OpenAiCompatible,
                                base, "", model);
}

VORLA_JSON_DEFINE_WRITE(ProfileItem, "ProfileItem",
                        json::req("name", &ProfileItem::name),
                        json::req("provider", &ProfileItem::provider),
                        json::req("protocol", &ProfileItem::protocol),
                        json::req("rawProvider", &ProfileItem::rawProvider),
                        json::req("baseUrl", &ProfileItem::baseUrl),
                        json::req("apiKey", &ProfileItem::apiKey),
                        json::req("model", &ProfileItem::model),
                        json::req("modelFallback", &ProfileItem::modelFallback))

VORLA_JSON_DEFINE_WRITE(ProfileImportAnswer, "ProfileImportAnswer",
                        json::req("ok", &ProfileImportAnswer::ok),
                        json::req("items", &ProfileImportAnswer::items),
                        json::req("skipped", &ProfileImportAnswer::skipped),
                        json::req("bundle", &ProfileImportAnswer::bundle),
                        json::req("error", &ProfileImportAnswer::error))

ProfileImportAnswer parse_ai_profile(std::string_view text_in) {
    ProfileImportAnswer o;
    auto parsed = profile::parse_text(text_in, "");
    if (auto* e = std::get_if<profile::ProfileParseError>(&parsed)) {
        o.error = *e;
        return o;
    }
    const auto& imp = std::get<profile::ProfileImport>(parsed);
    for (const auto& p : imp.profiles) {
        const bool anthropic = p.protocol == profile::ProfileProtocol::Anthropic;
        const LlmProtocol proto = anthropic ? LlmProtocol::Anthropic : LlmProtocol::OpenAiCompatible;
        std::string base = p.base_url;
        if (base.empty())
            base = anthropic ? preset::catalog::kAnthropicOfficialBase : preset::catalog::kOpenAiOfficialBase;
        std::string guess = preset::catalog::guess_preset_id(proto, std::string_view(base));
        std::string provider = catalogue_entry(guess) ? guess : (anthropic ? "claude_code" : "custom");
        std::string model = p.model;
        if (model.empty())
            if (const auto* e = catalogue_entry(provider)) model = e->model;
        ProfileItem it;
        it.name = p.name;
        it.provider = provider;
        it.protocol = protocol_text(proto);
        it.rawProvider = p.raw_provider;
        it.baseUrl = base;
        it.apiKey = p.api_key;
        it.model = model;
        it.modelFallback = p.model_fallback;
        o.items.push_back(std::move(it));
    }
    o.ok = true;
    o.skipped = imp.skipped;
    o.bundle = imp.bundle;
    return o;
}

}  // namespace telka_desktop_lib::llm::llm_tools

namespace telka_desktop_lib::ipc {

namespace {

}  // namespace

void register_llm_tools_handlers(Registry& reg) {
    using namespace telka_desktop_lib::llm;

    reg.add("byok_verify", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        VORLA_TRY(std::string provider, c.arg<std::string>("provider"));
        VORLA_TRY(std::string base, c.arg<std::string>("baseUrl"));
        VORLA_TRY(std::optional<std::string> key, c.opt<std::string>("apiKey"));
        VORLA_TRY(std::string model, c.arg<std::string>("model"));
        auto r = run_blocking([&] {
            std::optional<std::string_view> k;
            if (key) k = *key;
            return verify::byok_verify(*db, provider, base, k, model);
        });
        if (!r.ok()) return err(r.error());
        return reply(*r);
    });

    reg.add("byok_test_connection", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        auto r = run_blocking([&] {
            return verify::byok_test_connection({}, [&] { return commands::load_llm_config(*db); });
        });
        if (!r.ok()) return err(r.error());
        return reply_text(*r);
    });

    reg.add("byok_test_embedding", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        auto r = run_blocking([&] {
            return verify::byok_test_embedding({}, [&] { return commands::load_llm_config(*db); });
        });
        if (!r.ok()) return err(r.error());
        return reply_text(*r);
    });

    reg.add("byok_diagnose", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        auto r = verify::byok_diagnose(*db, [&] { return commands::load_llm_config(*db); });
        if (!r.ok()) return err(r.error());
        return reply(*r);
    });

    reg.add("byok_export_ai_profile", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        auto r = llm_tools::export_ai_profile(*db);
        if (!r.ok()) return err(r.error());
        return reply_text(*r);
    });

    reg.add("byok_parse_ai_profile", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string text, c.arg<std::string>("text"));
        return reply(llm_tools::parse_ai_profile(text));
    });

    reg.add("llm_chat", [](Ctx& c) -> Reply {
        VORLA_TRY(store::AppDb* db, c.db());
        VORLA_TRY(prompts::ChatTask task, c.arg<prompts::ChatTask>("task"));
        VORLA_TRY(std::string text, c.arg<std::string>("text"));
        auto r = run_blocking([&] {
            return tasks::llm_chat({}, [&] { return commands::load_llm_config(*db); }, task, text);
        });
        if (!r.ok()) return err(r.error());
        return reply_text(*r);
    });
}

}  // namespace telka_desktop_lib::ipc

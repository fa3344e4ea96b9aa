// Command handlers of the model access layer: the provider list, the model
// settings, embeddings for the front end and the call log.
#include <nlohmann/json.hpp>

#include "commands/field_caps.hpp"
#include "commands/llm_config.hpp"
#include "commands/llm_log.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "llm/catalogue.hpp"
#include "llm/embed.hpp"

namespace telka_desktop_lib::commands {

// Only provider, baseUrl and model are required. For apiKey, embedApiKey and proxyUrl a missing
// value means keep what is stored, while a missing embedModel, visionModel or embedBaseUrl is
// saved as an empty text and so replaces the old value.
VORLA_JSON_RECORD(LlmConfigInput, "LlmConfigInput",
                  json::req("provider", &LlmConfigInput::provider),
                  json::req("baseUrl", &LlmConfigInput::baseUrl),
                  json::req("model", &LlmConfigInput::model),
                  json::def("embedModel", &LlmConfigInput::embedModel),
                  json::def("visionModel", &LlmConfigInput::visionModel),
                  json::def("apiKey", &LlmConfigInput::apiKey),
                  json::def("embedBaseUrl", &LlmConfigInput::embedBaseUrl),
                  json::def("embedApiKey", &LlmConfigInput::embedApiKey),
                  json::def("proxyMode", &LlmConfigInput::proxyMode),
                  json::def("proxyUrl", &LlmConfigInput::proxyUrl),
                  json::def("contextWindow", &LlmConfigInput::contextWindow),
                  json::def("maxOutput", &LlmConfigInput::maxOutput),
                  json::def("contextWindowSource", &LlmConfigInput::contextWindowSource),
                  json::def("maxOutputSource", &LlmConfigInput::maxOutputSource))

// The answer of byok_set_config when a secret fell back to the weaker key.
struct SealNotice {
    // Carries store::crypto::kFallbackNotice as handed up by byok_set_config; the settings are
    // already committed when it is sent.
    std::string notice;
};
VORLA_JSON_RECORD(SealNotice, "SealNotice", json::req("notice", &SealNotice::notice))

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

// The names given to reg.add are the contract with the callers, as are the argument names. A
// failed VORLA_TRY or VORLA_CHECK ends the handler early with that error, so the lines below it
// can rely on the value.
void register_llm_handlers(Registry& reg) {
    reg.add("list_llm_providers", [](Ctx&) -> Reply { return reply(llm::providers_json()); });

    reg.add("byok_get_config", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return reply(commands::byok_get_config(*db));
    });

    reg.add("byok_set_config", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(commands::LlmConfigInput in, c.arg<commands::LlmConfigInput>("input"));
        // Checked before byok_set_config opens its transaction, so a refused input leaves the
        // stored settings untouched.
        VORLA_CHECK(commands::caps::check_input(in));
        VORLA_TRY(std::optional<std::string> notice, commands::byok_set_config(*db, in));
        // A secret sealed with the weaker installation key: the user is told so.
        if (notice) return reply(commands::SealNotice{*notice});
        // A null answer means saved with nothing to tell; the caller tells the two outcomes apart
        // by the presence of a notice.
        return reply_null();
    });

    reg.add("llm_embed", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::vector<std::string> texts, c.arg<std::vector<std::string>>("texts"));
        // The job takes texts by move and the database as a plain pointer, so the AppDb must live
        // until the job has ended.
        return run_blocking([db, texts = std::move(texts)]() -> Reply {
            // Loaded inside the job and before embed, because loading also applies the stored
            // proxy setting for the process.
            VORLA_TRY(llm::LlmConfig cfg, commands::load_llm_config(*db));
            llm::CallCtx ctx;
            ctx.scene = llm::CallScene::of("kb");
            VORLA_TRY(auto vectors, llm::embed(ctx, cfg, texts));
            // vectors_json builds the Reply itself, hence no reply() around it.
            return llm::vectors_json(vectors);
        });
    });

    reg.add("llm_log_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // A missing limit is passed on as empty and becomes 100 in llm_log_list, which also holds
        // given values within 1 to 500.
        VORLA_TRY(auto limit, c.opt<int64_t>("limit"));
        return reply(commands::llm_log_list(*db, limit));
    });

    reg.add("llm_log_clear", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // The answer is the number of deleted rows.
        return reply(commands::llm_log_clear(*db));
    });

    reg.add("llm_log_prune", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // The two bounds are independent: leaving out one still lets the other be set, and the
        // defaults are filled in by llm_log_prune.
        VORLA_TRY(auto days, c.opt<int64_t>("days"));
        VORLA_TRY(auto max_rows, c.opt<int64_t>("maxRows"));
        return reply(commands::llm_log_prune(*db, days, max_rows));
    });

    reg.add("llm_usage_summary", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // Missing means 30 days; other values are clamped to 1 to 365 further down, so zero or a
        // negative number asks for one day.
        VORLA_TRY(auto days, c.opt<int64_t>("days"));
        return reply(commands::llm_usage_summary(*db, days));
    });
}

}  // namespace telka_desktop_lib::ipc

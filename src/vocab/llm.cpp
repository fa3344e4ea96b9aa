/*
 * Gives the model enums their text forms, writes ModelLimits as JSON and works out how many input
 * tokens a request may carry.
 */
#include "vocab/llm.hpp"

#include <algorithm>

#include "json/json_write.hpp"

namespace telka_desktop_lib::llm {

const char* protocol_text(LlmProtocol p) {
    return p == LlmProtocol::Anthropic ? "anthropic" : "openai_compatible";
}

const char* limit_source_text(LimitSource s) {
    switch (s) {
        case LimitSource::User: return "user";
        case LimitSource::Endpoint: return "endpoint";
        case LimitSource::Preset: return "preset";
    }
    // Reached only by a value outside the three enumerators.
    return "user";
}

VORLA_JSON_DEFINE_WRITE(ModelLimits, "ModelLimits",
                        json::req("contextWindow", &ModelLimits::contextWindow),
                        json::req("maxOutput", &ModelLimits::maxOutput),
                        json::req("source", &ModelLimits::source),
                        json::req("contextWindowSource", &ModelLimits::contextWindowSource),
                        json::req("maxOutputSource", &ModelLimits::maxOutputSource))

uint32_t input_budget(const ModelLimits& l) {
    // With both limits absent: output 4096, reserve 10000, window 32000, budget 22000. Window
    // 128000 with output 8192 reserves 10192 and leaves 117808.
    uint64_t cap = (l.contextWindow && *l.contextWindow >= 64000) ? 32000 : 8000;
    uint64_t out = l.maxOutput ? *l.maxOutput : 4096;
    uint64_t r = std::min(out, cap);
    uint64_t reserve = r <= 8000 ? 10000 : r + 2000;
    uint64_t total = l.contextWindow ? *l.contextWindow : 32000;
    // Unsigned subtraction would wrap; window 8000 against reserve 10000 gives 0, which the clamp
    // lifts to 4000.
    uint64_t budget = reserve > total ? 0 : total - reserve;
    budget = std::clamp<uint64_t>(budget, 4000, 120000);
    return static_cast<uint32_t>(budget);
}

}  // namespace telka_desktop_lib::llm

#include "vocab/llm.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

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
    return "user";
}

nlohmann::ordered_json ModelLimits::to_json() const {
    using oj = nlohmann::ordered_json;
    oj o;
    o["contextWindow"] = contextWindow ? oj(*contextWindow) : oj(nullptr);
    o["maxOutput"] = maxOutput ? oj(*maxOutput) : oj(nullptr);
    o["source"] = limit_source_text(source);
    o["contextWindowSource"] = contextWindowSource ? oj(limit_source_text(*contextWindowSource)) : oj(nullptr);
    o["maxOutputSource"] = maxOutputSource ? oj(limit_source_text(*maxOutputSource)) : oj(nullptr);
    return o;
}

uint32_t input_budget(const ModelLimits& l) {
    uint64_t cap = (l.contextWindow && *l.contextWindow >= 64000) ? 32000 : 8000;
    uint64_t out = l.maxOutput ? *l.maxOutput : 4096;
    uint64_t r = std::min(out, cap);
    uint64_t reserve = r <= 8000 ? 10000 : r + 2000;
    uint64_t total = l.contextWindow ? *l.contextWindow : 32000;
    uint64_t budget = reserve > total ? 0 : total - reserve;
    budget = std::clamp<uint64_t>(budget, 4000, 120000);
    return static_cast<uint32_t>(budget);
}

}  // namespace telka_desktop_lib::llm

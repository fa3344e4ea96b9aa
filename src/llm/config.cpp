#include "llm/config.hpp"

#include <algorithm>

#include "llm/catalogue.hpp"
#include "preset/catalog.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

namespace pc = preset::catalog;

// ---- protocol and address ----

LlmProtocol provider_protocol(std::string_view provider, std::string_view base_url) {
    if (const auto* e = catalogue_entry(provider)) return e->protocol;
    if (const auto* p = pc::preset_by_id(provider)) return p->protocol;
    std::string b = util::trim_ws_copy(base_url);
    if (b.empty()) return LlmProtocol::OpenAiCompatible;
    return pc::guess_preset_id(LlmProtocol::Anthropic, b) == "anthropic_official" ? LlmProtocol::Anthropic
                                                                                   : LlmProtocol::OpenAiCompatible;
}

std::string effective_base_url(std::string_view provider, std::string_view base_url) {
    std::string b = util::trim_ws_copy(base_url);
    if (!b.empty()) return b;
    const auto* e = catalogue_entry(provider);
    if (!e) return "";
    return entry_endpoint(*e).endpoint.value_or("");
}

ModelLimits resolve_limits(const StoredLimits& stored, std::string_view effective_base, LlmProtocol protocol,
                           std::string_view model) {
    auto src_of = [](const std::string& s) {
        return util::trim_ws_copy(s) == "endpoint" ? LimitSource::Endpoint : LimitSource::User;
    };
    std::optional<uint32_t> ucw, umo;
    std::optional<LimitSource> ucw_src, umo_src;
    if (stored.contextWindow && *stored.contextWindow != 0) {
        ucw = stored.contextWindow;
        ucw_src = src_of(stored.contextWindowSource);
    }
    if (stored.maxOutput && *stored.maxOutput != 0) {
        umo = stored.maxOutput;
        umo_src = src_of(stored.maxOutputSource);
    }

    std::string base = util::trim_ws_copy(effective_base);
    std::string guess = base.empty() ? pc::guess_preset_id(protocol, std::nullopt) : pc::guess_preset_id(protocol, base);
    const pc::PresetModel* entry = nullptr;
    if (const auto* p = pc::preset_by_id(guess)) {
        std::string m = util::trim_ws_copy(model);
        for (const auto& pm : p->models) {
            if (pm.value == m) {
                entry = &pm;
                break;
            }
        }
        if (entry && !entry->contextWindow && !entry->maxOutput) entry = nullptr;
    }

    auto user_source = [&] { return ucw_src ? *ucw_src : umo_src ? *umo_src : LimitSource::User; };
    ModelLimits out;
    if (!entry) {
        out.contextWindow = ucw;
        out.contextWindowSource = ucw_src;
        out.maxOutput = umo;
        out.maxOutputSource = umo_src;
        out.source = user_source();
        return out;
    }
    if (!ucw && !umo) {
        out.contextWindow = entry->contextWindow;
        if (out.contextWindow) out.contextWindowSource = LimitSource::Preset;
        out.maxOutput = entry->maxOutput;
        if (out.maxOutput) out.maxOutputSource = LimitSource::Preset;
        out.source = LimitSource::Preset;
        return out;
    }
    if (ucw) {
        out.contextWindow = ucw;
        out.contextWindowSource = ucw_src;
    } else if (entry->contextWindow) {
        out.contextWindow = entry->contextWindow;
        out.contextWindowSource = LimitSource::Preset;
    }
    if (umo) {
        out.maxOutput = umo;
        out.maxOutputSource = umo_src;
    } else if (entry->maxOutput) {
        out.maxOutput = entry->maxOutput;
        out.maxOutputSource = LimitSource::Preset;
    }
    out.source = user_source();
    return out;
}

}  // namespace telka_desktop_lib::llm

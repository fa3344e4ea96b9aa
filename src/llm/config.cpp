#include "llm/config.hpp"

#include <algorithm>

#include "llm/catalogue.hpp"
#include "preset/catalog.hpp"

namespace telka_desktop_lib::llm {

namespace pc = preset::catalog;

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

// ---- text helpers ----

namespace {

// Decodes one code point at i (advancing i); invalid bytes give U+FFFD and one byte.
char32_t decode(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80; };
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0 && cont(1)) {
        char32_t cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return cp;
    }
    if ((c & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        char32_t cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        i += 3;
        return cp;
    }
    if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        char32_t cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += 4;
        return cp;
    }
    ++i;
    return 0xFFFD;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trim(std::string_view s) {
    size_t start = 0;
    while (start < s.size()) {
        size_t j = start;
        if (!is_unicode_space(decode(s, j))) break;
        start = j;
    }
    size_t end = start;
    size_t i = start;
    while (i < s.size()) {
        char32_t c = decode(s, i);
        if (!is_unicode_space(c)) end = i;
    }
    return std::string(s.substr(start, end - start));
}

std::string ascii_lower(std::string_view s) {
    std::string o(s);
    for (auto& c : o)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return o;
}

uint64_t char_count(std::string_view s) {
    uint64_t n = 0;
    size_t i = 0;
    while (i < s.size()) {
        decode(s, i);
        ++n;
    }
    return n;
}

std::string first_chars(std::string_view s, size_t n) {
    size_t i = 0, k = 0;
    while (i < s.size() && k < n) {
        decode(s, i);
        ++k;
    }
    return std::string(s.substr(0, i));
}

// ---- protocol and address ----

LlmProtocol provider_protocol(std::string_view provider, std::string_view base_url) {
    if (const auto* e = catalogue_entry(provider)) return e->protocol;
    if (const auto* p = pc::preset_by_id(provider)) return p->protocol;
    std::string b = trim(base_url);
    if (b.empty()) return LlmProtocol::OpenAiCompatible;
    return pc::guess_preset_id(LlmProtocol::Anthropic, b) == "anthropic_official" ? LlmProtocol::Anthropic
                                                                                   : LlmProtocol::OpenAiCompatible;
}

std::string effective_base_url(std::string_view provider, std::string_view base_url) {
    std::string b = trim(base_url);
    if (!b.empty()) return b;
    const auto* e = catalogue_entry(provider);
    if (!e) return "";
    return entry_endpoint(*e).endpoint.value_or("");
}

ModelLimits resolve_limits(const StoredLimits& stored, std::string_view effective_base, LlmProtocol protocol,
                           std::string_view model) {
    auto src_of = [](const std::string& s) {
        return trim(s) == "endpoint" ? LimitSource::Endpoint : LimitSource::User;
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

    std::string base = trim(effective_base);
    std::string guess = base.empty() ? pc::guess_preset_id(protocol, std::nullopt) : pc::guess_preset_id(protocol, base);
    const pc::PresetModel* entry = nullptr;
    if (const auto* p = pc::preset_by_id(guess)) {
        std::string m = trim(model);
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

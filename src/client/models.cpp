#include "client/models.hpp"
#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "util/utf8.hpp"

#include <cmath>
#include <limits>

namespace telka_desktop_lib::client {

using nlohmann::json;

namespace {

// Bounded parse: model lists come from outside, so depth is limited.
std::optional<json> parse_body(std::string_view body) {
    json j = ipc::json::parse_or_discarded(body);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

const json* entries_of(const json& j) {
    if (j.is_array()) return &j;
    if (j.is_object()) {
        auto it = j.find("data");
        if (it != j.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

const json* member(const json& o, const char* k) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(k);
    return it == o.end() ? nullptr : &*it;
}

}  // namespace

std::optional<uint32_t> limit_value(const json* v) {
    if (!v) return std::nullopt;
    uint64_t val = 0;
    if (v->is_number_unsigned()) {
        val = v->get<uint64_t>();
    } else if (v->is_number_integer()) {
        int64_t i = v->get<int64_t>();
        if (i < 0) return std::nullopt;
        val = static_cast<uint64_t>(i);
    } else if (v->is_number_float()) {
        double d = v->get<double>();
        if (std::isnan(d) || d < 0) return std::nullopt;
        val = d >= 18446744073709551615.0 ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(d);
    } else if (v->is_string()) {
        std::string s = util::trim_ws_copy(v->get<std::string>());
        if (s.empty() || s == "+" || s == "-") return std::nullopt;
        size_t i = 0;
        if (s[0] == '+') i = 1;
        if (i >= s.size()) return std::nullopt;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            uint64_t d = static_cast<uint64_t>(s[i] - '0');
            if (val > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
            val = val * 10 + d;
        }
    } else {
        return std::nullopt;
    }
    if (val == 0 || val >= (uint64_t(1) << 32)) return std::nullopt;
    return static_cast<uint32_t>(val);
}

std::optional<llm::ModelLimits> entry_limits(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const json* tp = member(entry, "top_provider");
    if (tp && !tp->is_object()) tp = nullptr;
    auto pick = [&](std::initializer_list<const char*> keys) -> std::optional<uint32_t> {
        if (tp)
            for (const char* k : keys)
                if (auto v = limit_value(member(*tp, k))) return v;
        for (const char* k : keys)
            if (auto v = limit_value(member(entry, k))) return v;
        return std::nullopt;
    };
    auto cw = pick({"context_length", "context_window", "max_context_length", "max_input_tokens"});
    auto mo = pick({"max_completion_tokens", "max_output_tokens", "max_tokens"});
    if (!cw && !mo) return std::nullopt;
    llm::ModelLimits l;
    l.source = llm::LimitSource::Endpoint;
    l.contextWindow = cw;
    if (cw) l.contextWindowSource = llm::LimitSource::Endpoint;
    l.maxOutput = mo;
    if (mo) l.maxOutputSource = llm::LimitSource::Endpoint;
    return l;
}

std::vector<std::string> model_ids(std::string_view body) {
    std::vector<std::string> out;
    auto j = parse_body(body);
    if (!j) return out;
    const json* list = entries_of(*j);
    if (!list) return out;
    for (const auto& e : *list) {
        if (e.is_string()) {
            out.push_back(e.get<std::string>());
        } else if (const json* id = member(e, "id"); id && id->is_string()) {
            out.push_back(id->get<std::string>());
        }
    }
    return out;
}

std::vector<std::pair<std::string, llm::ModelLimits>> model_limits_list(std::string_view body) {
    std::vector<std::pair<std::string, llm::ModelLimits>> out;
    auto j = parse_body(body);
    if (!j) return out;
    const json* list = entries_of(*j);
    if (!list) return out;
    for (const auto& e : *list) {
        const json* id = member(e, "id");
        if (!id || !id->is_string()) continue;
        if (auto l = entry_limits(e)) out.emplace_back(id->get<std::string>(), *l);
    }
    return out;
}

bool is_chat_model(std::string_view id) {
    std::string s = util::lower_ascii(util::trim_ws_copy(id));
    if (s.empty()) return false;
    if (s.rfind("lora/", 0) == 0) return false;
    static const char* kNot[] = {"embedding", "embed",      "bge-",     "gte-",      "e5-",        "rerank",
                                 "whisper",   "sensevoice", "cosyvoice", "tts",      "asr",        "stable-diffusion",
                                 "sdxl",      "kolors",     "flux",     "image",     "dall-e",     "seedream",
                                 "seedance",  "t2i",        "i2v",      "t2v",       "img2video",  "cogvideo",
                                 "hailuo",    "minimax-h3", "speech",   "transcribe", "captioner", "ocr",
                                 "moderation", "guard"};
    for (const char* k : kNot)
        if (s.find(k) != std::string::npos) return false;
    return true;
}

}  // namespace telka_desktop_lib::client

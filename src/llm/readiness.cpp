#include "llm/readiness.hpp"

#include <vector>

#include "llm/catalogue.hpp"
#include "llm/http.hpp"
#include "preset/catalog.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

std::string embed_address(const LlmConfig& cfg) {
    std::string a = util::trim_ws_copy(cfg.embedBaseUrl);
    if (a.empty()) a = util::trim_ws_copy(cfg.baseUrl);
    return util::trim_ws_copy(a);
}

std::string embed_key(const LlmConfig& cfg) {
    std::string own = util::trim_ws_copy(cfg.embedApiKey);
    if (!own.empty()) return own;
    std::string chat = util::trim_ws_copy(cfg.apiKey);
    if (chat.empty()) return "";
    std::string addr = embed_address(cfg);
    if (is_local_endpoint(addr)) return chat;
    std::string a = url_origin(addr), b = url_origin(cfg.baseUrl);
    if (!a.empty() && a == b) return chat;
    return "";
}

std::optional<std::string> embed_blocker(const LlmConfig& cfg) {
    if (util::trim_ws_copy(cfg.embedModel).empty())
        return std::string(
            "未配置嵌入模型：请在「系统设置 · AI 模型 · 嵌入服务」填写嵌入模型名（如 text-embedding-v3 / bge-m3 / "
            "nomic-embed-text）");
    std::string addr = embed_address(cfg);
    if (addr.empty()) return std::string("未配置嵌入服务地址：请在「系统设置 · AI 模型 · 嵌入服务」填写接口地址");
    if (const auto* e = template_for_base_url(addr)) {
        if (!provider_caps(e->key).hasEmbeddings) {
            return "当前嵌入服务地址（" + e->label +
                   "）不提供向量嵌入接口(/embeddings)：请在「系统设置 · AI 模型 · 嵌入服务」单独填一个支持嵌入的地址（如通义 " +
                   preset::catalog::kQwenCompatibleBase + "，或本机 " + preset::catalog::kLocalServerBase + "）";
        }
    }
    if (!embed_key(cfg).empty() || is_local_endpoint(addr)) return std::nullopt;
    return std::string("嵌入服务未配置 API Key：请在「系统设置 · AI 模型 · 嵌入服务」填写（指向本机模型服务时可留空）");
}

bool embed_ready(const LlmConfig& cfg) { return !embed_blocker(cfg).has_value(); }

std::optional<std::string> chat_blocker(const LlmConfig& cfg) {
    if (util::trim_ws_copy(cfg.baseUrl).empty()) return std::string("未配置模型服务地址：请在「系统设置 · AI 模型」填写接口地址");
    if (util::trim_ws_copy(cfg.apiKey).empty() && !is_local_endpoint(cfg.baseUrl)) return std::string(kNoApiKey);
    if (util::trim_ws_copy(cfg.model).empty())
        return std::string("未配置模型名：请在「系统设置 · AI 模型」选择或填写对话模型");
    return std::nullopt;
}

std::optional<std::string> vision_blocker(const LlmConfig& cfg) {
    if (util::trim_ws_copy(cfg.baseUrl).empty()) return std::string("未配置模型服务地址：请在「系统设置 · AI 模型」填写接口地址");
    if (cfg.apiKey.empty() && !is_local_endpoint(cfg.baseUrl))
        return std::string("未配置 API Key：请在「系统设置 · AI 模型」填写（指向本机模型服务时可留空）");
    std::string chosen = util::trim_ws_copy(cfg.visionModel).empty() ? cfg.model : cfg.visionModel;
    std::string m = util::trim_ws_copy(chosen);
    if (m.empty())
        return std::string(
            "未配置视觉模型：请在「系统设置 · AI 模型」的「视觉模型」填写支持看图的模型（如 qwen-vl-max / glm-4.6v-flash / "
            "gpt-4o）");
    std::string lm = util::lower_ascii(m);
    for (const auto& [k, c] : caps_table())
        for (const auto& o : c.visionModels)
            if (util::lower_ascii(o.value) == lm) return std::nullopt;
    for (const auto& [k, c] : caps_table())
        for (const auto& t : c.textOnlyModels)
            if (util::lower_ascii(t) == lm)
                return "模型「" + chosen +
                       "」不支持看图（不认 image_url）：请在「系统设置 · AI 模型」的「视觉模型」换成支持看图的模型（通义 "
                       "qwen-vl-max / 智谱 glm-4.6v-flash / OpenAI gpt-4o / 本机 llava:13b）";
    return std::nullopt;
}

namespace {
std::optional<uint32_t> u32_part(std::string_view p) {
    if (p.empty()) return std::nullopt;
    size_t i = 0;
    if (p[0] == '+') i = 1;
    if (i >= p.size()) return std::nullopt;
    uint64_t v = 0;
    for (; i < p.size(); ++i) {
        if (p[i] < '0' || p[i] > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(p[i] - '0');
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

bool is_local_endpoint(std::string_view address) {
    std::string h = url_host(address);
    if (h.empty()) return false;
    if (h == "localhost" || std::string_view(h).ends_with(".localhost") || std::string_view(h).ends_with(".local")) return true;
    if (h == "::1" || h == "[::1]" || h == "0.0.0.0") return true;
    std::vector<uint32_t> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = h.find('.', start);
        auto v = u32_part(std::string_view(h).substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!v) return false;
        parts.push_back(*v);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() != 4) return false;
    uint32_t a = parts[0], b = parts[1];
    return a == 127 || a == 10 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

bool supports_json_mode(std::string_view model) {
    std::string m = util::lower_ascii(model);
    for (const char* k : {"gpt-4", "gpt-3.5", "gpt-5", "o1", "o3", "deepseek", "moonshot", "glm-4", "qwen", "doubao", "ernie"})
        if (m.find(k) != std::string::npos) return true;
    return false;
}

bool plaintext_risk(std::string_view address) {
    std::string a = util::lower_ascii(util::trim_ws_copy(address));
    return a.rfind("http://", 0) == 0 && !is_local_endpoint(address);
}

}  // namespace telka_desktop_lib::llm

#include "llm/embed.hpp"
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string_view>

#include "json/json_read.hpp"
#include "client/endpoint.hpp"
#include "llm/call_log.hpp"
#include "llm/readiness.hpp"
#include "llm/retry.hpp"
#include "jobs/job.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::llm {

using nlohmann::json;

nlohmann::json json_string_array(const std::vector<std::string>& texts) {
    json a = json::array();
    for (const auto& t : texts) a.push_back(t);
    return a;
}

namespace {

std::string service_name(const std::string& addr, const std::string& model) {
    return std::string(kEmbedLabel) + "（" + addr + "，模型 " + (model.empty() ? "未填写" : model) + "）";
}

}  // namespace

// Real services answer at most 8,192 numbers per text; a longer vector is a
// fault of the service (400,000 per text turned a 42,000-character document
// into 130 MB of database) and is refused before it is built.
Result<std::vector<std::vector<float>>> read_embedding_reply(std::string_view body, TokenUsage& usage,
                                                             const std::string& service) {
    auto parsed = ipc::json::parse_document(body);
    if (!parsed.ok()) return err("解析响应失败: " + parsed.error());
    json j = std::move(parsed).value();
    if (!j.is_object() || !j.contains("data") || !j["data"].is_array()) return err("嵌入响应缺少 data 数组");
    std::vector<std::vector<float>> out;
    out.reserve(j["data"].size());
    for (const auto& item : j["data"]) {
        if (!item.is_object() || !item.contains("embedding") || !item["embedding"].is_array())
            return err("嵌入项缺少 embedding 向量");
        const size_t dims = item["embedding"].size();
        if (dims > kMaxEmbeddingDims)
            return err(service + "返回的向量有 " + std::to_string(dims) + " 维，超过上限 " +
                       std::to_string(kMaxEmbeddingDims) + " 维，响应无法使用；请检查嵌入模型设置");
        if (!out.empty() && dims != out.front().size())
            return err(service + "返回的向量长短不一（" + std::to_string(out.front().size()) + " 维与 " +
                       std::to_string(dims) + " 维），响应无法使用");
        std::vector<float> v;
        v.reserve(dims);
        for (const auto& x : item["embedding"]) {
            // A value that is not a number would silently become 0.0 and poison
            // every later similarity: refuse the reply instead.
            if (!x.is_number()) return err("嵌入向量中含有非数字元素，嵌入服务的响应无法使用");
            v.push_back(static_cast<float>(x.get<double>()));
        }
        out.push_back(std::move(v));
    }
    usage = openai_usage(j);
    return out;
}

Result<std::vector<std::vector<float>>> embed(const CallCtx& ctx, const LlmConfig& cfg,
                                               const std::vector<std::string>& texts) {
    if (auto b = embed_blocker(cfg)) return err(*b);
    std::string addr = embed_address(cfg);
    std::string bare = addr;
    while (!bare.empty() && bare.back() == '#') bare.pop_back();
    if (bare.empty()) return err("未配置嵌入服务地址");
    std::string url = client::join_path(addr, "embeddings");
    if (texts.empty()) return std::vector<std::vector<float>>{};

    std::string model = util::trim_ws_copy(cfg.embedModel);
    nlohmann::ordered_json body;
    body["model"] = model;
    body["input"] = json_string_array(texts);
    auto start = ctx.clk().now();
    uint64_t chars = 0;
    for (const auto& t : texts) chars += util::utf8_length(t);

    std::string key = embed_key(cfg);
    SendOptions opt;
    opt.timeout = std::chrono::seconds(120);
    opt.label = kEmbedLabel;
    opt.max_body = kEmbedBodyCap;
    const std::vector<std::string> secrets{cfg.apiKey, cfg.embedApiKey};

    auto raw = send_with_retry(ctx, url, body, LlmProtocol::OpenAiCompatible, key, opt);
    if (!raw.ok() && store::job::is_cancelled_error(raw.error())) return raw.take_err();
    Result<std::vector<std::vector<float>>> vectors = err("");
    TokenUsage usage;
    if (!raw.ok()) {
        vectors = raw.take_err();
    } else if (raw->status < 200 || raw->status > 299) {
        vectors = err(status_error_text(kEmbedLabel, raw->status, raw->body, secrets, raw->location));
    } else {
        vectors = read_embedding_reply(raw->body, usage, service_name(bare, model));
    }
    if (vectors.ok()) {
        ChatReply r;
        r.usage = usage;
        log_call(ctx, "embed", model, start, chars, r, secrets);
    } else {
        log_call(ctx, "embed", model, start, chars, Result<ChatReply>(err(vectors.error())), secrets);
    }
    return vectors;
}

std::string vectors_json(const std::vector<std::vector<float>>& vectors) {
    std::string out = "[";
    char buf[64];
    for (size_t i = 0; i < vectors.size(); ++i) {
        if (i) out += ',';
        out += '[';
        for (size_t k = 0; k < vectors[i].size(); ++k) {
            if (k) out += ',';
            float f = vectors[i][k];
            if (!std::isfinite(f)) {
                out += "null";
                continue;
            }
            auto r = std::to_chars(buf, buf + sizeof buf, f);
            // The library spells exponents printf-style ("1e-07", "1e+20");
            // the shortest form drops the plus sign and the leading zeros.
            std::string_view t(buf, static_cast<size_t>(r.ptr - buf));
            auto e = t.find('e');
            if (e == std::string_view::npos) {
                out.append(t);
                continue;
            }
            out.append(t.substr(0, e + 1));
            size_t at = e + 1;
            if (t[at] == '+') ++at;
            else if (t[at] == '-') out += t[at++];
            while (at + 1 < t.size() && t[at] == '0') ++at;
            out.append(t.substr(at));
        }
        out += ']';
    }
    out += ']';
    return out;
}

}  // namespace telka_desktop_lib::llm

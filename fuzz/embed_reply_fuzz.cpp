// Fuzz target: the reader of an embedding service's reply body (the vectors
// and the usage), the way every import and search reads it. It reads as the
// parser goes; its answer must be the one of the reply parsed whole as a
// document (the reference below, what the reader did before), and a reply it
// takes holds vectors of one length within the cap, whose llm_embed answer
// reads back as the same 32-bit floats (non-finite ones as null).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "json/json_read.hpp"
#include "llm/chat.hpp"
#include "llm/embed.hpp"
#include "store/kb/vectors.hpp"

namespace llm = telka_desktop_lib::llm;
using nlohmann::json;

namespace {

constexpr const char* kService = "嵌入服务（fuzz）";

// The reply parsed whole, checked item by item.
telka_desktop_lib::Result<std::vector<std::vector<float>>> reference(std::string_view body, llm::TokenUsage& usage) {
    using telka_desktop_lib::err;
    const std::string service = kService;
    auto parsed = telka_desktop_lib::ipc::json::parse_document(body);
    if (!parsed.ok()) return err("解析响应失败: " + parsed.error());
    json j = std::move(parsed).value();
    if (!j.is_object() || !j.contains("data") || !j["data"].is_array()) return err("嵌入响应缺少 data 数组");
    std::vector<std::vector<float>> out;
    for (const auto& item : j["data"]) {
        if (!item.is_object() || !item.contains("embedding") || !item["embedding"].is_array())
            return err("嵌入项缺少 embedding 向量");
        const size_t dims = item["embedding"].size();
        if (dims > llm::kMaxEmbeddingDims)
            return err(service + "返回的向量有 " + std::to_string(dims) + " 维，超过上限 " +
                       std::to_string(llm::kMaxEmbeddingDims) + " 维，响应无法使用；请检查嵌入模型设置");
        if (!out.empty() && dims != out.front().size())
            return err(service + "返回的向量长短不一（" + std::to_string(out.front().size()) + " 维与 " +
                       std::to_string(dims) + " 维），响应无法使用");
        std::vector<float> v;
        for (const auto& x : item["embedding"]) {
            if (!x.is_number()) return err("嵌入向量中含有非数字元素，嵌入服务的响应无法使用");
            v.push_back(static_cast<float>(x.get<double>()));
        }
        out.push_back(std::move(v));
    }
    usage = llm::openai_usage(j);
    return out;
}

bool same_floats(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (size_t k = 0; k < a[i].size(); ++k)
            if (!(a[i][k] == b[i][k] || (std::isnan(a[i][k]) && std::isnan(b[i][k])))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view body = vorla_fuzz::as_text(data, size);
    llm::TokenUsage usage, ref_usage;
    auto r = llm::read_embedding_reply(body, usage, kService);
    auto ref = reference(body, ref_usage);
    VORLA_FUZZ_EXPECT(r.ok() == ref.ok(), "the reader and the whole document disagree on taking the reply");
    if (!r.ok()) {
        VORLA_FUZZ_EXPECT(!r.error().empty(), "a reply refused without a message");
        VORLA_FUZZ_EXPECT(r.error() == ref.error(), "the reader refuses with another message");
        return 0;
    }
    VORLA_FUZZ_EXPECT(same_floats(*r, *ref), "the reader gives other vectors");
    VORLA_FUZZ_EXPECT(usage.prompt_tokens == ref_usage.prompt_tokens && usage.total_tokens == ref_usage.total_tokens &&
                          usage.completion_tokens == ref_usage.completion_tokens,
                      "the reader gives another usage");
    // With the count of texts sent, more vectors are refused.
    if (!r->empty()) {
        llm::TokenUsage u;
        auto fewer = llm::read_embedding_reply(body, u, kService, r->size() - 1 + (r->size() == 1));
        VORLA_FUZZ_EXPECT(fewer.ok() == (r->size() == 1), "more vectors than texts taken");
    }
    const auto& vectors = *r;
    for (const auto& v : vectors) {
        VORLA_FUZZ_EXPECT(v.size() <= llm::kMaxEmbeddingDims, "a vector above the cap");
        VORLA_FUZZ_EXPECT(v.size() == vectors.front().size(), "vectors of two lengths");
        if (!v.empty()) (void)telka_desktop_lib::store::kb::cosine(v, vectors.front());
    }
    auto text = llm::vectors_json(vectors);
    auto back = telka_desktop_lib::ipc::json::parse_document(text);
    VORLA_FUZZ_EXPECT(back.ok(), "the llm_embed answer is not JSON");
    const nlohmann::json& j = *back;
    VORLA_FUZZ_EXPECT(j.is_array() && j.size() == vectors.size(), "the llm_embed answer lost vectors");
    for (size_t i = 0; i < vectors.size(); ++i) {
        VORLA_FUZZ_EXPECT(j[i].is_array() && j[i].size() == vectors[i].size(), "the llm_embed answer lost numbers");
        for (size_t k = 0; k < vectors[i].size(); ++k) {
            float f = vectors[i][k];
            if (!std::isfinite(f)) {
                VORLA_FUZZ_EXPECT(j[i][k].is_null(), "a non-finite number not written as null");
                continue;
            }
            VORLA_FUZZ_EXPECT(j[i][k].is_number(), "a number not written as a number");
            float again = static_cast<float>(j[i][k].get<double>());
            VORLA_FUZZ_EXPECT(again == f || (f == 0 && again == 0), "a number that does not read back as itself");
        }
    }
    return 0;
}

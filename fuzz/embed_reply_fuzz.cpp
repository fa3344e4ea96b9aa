// Fuzz target: the reader of an embedding service's reply body (the vectors
// and the usage), the way every import and search reads it. A reply it takes
// holds vectors of one length within the cap, and the llm_embed answer written
// from them reads back as the same 32-bit floats (non-finite ones as null).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "json/json_read.hpp"
#include "llm/chat.hpp"
#include "llm/embed.hpp"
#include "store/kb/vectors.hpp"

namespace llm = telka_desktop_lib::llm;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    llm::TokenUsage usage;
    auto r = llm::read_embedding_reply(vorla_fuzz::as_text(data, size), usage, "嵌入服务（fuzz）");
    if (!r.ok()) {
        VORLA_FUZZ_EXPECT(!r.error().empty(), "a reply refused without a message");
        return 0;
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

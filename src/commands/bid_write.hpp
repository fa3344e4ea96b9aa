// Writing one chapter of a bid with the model: the request assembled from the
// chapter's material, and the job that streams the reply, continues a reply cut
// at the output limit, falls back to a whole reply and merges the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/rag.hpp"
#include "jobs/job.hpp"
#include "llm/chat.hpp"
#include "store/bid/gen.hpp"
#include "store/database/mod.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::commands {

using GenHandle = store::job::JobHandle<store::job::GenProgress>;

struct SectionRequest {
    llm::LlmConfig config;
    std::vector<llm::ChatMessage> messages;  // system, user
    float temperature = 0.4f;
    std::uint32_t max_tokens = 0;
    RagContext context;
    bool has_company_text = false;
    std::uint64_t target_chars = 0;
};

// 400 + 320 per assigned scoring id, within 400..2400, unless the caller gave one.
std::uint64_t section_target_chars(std::optional<std::uint64_t> target_chars, std::size_t scoring_ids);
// The output limit for a target length and the model's maximum output (4096
// when unknown): 1024 under a 1024 maximum, else the least of
// max(2 × target + 400, 1024), the maximum and 8000; computed in 64 bits.
std::uint32_t section_max_tokens(std::uint64_t target_chars, std::optional<std::uint32_t> max_output);

// Gathers the chapter's material and the two prompts. Adds the missing-material
// warning to `warnings`; answers the cancel marker when the job was stopped.
Result<SectionRequest> build_section_request(const llm::CallCtx& ctx, const store::AppDb& db, std::int64_t project_id,
                                             std::string_view doc_type, const store::gen::GenSection& section,
                                             std::optional<std::uint64_t> target_chars, const GenHandle& job,
                                             std::uint32_t section_total, std::vector<std::string>& warnings);

struct SectionGenResult {
    bool cancelled = false;
    std::uint32_t section_index = 0;
    std::string section_title, anchor, section_html, doc_html, gen_source;
    std::vector<std::string> warnings;
    std::uint32_t llm_calls = 0;
    std::int64_t version = 0;

    std::string to_json() const;
};

// The streaming callback of one model call: stops on a cancel, otherwise sends
// each piece as a "streaming" event with the section's running character count.
struct GenStreamSink {
    const GenHandle* job = nullptr;
    std::uint32_t section_number = 0, section_total = 0;
    std::string title;
    std::uint64_t base_chars = 0;  // characters of the body before this call
    std::uint64_t call_chars = 0;  // characters streamed in this call

    Status operator()(std::string_view piece);
};

Result<SectionGenResult> gen_section_job(std::optional<std::uint64_t> target_chars, const store::AppDb& db,
                                         std::int64_t project_id, std::string_view doc_type,
                                         const store::gen::GenPlan& plan, const store::gen::GenSection& section,
                                         const GenHandle& job);

// The whole command: plan, regeneration pin, registration, job, outcome.
Result<SectionGenResult> gen_section(const store::AppDb& db, store::job::GenJobs& jobs, std::int64_t project_id,
                                     std::string_view doc_type, std::uint64_t section_index,
                                     std::optional<std::uint64_t> target_chars,
                                     std::shared_ptr<std::function<void(store::job::GenProgress)>> progress);

Result<bool> gen_cancel(const store::AppDb& db, store::job::GenJobs& jobs, std::int64_t project_id,
                        std::string_view doc_type);

}  // namespace telka_desktop_lib::commands
